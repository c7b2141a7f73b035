// CSpareBuffers: resource data buffers kept for reuse.
//
// A resource buffer freed by the manager is kept here, up to a small total,
// instead of going back to the C library, which returns large blocks to the
// system; a buffer of about the same length made later then reuses pages that
// are already mapped instead of faulting fresh ones in. Take clears every
// buffer it hands out, whether it is new or reused; TakeUncleared leaves the
// bytes as they happen to be, for a caller that overwrites or clears them
// itself. Safe to call from any thread.
#pragma once

#include "win32/Win32.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class CSpareBuffers {
public:
    // Buffers shorter than this go straight back to the C library.
    static constexpr uint32_t kMinSpareLength = 16 * 1024;
    // The most bytes kept at once.
    static constexpr uint64_t kMaxSpareBytes = 16 * 1024 * 1024;

    CSpareBuffers() = default;
    CSpareBuffers(const CSpareBuffers&) = delete;
    CSpareBuffers& operator=(const CSpareBuffers&) = delete;
    ~CSpareBuffers();

    // A cleared buffer of at least nLength bytes, null when memory runs out.
    BYTE* Take(size_t nLength);
    // The same without clearing: the bytes are whatever they were.
    BYTE* TakeUncleared(size_t nLength);
    // Takes back a buffer of Take (kept or freed) or any other buffer made
    // with new[] (freed). Null is ignored.
    void Give(BYTE* pBuffer);
    // Frees every kept buffer.
    void Clear();
    uint64_t GetSpareBytes() const;

private:
    BYTE* TakeBuffer(size_t nLength, bool bClear);

    struct Spare {
        BYTE* pBuffer;
        size_t nCapacity;
    };
    mutable std::mutex m_lock;
    // The capacity of each buffer Take handed out and not yet taken back.
    std::unordered_map<BYTE*, size_t> m_capacity;
    std::vector<Spare> m_spares;
    uint64_t m_spareBytes = 0;
};
