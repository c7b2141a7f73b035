// The 32-bit block converter. A per-pixel lookup through the 1 KB converted
// palette costs a load and a store for every pixel; with AVX-512 VBMI the
// palette is split into four 256-byte planes (blue, green, red and the fourth
// byte of every slot), each held in four registers, and 64 indices at a time
// are looked up in each plane with two-table byte permutes, then the planes
// are interleaved back into pixels. Processors without it take the portable
// loop; the choice is made once.

#include "video/DkVidPaletteRows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VESHARN_WIDE_CONVERT 1
#else
#define VESHARN_WIDE_CONVERT 0
#endif

namespace vidrows {

namespace {

#if VESHARN_WIDE_CONVERT

#define VESHARN_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The unmasked permute and lane shuffle, written as their zero-masked forms
// with every lane selected: the same instructions, without the unmasked
// intrinsics' undefined operand that GCC 12 warns about.
VESHARN_VBMI inline __m512i PermuteBytes(__m512i order, __m512i a)
{
    return _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, a);
}

template <int kImm>
VESHARN_VBMI inline __m512i ShuffleLanes(__m512i a, __m512i b)
{
    return _mm512_maskz_shuffle_i32x4(__mmask16(0xFFFF), a, b, kImm);
}

// Byte i of a permute table of 64 entries.
using ByteTable = BYTE[64];

// The palette's four byte planes, 64 slots to a register: planes[p][q] holds
// byte p of slots 64q .. 64q + 63.
struct Planes {
    __m512i planes[4][4];
    bool fourthZero; // the fourth byte of every slot is 0 (the usual case)
};

VESHARN_VBMI void SplitPalette(const DWORD* pPalette, Planes& out)
{
    // Within each register of 16 slots, bytes grouped by plane (lane p: byte
    // p of the 16 slots); then a 4 x 4 exchange of lanes between the four
    // registers of 64 slots puts plane p of all 64 into one register.
    alignas(64) static constexpr ByteTable kGroup = {
        0, 4, 8,  12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 1, 5, 9,  13, 17, 21,
        25, 29, 33, 37, 41, 45, 49, 53, 57, 61, 2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46,
        50, 54, 58, 62, 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63};
    const __m512i group = _mm512_load_si512(kGroup);
    __m512i fourth = _mm512_setzero_si512();
    for (int q = 0; q < 4; ++q) {
        const DWORD* p = pPalette + 64 * q;
        const __m512i a0 = PermuteBytes(group, _mm512_loadu_si512(p));
        const __m512i a1 = PermuteBytes(group, _mm512_loadu_si512(p + 16));
        const __m512i a2 = PermuteBytes(group, _mm512_loadu_si512(p + 32));
        const __m512i a3 = PermuteBytes(group, _mm512_loadu_si512(p + 48));
        const __m512i b0 = ShuffleLanes<0x44>(a0, a1); // a0.0 a0.1 a1.0 a1.1
        const __m512i b1 = ShuffleLanes<0xEE>(a0, a1); // a0.2 a0.3 a1.2 a1.3
        const __m512i b2 = ShuffleLanes<0x44>(a2, a3);
        const __m512i b3 = ShuffleLanes<0xEE>(a2, a3);
        out.planes[0][q] = ShuffleLanes<0x88>(b0, b2); // a0.0 a1.0 a2.0 a3.0
        out.planes[1][q] = ShuffleLanes<0xDD>(b0, b2);
        out.planes[2][q] = ShuffleLanes<0x88>(b1, b3);
        out.planes[3][q] = ShuffleLanes<0xDD>(b1, b3);
        fourth = _mm512_or_si512(fourth, out.planes[3][q]);
    }
    out.fourthZero = _mm512_test_epi8_mask(fourth, fourth) == 0;
}

// Byte j of the 64 looked-up bytes of a plane, for the indices x: slot x[j]'s
// byte (bit 7 of the index picks the upper 128 slots).
VESHARN_VBMI inline __m512i LookUp(const __m512i (&plane)[4], __m512i x, __mmask64 upper)
{
    const __m512i lower = _mm512_permutex2var_epi8(plane[0], x, plane[1]);
    const __m512i higher = _mm512_permutex2var_epi8(plane[2], x, plane[3]);
    return _mm512_mask_blend_epi8(upper, lower, higher);
}

template <bool kFourthZero>
VESHARN_VBMI void ConvertBlockVbmi(const Planes& planes, BYTE* pRow, LONG nPitch, const BYTE* pIndices,
                                   int sourcePitch, int nColumns, int nRows)
{
    // The byte then word interleaves work within 128-bit lanes: word lane L
    // of result m gets pixels 16L + 4m .. 16L + 4m + 3 of the 64 looked up,
    // and is stored as pixels 16m + 4L .. 16m + 4L + 3. The indices are put
    // in that order first (an exchange of the L and m fields of the index).
    alignas(64) static constexpr ByteTable kOrder = {
        0,  1,  2,  3,  16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51, 4,  5,  6,  7,  20, 21,
        22, 23, 36, 37, 38, 39, 52, 53, 54, 55, 8,  9,  10, 11, 24, 25, 26, 27, 40, 41, 42, 43,
        56, 57, 58, 59, 12, 13, 14, 15, 28, 29, 30, 31, 44, 45, 46, 47, 60, 61, 62, 63};
    const __m512i order = _mm512_load_si512(kOrder);
    for (int row = 0; row < nRows; ++row, pRow += nPitch, pIndices += sourcePitch) {
        DWORD* pOut = reinterpret_cast<DWORD*>(pRow);
        for (int i = 0; i < nColumns; i += 64) {
            const int left = nColumns - i;
            const __mmask64 load = left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
            const __m512i x = PermuteBytes(order, _mm512_maskz_loadu_epi8(load, pIndices + i));
            const __mmask64 upper = _mm512_movepi8_mask(x);
            const __m512i blue = LookUp(planes.planes[0], x, upper);
            const __m512i green = LookUp(planes.planes[1], x, upper);
            const __m512i red = LookUp(planes.planes[2], x, upper);
            const __m512i fourth = kFourthZero ? _mm512_setzero_si512() : LookUp(planes.planes[3], x, upper);
            const __m512i bgLow = _mm512_unpacklo_epi8(blue, green);
            const __m512i bgHigh = _mm512_unpackhi_epi8(blue, green);
            const __m512i rfLow = _mm512_unpacklo_epi8(red, fourth);
            const __m512i rfHigh = _mm512_unpackhi_epi8(red, fourth);
            const __m512i pixels[4] = {_mm512_unpacklo_epi16(bgLow, rfLow), _mm512_unpackhi_epi16(bgLow, rfLow),
                                       _mm512_unpacklo_epi16(bgHigh, rfHigh), _mm512_unpackhi_epi16(bgHigh, rfHigh)};
            if (left >= 64) {
                for (int k = 0; k < 4; ++k)
                    _mm512_storeu_si512(pOut + i + 16 * k, pixels[k]);
            } else {
                // The row's last pixels: masked stores write none past it.
                for (int k = 0; k < 4 && left > 16 * k; ++k) {
                    const int n = left - 16 * k;
                    const __mmask16 store = n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
                    _mm512_mask_storeu_epi32(pOut + i + 16 * k, store, pixels[k]);
                }
            }
        }
    }
}

VESHARN_VBMI void ConvertBlock32Vbmi(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns,
                                     int nRows)
{
    Planes planes;
    SplitPalette(g_convertedPalette, planes);
    if (planes.fourthZero)
        ConvertBlockVbmi<true>(planes, pRow, nPitch, pIndices, sourcePitch, nColumns, nRows);
    else
        ConvertBlockVbmi<false>(planes, pRow, nPitch, pIndices, sourcePitch, nColumns, nRows);
}

bool ProcessorHasVbmi()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

#else

bool ProcessorHasVbmi() { return false; }

#endif

// Asked once, at the first draw.
bool Wide()
{
    static const bool wide = ProcessorHasVbmi();
    return wide;
}

} // namespace

void ConvertBlock32Portable(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows)
{
    ConvertRows(pRow, nPitch, pIndices, sourcePitch, nColumns, nRows, ConvertRow32);
}

void ConvertBlock32(BYTE* pRow, LONG nPitch, const BYTE* pIndices, int sourcePitch, int nColumns, int nRows)
{
    if (nColumns <= 0 || nRows <= 0)
        return;
#if VESHARN_WIDE_CONVERT
    if (Wide()) {
        ConvertBlock32Vbmi(pRow, nPitch, pIndices, sourcePitch, nColumns, nRows);
        return;
    }
#endif
    ConvertBlock32Portable(pRow, nPitch, pIndices, sourcePitch, nColumns, nRows);
}

bool HasWideConvert32() { return Wide(); }

} // namespace vidrows
