#include "resource/DkSavePacker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The stream header compress2 writes at level 1: deflate with a 32 KiB
// window, the "fastest" level flag, no dictionary, and the check bits that
// make the pair a multiple of 31.
constexpr uint8_t kHeader[2] = {0x78, 0x01};
constexpr uint64_t kFraming = sizeof kHeader + 4;

constexpr uint32_t kAdlerBase = 65521;
// Bytes summed before the sums are reduced: short enough that no 32-bit
// lane of the sums below can overflow (zlib's own limit, in whole steps).
constexpr size_t kAdlerChunk = 5552 / 16 * 16;

void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

CSavePacker::CSavePacker()
{
    // A negative window size asks for the raw stream, without zlib's framing.
    m_ready = deflateInit2(&m_stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

CSavePacker::~CSavePacker()
{
    if (m_ready)
        deflateEnd(&m_stream);
}

bool CSavePacker::Pack(const uint8_t* in, uint32_t n, uint8_t* out, uint64_t room, uint32_t& packed)
{
    if (!m_ready || room < kFraming || room - kFraming > 0xFFFFFFFFu || deflateReset(&m_stream) != Z_OK)
        return false;
    m_stream.next_in = const_cast<uint8_t*>(in);
    m_stream.avail_in = n;
    m_stream.next_out = out + sizeof kHeader;
    m_stream.avail_out = static_cast<uInt>(room - kFraming);
    if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
        return false;
    const uint32_t body = static_cast<uint32_t>(m_stream.total_out);
    out[0] = kHeader[0];
    out[1] = kHeader[1];
    WriteBE32(out + sizeof kHeader + body, Adler32(1, in, n));
    packed = body + static_cast<uint32_t>(kFraming);
    return true;
}

// Sixteen bytes a step: s1 gains the bytes' sum, s2 gains sixteen times the
// s1 before the step plus the bytes weighted 16 down to 1. The per-step s1
// values are summed in lanes and multiplied by sixteen once per chunk.
uint32_t CSavePacker::Adler32(uint32_t adler, const uint8_t* p, size_t n)
{
#if !defined(__SSE2__)
    return static_cast<uint32_t>(adler32_z(adler, p, n));
#else
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t steps = (n < kAdlerChunk ? n : kAdlerChunk) / 16;
        __m128i sums = zero;     // byte sums, in the low halves of two lanes
        __m128i weighted = zero; // weighted sums, in four lanes
        __m128i earlier = zero;  // the byte sums before each step
        for (size_t i = 0; i < steps; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            earlier = _mm_add_epi32(earlier, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
        }
        alignas(16) uint32_t sumLanes[4], weightedLanes[4], earlierLanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sumLanes), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(weightedLanes), weighted);
        _mm_store_si128(reinterpret_cast<__m128i*>(earlierLanes), earlier);
        const size_t length = steps * 16;
        s2 += s1 * length + 16 * (uint64_t(earlierLanes[0]) + earlierLanes[2]) + uint64_t(weightedLanes[0]) +
              weightedLanes[1] + weightedLanes[2] + weightedLanes[3];
        s1 += uint64_t(sumLanes[0]) + sumLanes[2];
        s1 %= kAdlerBase;
        s2 %= kAdlerBase;
        p += length;
        n -= length;
    }
    for (; n > 0; --n) {
        s1 += *p++;
        s2 += s1;
    }
    return static_cast<uint32_t>((s2 % kAdlerBase) << 16 | (s1 % kAdlerBase));
#endif
}
