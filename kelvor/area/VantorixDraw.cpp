// The viewport's drawing helpers: the object drawing protocol through the
// display mode's composition surface and the wall mask, selection marks,
// region outlines, jagged lines and lightning bolts, the weather layer and
// the full-view picture.
#include "area/Vantorix.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "area/CWeather.h"
#include "area/WallMask.h"
#include "frame/DkAssert.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/controls/Caption.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"

#include "crt/Crt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;

namespace {

// The blitter of the display the mode belongs to.
CSoftwareBlitter* Blitter(CDisplayMode* pMode)
{
    // A null mode and a mode without a display both come back as null. The pointer leads into the
    // display object itself, so callers must not delete it.
    CDisplay* pDisplay = pMode != nullptr ? pMode->GetDisplay() : nullptr;
    return pDisplay != nullptr ? &pDisplay->m_softwareBlitter : nullptr;
}

// The mode's composition surface, null when it names none.
LPDIRECTDRAWSURFACE CompositionSurface(CDisplayMode* pMode)
{
    int surface = 0;
    // The index is only meaningful when GetFXSurfaceIndex succeeds, so the null test and the query
    // have to come before GetSurface.
    if (pMode == nullptr || !pMode->GetFXSurfaceIndex(surface))
        return nullptr;
    return pMode->GetSurface(surface);
}

// Runs a blit until it neither reports a lost surface (the mode restores its
// surfaces) nor a busy one, at most MaxSurfaceRepeats times.
template <class TBlit>
HRESULT RepeatBlit(CDisplayMode* pMode, TBlit blit)
{
    HRESULT hr = DD_OK;
    // The callable may run several times, so it must be repeatable without side effects. When the
    // tries run out, the last error is returned; nothing is thrown or asserted.
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        hr = blit();
        if (!pMode->ShouldRepeatSurfaceCall(hr))
            break;
    }
    return hr;
}

// The display mode's colour key as a pixel of the screen format.
DWORD ColorKeyPixel(CDisplayMode* pMode)
{
    // There is no null test here; callers must have checked the mode first.
    return pMode->RGBToPixel(pMode->GetColorKeyRGB());
}

// Clips one axis of a copy: [from, from + length) placed at `at` against
// [low, high). Without mirroring an overhang before low moves the source
// start; with it the same overhang cuts the source end. Returns the
// overhang before low that the destination skips.
void ClipAxis(LONG& from, LONG& to, LONG& at, LONG low, LONG high, bool mirrored)
{
    // Example with low = 0, a source of [0, 64) and at = -10: unmirrored the source becomes [10,
    // 64), mirrored it becomes [0, 54). In both cases the copy then starts at 0.
    if (at < low) {
        const LONG cut = low - at;
        if (mirrored)
            to -= cut;
        else
            from += cut;
        at = low;
    }
    // The end is worked out after the first cut, so a span that overhangs both limits is cut
    // twice. A span wholly outside comes back with from >= to, which callers must test before
    // blitting: 64 long at 200 against high = 100 gives to = -100.
    const LONG end = at + (to - from);
    if (end > high) {
        if (mirrored)
            from += end - high;
        else
            to -= end - high;
    }
}

// The vertices of polygon record pPolygon, or false when its count is not
// 3 to 255 or a vertex lies outside the vertex table: such a polygon cannot
// be filled and masks nothing.
bool ReadPolygonVertices(const CWedResource* pWed, const BYTE* pPolygon, CPolygonVertex* pOut, int& count)
{
    // The record starts with the index of its first vertex and the vertex count, both 32 bits.
    const uint32_t first = ReadLE32(pPolygon);
    const uint32_t n = ReadLE32(pPolygon + 4);
    // The upper bound is also the size of the vertex array in ForEachWallInFront; raising one
    // without the other would overrun it.
    if (n < 3 || n > 255)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        POINT v;
        if (!pWed->GetVertex(first + i, v))
            return false;
        // Coordinates are cut to 16 bits. A failure part way leaves earlier entries of pOut
        // written but count untouched, so the output counts only when true is returned.
        pOut[i] = {static_cast<uint16_t>(v.x), static_cast<uint16_t>(v.y)};
    }
    count = static_cast<int>(n);
    return true;
}

// Whether a wall polygon with a base line A-B (A.x <= B.x) stands in front
// of the object's point (x, y), given the caller's flags.
bool BaseLineInFront(POINT a, POINT b, int32_t x, int32_t y, DWORD flags)
{
    const LONG dx = b.x - a.x;
    const LONG dy = b.y - a.y;
    // Only the first set bit of 0x40, 0x20 and 0x10 has effect. With y growing downwards, 0x40
    // rules out base lines that fall to the right, 0x20 those that rise to the right, and 0x10 all
    // of them.
    if (flags & 0x40) {
        if (dx > 0 && dy > 0)
            return false;
    } else if (flags & 0x20) {
        if (dx > 0 && dy < 0)
            return false;
    } else if (flags & 0x10) {
        return false;
    }
    // A level line is in front of points strictly above it; a point exactly on it is not covered.
    // An upright line covers nothing.
    if (a.y == b.y)
        return y < a.y;
    if (a.x == b.x)
        return false;
    // The sign of the cross product tells the side of the line, and here a point on the line
    // counts as covered. With A = (0, 0) and B = (10, 10), the point (5, 2) gives 50 - 20 = 30 and
    // is behind the wall; (5, 8) gives 50 - 80 = -30 and is not. The 64-bit products avoid
    // overflow with large coordinates.
    return static_cast<int64_t>(x - a.x) * (b.y - a.y) + static_cast<int64_t>(y - a.y) * (a.x - b.x) >= 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Object drawing protocol

BOOL CVantorix::DrawCell(const RECT& rect, DWORD flags, int32_t target, POINT position, POINT hotSpot)
{
    // First step of drawing an object: prepare the composition surface, then LockBackBuffer,
    // render, mask with DrawPolygon, UnlockBackBuffer, and copy back with DrawSurface. Bit 1
    // starts from the background and bit 2 from the colour key, so the two exclude each other.
    DK_ASSERT((flags & 3) != 3);
    CDisplayMode* pMode = displayMode;
    LPDIRECTDRAWSURFACE pComposition = CompositionSurface(pMode);
    if (pComposition == nullptr)
        return FALSE;
    // Mirroring moves the hot spot to the other side of the cell: in a cell 64 wide, 20 becomes
    // 44. DrawSurface does the same, so that both place the cell at the same spot.
    if (flags & 4)
        hotSpot.x = (rect.right - rect.left) - hotSpot.x;
    if (flags & 8)
        hotSpot.y = (rect.bottom - rect.top) - hotSpot.y;
    // Area to screen: take off the hot spot, then the scroll position, and add the view's corner.
    // With position 500, hot spot 20, renderX 300 and a view starting at 0, the cell begins at
    // 180.
    const POINT screen = {position.x - hotSpot.x + viewRect.left - renderX,
                          position.y - hotSpot.y + viewRect.top - renderY};
    if (flags & 1)
        CopyViewToComposition(target, screen, rect, flags);
    if (flags & 2) {
        CSoftwareBlitter* pBlitter = Blitter(pMode);
        if (pBlitter == nullptr)
            return TRUE;
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        // DrawSurface copies with a source colour key, so pixels that nothing is rendered over
        // after this fill stay transparent.
        fx.dwFillColor = ColorKeyPixel(pMode);
        RECT fill = rect;
        RepeatBlit(pMode, [&] {
            return pBlitter->Blt(pComposition, &fill, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        });
    }
    return TRUE;
}

// Copies the part of the target that lies under the object into the composition surface, mirrored
// when the object will be. The copy back mirrors again, so the background ends up the right way
// round.
BOOL CVantorix::CopyViewToComposition(int32_t target, POINT screenPosition, const RECT& rect, DWORD flags)
{
    CDisplayMode* pMode = displayMode;
    CSoftwareBlitter* pBlitter = Blitter(pMode);
    if (pMode == nullptr || pBlitter == nullptr)
        return FALSE;
    LPDIRECTDRAWSURFACE pComposition = CompositionSurface(pMode);
    LPDIRECTDRAWSURFACE pTarget = pMode->GetSurface(target);
    if (pComposition == nullptr || pTarget == nullptr)
        return FALSE;
    // The source is the screen rectangle under the object, in its own
    // coordinates [0, size); the overhang is where the copy lands.
    LONG x0 = 0, x1 = rect.right - rect.left, y0 = 0, y1 = rect.bottom - rect.top;
    LONG sx = screenPosition.x, sy = screenPosition.y;
    // Clip on a mirrored axis works from the other end: the overhang kept
    // as offset is the one that ends on the far side.
    const bool mirrorX = (flags & 4) != 0, mirrorY = (flags & 8) != 0;
    // ClipAxis moves the position it is given, so it works on copies; the source rectangle below
    // still needs the unclipped sx and sy.
    LONG ax = sx, ay = sy;
    // The clip is unmirrored even for a mirrored object, because what is being cut is the screen
    // rectangle that is read, and that is not mirrored.
    ClipAxis(x0, x1, ax, viewRect.left, viewRect.right, false);
    ClipAxis(y0, y1, ay, viewRect.top, viewRect.bottom, false);
    // The object is wholly outside the view. That counts as success and leaves the composition
    // surface as it was.
    if (x0 >= x1 || y0 >= y1)
        return TRUE;
    // With sx = -10, a view starting at 0 and a cell 64 wide, x0 is 10 and the source starts at 0,
    // the first visible column.
    RECT source = {sx + x0, sy + y0, sx + x1, sy + y1};
    const LONG w = x1 - x0, h = y1 - y0;
    // Without mirroring the skipped top and left lead; mirrored, the part
    // cut at the far side does.
    const LONG offsetX = mirrorX ? (rect.right - rect.left) - x1 : x0;
    const LONG offsetY = mirrorY ? (rect.bottom - rect.top) - y1 : y0;
    // In that example the unmirrored copy lands on columns 10 to 63 of the cell; mirrored it lands
    // on 0 to 53, since the missing left part belongs at the right. Source and destination have
    // equal sizes, so nothing is stretched.
    RECT dest = {rect.left + offsetX, rect.top + offsetY, rect.left + offsetX + w, rect.top + offsetY + h};
    if (!mirrorX && !mirrorY) {
        RepeatBlit(pMode, [&] {
            // BltFast takes no effects, so mirroring has to go through Blt in the other branch.
            return pBlitter->BltFast(pComposition, dest.left, dest.top, pTarget, &source, DDBLTFAST_WAIT);
        });
    } else {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwDDFX = (mirrorX ? DDBLTFX_MIRRORLEFTRIGHT : 0) | (mirrorY ? DDBLTFX_MIRRORUPDOWN : 0);
        RepeatBlit(pMode, [&] {
            return pBlitter->Blt(pComposition, &dest, pTarget, &source, DDBLT_WAIT | DDBLT_DDFX, &fx);
        });
    }
    return TRUE;
}

// Locks the rectangle of the composition surface and keeps the description in surfaceDesc, which
// the render, mask and unlock methods share. Each success needs a matching UnlockBackBuffer, and
// only one such lock can be held at a time because there is a single description.
BOOL CVantorix::LockBackBuffer(const RECT& rect)
{
    int surface = 0;
    if (displayMode == nullptr || !displayMode->GetFXSurfaceIndex(surface))
        return FALSE;
    std::memset(&surfaceDesc, 0, sizeof(surfaceDesc));
    // DirectDraw requires the structure's size to be filled in before the lock call.
    surfaceDesc.dwSize = sizeof(surfaceDesc);
    // LockSurface takes a pointer to a modifiable rectangle, so it gets a copy of the caller's
    // constant one.
    RECT lockRect = rect;
    if (!displayMode->LockSurface(surface, &surfaceDesc, &lockRect))
        return FALSE;
    DK_ASSERT(surfaceDesc.lpSurface != nullptr);
    return TRUE;
}

// Needs a successful LockBackBuffer before it, since the pixel pointer and pitch come from
// surfaceDesc. The image must be non-null.
BOOL CVantorix::RenderIntoBackBuffer(CCellImage* pImage, int32_t x, int32_t y, DWORD flags, int32_t extra)
{
    const BOOL result = pImage->RenderToLocked(surfaceDesc.lpSurface, surfaceDesc.lPitch, x, y, flags, extra);
    DK_ASSERT(result);
    return result;
}

void CVantorix::RenderIntoBackBufferClipped(CCellImage* pImage, const RECT& frame, int32_t x, int32_t y, DWORD flags,
                                            int32_t extra)
{
    POINT centre = {0, 0};
    SIZE size = {0, 0};
    pImage->GetFrameCenter(centre, FALSE);
    pImage->GetFrameSize(size, FALSE);
    // The rectangle the frame will cover, found by placing its centre on (x, y). With x = 50, a
    // centre of 20 and a width of 64 it spans 30 to 94, so a frame ending at 80 takes the clipped
    // path below.
    const RECT drawn = {x - centre.x, y - centre.y, x - centre.x + size.cx, y - centre.y + size.cy};
    // Touching the edges still counts as inside, as right and bottom are exclusive. Only frames
    // that fit entirely may use the call that is given no clip rectangle.
    if (drawn.left >= frame.left && drawn.top >= frame.top && drawn.right <= frame.right &&
        drawn.bottom <= frame.bottom) {
        RenderIntoBackBuffer(pImage, x, y, flags, extra);
        return;
    }
    pImage->RenderToBufferAt(surfaceDesc.lpSurface, surfaceDesc.lPitch, x, y, frame, FALSE, flags, extra);
}

BOOL CVantorix::DrawCellEffect(const RECT& rect, int32_t target, POINT position, POINT hotSpot, SIZE glowHalfSize,
                               COLORREF glowGrey, COLORREF light, DWORD flags)
{
    // The background bit is forced on, so callers must not pass bit 2, which would trip DrawCell's
    // assertion. On success the surface stays locked, and the caller has to end with
    // UnlockBackBuffer.
    if (!DrawCell(rect, flags | 1, target, position, hotSpot) || !LockBackBuffer(rect))
        return FALSE;
    displayMode->DrawLightEllipse(surfaceDesc, rect, hotSpot, glowHalfSize, glowGrey, light);
    return TRUE;
}

namespace {

// Calls fill(vertices, n) for each wall polygon that stands in front of the
// point (x, y) at the height and meets the rectangle (area pixels), walking
// the wall groups under the rectangle, until fill answers false. A polygon
// listed in several groups is passed once: the first five passed are
// remembered.
template <class Fill>
void ForEachWallInFront(CWedResource* wed, int32_t x, int32_t y, int32_t height, const RECT& rect, DWORD flags,
                        Fill fill)
{
    uint32_t columns = 0, rows = 0;
    wed->GetWallGroupGrid(columns, rows);
    // An empty grid must leave here: the clamp below would get an upper limit under its lower one,
    // which std::clamp does not allow.
    if (columns == 0 || rows == 0)
        return;
    // Rectangles that reach past the area are pulled to the nearest edge group, so the group index
    // stays within the grid.
    auto limit = [](LONG v, uint32_t n) { return static_cast<uint32_t>(std::clamp<LONG>(v, 0, LONG(n) - 1)); };
    const uint32_t c0 = limit(rect.left / CWedResource::WallGroupWidth, columns);
    const uint32_t c1 = limit(rect.right / CWedResource::WallGroupWidth, columns);
    const uint32_t r0 = limit(rect.top / CWedResource::WallGroupHeight, rows);
    const uint32_t r1 = limit(rect.bottom / CWedResource::WallGroupHeight, rows);

    // From the sixth passed polygon on, one listed in several groups may be passed again, so fill
    // must tolerate repeats.
    uint16_t filled[5];
    int filledCount = 0;
    CPolygonVertex vertices[255];
    for (uint32_t r = r0; r <= r1; ++r) {
        for (uint32_t c = c0; c <= c1; ++c) {
            // Groups are stored row by row. Each record holds the first entry in the polygon index
            // table and the number of entries, 16 bits each.
            const BYTE* pGroup = wed->GetWallGroup(r * columns + c);
            if (pGroup == nullptr)
                continue;
            const uint32_t first = ReadLE16(pGroup);
            const uint32_t count = ReadLE16(pGroup + 2);
            for (uint32_t k = 0; k < count; ++k) {
                uint16_t index;
                if (!wed->GetPolygonIndex(first + k, index))
                    continue;
                if (std::find(filled, filled + filledCount, index) != filled + filledCount)
                    continue;
                const BYTE* pPolygon = wed->GetPolygon(index);
                if (pPolygon == nullptr)
                    continue;
                const uint8_t polyFlags = pPolygon[8];
                const uint8_t polyHeight = pPolygon[9];
                // The record stores left, right, top, bottom, while RECT wants left, top, right,
                // bottom; hence the offsets 10, 14, 12, 16.
                const RECT box = {ReadLE16(pPolygon + 10), ReadLE16(pPolygon + 14), ReadLE16(pPolygon + 12),
                                  ReadLE16(pPolygon + 16)};
                // Polygons with bit 2 are left out. Boxes that merely touch the rectangle do not
                // meet it, which also drops extra groups picked up by the inclusive right and
                // bottom group limits. These cheap tests come before the vertices are read.
                if ((polyFlags & 2) || box.left >= rect.right || rect.left >= box.right ||
                    box.top >= rect.bottom || rect.top >= box.bottom)
                    continue;
                int n = 0;
                if (!ReadPolygonVertices(wed, pPolygon, vertices, n))
                    continue;
                bool inFront;
                // With bit 1 set, the first two vertices are the base line. They are put in order
                // of x because BaseLineInFront relies on dx not being negative.
                if (polyFlags & 1) {
                    POINT a = {vertices[0].x, vertices[0].y};
                    POINT b = {vertices[1].x, vertices[1].y};
                    if (a.x > b.x)
                        std::swap(a, b);
                    inFront = BaseLineInFront(a, b, x, y, flags);
                } else {
                    // Without a base line only height decides: a polygon of height 40 hides an
                    // object at 39 but not one at 40. Caller flag 0x80 switches these polygons
                    // off.
                    inFront = !(flags & 0x80) && polyHeight > height;
                }
                if (!inFront)
                    continue;
                if (!fill(vertices, n))
                    return;
                // Only polygons that were passed are remembered; rejected ones are tested again
                // when another group lists them.
                if (filledCount < 5)
                    filled[filledCount++] = index;
            }
        }
    }
}

} // namespace

// The wall mask: fills, with the colour key, the wall polygons that stand in
// front of the object, so that the copy back leaves the wall showing there.
BOOL CVantorix::DrawPolygon(int32_t x, int32_t y, int32_t height, POINT hotSpot, const RECT& rect, BOOL dither,
                            DWORD flags)
{
    // The pixels are written through surfaceDesc, so the composition surface must be locked by
    // LockBackBuffer before the call.
    if (wed == nullptr || wed->GetPolygonIndexTable() == nullptr || displayMode == nullptr)
        return FALSE;
    // Dithering selects mode 2 instead of 1, and the mirror bits 4 and 8 are handed on unchanged
    // so the mask can match a mirrored cell.
    const DWORD fillMode = (dither ? 2 : 1) | (flags & 4) | (flags & 8);
    const DWORD key = ColorKeyPixel(displayMode);
    // The height shifts the clip vertically: a rectangle from 100 to 160 at height 20 clips from
    // 120 to 180.
    const RECT clip = {rect.left, rect.top + height, rect.right, rect.bottom + height};
    const POINT origin = {x + hotSpot.x, y + hotSpot.y};
    BOOL any = FALSE;
    ForEachWallInFront(wed, x, y, height, rect, flags, [&](const CPolygonVertex* vertices, int n) {
        CScreenPolygon polygon;
        polygon.SetVertices(vertices, n);
        polygon.Fill(surfaceDesc.lpSurface, surfaceDesc.lPitch, clip, key, fillMode, origin);
        any = TRUE;
        // Answering true keeps the walk going, as several walls may each cover a different part of
        // the object.
        return true;
    });
    return any;
}

// Answers whether a wall would mask the object, using the same walk and rules as DrawPolygon but
// without a display mode or a locked surface. The callback answers false, so the walk ends at the
// first match.
bool wallmask::AnyInFront(const CVantorix& view, int32_t x, int32_t y, int32_t height, const RECT& rect,
                          DWORD flags)
{
    if (view.wed == nullptr || view.wed->GetPolygonIndexTable() == nullptr)
        return false;
    bool any = false;
    ForEachWallInFront(view.wed, x, y, height, rect, flags, [&](const CPolygonVertex*, int) {
        any = true;
        return false;
    });
    return any;
}

BOOL CVantorix::UnlockBackBuffer(const RECT* pDitherRect, POINT origin)
{
    int surface = 0;
    if (displayMode == nullptr || !displayMode->GetFXSurfaceIndex(surface))
        return FALSE;
    // The optional dither pass punches colour-key pixels into the finished cell and writes through
    // surfaceDesc, so it has to run before the unlock.
    if (pDitherRect != nullptr && surfaceDesc.lpSurface != nullptr) {
        const RECT& r = *pDitherRect;
        // Polygon vertices are 16 bits unsigned, so the rectangle must not have negative
        // coordinates or any above 65535.
        const CPolygonVertex corners[4] = {{uint16_t(r.left), uint16_t(r.top)},
                                           {uint16_t(r.right), uint16_t(r.top)},
                                           {uint16_t(r.right), uint16_t(r.bottom)},
                                           {uint16_t(r.left), uint16_t(r.bottom)}};
        CScreenPolygon polygon;
        polygon.SetVertices(corners, 4);
        polygon.Fill(surfaceDesc.lpSurface, surfaceDesc.lPitch, r, ColorKeyPixel(displayMode), 2, origin);
    }
    displayMode->UnlockSurface(surface, surfaceDesc.lpSurface);
    // Clearing the pointer marks the lock as ended; a second call would then skip the dither pass
    // rather than write through a stale address.
    surfaceDesc.lpSurface = nullptr;
    return TRUE;
}

// Last step of the protocol: copies the cell from the composition surface to the target, leaving
// out colour-key pixels. Those are the transparent parts and the places where DrawPolygon put a
// wall.
BOOL CVantorix::DrawSurface(int32_t target, const RECT& rect, int32_t x, int32_t y, int32_t hotSpotX,
                            int32_t hotSpotY, DWORD flags)
{
    CDisplayMode* pMode = displayMode;
    CSoftwareBlitter* pBlitter = Blitter(pMode);
    LPDIRECTDRAWSURFACE pComposition = CompositionSurface(pMode);
    if (pComposition == nullptr || pBlitter == nullptr)
        return FALSE;
    const bool mirrorX = (flags & 4) != 0, mirrorY = (flags & 8) != 0;
    if (mirrorX)
        hotSpotX = (rect.right - rect.left) - hotSpotX;
    if (mirrorY)
        hotSpotY = (rect.bottom - rect.top) - hotSpotY;
    LONG dx = x - hotSpotX + viewRect.left - renderX;
    LONG dy = y - hotSpotY + viewRect.top - renderY;
    RECT source = rect;
    // Here the cell is the source, so a mirrored cell is cut at its opposite end: 10 columns lost
    // at the view's left edge take away the last 10 columns of the source.
    ClipAxis(source.left, source.right, dx, viewRect.left, viewRect.right, mirrorX);
    ClipAxis(source.top, source.bottom, dy, viewRect.top, viewRect.bottom, mirrorY);
    if (source.left >= source.right || source.top >= source.bottom)
        return TRUE;
    LPDIRECTDRAWSURFACE pTarget = pMode->GetSurface(target);
    if (pTarget == nullptr)
        return TRUE;
    if (!mirrorX && !mirrorY) {
        RepeatBlit(pMode, [&] {
            return pBlitter->BltFast(pTarget, dx, dy, pComposition, &source, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
        });
    } else {
        // The destination takes the size of the clipped source, so Blt mirrors without scaling.
        RECT dest = {dx, dy, dx + (source.right - source.left), dy + (source.bottom - source.top)};
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwDDFX = (mirrorX ? DDBLTFX_MIRRORLEFTRIGHT : 0) | (mirrorY ? DDBLTFX_MIRRORUPDOWN : 0);
        RepeatBlit(pMode, [&] {
            return pBlitter->Blt(pTarget, &dest, pComposition, &source, DDBLT_WAIT | DDBLT_DDFX | DDBLT_KEYSRC, &fx);
        });
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Selection marks and outlines

BOOL CVantorix::DrawEllipse(POINT centre, SIZE radii, COLORREF colour)
{
    if (displayMode == nullptr)
        return FALSE;
    const POINT screen = {centre.x + viewRect.left - renderX, centre.y + viewRect.top - renderY};
    // The box is one pixel wider than the radii on each side, which matches the local centre at
    // radius + 1 below.
    const RECT box = {screen.x - radii.cx - 1, screen.y - radii.cy - 1, screen.x + radii.cx + 1,
                      screen.y + radii.cy + 1};
    RECT clipped = {std::max(box.left, viewRect.left), std::max(box.top, viewRect.top),
                    std::min(box.right, viewRect.right), std::min(box.bottom, viewRect.bottom)};
    // An ellipse outside the view counts as drawn, and returning here avoids locking an empty
    // rectangle.
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return TRUE;
    DDSURFACEDESC desc = {};
    if (!displayMode->LockSurface(0, &desc, &clipped))
        return FALSE;
    // The ellipse is drawn in the box's coordinates; a clipped box hands
    // the part that is locked as the clip, relative to the box's corner.
    const POINT local = {radii.cx + 1, radii.cy + 1};
    const bool whole = clipped.left == box.left && clipped.top == box.top && clipped.right == box.right &&
                       clipped.bottom == box.bottom;
    // With a radius of 20 centred on screen column 5, the box starts at -16. In a view starting at
    // 0 the clip then starts at 16, the first box column that is locked.
    const RECT clip = {clipped.left - box.left, clipped.top - box.top, clipped.right - box.left,
                       clipped.bottom - box.top};
    displayMode->DrawEllipse(local, radii, desc, whole ? nullptr : &clip, colour);
    displayMode->UnlockSurface(0, desc.lpSurface);
    return TRUE;
}

BOOL CVantorix::DrawRectangle(const RECT& worldRect, COLORREF colour)
{
    if (displayMode == nullptr)
        return FALSE;
    const LONG offsetX = viewRect.left - renderX, offsetY = viewRect.top - renderY;
    // Taking the smaller and larger of each pair accepts corners in either order, for example a
    // rectangle dragged up and to the left.
    const RECT screen = {std::min(worldRect.left, worldRect.right) + offsetX,
                         std::min(worldRect.top, worldRect.bottom) + offsetY,
                         std::max(worldRect.left, worldRect.right) + offsetX,
                         std::max(worldRect.top, worldRect.bottom) + offsetY};
    // The right and bottom of viewRect are exclusive, so the last column and row inside the view
    // are one less.
    const RECT clip = {viewRect.left, viewRect.top, viewRect.right - 1, viewRect.bottom - 1};
    return displayMode->DrawRect(screen, 0, clip, colour);
}

void CVantorix::DrawPolygonOutline(const POINT* pPoints, int32_t count, const RECT& worldClip, COLORREF colour)
{
    CDisplayMode* pMode = CurrentDisplayMode();
    if (pMode == nullptr || pPoints == nullptr || count < 1)
        return;
    const LONG offsetX = viewRect.left - renderX, offsetY = viewRect.top - renderY;
    // The area clip is moved to the screen and cut to the view. An empty result must return before
    // the lock below.
    const RECT clip = {std::max(worldClip.left + offsetX, viewRect.left),
                       std::max(worldClip.top + offsetY, viewRect.top),
                       std::min(worldClip.right + offsetX, viewRect.right - 1),
                       std::min(worldClip.bottom + offsetY, viewRect.bottom - 1)};
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    DDSURFACEDESC desc = {};
    RECT lockRect = clip;
    if (!pMode->LockSurface(0, &desc, &lockRect))
        return;
    DK_ASSERT(desc.lpSurface != nullptr);
    // Bounds and line ends are relative to the corner of the locked rectangle. A point at area x
    // 350 with offsetX -300 and clip.left 10 is drawn at 40.
    const RECT bounds = {0, 0, clip.right - clip.left - 1, clip.bottom - clip.top - 1};
    // Point i to i + 1, and last the closing line back to the first point.
    for (int32_t i = 0; i < count; ++i) {
        const POINT& a = pPoints[i == count - 1 ? count - 1 : i];
        const POINT& b = pPoints[i == count - 1 ? 0 : i + 1];
        pMode->DrawLineLocked(a.x + offsetX - clip.left, a.y + offsetY - clip.top, b.x + offsetX - clip.left,
                              b.y + offsetY - clip.top, desc, bounds, colour, FALSE);
    }
    pMode->UnlockSurface(0, desc.lpSurface);
}

// ---------------------------------------------------------------------------
// Jagged lines and lightning

int32_t CVantorix::MakeJaggedLine(POINT** ppPoints, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The walks only ever step y downwards, so the ends are swapped when needed. The points may
    // therefore run from the second end to the first.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    int32_t stepX = 1;
    if (dx < 0) {
        stepX = -1;
        dx = -dx;
    }
    // One point for the start, one for every ten steps along the longer axis and one for the end.
    // A length of 35 gives 3 + 2 = 5, and the walks fill exactly that many. The caller owns the
    // array and must release it with delete[].
    const int32_t n = (dx > dy ? dx : dy) / 10 + 2;
    *ppPoints = new POINT[n];
    if (dx > dy)
        WalkJaggedLineX(*ppPoints, x1, y1, dx, dy, stepX);
    else
        WalkJaggedLineY(*ppPoints, x1, y1, dx, dy, stepX);
    return n;
}

// The walk along x: a Bresenham line with a jittered point every tenth step;
// in the last ten steps only y jitters, by less than the steps remaining (no
// jitter at all once none remain).
void CVantorix::WalkJaggedLineX(POINT* pPoints, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t stepX)
{
    int32_t x = x1, y = y1;
    // This walk needs dx > dy >= 0. The error term decides when y moves along. Jitter goes only
    // into the stored points, not into x and y, so the walk stays on the straight line.
    int32_t e = 2 * dy - dx;
    int32_t counter = 9;
    int32_t next = 1;
    pPoints[0] = {x, y};
    for (int32_t step = 1; step <= dx; ++step) {
        x += stepX;
        if (e >= 0) {
            ++y;
            e += 2 * dy - 2 * dx;
        } else {
            e += 2 * dy;
        }
        // Starting from 9, the counter reaches this point's store at steps 10, 20, 30 and so on.
        if (counter-- != 0)
            continue;
        counter = 9;
        // For dx = 35, steps 10 and 20 have 25 and 15 left and jitter both axes by 0 to 9; step 30
        // has 5 left and moves y by 0 to 4. When dx is a multiple of ten the last store has 0
        // left, and the test avoids a modulo by zero.
        const int32_t remaining = dx - step;
        if (remaining > 10)
            pPoints[next++] = {x + crt::rand() % 10, y + crt::rand() % 10};
        else
            pPoints[next++] = {x, y + (remaining > 0 ? crt::rand() % remaining : 0)};
    }
    // The end is stored without jitter, so lines that share an end join exactly.
    pPoints[next] = {x, y};
}

void CVantorix::WalkJaggedLineY(POINT* pPoints, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t stepX)
{
    int32_t x = x1, y = y1;
    // The same walk with the axes exchanged, for dx <= dy: y moves every step, x follows the error
    // term, and near the end only x jitters. Two equal ends skip the loop and give two identical
    // points.
    int32_t e = 2 * dx - dy;
    int32_t counter = 9;
    int32_t next = 1;
    pPoints[0] = {x, y};
    for (int32_t step = 1; step <= dy; ++step) {
        ++y;
        if (e >= 0) {
            x += stepX;
            e += 2 * dx - 2 * dy;
        } else {
            e += 2 * dx;
        }
        if (counter-- != 0)
            continue;
        counter = 9;
        const int32_t remaining = dy - step;
        if (remaining > 10)
            pPoints[next++] = {x + crt::rand() % 10, y + crt::rand() % 10};
        else
            pPoints[next++] = {x + (remaining > 0 ? crt::rand() % remaining : 0), y};
    }
    pPoints[next] = {x, y};
}

void CVantorix::DrawLightningBolt(int32_t target, const RECT& clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  COLORREF coreColour, COLORREF middleColour, COLORREF outerColour)
{
    // A missing mode is replaced by the current one, and the member keeps it after the call. If
    // there is still none, the points are made and released without drawing.
    if (displayMode == nullptr)
        displayMode = CurrentDisplayMode();
    // Three segment ends, each a quarter of the way that is left.
    const int32_t qx = (x2 - x1) / 4, qy = (y2 - y1) / 4;
    POINT ends[5];
    // The joints crowd towards the start, leaving the last segment longest: from 0 to 100 they
    // fall on 0, 25, 43, 57 and 100 before jitter.
    ends[0] = {x1, y1};
    ends[1] = {x1 + qx, y1 + qy};
    ends[2] = {ends[1].x + (x2 - ends[1].x) / 4, ends[1].y + (y2 - ends[1].y) / 4};
    ends[3] = {ends[2].x + (x2 - ends[2].x) / 4, ends[2].y + (y2 - ends[2].y) / 4};
    ends[4] = {x2, y2};
    // The jitter range grows with the bolt's length. For 25 the offsets run from -12 to 12. At
    // least 1 is needed, as a very short bolt would otherwise take a modulo by zero.
    const int32_t o = std::max(1, std::abs(qx) + std::abs(qy));
    // Only the three inner joints move; the bolt still starts and ends exactly at the given
    // points.
    for (int i = 1; i <= 3; ++i) {
        ends[i].x += crt::rand() % o - o / 2;
        ends[i].y += crt::rand() % o - o / 2;
    }
    POINT* lists[4] = {};
    int32_t counts[4] = {};
    for (int i = 0; i < 4; ++i)
        counts[i] = MakeJaggedLine(&lists[i], ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
    if (displayMode != nullptr) {
        const struct {
            COLORREF colour;
            int width;
        } passes[3] = {{outerColour, 5}, {middleColour, 3}, {coreColour, 1}};
        // Widest pass first, so the narrower colours stay on top. Each colour covers all four
        // segments before the next, otherwise the outer colour of one segment would paint over the
        // core of its neighbour at the joint.
        for (const auto& pass : passes)
            for (int i = 0; i < 4; ++i)
                displayMode->DrawPolyline(target, clip, lists[i], counts[i], pass.colour, pass.width);
    }
    for (POINT* pList : lists)
        delete[] pList;
}

// ---------------------------------------------------------------------------
// Weather layer and picture

BOOL CVantorix::RenderWeather(CDisplayMode* pDisplayMode, int32_t target)
{
    // The mode is kept in the member because DrawLightningBolt draws through it.
    displayMode = pDisplayMode;
    if (displayMode == nullptr)
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (drawSnow && pWorld != nullptr && pWorld->m_weather.m_snowParticleSystem.particles != nullptr) {
        // The visible part of the area in area pixels: the scroll position plus the size of the
        // view.
        const RECT world = {renderX, renderY, renderX + (viewRect.right - viewRect.left),
                            renderY + (viewRect.bottom - viewRect.top)};
        pWorld->m_weather.m_snowParticleSystem.Draw(displayMode, target, world, globalLighting);
    }
    if (boltVisible) {
        const POINT screen = WorldToScreen(boltPoint);
        // The pair (-1, -1) means there is no point to draw; a single -1 is still accepted. The
        // bolt drops straight down from the view's top edge, white at the core with two shades of
        // blue around it, as COLORREF keeps blue in the high byte.
        if (screen.x != -1 || screen.y != -1)
            DrawLightningBolt(target, viewRect, screen.x, viewRect.top, screen.x, screen.y, 0xFFFFFF, 0xFFC800,
                              0xC83200);
    }
    return TRUE;
}

BOOL CVantorix::RenderPicture(CDisplayMode* pDisplayMode, int32_t target)
{
    const int32_t width = viewRect.right - viewRect.left, height = viewRect.bottom - viewRect.top;
    // The panel and caption are built from records put together by hand instead of loaded ones.
    // Zeroing them first gives every field not written below the value 0.
    uint8_t panelRecord[CUILayoutPanel::kRecordSize] = {};
    platform::WriteLE16(panelRecord + 4, static_cast<uint16_t>(viewRect.left));
    platform::WriteLE16(panelRecord + 6, static_cast<uint16_t>(viewRect.top));
    platform::WriteLE16(panelRecord + 8, static_cast<uint16_t>(width));
    platform::WriteLE16(panelRecord + 10, static_cast<uint16_t>(height));
    CUILayoutPanel panel(nullptr, panelRecord);
    uint8_t controlRecord[CUIControlCaption::kRecordSize] = {};
    // The caption sits one pixel in from the panel's left and top, and its size is one less, so it
    // ends at the panel's right and bottom edges.
    platform::WriteLE16(controlRecord + 4, 1);
    platform::WriteLE16(controlRecord + 6, 1);
    platform::WriteLE16(controlRecord + 8, static_cast<uint16_t>(width - 1));
    platform::WriteLE16(controlRecord + 10, static_cast<uint16_t>(height - 1));
    platform::WriteLE32(controlRecord + 0x0E, static_cast<uint32_t>(pictureText));
    // Seven letters are copied without a terminator; the zeroed record supplies it.
    std::memcpy(controlRecord + 0x12, "POSTANT", 7);
    platform::WriteLE16(controlRecord + 0x22, 2 | 4 | 64 | 256);
    // The panel deletes its controls; this one is drawn and discarded here.
    CUIControlCaption* pCaption = new CUIControlCaption(&panel, controlRecord);
    // 2 means the background was drawn and the caption follows, 0 that there was nothing to draw
    // on. Callers get this value back, so it is not a plain TRUE or FALSE.
    int32_t result = 2;
    // A loaded picture is drawn as it is; without one the view is filled with pixel value 0. The
    // tests in between make sure the mode, the target surface and the blitter exist before the
    // fill uses them.
    if (pictureImage.GetResource() != nullptr) {
        pictureImage.RenderToSurface(0, viewRect.left, viewRect.top, viewRect, 0, FALSE);
    } else if (pDisplayMode == nullptr || target < 0 || DWORD(target) >= pDisplayMode->GetSurfaceCount() ||
               pDisplayMode->GetSurface(target) == nullptr || Blitter(pDisplayMode) == nullptr) {
        result = 0;
    } else {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = 0;
        RECT fill = viewRect;
        LPDIRECTDRAWSURFACE pTarget = pDisplayMode->GetSurface(target);
        RepeatBlit(pDisplayMode, [&] {
            return Blitter(pDisplayMode)->Blt(pTarget, &fill, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        });
    }
    if (result == 2) {
        pCaption->SetClipRect(viewRect);
        pCaption->Render(TRUE);
    }
    // Reached on the failure path as well, and while the panel the caption was built with still
    // exists.
    delete pCaption;
    return result;
}
