// Tile map rendering: once per frame the viewport scrolls, brings the
// ambient light up to date, lays the visible cells out when the view has
// moved and draws every cell, overlay first, then the cell's own tile lit by
// the ambient colour and darkened by the fog of war. Pooled tile images are
// drawn again only when their fog key, their slot or the light changes.
#include "area/Vantorix.h"

#include "app/KvResTypes.h"
#include "area/CVisibility.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;

namespace {

constexpr int32_t kTile = CVantorix::TileSize;
// Render flag of the tile renderer: multiply by the image's tint.
constexpr DWORD kTintWithImageColour = 0x20000;
const uint8_t kNoFog[4] = {0, 0, 0, 0};

// Null when the mode or its display is missing, so callers test the result. The blitter is a
// member of the display and lives only as long as it does.
CSoftwareBlitter* Blitter(CDisplayMode* pMode)
{
    CDisplay* pDisplay = pMode != nullptr ? pMode->GetDisplay() : nullptr;
    return pDisplay != nullptr ? &pDisplay->m_softwareBlitter : nullptr;
}

// Goes on while the mode asks for a repeat on the blit's result, at most MaxSurfaceRepeats times.
// The functor must do the same work on each run; the last result is dropped.
template <class TBlit>
void RepeatBlit(CDisplayMode* pMode, TBlit blit)
{
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i)
        if (!pMode->ShouldRepeatSurfaceCall(blit()))
            break;
}

// One cell's tile map entry.
struct CCellEntry {
    // A position in the overlay's tile index list, where the cell's count frames follow one
    // another; not a tile number.
    uint16_t first;
    uint16_t count;
    // A tile number used as it is, without the index list; -1 stands for none.
    int16_t alternate;
    // Bit 0 set leaves out the cell's own tile; GetLayerOverlay turns the mask into an overlay
    // number, 0 for none.
    uint8_t layerMask;
    uint8_t speed;
    // The bit of value 2 shows the alternate tile in place of the frames.
    uint16_t state;
};

bool ReadCell(const CWedResource* pWed, uint32_t overlay, int32_t x, int32_t y, CCellEntry& cell)
{
    const BYTE* p = pWed->GetTilemapEntry(overlay, x, y);
    if (p == nullptr)
        return false;
    // The signed cast turns a stored 0xFFFF into -1, the mark for no alternate.
    cell = {ReadLE16(p), ReadLE16(p + 2), static_cast<int16_t>(ReadLE16(p + 4)), p[6], p[7], ReadLE16(p + 8)};
    return true;
}

// Frame `frame` of the cell's frames in the overlay's tile index list; false
// when the cell has no frames (nothing to draw) or the entry is missing.
bool FrameTile(const CWedResource* pWed, uint32_t overlay, const CCellEntry& cell, uint32_t step, int32_t& tile)
{
    // Also keeps the modulo below from dividing by zero.
    if (cell.count == 0)
        return false;
    uint16_t index = 0;
    // The step wraps round the frames: first 40, count 4 and step 10 read entry 42.
    if (!pWed->GetTileIndex(overlay, uint32_t(cell.first) + step % cell.count, index))
        return false;
    tile = index;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// One tile

BOOL CAreaTileSet::DrawTile(CDisplayMode* pDisplayMode, int32_t target, int32_t i, const RECT& viewRect, int32_t x,
                            int32_t y, const uint8_t* pKey, BOOL transparent, DWORD colourKey, CVisibility* pFog)
{
    CAreaTile* pTile = GetTile(i);
    if (pDisplayMode == nullptr || pTile == nullptr)
        return FALSE;
    // The fog is drawn into the tile's image, so an image made for another key is stale. A tile
    // shared by cells with different keys is rendered again between them, which works because the
    // blit follows at once.
    if (std::memcmp(pTile->imageKey, pKey, 4) != 0)
        pTile->rendered = 0;
    if (vramPool != nullptr && pTile->vramSlot >= 0 && pTile->vramSlot < vramPool->slotCount &&
        vramPool->surfaces != nullptr && vramPool->surfaces[pTile->vramSlot] != nullptr) {
        LPDIRECTDRAWSURFACE pSurface = vramPool->surfaces[pTile->vramSlot];
        if (!pTile->rendered) {
            RenderTileToSurface(pSurface, i, pKey, pFog);
            pTile->rendered = 1;
            std::memcpy(pTile->imageKey, pKey, 4);
        }
        return BlitTile(pDisplayMode, pSurface, target, viewRect, x, y, transparent, colourKey);
    }
    // Not pooled: through the composition surface, every frame.
    int composition = 0;
    if (!pDisplayMode->GetFXSurfaceIndex(composition) || pDisplayMode->GetSurface(composition) == nullptr)
        return FALSE;
    LPDIRECTDRAWSURFACE pScratch = pDisplayMode->GetSurface(composition);
    // The composition surface is shared, so the image lasts only until the next use; mark and key
    // are therefore not updated here.
    RenderTileToSurface(pScratch, i, pKey, pFog);
    return BlitTile(pDisplayMode, pScratch, target, viewRect, x, y, transparent, colourKey);
}

BOOL CAreaTileSet::RenderTileToSurface(LPDIRECTDRAWSURFACE pSurface, int32_t i, const uint8_t* pKey, CVisibility* pFog)
{
    CAreaTile* pTile = GetTile(i);
    if (pTile == nullptr || pSurface == nullptr)
        return FALSE;
    // One image object serves all tiles of the set. It is let go again after drawing, so that it
    // keeps no pointer to a tile that Clear may delete.
    image.SetTile(pTile);
    image.m_imageState.SetTintColor(tint);
    const RECT clip = {0, 0, kTile, kTile};
    const BOOL drawn = image.RenderToDirectSurface(pSurface, 0, 0, clip, kTintWithImageColour);
    image.SetTile(nullptr);
    // The fog goes on after the tile and so is not multiplied by the tint. The return value speaks
    // for the tile alone.
    if (pFog != nullptr)
        pFog->DrawTileFog(pSurface, pKey);
    return drawn;
}

BOOL CAreaTileSet::BlitTile(CDisplayMode* pDisplayMode, LPDIRECTDRAWSURFACE pTileSurface, int32_t target,
                            const RECT& viewRect, int32_t x, int32_t y, BOOL transparent, DWORD colourKey)
{
    CSoftwareBlitter* pBlitter = Blitter(pDisplayMode);
    LPDIRECTDRAWSURFACE pTarget = pDisplayMode != nullptr ? pDisplayMode->GetSurface(target) : nullptr;
    if (pBlitter == nullptr || pTarget == nullptr || pTileSurface == nullptr)
        return FALSE;
    RECT source = {0, 0, kTile, kTile};
    // The part above the view is cut from the source and the target point moves by as much: with
    // viewRect.top 0, y = -20 gives source.top 20 and y 0.
    if (y < viewRect.top) {
        source.top = viewRect.top - y;
        y = viewRect.top;
    }
    if (x < viewRect.left) {
        source.left = viewRect.left - x;
        x = viewRect.left;
    }
    if (y + source.bottom > viewRect.bottom)
        source.bottom = viewRect.bottom - y;
    if (x + source.right > viewRect.right)
        source.right = viewRect.right - x;
    // A tile wholly outside the view counts as drawn; the spare cells that LayOutCells adds end
    // here.
    if (source.left >= source.right || source.top >= source.bottom)
        return TRUE;
    DWORD flags = DDBLTFAST_WAIT;
    // The colour key belongs to the tile's surface, so it is set before the blit that uses it.
    // Both ends of the range are the same, which makes just one colour transparent.
    if (transparent) {
        DDCOLORKEY key = {colourKey, colourKey};
        pTileSurface->SetColorKey(DDCKEY_SRCBLT, &key);
        flags |= DDBLTFAST_SRCCOLORKEY;
    }
    RepeatBlit(pDisplayMode, [&] { return pBlitter->BltFast(pTarget, x, y, pTileSurface, &source, flags); });
    return TRUE;
}

BOOL CAreaTileSet::FillCellBlack(CDisplayMode* pDisplayMode, int32_t target, const RECT& viewRect, int32_t x,
                                 int32_t y)
{
    CSoftwareBlitter* pBlitter = Blitter(pDisplayMode);
    LPDIRECTDRAWSURFACE pTarget = pDisplayMode != nullptr ? pDisplayMode->GetSurface(target) : nullptr;
    if (pBlitter == nullptr || pTarget == nullptr)
        return FALSE;
    // LONG is spelled out because the coordinates are int32_t and the RECT fields LONG, from which
    // std::max could not deduce one type.
    RECT cell = {std::max<LONG>(x, viewRect.left), std::max<LONG>(y, viewRect.top),
                 std::min<LONG>(x + kTile, viewRect.right), std::min<LONG>(y + kTile, viewRect.bottom)};
    if (cell.left >= cell.right || cell.top >= cell.bottom)
        return TRUE;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    RepeatBlit(pDisplayMode,
               [&] { return pBlitter->Blt(pTarget, &cell, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx); });
    return TRUE;
}

// ---------------------------------------------------------------------------
// The frame

BOOL CVantorix::Render(CDisplayMode* pDisplayMode, int32_t target, int32_t scrollDirection, BOOL& fromKeyboard,
                       CVisibility* pFog)
{
    DK_ASSERT(pFog != nullptr);
    // Kept for the helpers, which draw through this member instead of a parameter.
    displayMode = pDisplayMode;
    if (displayMode == nullptr)
        return 0;
    if (pictureMode)
        return RenderPicture(displayMode, target);
    // Comes first because it may move viewX and viewY, which the layout test below compares with
    // the position last laid out. It runs even while the view is not ready.
    RenderScrollStep(scrollDirection, fromKeyboard);
    if (!viewReady)
        return 0;
    RenderLight();
    // The two flags force a layout with the view unmoved, as after InitViewport, which sets both
    // positions to 0.
    if (viewX != renderX || viewY != renderY || relayoutPending || forceRelayout) {
        LayOutCells(scrollDirection);
    } else if (requestDirection != 0) {
        // The last request was a scrolled one and the view has come to rest.
        firstColumn = renderX / kTile;
        firstRow = renderY / kTile;
        // The last column is firstColumn + visibleColumns - 1, so + 2 is three cells past it.
        // RequestTiles sets requestDirection to 0, so a resting view comes here once.
        RequestTiles(firstColumn - 3, firstRow - 3, firstColumn + visibleColumns + 2, firstRow + visibleRows + 2);
    }
    DrawCells(target, pFog);
    ClearOutsideWorld(target);
    return 1;
}

// A world narrower or lower than the view leaves strips of the view, right
// of it and below it, that no cell covers; they are filled black every
// frame, so that nothing of an earlier picture stays in them.
void CVantorix::ClearOutsideWorld(int32_t target)
{
    LPDIRECTDRAWSURFACE pTarget = displayMode->GetSurface(target);
    CSoftwareBlitter* pBlitter = Blitter(displayMode);
    if (pTarget == nullptr || pBlitter == nullptr)
        return;
    // The world's right edge in view coordinates. With a view from 0 to 800 and a world 640 wide
    // at renderX 0 it is 640, and the strip runs from 640 to 800; a world that reaches past the
    // view gives an empty strip.
    const LONG worldRight = std::max<LONG>(viewRect.left + worldWidth - renderX, viewRect.left);
    const LONG worldBottom = std::max<LONG>(viewRect.top + worldHeight - renderY, viewRect.top);
    // The second strip stops at worldRight, as the first already covers the corner.
    const RECT strips[2] = {
        {worldRight, viewRect.top, viewRect.right, viewRect.bottom},
        {viewRect.left, worldBottom, std::min<LONG>(worldRight, viewRect.right), viewRect.bottom},
    };
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    for (RECT strip : strips) {
        if (strip.left >= strip.right || strip.top >= strip.bottom)
            continue;
        RepeatBlit(displayMode,
                   [&] { return pBlitter->Blt(pTarget, &strip, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx); });
    }
}

void CVantorix::RenderScrollStep(int32_t scrollDirection, BOOL& fromKeyboard)
{
    // A direction from 1 to 8 goes before an automatic scroll. A target counts as set unless both
    // its coordinates are -1.
    if (scrollDirection >= 1 && scrollDirection <= 8) {
        if (KeyScroll(scrollDirection, fromKeyboard))
            fromKeyboard = 0;
    } else if (autoScrollTarget.x != -1 || autoScrollTarget.y != -1) {
        ScrollTo(autoScrollTarget.x, autoScrollTarget.y, autoScrollSpeed);
        fromKeyboard = 0;
    } else if (KeyScroll(scrollDirection, fromKeyboard)) {
        // Refreshes the scroll clock only.
        fromKeyboard = 0;
    }
}

// A changed ambient light draws every pooled tile again with the new tint.
void CVantorix::RenderLight()
{
    const COLORREF light = GetGlobalLighting();
    if (light != globalLighting) {
        // The pool's slots stay as they are; DrawTile sees the cleared mark and renders the tile
        // when it is next drawn.
        if (vramPool != nullptr)
            vramPool->ClearTileMarks();
        // The debug trace ("FYI: Global Lighting change") has no output.
        globalLighting = light;
    }
    // Set on each frame, changed or not, because Render may be given another display mode.
    displayMode->m_tintColor = globalLighting;
}

void CVantorix::LayOutCells(int32_t scrollDirection)
{
    // Gives up all requests and references, so that DemandTiles below starts from nothing and not
    // from the difference to the old range.
    if (relayoutPending) {
        relayoutPending = 0;
        FlushTileRequests();
        ReleaseDemandedTiles();
    }
    forceRelayout = 0;
    renderX = viewX;
    renderY = viewY;
    firstColumn = renderX / kTile;
    firstRow = renderY / kTile;
    // From 1 to kTile pixels: at renderX = 2 * kTile + 10 the first column is 2 and kTile - 10
    // pixels of it show.
    firstVisibleWidth = kTile - renderX % kTile;
    firstVisibleHeight = kTile - renderY % kTile;
    const int32_t w = viewRect.right - viewRect.left - firstVisibleWidth;
    const int32_t h = viewRect.bottom - viewRect.top - firstVisibleHeight;
    // w is what the first column leaves of the view. A view ten tiles wide leaves nine on a tile
    // edge, giving 9 + 2 = 11 columns; ten pixels further on there is a remainder and it is 12.
    // One of them is spare and lies past the right edge.
    visibleColumns = w / kTile + 2 + (w % kTile != 0 ? 1 : 0);
    visibleRows = h / kTile + 2 + (h % kTile != 0 ? 1 : 0);
    const int32_t lastColumn = firstColumn + visibleColumns - 1;
    const int32_t lastRow = firstRow + visibleRows - 1;
    // The scrolled request takes the bare range and adds the strips itself; the plain one expects
    // a range already widened by three cells.
    if (scrollDirection >= 1 && scrollDirection <= 8)
        RequestTilesScrolled(firstColumn, firstRow, lastColumn, lastRow, scrollDirection);
    else
        RequestTiles(firstColumn - 3, firstRow - 3, lastColumn + 3, lastRow + 3);
    DemandTiles(firstColumn, firstRow, lastColumn, lastRow);
}

void CVantorix::DrawCells(int32_t target, CVisibility* pFog)
{
    if (wed == nullptr)
        return;
    // Read once, so that all cells of the frame animate by the same time.
    const uint32_t gameTime = GameTime();
    for (int32_t r = firstRow; r < firstRow + visibleRows; ++r) {
        // The first row starts kTile - firstVisibleHeight pixels above the view; BlitTile cuts
        // that part off.
        const int32_t y = viewRect.top + firstVisibleHeight - kTile + (r - firstRow) * kTile;
        for (int32_t c = firstColumn; c < firstColumn + visibleColumns; ++c) {
            const int32_t x = viewRect.left + firstVisibleWidth - kTile + (c - firstColumn) * kTile;
            DrawCellLayers(target, c, r, x, y, gameTime, pFog);
        }
    }
}

// The overlay the cell's layer mask selects, then the cell's own tile over
// it (keyed, so the overlay shows through), or black for a cell with
// neither.
void CVantorix::DrawCellLayers(int32_t target, int32_t c, int32_t r, int32_t x, int32_t y, uint32_t gameTime,
                               CVisibility* pFog)
{
    CCellEntry cell;
    if (c < 0 || r < 0 || !ReadCell(wed, 0, c, r, cell))
        return;
    const uint32_t overlay = CWedResource::GetLayerOverlay(cell.layerMask);
    const DWORD colourKey = displayMode->RGBToPixel(displayMode->GetColorKeyRGB());
    CCellEntry water;
    int32_t tile = 0;
    // Entry 0,0 stands for the whole overlay, so the cells that show it get the same frame. With
    // four frames, game time 10 gives step 5 and so frame 1.
    if (overlay != 0 && overlay < uint32_t(TileSetCount) && tileSets[overlay] != nullptr &&
        wed->GetOverlay(overlay) != nullptr && wed->GetTileIndices(overlay) != nullptr &&
        ReadCell(wed, overlay, 0, 0, water) && FrameTile(wed, overlay, water, gameTime / 2, tile)) {
        tileSets[overlay]->tint = globalLighting;
        // One fixed key for all cells lets a single pooled image of the overlay tile serve them
        // without being rendered again.
        tileSets[overlay]->DrawTile(displayMode, target, tile, viewRect, x, y, kNoFog, FALSE, colourKey, pFog);
    }
    if ((cell.layerMask & 1) == 0) {
        if (wed->GetTileIndices(0) == nullptr || tileSets[0] == nullptr)
            return;
        // Guards the division below against a speed of 0.
        const uint32_t speed = cell.speed != 0 ? cell.speed : 1;
        if ((cell.state & 2) && cell.alternate != -1)
            tile = cell.alternate;
        else if (!FrameTile(wed, 0, cell, gameTime / speed, tile))
            return;
        tileSets[0]->tint = globalLighting;
        uint8_t key[4] = {};
        // Cells are numbered row by row: on a map 40 wide, column 3 of row 2 is 83. pFog must not
        // be null here.
        pFog->GetTilePatterns(r * widthInTiles + c, key);
        tileSets[0]->DrawTile(displayMode, target, tile, viewRect, x, y, key, overlay != 0, colourKey, pFog);
    } else if (overlay == 0) {
        CAreaTileSet::FillCellBlack(displayMode, target, viewRect, x, y);
    }
}
