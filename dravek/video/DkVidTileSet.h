// The tile-set renderer CTileSetImage: draws one 64 x 64 tile of a tile set
// (a CTisResource: a 256-colour palette and 64 rows of 64 palette indices)
// straight into a DirectDraw surface (the area viewport's tile cache), as a
// blend of two tiles, or onto a display-mode surface through the image's
// scratch surface. Every pixel of the visible rectangle is written: no index
// is transparent.
//
// Blends take level l = level >> 3 and give each channel
// (a x 2l + b x (64 - 2l)) / 64 of the first tile's colour a and the second's
// b: at 16 bits through the shared blend table, at 24 and 32 bits computed
// directly on the 8-bit channels.
//
// Threads: main thread only (the draw step). The shared converted palettes
// and the blend table are the image state's process-wide tables, used
// without a lock.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidPal.h"

#include <cstdint>

class CDisplayMode;

class CTileSetImage {
public:
    enum { TileSide = 64 };
    // Render flag of RenderToSurface: copy with the source colour key.
    enum : DWORD { FlagColorKey = 0x2 };
    // The palette-conversion marker of a tile palette.
    enum : DWORD { FlagTilePalette = 0x400000 };

    CTileSetImage();
    explicit CTileSetImage(CTisResource* pTile);
    // Destroys the image state only; the tile is left alone.
    ~CTileSetImage();

    CTileSetImage(const CTileSetImage&) = delete;
    CTileSetImage& operator=(const CTileSetImage&) = delete;

    void SetTile(CTisResource* pTile) { m_pTile = pTile; }
    CTisResource* GetTile() const { return m_pTile; }

    // Draws the tile into the surface at (x, y), clipped; nonzero on success.
    // No surface is an assertion failure; no tile, an empty clip or clipped
    // rectangle, a failed lock or an unsupported depth fail.
    BOOL RenderToDirectSurface(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip, DWORD dwFlags);
    // The same with the blend of the tile and the second tile at the level
    // (0..255: 255 shows 62/64 of the first tile, 0 only the second).
    BOOL RenderBlended(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip, CTisResource* pSecond,
                       int nLevel, DWORD dwFlags);
    // Decodes the tile into the scratch surface and copies its visible part
    // onto surface n of the display mode; bit 1 of the flags copies with the
    // source colour key.
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags);
    // Fast blit of the source rectangle of the scratch surface to (x, y) of
    // the destination (keyed with flag bit 1), with the lost-surface and
    // still-drawing repeats.
    BOOL CopyToSurface(LPDIRECTDRAWSURFACE pDest, int x, int y, const RECT& rSource, DWORD dwFlags);
    // Fills the square (x, y, x + side, y + side), clipped, with colour 0.
    BOOL FillRect(LPDIRECTDRAWSURFACE pSurface, int x, int y, int nSide, const RECT& rClip);

    // Tile routines: nColumns x nRows pixels from pSource (a tile row of 64
    // bytes per row written) to pDest at the pitch in bytes.
    BOOL RenderTile16(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, DWORD dwFlags);
    BOOL RenderTile24(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, DWORD dwFlags);
    BOOL RenderTile32(void* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, DWORD dwFlags);
    // Blended routines: pFirst and pSecond are the same place in both tiles;
    // the palettes are the two tiles'.
    BOOL RenderTileBlended16(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                             const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel, DWORD dwFlags);
    BOOL RenderTileBlended24(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                             const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel, DWORD dwFlags);
    BOOL RenderTileBlended32(void* pDest, LONG nPitch, const BYTE* pFirst, const BYTE* pSecond,
                             const BYTE* pSecondPalette, int nColumns, int nRows, int nLevel, DWORD dwFlags);

    // The display mode drawn into: the one set for tests, else the current
    // one (CColorPalette::GetCurrentDisplayMode); null when there is none.
    CDisplayMode* GetDisplayMode() const;

    // ---- Members, in order ------------------------------------------------------
    CImageState m_imageState;
    // The tile drawn; not owned, demanded only for one draw.
    CTisResource* m_pTile;

    // The display mode used when not the current one (tests).
    CDisplayMode* m_pDisplayMode;

private:
    // The shared body of RenderToDirectSurface and RenderBlended.
    BOOL RenderDirect(LPDIRECTDRAWSURFACE pSurface, int x, int y, const RECT& rClip, CTisResource* pSecond,
                      int nLevel, DWORD dwFlags);
    // Converts the tile palette into the table with the tile marker and the
    // image state's effects; false without entries or display mode.
    BOOL RealizeTilePalette(CColorPalette& palette, const BYTE* pEntries, DWORD* pTable, DWORD dwFlags);
    // The tile's palette, or null.
    const BYTE* GetTilePalette() const;
};
