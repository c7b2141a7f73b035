// The saved-game archive's compressor: packs a byte run into one zlib
// stream, byte for byte as compress2 writes it at level 1, through one
// compressor kept from run to run, so that a run costs no allocation.
//
// The stream's body is zlib's raw deflate at level 1, which is what the
// zlib wrapper puts between its two-byte header and its Adler-32 check
// value; the packer writes both itself and computes the check value sixteen
// bytes at a step instead of zlib's one, which makes it about six times
// faster, a tenth of a pack's time.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

class CSavePacker {
public:
    CSavePacker();
    ~CSavePacker();
    CSavePacker(const CSavePacker&) = delete;
    CSavePacker& operator=(const CSavePacker&) = delete;

    // Whether zlib made its compressor; Pack fails when it did not.
    bool IsReady() const { return m_ready; }

    // The room a run of n bytes may need, as compressBound gives it.
    static uint64_t Bound(uint32_t n) { return compressBound(n); }

    // Packs n bytes into at most room bytes of out; false when the stream
    // does not fit or zlib fails.
    bool Pack(const uint8_t* in, uint32_t n, uint8_t* out, uint64_t room, uint32_t& packed);

    // The Adler-32 check value of n bytes continued from adler (1 to start),
    // as zlib's adler32 gives it.
    static uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n);

private:
    z_stream m_stream{};
    bool m_ready = false;
};
