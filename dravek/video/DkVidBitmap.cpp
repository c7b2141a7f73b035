/*
 * Draws a bitmap resource onto a 16-, 24- or 32-bit surface and answers questions about its size
 * and pixels. A draw demands the resource, picks a pixel routine by bitmap depth, display depth
 * and flags, and lets it write into a locked surface: either the clipped part of the target
 * itself, or a scratch surface from which the visible part is then block-copied. The pixel
 * routines are thin wrappers round templates that check their arguments, prepare a palette or
 * effect factors and then run the row loops. Pixel data and palette may be read only between
 * Demand and Release, and a caller that passes bDemanded as true holds that demand itself.
 * Palettized draws share g_convertedPalette, which is refilled for each of them.
 */
#include "video/DkVidBitmap.h"

#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "video/DkVidSoftBlt.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <cstring>

namespace {

// The signature every pixel routine shares.
using PixelRoutine = BOOL (CBitmapImage::*)(BYTE*, LONG, const BYTE*, int, int, int, DWORD);

// Destination row r of a rectangle of nRows rows, counted from the bottom.
inline BYTE* RowFromBottom(BYTE* pDest, LONG nPitch, int nRows, int r)
{
    // Bitmap rows are stored bottom row first, so source row 0 lands on the lowest destination
    // row: with nRows 3, row 0 goes to pDest + 2 * nPitch and row 2 to pDest itself.
    return pDest + static_cast<ptrdiff_t>(nRows - 1 - r) * nPitch;
}

// Source row r: each row is nColumns pixels followed by nSkip bytes (the
// pointer never moves past the last row read).
inline const BYTE* SourceRow(const BYTE* pSource, int nColumns, int nBytesPerPixel, int nSkip, int r)
{
    // Five 24-bit columns with a skip of 1 give a stride of 16 bytes, so row 2 starts at byte 32.
    return pSource + static_cast<ptrdiff_t>(r) * (static_cast<ptrdiff_t>(nColumns) * nBytesPerPixel + nSkip);
}

// A 16-bit pixel packed from 8-bit channels with the mode's losses.
inline WORD Pack16(const CDisplayMode& mode, uint32_t r, uint32_t g, uint32_t b)
{
    // With a 5-6-5 mode (losses 3, 2, 3 and positions 11, 5, 0) the colour 255, 128, 0 becomes 31
    // << 11 | 32 << 5 = 0xFC00. Channels must be within 0..255, as nothing here masks off a larger
    // value before it reaches the neighbouring field.
    return static_cast<WORD>(((r >> mode.m_redLoss) << mode.m_redPosition) |
                             ((g >> mode.m_greenLoss) << mode.m_greenPosition) |
                             ((b >> mode.m_blueLoss) << mode.m_bluePosition));
}

// A 24- or 32-bit pixel packed from 8-bit channels (no losses).
inline DWORD Pack32(const CDisplayMode& mode, uint32_t r, uint32_t g, uint32_t b)
{
    // With positions 16, 8 and 0 the channels 0x12, 0x34, 0x56 give 0x123456. Out-of-range
    // channels would run into each other here as well.
    return (r << mode.m_redPosition) | (g << mode.m_greenPosition) | (b << mode.m_bluePosition);
}

// memcpy rather than a cast pointer, because a pixel address need not be aligned for the wider
// type.
inline void Store16(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
inline void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }
// The low three bytes, nothing beyond the pixel.
inline void Store24(BYTE* p, DWORD v)
{
    // Low byte first, so 0x123456 is stored as 56 34 12. A four-byte store would spill into the
    // next pixel, or past the row after the last one.
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
}

// Which store a true-colour or palettized routine uses.
enum class Depth { Bits16, Bits24, Bits32 };

// The depth is a template argument, so the choice of store is made at compile time and the inner
// loops carry no test for it.
template <Depth kDepth>
inline void StorePixel(BYTE* p, DWORD v)
{
    if constexpr (kDepth == Depth::Bits16)
        Store16(p, static_cast<WORD>(v));
    else if constexpr (kDepth == Depth::Bits24)
        Store24(p, v);
    else
        Store32(p, v);
}

// The row loops step the destination by this amount, so it has to match the number of bytes
// StorePixel writes for the depth.
template <Depth kDepth>
constexpr int kBytesOf = kDepth == Depth::Bits16 ? 2 : kDepth == Depth::Bits24 ? 3 : 4;

// The bits of a pixel value that the store writes.
template <Depth kDepth>
constexpr DWORD kMaskOf = kDepth == Depth::Bits16 ? 0xFFFFu : kDepth == Depth::Bits24 ? 0xFFFFFFu : 0xFFFFFFFFu;

// A pixel packed from 8-bit channels for the mode at the depth.
template <Depth kDepth>
inline DWORD PackPixel(const CDisplayMode& mode, uint32_t r, uint32_t g, uint32_t b)
{
    if constexpr (kDepth == Depth::Bits16)
        return Pack16(mode, r, g, b);
    else
        return Pack32(mode, r, g, b);
}

// The 8-bit bitmap rows through the converted palette; with bKeyed a pixel
// whose converted value equals the key is left unchanged.
template <Depth kDepth>
void WritePalettized(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip, bool bKeyed,
                     DWORD key)
{
    for (int r = 0; r < nRows; ++r) {
        BYTE* out = RowFromBottom(pDest, nPitch, nRows, r);
        const BYTE* in = SourceRow(pSource, nColumns, 1, nSkip, r);
        for (int c = 0; c < nColumns; ++c, out += kBytesOf<kDepth>) {
            // The mask cuts the entry to the bits that will be stored. The key is masked in the
            // same way by the caller; without this, extra high bits in an entry would make the
            // comparison miss.
            const DWORD v = g_convertedPalette[*in++] & kMaskOf<kDepth>;
            // Skipping keeps both pointers in step: the source was advanced by the read above and
            // the destination advances in the loop header.
            if (bKeyed && v == key)
                continue;
            StorePixel<kDepth>(out, v);
        }
    }
}

// The 24-bit bitmap rows packed for the mode; with bKeyed a pixel whose
// packed value equals the key is left unchanged.
template <Depth kDepth>
void WriteTrueColor(const CDisplayMode& mode, BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                    int nSkip, bool bKeyed, DWORD key)
{
    for (int r = 0; r < nRows; ++r) {
        BYTE* out = RowFromBottom(pDest, nPitch, nRows, r);
        const BYTE* in = SourceRow(pSource, nColumns, 3, nSkip, r);
        for (int c = 0; c < nColumns; ++c, out += kBytesOf<kDepth>, in += 3) {
            // The source bytes are in the order blue, green, red, hence the reversed indices.
            const DWORD v = PackPixel<kDepth>(mode, in[2], in[1], in[0]);
            // The test is on the packed value, so at 16 bits several source colours match. With a
            // 5-6-5 key of 0x07E0, green 252 to 255 with red and blue below 8 all count as the
            // key.
            if (bKeyed && v == key)
                continue;
            StorePixel<kDepth>(out, v);
        }
    }
}

// The 24-bit bitmap rows through the effect steps, every pixel written.
template <Depth kDepth>
void WriteEffects(const CDisplayMode& mode, const CEffectFactors& factors, bool bGrey, BYTE* pDest, LONG nPitch,
                  const BYTE* pSource, int nColumns, int nRows, int nSkip)
{
    for (int r = 0; r < nRows; ++r) {
        BYTE* out = RowFromBottom(pDest, nPitch, nRows, r);
        const BYTE* in = SourceRow(pSource, nColumns, 3, nSkip, r);
        for (int c = 0; c < nColumns; ++c, out += kBytesOf<kDepth>, in += 3) {
            uint32_t b = in[0];
            uint32_t g = in[1];
            uint32_t red = in[2];
            if (bGrey) {
                // Integer mean, rounded down: 200, 100, 30 gives 110. It comes before the factors,
                // so a tint colours the grey picture instead of being averaged away.
                const uint32_t grey = (red + g + b) / 3;
                red = g = b = grey;
            }
            // Factor index 0 is red, 1 green and 2 blue, the reverse of the byte order in the
            // source. The results go to PackPixel without a clamp, so Apply has to keep them
            // within 0..255.
            red = factors.Apply(0, red);
            g = factors.Apply(1, g);
            b = factors.Apply(2, b);
            StorePixel<kDepth>(out, PackPixel<kDepth>(mode, red, g, b));
        }
    }
}

// Zero columns or rows pass: the loops then write nothing and the routine still answers TRUE. The
// pitch is not examined.
bool ValidArguments(const BYTE* pDest, const BYTE* pSource, int nColumns, int nRows, int nSkip)
{
    return pDest != nullptr && pSource != nullptr && nColumns >= 0 && nRows >= 0 && nSkip >= 0;
}

// The bodies of the pixel routines, one per kind of bitmap and once per depth.

// An 8-bit bitmap through the palette that realize() makes; keyed, a pixel
// whose converted value is the colour key (the mode's green mask) is left
// unchanged.
template <Depth kDepth, class RealizeFn>
BOOL RenderPalettizedRows(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                          bool bKeyed, RealizeFn&& realize)
{
    DWORD key = 0;
    // Only a keyed draw needs the mode here, for its green mask. An unkeyed one goes on with key
    // 0, which WritePalettized then ignores.
    if (bKeyed) {
        const CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
        if (pMode == nullptr)
            return FALSE;
        key = pMode->m_greenMask & kMaskOf<kDepth>;
    }
    // The order matters: realize() overwrites the shared converted palette, so it runs only once
    // the arguments have passed. It must also come before the rows are written, since the palette
    // may still hold another bitmap's colours.
    if (!ValidArguments(pDest, pSource, nColumns, nRows, nSkip) || !realize())
        return FALSE;
    WritePalettized<kDepth>(pDest, nPitch, pSource, nColumns, nRows, nSkip, bKeyed, key);
    return TRUE;
}

// A 24-bit bitmap packed for the current mode; keyed as above.
template <Depth kDepth>
BOOL RenderTrueColorRows(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                         bool bKeyed)
{
    const CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr || !ValidArguments(pDest, pSource, nColumns, nRows, nSkip))
        return FALSE;
    // The key is passed in either case; WriteTrueColor looks at it only when bKeyed is set.
    WriteTrueColor<kDepth>(*pMode, pDest, nPitch, pSource, nColumns, nRows, nSkip, bKeyed,
                           pMode->m_greenMask & kMaskOf<kDepth>);
    return TRUE;
}

// A 24-bit bitmap through the effect factors that computeFactors(factors)
// gives.
template <Depth kDepth, class FactorsFn>
BOOL RenderEffectRows(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                      DWORD dwFlags, FactorsFn&& computeFactors)
{
    const CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    CEffectFactors factors;
    // The factors are computed last, after the mode and the arguments have passed. Greying is not
    // part of them and is read from dwFlags below.
    if (pMode == nullptr || !ValidArguments(pDest, pSource, nColumns, nRows, nSkip) || !computeFactors(factors))
        return FALSE;
    WriteEffects<kDepth>(*pMode, factors, (dwFlags & ImageFlagGrey) != 0, pDest, nPitch, pSource, nColumns, nRows,
                         nSkip);
    return TRUE;
}

} // namespace

// ---- Construction --------------------------------------------------------------------

CBitmapImage::CBitmapImage() : m_bitCount(DefaultBitCount) {}

// The depth given here counts until a draw: both drawing methods overwrite m_bitCount with the
// depth of the resource. GetPixelIndex tests this member, not the resource.
CBitmapImage::CBitmapImage(int16_t nBitCount) : m_bitCount(nBitCount) {}

CBitmapImage::CBitmapImage(const CResourceName& name) : m_bitCount(DefaultBitCount) { SetResRef(name); }

CBitmapImage::CBitmapImage(const CResourceName& name, int16_t nBitCount) : m_bitCount(nBitCount)
{
    SetResRef(name);
}

CBitmapImage::~CBitmapImage() { ReleaseResRef(); }

// ---- Resource reference ------------------------------------------------------------------

void CBitmapImage::SetResRef(const CResourceName& name) { m_resource.SetResourceName(name); }

// Stores the pointer only: the holder's name stays as it was and no demand is made.
void CBitmapImage::SetResource(CBmpResource* pResource) { m_resource.m_pResource = pResource; }

// Unbinds the holder by the shared rule, then forgets an object that was set
// without a name.
void CBitmapImage::ReleaseResRef()
{
    // The pointer is cleared last, so the holder still has it while it unbinds.
    m_resource.SetResourceName(CResourceName());
    m_resource.m_pResource = nullptr;
}

// For several queries in a row a caller can demand once here, pass TRUE as bDemanded to each of
// them and finish with ReleaseResource.
void* CBitmapImage::DemandResource() { return m_resource.Demand(); }

void CBitmapImage::ReleaseResource() { m_resource.Release(); }

// ---- Queries ---------------------------------------------------------------------------

int CBitmapImage::GetBitCount(BOOL bDemanded)
{
    // Without a resource the answer is -1, with no assertion, so this can be used to ask whether
    // one is set.
    CBmpResource* pResource = GetResource();
    if (pResource == nullptr)
        return -1;
    if (!bDemanded)
        pResource->Demand();
    // Read into a local while the demand is held, because the release follows before the return.
    const int bits = pResource->GetBitCount();
    if (!bDemanded)
        pResource->Release();
    return bits;
}

BOOL CBitmapImage::GetSize(int32_t& nWidth, int32_t& nHeight, BOOL bDemanded)
{
    CBmpResource* pResource = GetResource();
    DK_ASSERT(pResource != nullptr);
    if (pResource == nullptr)
        return FALSE;
    if (!bDemanded)
        pResource->Demand();
    BOOL ok = FALSE;
    // Missing pixel data means there is no size to report; the caller's width and height then keep
    // their values.
    if (pResource->GetPixelData() != nullptr) {
        pResource->GetSize(nWidth, nHeight);
        ok = TRUE;
    }
    if (!bDemanded)
        pResource->Release();
    return ok;
}

BOOL CBitmapImage::GetPixelColor(DWORD& dwColor, int32_t x, int32_t y, BOOL bDemanded)
{
    CBmpResource* pResource = GetResource();
    DK_ASSERT(pResource != nullptr);
    if (pResource == nullptr)
        return FALSE;
    if (!bDemanded)
        pResource->Demand();
    // The colour goes through a local so that dwColor is written only on success.
    uint32_t colour = 0;
    const BOOL ok = pResource->GetPixelColor(x, y, colour);
    if (ok)
        dwColor = colour;
    if (!bDemanded)
        pResource->Release();
    return ok;
}

BOOL CBitmapImage::GetPixelColor(DWORD& dwColor, const POINT& pt, BOOL bDemanded)
{
    return GetPixelColor(dwColor, pt.x, pt.y, bDemanded);
}

BOOL CBitmapImage::GetPixelIndex(BYTE& nIndex, int32_t x, int32_t y, BOOL bDemanded)
{
    // Palette indices exist only for 4- and 8-bit bitmaps. The depth tested is m_bitCount, as set
    // by the constructor or the last draw, and the test is repeated below for builds in which the
    // assertion does nothing.
    DK_ASSERT(m_bitCount == 4 || m_bitCount == 8);
    CBmpResource* pResource = GetResource();
    if (pResource == nullptr || (m_bitCount != 4 && m_bitCount != 8))
        return FALSE;
    if (!bDemanded)
        pResource->Demand();
    BOOL ok = FALSE;
    if (pResource->GetPixelData() != nullptr) {
        nIndex = pResource->GetPixelIndex(x, y);
        ok = TRUE;
    }
    if (!bDemanded)
        pResource->Release();
    return ok;
}

BOOL CBitmapImage::GetPixelIndex(BYTE& nIndex, const POINT& pt, BOOL bDemanded)
{
    return GetPixelIndex(nIndex, pt.x, pt.y, bDemanded);
}

// Answers 0 on failure, which is also a valid index. Use an overload with the BOOL result where
// the two must be told apart.
BYTE CBitmapImage::GetPixelIndex(int32_t x, int32_t y, BOOL bDemanded)
{
    BYTE index = 0;
    return GetPixelIndex(index, x, y, bDemanded) ? index : BYTE(0);
}

BYTE CBitmapImage::GetPixelIndex(const POINT& pt, BOOL bDemanded) { return GetPixelIndex(pt.x, pt.y, bDemanded); }

// ---- Effect factors ----------------------------------------------------------------------

DWORD CBitmapImage::GetEffectPhase() const
{
    // Adding the object's address gives bitmaps drawn in the same tick different phases as a rule,
    // so their timed effects need not run in step. The sum may wrap, and only the low 32 bits of
    // the address count.
    return CColorPalette::GetFrameTick() + static_cast<DWORD>(reinterpret_cast<uintptr_t>(this));
}

// Fills the factors from the flags, this bitmap's effect settings, the current mode and the phase.
// Without a mode it answers FALSE and leaves the factors as they were passed in.
BOOL CBitmapImage::ComputeFactors(DWORD dwFlags, CEffectFactors& factors)
{
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    CColorPalette::ComputeEffectFactors(dwFlags, &m_imageState.m_effects, *pMode, GetEffectPhase(), factors);
    return TRUE;
}

// Computes the full set of factors and hands out the tint part. The outputs are written even when
// the answer is FALSE, which means that the tint is off; without a display mode they come from a
// default-constructed set.
BOOL CBitmapImage::ComputeTintFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD& dwShift, DWORD dwFlags)
{
    CEffectFactors factors;
    ComputeFactors(dwFlags, factors);
    dwRed = static_cast<DWORD>(factors.m_tint[0]);
    dwGreen = static_cast<DWORD>(factors.m_tint[1]);
    dwBlue = static_cast<DWORD>(factors.m_tint[2]);
    dwShift = static_cast<DWORD>(factors.m_tintShift);
    return factors.m_tintOn ? TRUE : FALSE;
}

// Works like ComputeTintFactors for the lighten part: the answer says whether lightening is on,
// and the outputs are written either way.
BOOL CBitmapImage::ComputeLightenFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD& dwShift,
                                         DWORD dwFlags)
{
    CEffectFactors factors;
    ComputeFactors(dwFlags, factors);
    dwRed = static_cast<DWORD>(factors.m_lighten[0]);
    dwGreen = static_cast<DWORD>(factors.m_lighten[1]);
    dwBlue = static_cast<DWORD>(factors.m_lighten[2]);
    dwShift = static_cast<DWORD>(factors.m_lightenShift);
    return factors.m_lightenOn ? TRUE : FALSE;
}

// The brighten part of the same computation; it has no shift to report.
BOOL CBitmapImage::ComputeBrightenFactors(DWORD& dwRed, DWORD& dwGreen, DWORD& dwBlue, DWORD dwFlags)
{
    CEffectFactors factors;
    ComputeFactors(dwFlags, factors);
    dwRed = factors.m_brighten[0];
    dwGreen = factors.m_brighten[1];
    dwBlue = factors.m_brighten[2];
    return factors.m_brightenOn ? TRUE : FALSE;
}

// ---- Pixel routines -----------------------------------------------------------------------

BOOL CBitmapImage::RealizeBitmapPalette(DWORD dwFlags)
{
    // The caller must hold a demand, since the palette lives in the resource's data. The result
    // goes to g_convertedPalette, so the pixels have to be written before another bitmap realizes
    // its own palette there.
    CBmpResource* pResource = GetResource();
    if (pResource == nullptr || pResource->GetPalette() == nullptr)
        return FALSE;
    // The stored palette holds at most 256 entries an 8-bit index can reach;
    // a larger colours-used field is not read beyond them.
    const int32_t count = std::clamp<int32_t>(pResource->GetColorCount(), 0, 256);
    // The palette object only borrows the entries: they are set, realized and taken away again
    // within this call, so no pointer into the resource outlives its demand.
    CColorPalette& palette = m_imageState.m_palette;
    palette.SetEntries(pResource->GetPalette(), count, 0);
    const BOOL ok = palette.Realize(g_convertedPalette, dwFlags, &m_imageState.m_effects);
    // The entries belong to the resource's data, valid only while demanded.
    palette.SetEntries(nullptr, 0, 0);
    return ok;
}

// Effects on an 8-bit bitmap are applied while its palette is converted, at most 256 entries, and
// not per pixel. The lambda delays that conversion until the arguments have been checked.
BOOL CBitmapImage::Render8To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                               DWORD dwFlags)
{
    return RenderPalettizedRows<Depth::Bits16>(pDest, nPitch, pSource, nColumns, nRows, nSkip, false,
                                               [&] { return RealizeBitmapPalette(dwFlags); });
}

// The key is compared with the converted colour, not the index, so an effect that changes a
// palette entry can also change whether its pixels match.
BOOL CBitmapImage::RenderKeyed8To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                    int nSkip, DWORD dwFlags)
{
    return RenderPalettizedRows<Depth::Bits16>(pDest, nPitch, pSource, nColumns, nRows, nSkip, true,
                                               [&] { return RealizeBitmapPalette(dwFlags); });
}

BOOL CBitmapImage::RenderPalettized24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                      int nSkip, DWORD dwFlags)
{
    return RenderPalettizedRows<Depth::Bits24>(pDest, nPitch, pSource, nColumns, nRows, nSkip, false,
                                               [&] { return RealizeBitmapPalette(dwFlags); });
}

BOOL CBitmapImage::RenderPalettized32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                      int nSkip, DWORD dwFlags)
{
    return RenderPalettizedRows<Depth::Bits32>(pDest, nPitch, pSource, nColumns, nRows, nSkip, false,
                                               [&] { return RealizeBitmapPalette(dwFlags); });
}

// The flags are ignored, but the parameter has to stay so that the method fits the PixelRoutine
// signature.
BOOL CBitmapImage::Render24To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                                DWORD)
{
    return RenderTrueColorRows<Depth::Bits16>(pDest, nPitch, pSource, nColumns, nRows, nSkip, false);
}

BOOL CBitmapImage::RenderKeyed24To16(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                     int nSkip, DWORD)
{
    return RenderTrueColorRows<Depth::Bits16>(pDest, nPitch, pSource, nColumns, nRows, nSkip, true);
}

// Keyed, unlike Render24To16: a pixel whose packed value equals the green mask leaves the
// destination as it was. No bits are lost at this depth, so with 8-bit channels only the exact
// colour 0, 255, 0 matches.
BOOL CBitmapImage::RenderTrueColor24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                     int nSkip, DWORD)
{
    return RenderTrueColorRows<Depth::Bits24>(pDest, nPitch, pSource, nColumns, nRows, nSkip, true);
}

// Keyed like RenderTrueColor24, with four bytes written per pixel.
BOOL CBitmapImage::RenderTrueColor32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                     int nSkip, DWORD)
{
    return RenderTrueColorRows<Depth::Bits32>(pDest, nPitch, pSource, nColumns, nRows, nSkip, true);
}

// The lambda binds this bitmap's own effect settings and phase to the shared row code. The factors
// are computed once per draw and then applied to each pixel.
BOOL CBitmapImage::Render24To16Effects(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                       int nSkip, DWORD dwFlags)
{
    return RenderEffectRows<Depth::Bits16>(pDest, nPitch, pSource, nColumns, nRows, nSkip, dwFlags,
                                           [&](CEffectFactors& f) { return ComputeFactors(dwFlags, f); });
}

BOOL CBitmapImage::RenderEffects24(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                   int nSkip, DWORD dwFlags)
{
    return RenderEffectRows<Depth::Bits24>(pDest, nPitch, pSource, nColumns, nRows, nSkip, dwFlags,
                                           [&](CEffectFactors& f) { return ComputeFactors(dwFlags, f); });
}

BOOL CBitmapImage::RenderEffects32(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                   int nSkip, DWORD dwFlags)
{
    return RenderEffectRows<Depth::Bits32>(pDest, nPitch, pSource, nColumns, nRows, nSkip, dwFlags,
                                           [&](CEffectFactors& f) { return ComputeFactors(dwFlags, f); });
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

// The pixel routine for a bitmap depth (8 or 24), a display depth and the
// flags; null for another display depth.
PixelRoutine ChooseRoutine(int nBitmapBits, int nDisplayBits, DWORD dwFlags)
{
    // True as soon as a bit in the upper half is set: 0x0000FFFF gives false, 0x00010000 gives
    // true.
    const bool effects = dwFlags >= 0x10000;
    // No effect variants here, because RealizeBitmapPalette has already worked the flags into the
    // colours.
    if (nBitmapBits == 8) {
        switch (nDisplayBits) {
        case 16:
            return &CBitmapImage::Render8To16;
        case 24:
            return &CBitmapImage::RenderPalettized24;
        case 32:
            return &CBitmapImage::RenderPalettized32;
        }
        return nullptr;
    }
    // Any depth other than 8 is treated as 24 from here on, so callers must turn other depths away
    // first; both do so through a bytesPerPixel of 0. The effect routines write every pixel, so at
    // 24 and 32 bits this choice also decides whether key-coloured pixels are left alone.
    switch (nDisplayBits) {
    case 16:
        return effects ? &CBitmapImage::Render24To16Effects : &CBitmapImage::Render24To16;
    case 24:
        return effects ? &CBitmapImage::RenderEffects24 : &CBitmapImage::RenderTrueColor24;
    case 32:
        return effects ? &CBitmapImage::RenderEffects32 : &CBitmapImage::RenderTrueColor32;
    }
    return nullptr;
}

// Bytes of padding after a row of the bitmap.
inline int64_t RowPadding(int64_t nWidth, int nBytesPerPixel) { return (4 - (nWidth * nBytesPerPixel) % 4) % 4; }

} // namespace

// Draws straight into the target: the clip is turned into a smaller destination rectangle, a start
// offset in the source and a longer skip after each row, so the pixel routine needs no clipping of
// its own. Answers FALSE when nothing is visible.
BOOL CBitmapImage::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags, BOOL bDemanded)
{
    CBmpResource* pResource = GetResource();
    if (pResource == nullptr || IsRectEmpty(&rClip))
        return FALSE;
    if (!bDemanded)
        pResource->Demand();
    // Each exit after the demand goes through this, so a demand made here is given back exactly
    // once and a caller's own demand is left alone.
    auto done = [&](BOOL result) {
        if (!bDemanded)
            pResource->Release();
        return result;
    };

    m_bitCount = static_cast<int16_t>(pResource->GetBitCount());
    // 0 marks a depth that cannot be drawn, 4 bits included.
    const int bytesPerPixel = m_bitCount == 24 ? 3 : m_bitCount == 8 ? 1 : 0;
    if (bytesPerPixel == 0)
        return done(FALSE);
    const BYTE* pPixels = pResource->GetPixelData();
    int32_t width = 0;
    int32_t height = 0;
    pResource->GetSize(width, height);
    // Rows are padded to a multiple of four bytes: 5 columns of 24 bits take 15 + 1 = 16 bytes,
    // while 4 columns take 12 with no padding.
    const int64_t rowBytes = int64_t(width) * bytesPerPixel + RowPadding(width, bytesPerPixel);

    // The destination rectangle, clipped bottom, top, right, left; the source
    // offset and the skip after each row follow. Full-width arithmetic: an
    // overlap never wraps.
    int64_t left = x;
    int64_t top = y;
    int64_t right = int64_t(x) + width;
    int64_t bottom = int64_t(y) + height;
    int64_t sourceOffset = 0;
    int64_t skip = RowPadding(width, bytesPerPixel);
    // Example: a 10 x 8 bitmap of 24 bits at (-2, 5), clipped to 0, 0, 6, 10. Rows take 32 bytes
    // with a skip of 2. The bottom loses 3 rows (offset 96), the right 2 columns (skip 8), the
    // left 2 columns (offset 102, skip 14). What remains is 6 columns by 5 rows, and 18 + 14 is
    // again 32.
    int64_t overlap = bottom - rClip.bottom;
    if (overlap > 0) {
        sourceOffset += overlap * rowBytes; // the bottom rows come first
        bottom -= overlap;
    }
    // Rows cut at the top are the last ones in the source, so reading simply ends sooner; neither
    // offset nor skip changes.
    overlap = int64_t(rClip.top) - top;
    if (overlap > 0)
        top += overlap;
    overlap = right - rClip.right;
    if (overlap > 0) {
        right -= overlap;
        // Columns cut on either side are added to the skip, which keeps visible bytes plus skip
        // equal to rowBytes. Otherwise the picture would slant.
        skip += overlap * bytesPerPixel;
    }
    overlap = int64_t(rClip.left) - left;
    if (overlap > 0) {
        // A cut on the left also moves the start, as the first visible pixel is no longer the
        // first of its row.
        sourceOffset += overlap * bytesPerPixel;
        skip += overlap * bytesPerPixel;
        left += overlap;
    }
    // Nothing of the bitmap inside the clip: no lock, nothing drawn.
    if (right <= left || bottom <= top || pPixels == nullptr)
        return done(FALSE);

    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr)
        return done(FALSE);
    // Only the visible rectangle is locked, and lpSurface is then the address of its top left
    // pixel. That is why the routine below is given no x or y.
    RECT rLock = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                  static_cast<LONG>(bottom)};
    DDSURFACEDESC desc{};
    // DirectDraw expects the size of the structure to be filled in before the call.
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(nSurface, &desc, &rLock))
        return done(FALSE);

    // Stays FALSE when no routine fits the display depth. There is no return between here and the
    // unlock, so the surface is unlocked in that case too.
    BOOL result = FALSE;
    PixelRoutine routine = ChooseRoutine(m_bitCount, pMode->GetBitDepth(), dwFlags);
    if (routine != nullptr)
        result = (this->*routine)(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, pPixels + sourceOffset,
                                  static_cast<int>(right - left), static_cast<int>(bottom - top),
                                  static_cast<int>(skip), dwFlags);
    pMode->UnlockSurface(nSurface, desc.lpSurface);
    return done(result);
}

// Decodes the bitmap unclipped into the scratch surface, then copies the part inside rClip to the
// target. Clipping is thus done on the copy's source rectangle, not during decoding.
BOOL CBitmapImage::RenderThroughScratchSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags,
                                               BOOL bDemanded)
{
    CBmpResource* pResource = GetResource();
    if (pResource == nullptr || IsRectEmpty(&rClip))
        return FALSE;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    // -1 means no scratch surface has been picked yet. The index is kept for later draws. This
    // comes before the demand, so the early returns have nothing to release.
    if (m_imageState.m_scratchSurface == -1) {
        int index = -1;
        if (!pMode->GetFXSurfaceIndex(index))
            return FALSE;
        m_imageState.m_scratchSurface = index;
    }
    const int scratch = m_imageState.m_scratchSurface;
    if (!bDemanded)
        pResource->Demand();
    auto done = [&](BOOL result) {
        if (!bDemanded)
            pResource->Release();
        return result;
    };

    m_bitCount = static_cast<int16_t>(pResource->GetBitCount());
    DK_ASSERT_MSG(m_bitCount == 8 || m_bitCount == 24, "CBitmapImage: bit count other than 8 or 24");
    const int bytesPerPixel = m_bitCount == 24 ? 3 : m_bitCount == 8 ? 1 : 0;
    const BYTE* pPixels = pResource->GetPixelData();
    if (bytesPerPixel == 0 || pPixels == nullptr)
        return done(FALSE);
    int32_t width = 0;
    int32_t height = 0;
    pResource->GetSize(width, height);
    DWORD scratchWidth = 0;
    DWORD scratchHeight = 0;
    pMode->GetFXSurfaceSize(scratchWidth, scratchHeight);
    // The left columns and the bottom rows that fit.
    const int columns = static_cast<int>(std::min<int64_t>(width, scratchWidth));
    // Decoding starts at the first stored row, which is the bottom one, so a bitmap 300 rows high
    // on a scratch surface of 256 loses its top 44 rows.
    const int rows = static_cast<int>(std::min<int64_t>(height, scratchHeight));
    if (columns <= 0 || rows <= 0)
        return done(FALSE);
    // Columns that do not fit are skipped along with the padding: 10 columns of 24 bits cut to 8
    // give 2 + 6 = 8, and 24 + 8 is the full row of 32 bytes.
    const int64_t skip = RowPadding(width, bytesPerPixel) + int64_t(width - columns) * bytesPerPixel;

    RECT rDecoded = {0, 0, columns, rows};
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(scratch, &desc, &rDecoded))
        return done(FALSE);
    BOOL result = FALSE;
    PixelRoutine routine = ChooseRoutine(m_bitCount, pMode->GetBitDepth(), dwFlags);
    if (routine != nullptr)
        result = (this->*routine)(static_cast<BYTE*>(desc.lpSurface), desc.lPitch, pPixels, columns, rows,
                                  static_cast<int>(skip), dwFlags);
    pMode->UnlockSurface(scratch, desc.lpSurface);
    // Tested only after the unlock, so that a display depth without a routine does not leave the
    // scratch surface locked.
    if (routine == nullptr)
        return done(FALSE);

    // The visible part of the decoded rectangle at (x, y), as a block copy
    // clips it.
    RECT rSource = rDecoded;
    // The copy takes a destination point and a source rectangle, so a cut on the left or top must
    // move both by the same amount. With x = 10 and a clip starting at 16, the source starts at
    // column 6 and the screen position becomes 16.
    LONG screenX = x;
    LONG screenY = y;
    if (x < rClip.left) {
        rSource.left = rClip.left - x;
        screenX = rClip.left;
    }
    if (y < rClip.top) {
        rSource.top = rClip.top - y;
        screenY = rClip.top;
    }
    // The right edge of the clip is exclusive. With x = 10, 20 columns and a clip ending at 25,
    // the last column would be 29, so the source ends at 15. The sum is 64-bit so that it cannot
    // wrap.
    if (int64_t(x) + columns - 1 >= rClip.right)
        rSource.right = rClip.right - x;
    if (int64_t(y) + rows - 1 >= rClip.bottom)
        rSource.bottom = rClip.bottom - y;
    LPDIRECTDRAWSURFACE pDest = pMode->GetSurface(nSurface);
    LPDIRECTDRAWSURFACE pScratch = pMode->GetSurface(scratch);
    CDisplay* pDisplay = pMode->GetDisplay();
    // A bitmap wholly outside the clip leaves an empty or reversed rectangle, and no copy is
    // tried.
    if (rSource.right > rSource.left && rSource.bottom > rSource.top && pDest != nullptr && pScratch != nullptr &&
        pDisplay != nullptr) {
        // The copy is repeated, up to a fixed limit, only while the surface is lost or still busy;
        // success or another error ends the loop at once.
        for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
            const HRESULT hr = pDisplay->m_softwareBlitter.BltFast(pDest, static_cast<DWORD>(screenX),
                                                                   static_cast<DWORD>(screenY), pScratch, &rSource,
                                                                   DDBLTFAST_WAIT);
            // Must see the result before the next attempt, since this is the only step in the loop
            // that reacts to a lost surface.
            pMode->CheckSurfaceLost(hr);
            if ((hr != DDERR_SURFACELOST && hr != DDERR_WASSTILLDRAWING) || CDisplayMode::IsFrameShuttingDown())
                break;
        }
    }
    // The answer is that of the pixel routine; whether the copy was clipped away or ended in an
    // error does not change it.
    return done(result);
}
