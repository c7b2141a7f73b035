// Row helpers of the cell blit routines (DkVidImage16.cpp, DkVidImage24.cpp):
// finding the next transparent-run marker of a run-length coded frame eight
// bytes at a time, and writing stretches of opaque pixels through the
// converted palette eight at a time.
//
// Frame pixels come in stretches of a few to a few dozen between runs, too
// short for a library memchr call and a per-pixel loop to pay off: here the
// search and the write of eight indices are one 64-bit load each, with no
// call and no branch per pixel.
#pragma once

#include "mfc/Afx.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "eight indices are taken from one little-endian word");

namespace cellrows {

constexpr uint64_t kBytesLow = 0x0101010101010101ull;
constexpr uint64_t kBytesHigh = 0x8080808080808080ull;

inline uint64_t Load64(const BYTE* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store64(BYTE* p, uint64_t v) { std::memcpy(p, &v, sizeof(v)); }

// The key byte in every byte of a word.
constexpr uint64_t KeyPattern(BYTE key) { return uint64_t(key) * kBytesLow; }

// Bit 7 of a byte set where that byte of v equals the key's (pattern from
// KeyPattern); only the lowest set bit is exact, which is all a search needs
// (a borrow runs only upward from a byte that matched).
inline uint64_t KeyBytes(uint64_t v, uint64_t pattern)
{
    const uint64_t x = v ^ pattern;
    return (x - kBytesLow) & ~x & kBytesHigh;
}

// The byte offset of the lowest matching byte of a non-zero KeyBytes word.
inline uint32_t FirstKeyByte(uint64_t hits) { return static_cast<uint32_t>(std::countr_zero(hits)) >> 3; }

// The offset of the first byte equal to the key among p[0..n), or n.
inline size_t FindKey(const BYTE* p, size_t n, BYTE key)
{
    const uint64_t pattern = KeyPattern(key);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t hits = KeyBytes(Load64(p + i), pattern);
        if (hits != 0)
            return i + FirstKeyByte(hits);
    }
    for (; i < n; ++i)
        if (p[i] == key)
            return i;
    return n;
}

// Pixel writers through a converted palette: One writes one pixel, Eight the
// eight pixels of the eight indices from s on.

// 16 bits: the low half of each converted slot.
struct Pixels16 {
    static constexpr ptrdiff_t kBytes = 2;
    const DWORD* pal;

    uint64_t Slot(const BYTE* s, int k) const { return uint64_t(static_cast<WORD>(pal[s[k]])); }
    void One(BYTE* d, BYTE i) const
    {
        const WORD w = static_cast<WORD>(pal[i]);
        std::memcpy(d, &w, sizeof(w));
    }
    void Eight(BYTE* d, const BYTE* s) const
    {
        Store64(d, Slot(s, 0) | (Slot(s, 1) << 16) | (Slot(s, 2) << 32) | (Slot(s, 3) << 48));
        Store64(d + 8, Slot(s, 4) | (Slot(s, 5) << 16) | (Slot(s, 6) << 32) | (Slot(s, 7) << 48));
    }
};

// 32 bits: the whole slot.
struct Pixels32 {
    static constexpr ptrdiff_t kBytes = 4;
    const DWORD* pal;

    uint64_t Slot(const BYTE* s, int k) const { return uint64_t(pal[s[k]]); }
    void One(BYTE* d, BYTE i) const { std::memcpy(d, &pal[i], sizeof(DWORD)); }
    void Eight(BYTE* d, const BYTE* s) const
    {
        Store64(d, Slot(s, 0) | (Slot(s, 1) << 32));
        Store64(d + 8, Slot(s, 2) | (Slot(s, 3) << 32));
        Store64(d + 16, Slot(s, 4) | (Slot(s, 5) << 32));
        Store64(d + 24, Slot(s, 6) | (Slot(s, 7) << 32));
    }
};

// n pixels of the indices written from d on.
template <class Pixels>
inline void WriteSpan(const Pixels& px, BYTE* d, const BYTE* indices, uint32_t n)
{
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
        px.Eight(d + ptrdiff_t(i) * Pixels::kBytes, indices + i);
    for (; i < n; ++i)
        px.One(d + ptrdiff_t(i) * Pixels::kBytes, indices[i]);
}

// The rest of one row of a run-length coded frame drawn opaque from column
// col on, every column of the row written or skipped: the compressed colour
// index followed by a count c stands for c + 1 transparent pixels (a run
// carried in `run` goes on across row ends); every other byte is a pixel.
// Search and write go together eight bytes at a time wherever eight bytes of
// the row and of the data remain. p advances over what was decoded; false
// when the data ends before the row does (the pixels before stay drawn).
template <class Pixels>
inline bool OpaqueRunLengthRow(const Pixels& px, const BYTE*& p, const BYTE* end, uint32_t& run, BYTE key,
                               uint32_t width, BYTE* line)
{
    const uint64_t pattern = KeyPattern(key);
    uint32_t col = 0;
    while (col < width) {
        if (run != 0) {
            const uint32_t m = run < width - col ? run : width - col;
            run -= m;
            col += m;
            continue;
        }
        uint64_t hits = 0;
        while (width - col >= 8 && end - p >= 8) {
            const uint64_t v = Load64(p);
            hits = KeyBytes(v, pattern);
            if (hits != 0)
                break;
            px.Eight(line + ptrdiff_t(col) * Pixels::kBytes, p);
            p += 8;
            col += 8;
        }
        if (hits != 0) {
            // The pixels before the marker, then the marker.
            const uint32_t k = FirstKeyByte(hits);
            for (uint32_t j = 0; j < k; ++j)
                px.One(line + ptrdiff_t(col + j) * Pixels::kBytes, p[j]);
            p += k;
            col += k;
        } else {
            // Fewer than eight bytes left in the row or in the data: one at a
            // time.
            if (col == width)
                continue;
            if (p == end)
                return false;
            if (*p != key) {
                px.One(line + ptrdiff_t(col) * Pixels::kBytes, *p);
                ++p;
                ++col;
                continue;
            }
        }
        // p is at a marker: its count follows.
        if (end - p < 2)
            return false;
        run = uint32_t(p[1]) + 1;
        p += 2;
    }
    return true;
}

} // namespace cellrows
