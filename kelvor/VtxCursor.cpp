/*
 * Draws the text box that goes with the mouse pointer's cell and keeps the cursor's requested
 * state. Rendering the frame or saving its background records the pointer position, and
 * GetExtraRect later derives the box from that position, so one of them has to run first for the
 * rectangle to be current. RenderExtra works from the position it is given, but through the same
 * ComputeTextRect, so both agree on the box for equal coordinates.
 */
#include "VtxCursor.h"

#include "DkVideo.h"

#include <algorithm>
#include <cstring>

// ---- The pointer's cell ------------------------------------------------------------------

CVtxCursorCell::CVtxCursorCell() : m_ptLast{0, 0}, m_textColor(0xFFFFFF), m_boxColor(0) {}

CVtxCursorCell::~CVtxCursorCell() = default;

void CVtxCursorCell::SetText(const CString& sText) { m_sText = sText; }

RECT CVtxCursorCell::ComputeTextRect(int x, int y) const
{
    // Without this the two margins alone would give a small box with no text; the empty rectangle
    // is what RenderExtra tests for.
    if (m_sText.IsEmpty())
        return RECT{0, 0, 0, 0};
    // The display mode draws text in the built-in fixed font.
    const SIZE extent{static_cast<LONG>(m_sText.GetLength()) * platform::GdiFontWidth, platform::GdiFontHeight};
    const LONG width = extent.cx + 2 * TextMargin;
    const LONG height = extent.cy + 2 * TextMargin;
    LONG left = x + TextOffsetX;
    LONG top = y + TextOffsetY;
    // Kept inside the screen: moved back from the right and bottom edges,
    // never past the left and top ones.
    left = std::max<LONG>(0, std::min<LONG>(left, ScreenWidth - width));
    // For example, a box 100 wide wanted at 600 on a screen 640 wide moves to 540. If the box is
    // wider than the screen, the inner minimum is negative and the outer maximum starts it at 0.
    top = std::max<LONG>(0, std::min<LONG>(top, ScreenHeight - height));
    return RECT{left, top, left + width, top + height};
}

BOOL CVtxCursorCell::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                                     int nPolygons, DWORD dwFlags, int nLevel)
{
    const BOOL drawn = CCellImage::RenderToSurface(nSurface, x, y, rClip, pPolygons, nPolygons, dwFlags, nLevel);
    // Recorded even when the base reports failure, so the box still follows the pointer.
    m_ptLast = POINT{x, y};
    return drawn;
}

BOOL CVtxCursorCell::SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x,
                                    int y, const RECT& rClip, RECT& rectSaved, BOOL bExtend)
{
    // The text box is saved by the display mode through GetExtraRect; the
    // frame's area is what the base saves. The position is what the text box
    // follows.
    m_ptLast = POINT{x, y};
    return CCellImage::SaveBackground(pSourceSurface, pSaveSurface, x, y, rClip, rectSaved, bExtend);
}

void CVtxCursorCell::GetExtraRect(RECT& rect) { rect = ComputeTextRect(m_ptLast.x, m_ptLast.y); }

BOOL CVtxCursorCell::RenderExtra(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon*, int, DWORD, int)
{
    const RECT box = ComputeTextRect(x, y);
    if (IsRectEmpty(&box))
        return TRUE;
    // The fill covers just the clipped part, while the text origin comes from the whole box, so
    // clipping never shifts the text.
    RECT visible{0, 0, 0, 0};
    if (!IntersectRect(&visible, &box, &rClip))
        return TRUE;
    CDisplayMode* mode = GetDisplayMode();
    CDisplay* display = GetDisplay();
    if (mode == nullptr || display == nullptr)
        return FALSE;
    LPDIRECTDRAWSURFACE surface = mode->GetSurface(nSurface);
    if (surface == nullptr)
        return FALSE;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    // DirectDraw requires the structure's size to be set before the call.
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = mode->RGBToPixel(m_boxColor);
    // The retry count is bounded so that a surface that stays unavailable cannot hold the caller
    // here forever.
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        HRESULT hr = display->m_softwareBlitter.Blt(surface, &visible, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT,
                                                    &fx);
        if (!mode->ShouldRepeatSurfaceCall(hr))
            break;
    }
    mode->DrawText(nSurface, m_sText, box.left + TextMargin, box.top + TextMargin, m_textColor);
    return TRUE;
}

// ---- The cursor --------------------------------------------------------------------------

CVtxCursor::CVtxCursor() : m_bVisible(TRUE), m_nCurrentPointer(-1), m_bPointersLoaded(FALSE) {}

CVtxCursor::~CVtxCursor() = default;

void CVtxCursor::LoadPointers()
{
    m_bPointersLoaded = TRUE;
}

void CVtxCursor::SetCursor(int32_t nPointer, BOOL /*bFlag*/, int32_t /*nFrame*/)
{
    m_nCurrentPointer = nPointer;
}

void CVtxCursor::UpdatePointer(CDisplayMode* /*pMode*/) {}
