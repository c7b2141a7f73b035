// The character animation type's drawing: the current frame through the
// area viewport's drawing steps, frames larger than 160 pixels in tiles, and
// the bestiary mark that drawing leaves. Runs on the main thread while the
// creature's draw holds the animation's drawing flag.
#include "animation/zvanimation.h"

#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"
#include "gamescreens/VtxScreenJournal.h"
#include "video/DkVidImage.h"

namespace {

// Drawing flags of this class's draws.
constexpr DWORD kCharacterCopyView = 0x1;        // the viewport's cell step copies the view under the frame
// CellDrawFlags adds this bit whenever the translucency value is non-zero, whatever the caller's
// flags held.
constexpr DWORD kCharacterTranslucent = 0x2;
constexpr DWORD kCharacterMirrorX = 0x4;
constexpr DWORD kCharacterLuminance = 0x40;
// CellDrawFlags adds this bit once the tint colour is stored in the cell's image state; the wanted
// bit below is the caller's request for it and stays set beside it.
constexpr DWORD kCharacterTintApplied = 0x10000;
constexpr DWORD kCharacterTintWanted = 0x20000;

// The right and bottom edges are exclusive, so a rectangle from 0 to 160 is 160 wide and still
// fits one tile.
LONG CharacterFrameWidth(const RECT& r)
{
    return r.right - r.left;
}

LONG CharacterFrameHeight(const RECT& r)
{
    return r.bottom - r.top;
}

// Tiles along one side: one up to the limit, else as many as it takes, each
// side / count long.
LONG CharacterTileCount(LONG nSide)
{
    // Subtracting one before dividing keeps exact multiples from gaining a tile: with a limit of
    // 160, 320 gives 319 / 160 + 1 = 2 and 321 gives 320 / 160 + 1 = 3. The result is at least 1
    // even for an empty side, so callers can divide by it.
    const LONG nLimit = CGameAnimationTypeZorvanthelCharacter::TILE_LIMIT;
    return nSide > nLimit ? (nSide - 1) / nLimit + 1 : 1;
}

} // namespace

// Turns the caller's flags into those for the cell. For example, 0x20000 with a non-zero
// nTranslucent becomes 0x30002, plus 0x40 if the animation id has the luminance bit. It also
// changes the current cell's tint, so m_currentCell must be set when a tint is wanted.
DWORD CGameAnimationTypeZorvanthelCharacter::CellDrawFlags(DWORD dwFlags, COLORREF rgbTint, uint8_t nTranslucent)
{
    if (dwFlags & kCharacterTintWanted) {
        m_currentCell->m_imageState.SetTintColor(rgbTint);
        dwFlags |= kCharacterTintApplied;
    }
    if (nTranslucent != 0)
        dwFlags |= kCharacterTranslucent;
    if (m_animationId & LUMINANCE_BIT)
        dwFlags |= kCharacterLuminance;
    return dwFlags;
}

// An index of -1 stands for no journal entry. Both drawing paths call this last, so a draw that
// stops early for a rebuild marks nothing.
void CGameAnimationTypeZorvanthelCharacter::MarkBestiaryEntry()
{
    if (m_bestiaryIndex == -1 || g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenJournal == nullptr)
        return;
    g_pKelvorDravek->m_pScreenJournal->SetBeastKnown(m_bestiaryIndex);
}

void CGameAnimationTypeZorvanthelCharacter::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                                   const RECT& rFrame, const POINT& ptPosition,
                                                   const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                                                   const RECT& rScreen, uint8_t nPolygon, BOOL bOutline,
                                                   int32_t nVerticalOffset, uint8_t nTranslucent)
{
    if (IsRebuilding())
        return;
    // One side over the limit is enough to tile the frame: 200 x 50 goes to RenderLarge, 160 x 160
    // does not.
    if (CharacterFrameWidth(rFrame) > TILE_LIMIT || CharacterFrameHeight(rFrame) > TILE_LIMIT) {
        RenderLarge(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent);
        return;
    }
    DK_ASSERT(pViewport != nullptr);
    DK_ASSERT(pTarget != nullptr);
    DK_ASSERT(m_currentCell != nullptr);

    // The offset is folded into the draw point here; the polygon step below takes it out again.
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    // Mirroring needs both the global switch and a direction at or past the first mirrored one.
    const DWORD dwMirror =
        g_bSpriteMirror.load() != 0 && m_currentDirection >= m_firstMirroredDirection ? kCharacterMirrorX : 0;
    // This must come before the cell is rendered, since the copied view is the background the
    // cell's pixels are laid over.
    pViewport->DrawCell(rFrame, dwMirror | kCharacterCopyView, nSurface, ptDraw, ptCentre);
    // A back buffer that cannot be locked skips the frame.
    if (pViewport->LockBackBuffer(rFrame)) {
        // dwMirror is not merged into these flags; it goes to the viewport's own steps instead.
        const DWORD dwCellFlags = CellDrawFlags(dwFlags, rgbTint, nTranslucent);
        pViewport->RenderIntoBackBuffer(m_currentCell, ptCentre.x, ptCentre.y, dwCellFlags, nTranslucent);
        const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                              rScreen.bottom - nVerticalOffset};
        // The polygon gets the position without the offset, and the offset separately: with
        // position y 300 and offset -40, ptDraw.y is 260 and the call passes 300 and -40.
        pViewport->DrawPolygon(ptDraw.x, ptDraw.y - nVerticalOffset, nVerticalOffset, ptCentre, rRaised, nPolygon,
                               dwMirror);
        // Either branch unlocks the buffer, but only an outlined draw hands over the frame
        // rectangle and reference point. DrawSurface follows the unlock, when all pixels are
        // written.
        if (bOutline)
            pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
        else
            pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
        pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, dwMirror);
    }
    MarkBestiaryEntry();
}

void CGameAnimationTypeZorvanthelCharacter::RenderLarge(CVantorix* pViewport, CDisplayMode* /*pTarget*/,
                                                        int32_t nSurface, const RECT& rFrame,
                                                        const POINT& ptPosition, const POINT& ptCentre,
                                                        DWORD dwFlags, COLORREF rgbTint, const RECT& /*rScreen*/,
                                                        uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                                                        uint8_t nTranslucent)
{
    // Render has already made this test; here it covers calls that enter RenderLarge directly.
    if (IsRebuilding())
        return;
    RenderTiles(pViewport, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, nPolygon, bOutline,
                nVerticalOffset, nTranslucent);
}

// Tiles go row by row, left to right, each drawn through the viewport's
// steps with its own rectangle. Mirrored, a tile further right in the image
// lands further left on the screen: its centre moves left by two tile widths
// for each tile the draw point moves right.
void CGameAnimationTypeZorvanthelCharacter::RenderTiles(CVantorix* pViewport, int32_t nSurface, const RECT& rFrame,
                                                        const POINT& ptPosition, const POINT& ptCentre,
                                                        DWORD dwFlags, COLORREF rgbTint, uint8_t nPolygon,
                                                        BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    DK_ASSERT(pViewport != nullptr);
    DK_ASSERT(m_currentCell != nullptr);
    const BOOL bMirrored = IsMirrored();
    const LONG nColumns = CharacterTileCount(CharacterFrameWidth(rFrame));
    const LONG nRows = CharacterTileCount(CharacterFrameHeight(rFrame));
    const LONG nTileWidth = CharacterFrameWidth(rFrame) / nColumns;
    const LONG nTileHeight = CharacterFrameHeight(rFrame) / nRows;

    const POINT ptStart = {ptPosition.x, ptPosition.y + nVerticalOffset};
    POINT ptDraw = ptStart;
    POINT ptTileCentre = ptCentre;
    // Flags and palette are the same for all tiles, so both are prepared once, ahead of the loop.
    const DWORD dwCellFlags = CellDrawFlags(dwFlags, rgbTint, nTranslucent);
    const DWORD dwMirror = bMirrored ? kCharacterMirrorX : 0;

    // The resource is held across the whole loop because each tile reads from the same cell; the
    // Release after the loop pairs with this Demand. A null resource skips both.
    CBamResource* pResource = m_currentCell->GetResourceObject();
    if (pResource != nullptr)
        pResource->Demand();
    m_currentCell->PreparePalette(dwCellFlags);

    LONG nColumn = 0;
    for (LONG nTile = 0; nTile < nColumns * nRows; ++nTile) {
        // The distance from the start point doubles as the offset into the image. A 320 x 200
        // frame makes 2 x 2 tiles of 160 x 100, and tile 1 has dx 160, dy 0 and source {160, 0,
        // 320, 100}.
        const LONG dx = ptDraw.x - ptStart.x;
        const LONG dy = ptDraw.y - ptStart.y;
        // All tiles share this one work area at the frame's corner, so a tile must go through
        // DrawSurface before the next one overwrites it.
        const RECT rTile = {rFrame.left, rFrame.top, rFrame.left + nTileWidth, rFrame.top + nTileHeight};
        const RECT rSource = {dx, dy, dx + nTileWidth, dy + nTileHeight};
        pViewport->DrawCell(rTile, dwMirror | kCharacterCopyView, nSurface, ptDraw, ptTileCentre);
        const BOOL bLocked = pViewport->LockBackBuffer(rTile);
        DK_ASSERT(bLocked);
        m_currentCell->RenderToBuffer(pViewport->surfaceDesc.lpSurface, pViewport->surfaceDesc.lPitch,
                                      ptTileCentre.x, ptTileCentre.y, rSource, TRUE, dwCellFlags, nTranslucent);
        RECT rTileScreen;
        // Mirrored, the centre is measured from the tile's right edge, so the left edge lies one
        // tile width back from x plus centre.
        rTileScreen.left = bMirrored ? ptDraw.x + ptTileCentre.x - nTileWidth : ptDraw.x - ptTileCentre.x;
        rTileScreen.top = ptDraw.y - ptTileCentre.y;
        rTileScreen.right = rTileScreen.left + nTileWidth;
        rTileScreen.bottom = rTileScreen.top + nTileHeight;
        // ptDraw already includes the vertical offset, so subtracting it gives the tile's
        // rectangle at the height of ptPosition.
        const RECT rRaised = {rTileScreen.left, rTileScreen.top - nVerticalOffset, rTileScreen.right,
                              rTileScreen.bottom - nVerticalOffset};
        pViewport->DrawPolygon(ptDraw.x, ptDraw.y - nVerticalOffset, nVerticalOffset, ptTileCentre, rRaised,
                               nPolygon, dwMirror);
        if (bOutline)
            pViewport->UnlockBackBuffer(&rTile, POINT{ptDraw.x + ptTileCentre.x, ptDraw.y + ptTileCentre.y});
        else
            pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
        pViewport->DrawSurface(nSurface, rTile, ptDraw.x, ptDraw.y, ptTileCentre.x, ptTileCentre.y, dwMirror);

        if (++nColumn == nColumns) {
            nColumn = 0;
            ptDraw.x = ptStart.x;
            ptDraw.y += nTileHeight;
            // Only the mirrored path shifts the centre along a row, so only it has to restore the
            // centre for the next one.
            if (bMirrored)
                ptTileCentre.x = ptCentre.x;
        } else {
            // The draw point moves right even when mirrored, because dx selects the source. With
            // start x 500, centre 160 and width 160, tile 0 has its left edge at 500 + 160 - 160 =
            // 500; tile 1 has x 660 and centre -160, giving 340, one width further left.
            ptDraw.x += nTileWidth;
            if (bMirrored)
                ptTileCentre.x -= 2 * nTileWidth;
        }
    }

    if (pResource != nullptr)
        pResource->Release();
    MarkBestiaryEntry();
}

// Frames up to 160 x 160 draw as the character's do; larger ones are tiled
// here, with no rebuilding check of their own.
void CGameAnimationTypeCharacterVariant::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                                const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                                                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                                                uint8_t nTranslucent)
{
    // This is the opposite of the size test in the base Render, so a frame passed on from here is
    // drawn whole there and does not reach RenderLarge.
    if (CharacterFrameWidth(rFrame) <= TILE_LIMIT && CharacterFrameHeight(rFrame) <= TILE_LIMIT) {
        CGameAnimationTypeZorvanthelCharacter::Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre,
                                                      dwFlags, rgbTint, rScreen, nPolygon, bOutline,
                                                      nVerticalOffset, nTranslucent);
        return;
    }
    RenderTiles(pViewport, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, nPolygon, bOutline,
                nVerticalOffset, nTranslucent);
}
