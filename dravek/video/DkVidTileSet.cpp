// The tile-set renderer: one 64 x 64 tile into a surface, directly, blended
// with a second tile, or through the scratch surface.

#include "video/DkVidTileSet.h"
#include "video/DkVidPaletteRows.h"

#include "frame/DkAssert.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

namespace {

// Tiles are square, so this one constant is the tile's width, its height and the step in bytes
// from one source row to the next (one palette index per pixel).
constexpr int kSide = CTileSetImage::TileSide;

// The display mode's channel field of a pixel, moved down to bit 0.
inline DWORD Channel(DWORD pixel, DWORD mask, DWORD position) { return (pixel & mask) >> position; }

// The channel masks and positions of a display mode, red, green, blue.
struct ChannelLayout {
    // Both arrays use the same channel order, so one index c picks a mask and its matching
    // position in the blend loops.
    DWORD masks[3];
    DWORD positions[3];
    // Copies the mode's values once per draw, which spares the pixel loops a trip back to the
    // display mode.
    explicit ChannelLayout(const CDisplayMode& mode)
        : masks{mode.m_redMask, mode.m_greenMask, mode.m_blueMask},
          positions{mode.m_redPosition, mode.m_greenPosition, mode.m_bluePosition}
    {
    }
};

// (a x 2l + b x (64 - 2l)) / 64 of each channel of two 24- or 32-bit pixels,
// computed on the 8-bit channels themselves.
inline DWORD BlendWide(DWORD a, DWORD b, DWORD level, const ChannelLayout& layout)
{
    // The two weights add up to 64, so the sum of two 8-bit channels is at most 255 x 64 and the
    // shift by 6 brings it back to 0..255. With a = 200, b = 100 and level 31 the result is (200 x
    // 62 + 100 x 2) >> 6 = 12600 >> 6 = 196, the fraction being dropped.
    DWORD result = 0;
    for (int c = 0; c < 3; ++c) {
        const DWORD ca = Channel(a, layout.masks[c], layout.positions[c]);
        const DWORD cb = Channel(b, layout.masks[c], layout.positions[c]);
        const DWORD v = (ca * 2 * level + cb * (64 - 2 * level)) >> 6;
        result |= (v << layout.positions[c]) & layout.masks[c];
    }
    return result;
}

// Rows of two tiles blended through the two converted palettes, kBytes bytes
// a pixel (3: the three low bytes of the blend, 4: the whole word).
template <int kBytes>
void BlendWideRows(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond, int nColumns, int nRows,
                   DWORD level, const ChannelLayout& layout)
{
    // The destination moves by the surface pitch in bytes, while both tiles move by a full tile
    // row even when fewer columns are drawn. This keeps a clipped tile aligned from row to row.
    BYTE* pRow = static_cast<BYTE*>(pDest);
    for (int row = 0; row < nRows; ++row, pRow += nPitch, pFirst += kSide, pSecond += kSide) {
        BYTE* pOut = pRow;
        for (int i = 0; i < nColumns; ++i, pOut += kBytes) {
            // Each tile's index is looked up in its own table, so both tables must have been
            // converted for the current pair of tiles before this runs.
            const DWORD v = BlendWide(g_convertedPalette[pFirst[i]], g_secondConvertedPalette[pSecond[i]], level, layout);
            // At three bytes a pixel the value is written byte by byte, lowest first. A four-byte
            // store would spill into the next pixel and, at the end of a row, beyond the locked
            // rectangle.
            if constexpr (kBytes == 3) {
                pOut[0] = static_cast<BYTE>(v);
                pOut[1] = static_cast<BYTE>(v >> 8);
                pOut[2] = static_cast<BYTE>(v >> 16);
            } else {
                *reinterpret_cast<DWORD*>(pOut) = v;
            }
        }
    }
}

} // namespace

CTileSetImage::CTileSetImage() : m_pTile(nullptr), m_pDisplayMode(nullptr) {}

// Only the pointer is kept here; the tile is demanded later, by each draw that needs it.
CTileSetImage::CTileSetImage(CTisResource* pTile) : m_pTile(pTile), m_pDisplayMode(nullptr) {}

CTileSetImage::~CTileSetImage() {}

CDisplayMode* CTileSetImage::GetDisplayMode() const
{
    // A mode set on the image takes precedence. The result can be null, so the drawing methods
    // test it before use.
    return m_pDisplayMode != nullptr ? m_pDisplayMode : CColorPalette::GetCurrentDisplayMode();
}

// Loads all 256 entries into the palette object and converts them into pTable in the display
// mode's pixel format. A FALSE answer makes the tile routines stop before they write a pixel.
BOOL CTileSetImage::RealizeTilePalette(CColorPalette& palette, const BYTE* pEntries, DWORD* pTable, DWORD dwFlags)
{
    CDisplayMode* pMode = GetDisplayMode();
    if (pEntries == nullptr || pMode == nullptr)
        return FALSE;
    // The cast only satisfies the non-const parameter of SetEntries; the entries belong to the
    // tile resource.
    palette.SetEntries(const_cast<BYTE*>(pEntries), 256, 0);
    return palette.Realize(pTable, dwFlags | FlagTilePalette, &m_imageState.m_effects, pMode);
}

const BYTE* CTileSetImage::GetTilePalette() const { return m_pTile != nullptr ? m_pTile->GetTilePalette() : nullptr; }

BOOL CTileSetImage::RenderToDirectSurface(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip,
                                          DWORD dwFlags)
{
    // A null second tile selects the unblended path of RenderDirect, where the level is not read.
    return RenderDirect(pSurface, x, y, rClip, nullptr, 0, dwFlags);
}

BOOL CTileSetImage::RenderBlended(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip,
                                  CTisResource* pSecond, int nLevel, DWORD dwFlags)
{
    // If pSecond is null this draws the first tile unblended instead of failing, since
    // RenderDirect decides by that pointer alone.
    return RenderDirect(pSurface, x, y, rClip, pSecond, nLevel, dwFlags);
}

// Demands the tiles, clips, locks just the visible rectangle, hands it to the routine for the
// screen depth, then unlocks and releases. The returns above the first Demand leave directly;
// those after it must go through finish, or the Demand would have no matching Release.
BOOL CTileSetImage::RenderDirect(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip,
                                 CTisResource* pSecond, int nLevel, DWORD dwFlags)
{
    const BOOL bBlended = pSecond != nullptr;
    DK_ASSERT(pSurface != nullptr);
    if (m_pTile == nullptr || IsRectEmpty(&rClip))
        return FALSE;
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;

    // Both tiles are released on every way out.
    m_pTile->Demand();
    if (bBlended)
        pSecond->Demand();
    auto finish = [&](BOOL bResult) {
        m_pTile->Release();
        if (bBlended)
            pSecond->Release();
        return bResult;
    };
    // The pointers are fetched only after Demand and used only until finish releases the tiles.
    const BYTE* pFirstPixels = m_pTile->GetTileData();
    const BYTE* pFirstPalette = m_pTile->GetTilePalette();
    const BYTE* pSecondPixels = bBlended ? pSecond->GetTileData() : nullptr;
    const BYTE* pSecondPalette = bBlended ? pSecond->GetTilePalette() : nullptr;
    if (!bBlended) {
        DK_ASSERT_MSG(pFirstPixels != nullptr, "Tile data accessed when not loaded");
    } else if (pFirstPixels == nullptr || pSecondPixels == nullptr || pSecondPalette == nullptr) {
        // Blends read both tiles' pixels: a tile that is not loaded draws
        // nothing.
        return finish(FALSE);
    }
    // This covers both paths, as the blend test above checks the second palette but not the first.
    if (pFirstPalette == nullptr)
        return finish(FALSE);

    // Clipping: top, bottom, right, left; each overlap applied when positive.
    RECT rDest{x, y, x + kSide, y + kSide};
    // The source start moves only when the top or left edge is cut; cutting the right or bottom
    // just shortens the rows or their number. With y = -10 and a clip top of 0, srcY becomes 10,
    // rDest.top becomes 0 and 54 rows remain.
    int srcX = 0;
    int srcY = 0;
    if (rClip.top - rDest.top > 0) {
        srcY += rClip.top - rDest.top;
        rDest.top = rClip.top;
    }
    if (rDest.bottom - rClip.bottom > 0)
        rDest.bottom = rClip.bottom;
    if (rDest.right - rClip.right > 0)
        rDest.right = rClip.right;
    if (rClip.left - rDest.left > 0) {
        srcX += rClip.left - rDest.left;
        rDest.left = rClip.left;
    }
    // A clip that misses the tile leaves the edges crossed over, and such a rectangle must not
    // reach Lock.
    if (rDest.left >= rDest.right || rDest.top >= rDest.bottom)
        return finish(FALSE);

    // The lock, repeated while busy and after restoring lost surfaces.
    DDSURFACEDESC desc;
    // Starting with the busy code lets the loop make its first attempt through the same condition
    // that permits the repeats.
    HRESULT hr = DDERR_SURFACEBUSY;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats && (hr == DDERR_SURFACEBUSY || hr == DDERR_SURFACELOST);
         ++i) {
        // The first attempt is made even during shutdown; only repeats are given up, so a surface
        // that stays busy or lost cannot hold up the exit.
        if (i > 0 && CDisplayMode::IsFrameShuttingDown())
            break;
        // The description is reset for every attempt, because a failed Lock may have touched it
        // and DirectDraw requires dwSize to be set beforehand.
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        // Locking with rDest makes lpSurface point at the rectangle's top-left pixel, which is why
        // the routines below get no destination offset.
        hr = pSurface->Lock(&rDest, &desc, DDLOCK_WAIT, nullptr);
        if (hr == DDERR_SURFACELOST)
            pMode->RestoreSurfaces();
    }
    if (hr != DD_OK)
        return finish(FALSE);

    const int columns = rDest.right - rDest.left;
    const int rows = rDest.bottom - rDest.top;
    // Index of the first visible pixel, the same in both tiles. With srcY = 10 and srcX = 4 it is
    // 10 x 64 + 4 = 644.
    const size_t offset = static_cast<size_t>(srcY) * kSide + static_cast<size_t>(srcX);
    // Stays FALSE at any depth other than 16, 24 or 32, and the surface is still unlocked below.
    BOOL bResult = FALSE;
    const int depth = pMode->GetBitDepth();
    if (!bBlended) {
        switch (depth) {
        case 16: bResult = RenderTile16(desc.lpSurface, desc.lPitch, pFirstPixels + offset, columns, rows, dwFlags); break;
        case 24: bResult = RenderTile24(desc.lpSurface, desc.lPitch, pFirstPixels + offset, columns, rows, dwFlags); break;
        case 32: bResult = RenderTile32(desc.lpSurface, desc.lPitch, pFirstPixels + offset, columns, rows, dwFlags); break;
        default: break;
        }
    } else {
        switch (depth) {
        case 16:
            bResult = RenderTileBlended16(desc.lpSurface, desc.lPitch, pFirstPixels + offset, pSecondPixels + offset,
                                          pSecondPalette, columns, rows, nLevel, dwFlags);
            break;
        case 24:
            bResult = RenderTileBlended24(desc.lpSurface, desc.lPitch, pFirstPixels + offset, pSecondPixels + offset,
                                          pSecondPalette, columns, rows, nLevel, dwFlags);
            break;
        case 32:
            bResult = RenderTileBlended32(desc.lpSurface, desc.lPitch, pFirstPixels + offset, pSecondPixels + offset,
                                          pSecondPalette, columns, rows, nLevel, dwFlags);
            break;
        default: break;
        }
    }
    pSurface->Unlock(desc.lpSurface);
    return finish(bResult);
}

// Goes through the scratch surface so that the final step is a blit, which can apply a colour key;
// the direct path writes every pixel. The tile is decoded whole and clipping is left to the source
// rectangle of the blit.
BOOL CTileSetImage::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags)
{
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    // 1.
    if (m_imageState.m_scratchSurface == -1) {
        // -1 means that no scratch surface has been chosen yet. The index is then kept in the
        // image state, so later draws of this image skip the request.
        int nIndex = -1;
        if (!pMode->GetFXSurfaceIndex(nIndex))
            return FALSE;
        m_imageState.m_scratchSurface = nIndex;
    }
    if (m_pTile == nullptr)
        return FALSE;

    // 2.
    m_pTile->Demand();
    auto finish = [&](BOOL bResult) {
        m_pTile->Release();
        return bResult;
    };
    DK_ASSERT(nSurface >= 0 && static_cast<DWORD>(nSurface) < pMode->GetSurfaceCount() &&
              pMode->GetSurface(nSurface) != nullptr);
    const BYTE* pPixels = m_pTile->GetTileData();
    DK_ASSERT_MSG(pPixels != nullptr, "Tile data accessed when not loaded");
    if (pPixels == nullptr || m_pTile->GetTilePalette() == nullptr)
        return finish(FALSE);

    // 3. The visible part in tile coordinates.
    RECT rVisible{0, 0, kSide, kSide};
    if (x < rClip.left)
        rVisible.left = rClip.left - x;
    if (y < rClip.top)
        rVisible.top = rClip.top - y;
    if (x + kSide > rClip.right)
        rVisible.right = rClip.right - x;
    if (y + kSide > rClip.bottom)
        rVisible.bottom = rClip.bottom - y;
    if (rVisible.left >= rVisible.right || rVisible.top >= rVisible.bottom)
        return finish(FALSE);

    // 4. The whole tile into the scratch surface.
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    // The tile lands at the scratch surface's origin, so tile coordinates equal scratch
    // coordinates and rVisible can serve unchanged as the blit's source rectangle.
    const RECT rTile{0, 0, kSide, kSide};
    if (!pMode->LockSurface(m_imageState.m_scratchSurface, &desc, &rTile))
        return finish(FALSE);
    BOOL bResult = FALSE;
    switch (pMode->GetBitDepth()) {
    case 16: bResult = RenderTile16(desc.lpSurface, desc.lPitch, pPixels, kSide, kSide, dwFlags); break;
    case 24: bResult = RenderTile24(desc.lpSurface, desc.lPitch, pPixels, kSide, kSide, dwFlags); break;
    case 32: bResult = RenderTile32(desc.lpSurface, desc.lPitch, pPixels, kSide, kSide, dwFlags); break;
    default: break;
    }
    // The unlock has to come before the copy, because DirectDraw refuses to blit from a locked
    // surface.
    pMode->UnlockSurface(m_imageState.m_scratchSurface, desc.lpSurface);

    // 5. The visible part onto the destination.
    if (bResult)
        CopyToSurface(pMode->GetSurface(nSurface), std::max<int>(x, rClip.left), std::max<int>(y, rClip.top),
                      rVisible, dwFlags);
    // 6.
    return finish(bResult);
}

// The caller must have clipped already: a fast blit takes an unsigned position and does no
// clipping, so x and y must not be negative and rSource must fit at that place.
BOOL CTileSetImage::CopyToSurface(LPDIRECTDRAWSURFACE pDest, int x, int y, const RECT& rSource, DWORD dwFlags)
{
    CDisplayMode* pMode = GetDisplayMode();
    CDisplay* pDisplay = pMode != nullptr ? pMode->GetDisplay() : nullptr;
    LPDIRECTDRAWSURFACE pScratch = pMode != nullptr ? pMode->GetSurface(m_imageState.m_scratchSurface) : nullptr;
    if (pDisplay == nullptr || pDest == nullptr || pScratch == nullptr)
        return FALSE;
    const DWORD flags = (dwFlags & FlagColorKey) != 0 ? (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) : DDBLTFAST_WAIT;
    // The blit goes through the display's software blitter, so its stored route decides whether
    // DirectDraw or a software copy does the work.
    const HRESULT hr = vidrows::RepeatSurfaceCall(*pMode, [&] {
        return pDisplay->m_softwareBlitter.BltFast(pDest, static_cast<DWORD>(x), static_cast<DWORD>(y), pScratch,
                                                   &rSource, flags);
    });
    return hr == DD_OK;
}

// Intersects the square with the clip and fills what is left. It returns TRUE on every path, also
// when nothing is left to fill, so the answer does not tell whether pixels changed.
BOOL CTileSetImage::FillRect(LPDIRECTDRAWSURFACE pSurface, int x, int y, int nSide, const RECT& rClip)
{
    CDisplayMode* pMode = GetDisplayMode();
    CDisplay* pDisplay = pMode != nullptr ? pMode->GetDisplay() : nullptr;
    RECT rFill{std::max<LONG>(x, rClip.left), std::max<LONG>(y, rClip.top), std::min<LONG>(x + nSide, rClip.right),
               std::min<LONG>(y + nSide, rClip.bottom)};
    if (pDisplay == nullptr || pSurface == nullptr || rFill.left >= rFill.right || rFill.top >= rFill.bottom)
        return TRUE;
    // A colour fill takes its colour from this record and has no source, hence the null source
    // arguments below. The record must carry its size for DirectDraw to accept it.
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    vidrows::RepeatSurfaceCall(*pMode, [&] {
        return pDisplay->m_softwareBlitter.Blt(pSurface, &rFill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    });
    return TRUE;
}

// ---- Tile routines ------------------------------------------------------------------

BOOL CTileSetImage::RenderTile16(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                 DWORD dwFlags)
{
    // The converted table is shared by all images and may still hold another tile's colours, so it
    // is rebuilt on each call before any row is converted.
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags))
        return FALSE;
    vidrows::ConvertRows(static_cast<BYTE*>(pDest), nPitch, pSource, kSide, nColumns, nRows, vidrows::ConvertRow16);
    return TRUE;
}

BOOL CTileSetImage::RenderTile24(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                 DWORD dwFlags)
{
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags))
        return FALSE;
    // kSide is the source step and nColumns the number of pixels written; they differ when the
    // tile is clipped at the side.
    vidrows::ConvertRows(static_cast<BYTE*>(pDest), nPitch, pSource, kSide, nColumns, nRows, vidrows::ConvertRow24);
    return TRUE;
}

BOOL CTileSetImage::RenderTile32(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                 DWORD dwFlags)
{
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags))
        return FALSE;
    vidrows::ConvertBlock32(static_cast<BYTE*>(pDest), nPitch, pSource, kSide, nColumns, nRows);
    return TRUE;
}

BOOL CTileSetImage::RenderTileBlended16(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                                        const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel,
                                        DWORD dwFlags)
{
    // The second tile needs a palette object and a table of its own, since both conversions must
    // be in place at once while the pixels are blended.
    CColorPalette secondPalette(0);
    // Clamping comes before the shift, so the level is 0..31 whatever the caller passes: 300
    // counts as 255 and gives 31, 128 gives 16, a negative value gives 0. The table index below
    // relies on that range.
    const DWORD level = static_cast<DWORD>(std::clamp(nLevel, 0, 255)) >> 3;
    const BYTE* pTable = CImageState::EnsureBlendTable();
    if (pTable == nullptr)
        return FALSE;
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags) ||
        !RealizeTilePalette(secondPalette, pSecondPalette, g_secondConvertedPalette, dwFlags))
        return FALSE;
    // The mode cannot be null here, because RealizeTilePalette fails without one.
    const ChannelLayout layout(*GetDisplayMode());
    BYTE* pRow = static_cast<BYTE*>(pDest);
    for (int row = 0; row < nRows; ++row, pRow += nPitch, pFirst += kSide, pSecond += kSide) {
        uint16_t* pOut = reinterpret_cast<uint16_t*>(pRow);
        for (int i = 0; i < nColumns; ++i) {
            const DWORD a = g_convertedPalette[pFirst[i]] & 0xFFFF;
            const DWORD b = g_secondConvertedPalette[pSecond[i]] & 0xFFFF;
            DWORD result = 0;
            for (int c = 0; c < 3; ++c) {
                // Six bits are enough for the widest channel of a 16-bit pixel, and the limit of
                // 63 keeps the table index in range.
                const DWORD ca = Channel(a, layout.masks[c], layout.positions[c]) & 63;
                const DWORD cb = Channel(b, layout.masks[c], layout.positions[c]) & 63;
                // The table is laid out by first channel, second channel and level, in steps of
                // 2048, 32 and 1. For ca = 31, cb = 10 and level 16 the index is 63488 + 320 + 16
                // = 63824; the largest possible is 131071. The final mask keeps the result inside
                // its own channel.
                result |= (static_cast<DWORD>(pTable[ca * 2048 + cb * 32 + level]) << layout.positions[c]) &
                          layout.masks[c];
            }
            pOut[i] = static_cast<uint16_t>(result);
        }
    }
    return TRUE;
}

BOOL CTileSetImage::RenderTileBlended24(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                                        const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel,
                                        DWORD dwFlags)
{
    CColorPalette secondPalette(0);
    const DWORD level = static_cast<DWORD>(std::clamp(nLevel, 0, 255)) >> 3;
    // The second conversion is tried only if the first succeeds, and a failure of either leaves
    // the destination untouched.
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags) ||
        !RealizeTilePalette(secondPalette, pSecondPalette, g_secondConvertedPalette, dwFlags))
        return FALSE;
    // No blend table is used at this depth: BlendWide computes each channel from the two tables
    // just converted.
    BlendWideRows<3>(pDest, nPitch, pFirst, pSecond, nColumns, nRows, level, ChannelLayout(*GetDisplayMode()));
    return TRUE;
}

BOOL CTileSetImage::RenderTileBlended32(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                                        const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel,
                                        DWORD dwFlags)
{
    CColorPalette secondPalette(0);
    const DWORD level = static_cast<DWORD>(std::clamp(nLevel, 0, 255)) >> 3;
    if (!RealizeTilePalette(m_imageState.m_palette, GetTilePalette(), g_convertedPalette, dwFlags) ||
        !RealizeTilePalette(secondPalette, pSecondPalette, g_secondConvertedPalette, dwFlags))
        return FALSE;
    // With four bytes a pixel the whole blended word is stored at once; bits outside the three
    // channel masks are written as 0.
    BlendWideRows<4>(pDest, nPitch, pFirst, pSecond, nColumns, nRows, level, ChannelLayout(*GetDisplayMode()));
    return TRUE;
}
