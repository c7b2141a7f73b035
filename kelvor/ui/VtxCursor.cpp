/*
 * Draws the mouse pointer and the text that travels with it. A display mode holds one pointer cell
 * at a time; CVtxCursor keeps four images and decides which of them is that cell, SetCursor and
 * SetItemCursor making the switch and UpdatePointer advancing the chosen image afterwards. The
 * display mode asks a cell for an extra rectangle and extra drawing, and the text box comes in
 * through those two hooks. A tooltip is first filled by SetTooltip, then placed by UpdateTextBox
 * at the first position it is given, and it keeps that anchor until a new position is requested.
 * Tooltip text and flags are shared state under the lock from GetTooltipLock, while a change of
 * picture is announced by clearing the application's m_pointerDrawn.
 */
#include "ui/VtxCursor.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "frame/DkAssert.h"
#include "ui/DkUI.h"
#include "video/DkVideo.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <cstring>

namespace {

// The picture changed: the pointer is drawn anew.
void ClearPointerDrawn()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_pointerDrawn.store(0);
}

// Without an application object the answer is FALSE, so an early call counts as normal running.
BOOL IsShuttingDown() { return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0; }

RECT EmptyRect() { return RECT{0, 0, 0, 0}; }

} // namespace

// ---- The pointer's cell ------------------------------------------------------------------

CVtxCursorCell::CVtxCursorCell() : m_ptLast{0, 0}, m_textColor(0xFFFFFF), m_boxColor(0) {}

CVtxCursorCell::~CVtxCursorCell() = default;

void CVtxCursorCell::SetText(const CString& sText) { m_sText = sText; }

// Measures by character count, which works only because each character has the same width. Empty
// text gives an empty rectangle, and RenderExtra takes that as nothing to draw.
RECT CVtxCursorCell::ComputeTextRect(int x, int y) const
{
    if (m_sText.IsEmpty())
        return RECT{0, 0, 0, 0};
    // The display mode draws text in the built-in fixed font.
    const SIZE extent{static_cast<LONG>(m_sText.GetLength()) * platform::GdiFontWidth, platform::GdiFontHeight};
    const LONG width = extent.cx + 2 * TextMargin;
    const LONG height = extent.cy + 2 * TextMargin;
    // With a width of 50, a pointer near the right edge gets left = ScreenWidth - 50. For a box
    // wider than the screen that limit is negative, and the outer max then puts left at 0, so the
    // start of the text stays visible and its end runs over the edge.
    LONG left = x + TextOffsetX;
    LONG top = y + TextOffsetY;
    // Kept inside the screen: moved back from the right and bottom edges,
    // never past the left and top ones.
    left = std::max<LONG>(0, std::min<LONG>(left, ScreenWidth - width));
    top = std::max<LONG>(0, std::min<LONG>(top, ScreenHeight - height));
    return RECT{left, top, left + width, top + height};
}

BOOL CVtxCursorCell::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                                     int nPolygons, DWORD dwFlags, int nLevel)
{
    const BOOL drawn = CCellImage::RenderToSurface(nSurface, x, y, rClip, pPolygons, nPolygons, dwFlags, nLevel);
    // GetExtraRect receives no position, so the one drawn at is kept for it here.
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

// Uses the position last given to SaveBackground or RenderToSurface; before either has run that is
// 0,0.
void CVtxCursorCell::GetExtraRect(RECT& rect) { rect = ComputeTextRect(m_ptLast.x, m_ptLast.y); }

// Takes the box from the position passed in, not from m_ptLast. No text, or a box wholly outside
// the clip, counts as success; FALSE means that the display, its mode or the surface was not
// there.
BOOL CVtxCursorCell::RenderExtra(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon*, int, DWORD, int)
{
    const RECT box = ComputeTextRect(x, y);
    if (IsRectEmpty(&box))
        return TRUE;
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
    // DirectDraw identifies the structure by its size field, so this must be set after the
    // clearing and before the call.
    fx.dwSize = sizeof(fx);
    // A colour fill expects a value in the surface's own pixel format, not a COLORREF.
    fx.dwFillColor = mode->RGBToPixel(m_boxColor);
    // The mode judges from the result whether the call is worth repeating, for which the limit of
    // MaxSurfaceRepeats prevents an endless loop.
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        HRESULT hr = display->m_softwareBlitter.Blt(surface, &visible, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT,
                                                    &fx);
        if (!mode->ShouldRepeatSurfaceCall(hr))
            break;
    }
    // The text starts from the full box, not from the visible part, so clipping the background
    // does not shift the letters.
    mode->DrawText(nSurface, m_sText, box.left + TextMargin, box.top + TextMargin, m_textColor);
    return TRUE;
}

// ---- The pointer tooltip -----------------------------------------------------------------

CCursorTooltip::CCursorTooltip()
    : m_nFrameA(0), m_nFrameB(0), m_nWidth(0), m_nDrawnWidth(0), m_nState(StateClosed), m_nFrameCountA(0),
      m_nFrameCountB(0), m_dwFlags(0), m_nAnchorX(0), m_nAnchorY(0), m_nTextLeft(0), m_nTextTop(0),
      m_nTextRight(0), m_nTextBottom(0), m_nFirstLineOffset(0), m_nSecondLineOffset(0)
{
}

CCursorTooltip::~CCursorTooltip() = default;

// Each failure returns 0, so callers can add and halve widths without checking the resource
// themselves.
int32_t CCursorTooltip::FrameWidth(int nFrame)
{
    // Sequence 0 and the frame must exist before the frame entry is read.
    if (GetResourceObject() == nullptr || GetSequenceCount() <= 0)
        return 0;
    const int nCount = GetSequenceLength(0);
    if (nFrame < 0 || nFrame >= nCount)
        return 0;
    SIZE size{0, 0};
    if (!GetFrameSizeAt(0, nFrame, size, FALSE))
        return 0;
    return size.cx;
}

// Each half is rounded down by itself: frames 33 and 41 wide give 16 + 20 = 36, not 37. DrawFrame
// computes its extra width in the same way.
int16_t CCursorTooltip::GetFullWidth()
{
    return static_cast<int16_t>(FrameWidth(m_nFrameA) / 2 + FrameWidth(m_nFrameB) / 2);
}

// The tooltip's resource must be set beforehand, as Load does: the width and both frame counts are
// read from it here and come out as 0 without it.
void CCursorTooltip::Init()
{
    SetSequence(0);
    m_nState = StateClosed;
    m_font.SetResource(CResourceName("VSHRFONT"));
    m_font.SetColors(FontColorFirst, FontColorSecond);
    m_nFrameA = 0;
    m_nFrameB = 0;
    m_nWidth = GetFullWidth();
    m_nDrawnWidth = m_nWidth;
    const int nCount = GetResourceObject() != nullptr && GetSequenceCount() > 0 ? GetSequenceLength(0) : 0;
    m_nFrameCountA = static_cast<int16_t>(nCount);
    m_nFrameCountB = static_cast<int16_t>(nCount);
    // SetResource and the measuring above run outside the lock; it covers just the two lines,
    // which are read under it elsewhere.
    CSingleLock lock(&CVtxCursor::GetTooltipLock(), TRUE);
    m_sFirstLine.Empty();
    m_sSecondLine.Empty();
}

// Returns the frames and width to their start but leaves text, flags and anchor alone, so a
// tooltip filled by SetTooltip survives the switch of pointer in SetCursor.
void CCursorTooltip::Reset()
{
    m_nState = StateClosed;
    m_nFrameA = 0;
    m_nFrameB = 0;
    m_nWidth = GetFullWidth();
}

// The string is fetched before the lock is taken, so the table lookup does not hold up drawing.
// sExtra is joined to a fetched string with a space: "Door" and "3" become "Door 3". The second
// line is left empty.
void CCursorTooltip::SetText(int32_t nStrRef, const CString& sExtra)
{
    CString sText;
    BOOL bFetched = FALSE;
    if (nStrRef != -1 && g_pKelvorDravek != nullptr) {
        CTalkEntry entry;
        bFetched = g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(nStrRef), entry);
        sText = entry.m_text;
    }
    CSingleLock lock(&CVtxCursor::GetTooltipLock(), TRUE);
    m_sFirstLine.Empty();
    m_sSecondLine.Empty();
    if (bFetched) {
        m_sFirstLine = sText;
        if (!sExtra.IsEmpty())
            m_sFirstLine += CString(" ") + sExtra;
    }
}

// Called by UpdatePointer while the tooltip is the pointer. Work is done in the opening state
// alone; it ends by itself in StateOpen once the full width is reached.
void CCursorTooltip::AnimateStep()
{
    switch (m_nState) {
    case StateOpening: {
        // Wraps to the first frame: with 5 frames, 4 is followed by 0. The count test also keeps a
        // missing resource from causing a division by zero.
        if (m_nFrameCountA > 0)
            m_nFrameA = static_cast<int16_t>((m_nFrameA + 1) % m_nFrameCountA);
        if (m_nFrameCountB > 0)
            m_nFrameB = static_cast<int16_t>((m_nFrameB + 1) % m_nFrameCountB);
        // Measured after the frames have moved on, because the full width depends on which frames
        // are current.
        const int16_t nFull = GetFullWidth();
        m_nWidth = static_cast<int16_t>(m_nWidth + OpeningStep);
        if (m_nWidth >= nFull) {
            m_nWidth = nFull;
            m_nState = StateOpen;
        }
        break;
    }
    case 1:
    case StateOpen:
    case StateClosed:
        break;
    default:
        DK_ASSERT(m_nState <= StateClosed);
        break;
    }
}

// Computes the box without changing anything; the caller must hold the tooltip lock. It is empty
// while a position is still pending, since the anchor then belongs to an earlier showing.
RECT CCursorTooltip::GetTextBox()
{
    if ((m_dwFlags & FlagShown) == 0 || (m_dwFlags & FlagPositionPending) != 0)
        return EmptyRect();
    // Without its font the tooltip cannot measure its text: no box.
    if (m_font.GetResourceObject() == nullptr)
        return EmptyRect();
    const int32_t nFirst = m_sFirstLine.IsEmpty() ? 0 : m_font.GetStringWidth(m_sFirstLine, FALSE);
    const int32_t nSecond = m_sSecondLine.IsEmpty() ? 0 : m_font.GetStringWidth(m_sSecondLine, FALSE);
    // A negative measurement is raised to 0, so the right edge never lies left of the left one.
    const int32_t nWidth = std::max<int32_t>(0, std::max(nFirst, nSecond));
    const int32_t nBaseline = std::max<int32_t>(0, m_font.GetBaseline(FALSE));

    RECT box;
    // The anchor is the box's left edge, moved left where the text would pass the margin: if the
    // limit is 780 and the text is 100 wide, left is at most 680.
    box.left = std::min<LONG>(m_nAnchorX, ScreenWidth - EdgeMargin - nWidth);
    box.top = m_nAnchorY;
    box.right = box.left + nWidth;
    box.bottom = box.top + nBaseline;
    if (!m_sFirstLine.IsEmpty() && !m_sSecondLine.IsEmpty())
        box.bottom += nBaseline;
    const LONG nLowest = ScreenHeight - EdgeMargin;
    if (box.bottom > nLowest) {
        // Moves the box up and keeps its height. With a limit of 590, a box from 570 to 600
        // becomes 560 to 590. The top must be changed first, as it needs the old bottom.
        box.top -= box.bottom - nLowest;
        box.bottom = nLowest;
    }
    return box;
}

// Uses pt only if a position is pending; later calls keep the anchor, so the text does not follow
// the pointer. Hidden or empty tooltips return early and leave the stored values as they were.
// DrawText calls this with the lock already held, so the lock must allow its own thread to enter
// again.
RECT CCursorTooltip::UpdateTextBox(POINT pt)
{
    CSingleLock lock(&CVtxCursor::GetTooltipLock(), TRUE);
    if ((m_dwFlags & FlagShown) == 0 || (m_sFirstLine.IsEmpty() && m_sSecondLine.IsEmpty()))
        return EmptyRect();
    if ((m_dwFlags & FlagPositionPending) != 0) {
        // Has to be cleared before GetTextBox runs, which returns an empty box while the flag is
        // set.
        m_dwFlags &= ~static_cast<DWORD>(FlagPositionPending);
        m_nAnchorX = pt.x;
        m_nAnchorY = pt.y;
    }
    const RECT box = GetTextBox();
    m_nTextLeft = box.left;
    m_nTextTop = box.top;
    m_nTextRight = box.right;
    m_nTextBottom = box.bottom;
    if (m_font.GetResourceObject() != nullptr) {
        const int32_t nBoxWidth = box.right - box.left;
        const int32_t nFirst = m_sFirstLine.IsEmpty() ? 0 : m_font.GetStringWidth(m_sFirstLine, FALSE);
        const int32_t nSecond = m_sSecondLine.IsEmpty() ? 0 : m_font.GetStringWidth(m_sSecondLine, FALSE);
        m_nFirstLineOffset = (nBoxWidth - nFirst) / 2;
        m_nSecondLineOffset = (nBoxWidth - nSecond) / 2;
    }
    // The corrected corner becomes the new anchor, so the next call starts from a place that
    // already fits.
    m_nAnchorX = box.left;
    m_nAnchorY = box.top;
    return box;
}

// Returns TRUE when there is nothing to show and FALSE when the mode is missing or the surface
// cannot be locked.
BOOL CCursorTooltip::DrawText(int x, int y, int nSurface)
{
    CString sFirst;
    CString sSecond;
    RECT box;
    int32_t nFirstOffset = 0;
    int32_t nSecondOffset = 0;
    {
        CSingleLock lock(&CVtxCursor::GetTooltipLock(), TRUE);
        if ((m_dwFlags & FlagShown) == 0) {
            m_dwFlags &= ~static_cast<DWORD>(FlagPositionPending);
            return TRUE;
        }
        if (m_sFirstLine.IsEmpty() && m_sSecondLine.IsEmpty())
            return TRUE;
        box = UpdateTextBox(POINT{x, y});
        // Text and offsets are copied together under the lock, so the slower drawing below can run
        // without it and still use a matching set.
        sFirst = m_sFirstLine;
        sSecond = m_sSecondLine;
        nFirstOffset = m_nFirstLineOffset;
        nSecondOffset = m_nSecondLineOffset;
    }
    if (IsRectEmpty(&box) || m_font.GetResourceObject() == nullptr)
        return TRUE;
    CDisplayMode* pMode = GetDisplayMode();
    if (pMode == nullptr)
        return FALSE;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    // Only the box is locked. From here to the unlock there must be no early return, or the
    // surface would stay locked.
    if (!pMode->LockSurface(nSurface, &desc, &box))
        return FALSE;
    // The locked memory starts at the box's top-left.
    const RECT rClip{0, 0, box.right - box.left, box.bottom - box.top};
    const int32_t nLineHeight = m_font.GetLineHeight(FALSE);
    m_font.DrawText(sFirst, desc.lpSurface, desc.lPitch, nFirstOffset, nLineHeight, rClip, 0, -1, FALSE);
    // The second line sits one GetBaseline step lower, the same step by which GetTextBox enlarges
    // the box for two lines.
    if (!sSecond.IsEmpty())
        m_font.DrawText(sSecond, desc.lpSurface, desc.lPitch, nSecondOffset, nLineHeight + m_font.GetBaseline(FALSE),
                        rClip, 0, -1, FALSE);
    pMode->UnlockSurface(nSurface, desc.lpSurface);
    return TRUE;
}

// Copies a rectangle between two surfaces at the same coordinates instead of drawing the cell. The
// rectangle copied is returned, and an empty one if nothing could be done.
RECT CCursorTooltip::DrawFrame(int nDestSurface, int nSourceSurface, int x, int y, const RECT& rClip)
{
    DK_ASSERT(!GetResourceName().IsEmpty());
    if (GetResourceObject() == nullptr || GetSequenceCount() <= 0 || GetSequenceLength(0) <= 0)
        return EmptyRect();
    SIZE frameSize{0, 0};
    POINT centre{0, 0};
    if (!GetFrameSizeAt(0, 0, frameSize, FALSE) || !GetFrameCenterAt(0, 0, centre, FALSE))
        return EmptyRect();
    const LONG h = FrameWidth(m_nFrameB) / 2 + FrameWidth(m_nFrameA) / 2;
    m_nDrawnWidth = m_nWidth;
    const LONG width = m_nWidth;
    // The current width is centred on x and the half frames' width is added on the right. With x =
    // 100, width 40 and h = 20 the area runs from 80 to 140, then shifts inwards if it crosses the
    // clip.
    LONG left = std::max<LONG>(x - width / 2, rClip.left);
    if (left + width + h > rClip.right)
        left = rClip.right - width - h;
    LONG top = std::max<LONG>(y - centre.y, rClip.top);
    if (top + frameSize.cy > rClip.bottom)
        top = rClip.bottom - frameSize.cy;
    RECT drawn{left, top, left + width + h, top + frameSize.cy};
    // In a clip narrower than the area, the shift above can push left past the clip's own edge.
    // BltFast does no clipping, so the rectangle must be cut to size first.
    if (!IntersectRect(&drawn, &drawn, &rClip))
        return EmptyRect();
    CDisplayMode* pMode = GetDisplayMode();
    CDisplay* pDisplay = GetDisplay();
    if (pMode == nullptr || pDisplay == nullptr)
        return EmptyRect();
    LPDIRECTDRAWSURFACE pDest = pMode->GetSurface(nDestSurface);
    LPDIRECTDRAWSURFACE pSource = pMode->GetSurface(nSourceSurface);
    if (pDest == nullptr || pSource == nullptr)
        return EmptyRect();
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        const HRESULT hr = pDisplay->m_softwareBlitter.BltFast(pDest, static_cast<DWORD>(drawn.left),
                                                               static_cast<DWORD>(drawn.top), pSource, &drawn,
                                                               DDBLTFAST_WAIT);
        if (!pMode->ShouldRepeatSurfaceCall(hr))
            break;
    }
    return drawn;
}

BOOL CCursorTooltip::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                                     int nPolygons, DWORD dwFlags, int nLevel)
{
    const BOOL bDrawn = CCellImage::RenderToSurface(nSurface, x, y, rClip, pPolygons, nPolygons, dwFlags, nLevel);
    // Settles a pending position at the place just drawn; until that happens GetExtraRect reports
    // an empty rectangle.
    UpdateTextBox(POINT{x, y});
    return bDrawn;
}

void CCursorTooltip::GetExtraRect(RECT& rect)
{
    CSingleLock lock(&CVtxCursor::GetTooltipLock(), TRUE);
    rect = GetTextBox();
}

// The clip is not used: DrawText locks and draws the whole text box.
BOOL CCursorTooltip::RenderExtra(int nSurface, int x, int y, const RECT&, CScreenPolygon*, int, DWORD, int)
{
    return DrawText(x, y, nSurface);
}

// ---- The cursor --------------------------------------------------------------------------

CVtxCursor::CVtxCursor()
    : m_bLoaded(FALSE), m_nCurrentPointer(-1), m_nScrollDirection(0), m_bButtonHeld(FALSE),
      m_pTooltipOwner(nullptr), m_bItemAnimated(0)
{
}

CVtxCursor::~CVtxCursor()
{
    HideTooltip();
    // No display mode may keep drawing an image that goes with us. The
    // display's modes outlive the cursor (the screens may not: they are
    // deleted before it).
    if (g_pDravek == nullptr)
        return;
    CDisplay& display = g_pDravek->m_display;
    // Removes the pointer cell only if it is one of this object's four images; a cell belonging to
    // something else stays.
    auto forget = [this](CDisplayMode* pMode) {
        if (pMode == nullptr)
            return;
        CCellImage* pCell = pMode->GetPointerCell();
        if (pCell == &m_pointerImage || pCell == &m_arrowImage || pCell == &m_itemImage || pCell == &m_tooltip)
            pMode->SetPointerCell(nullptr, FALSE, -1);
    };
    for (CDisplayMode* pMode : display.m_displayModes)
        forget(pMode);
    // Tried separately too, so the current mode is covered even if it is not in the list.
    forget(display.GetCurrentDisplayMode());
}

// Null until the game object exists, so callers have to test the result.
CVtxCursor* Cursor()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxCursor : nullptr;
}

// The answer depends on whether the world screen exists: its manager's lock if so, a static one
// otherwise. Ask again for each use instead of keeping the reference.
CCriticalSection& CVtxCursor::GetTooltipLock()
{
    static CCriticalSection s_ownLock;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        return g_pKelvorDravek->m_pScreenWorld->m_manager.m_critSect;
    return s_ownLock;
}

// Only stores the state; the pressed picture appears with the next UpdatePointer.
void CVtxCursor::SetButtonHeld(BOOL bHeld)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->m_bButtonHeld = bHeld;
}

// The tooltip's resource goes in before Init, which measures it. m_bLoaded comes last, because
// UpdatePointer keeps the pointer switched off until it is set.
void CVtxCursor::Load()
{
    m_pointerImage.SetResource(CResourceName("CURSORS"));
    m_arrowImage.SetResource(CResourceName("CURSARW"));
    m_tooltip.SetResource(CResourceName("CURSORS"));
    m_tooltip.Init();
    m_bLoaded = TRUE;
}

void CVtxCursor::SetArrowSequence()
{
    // Direction 0 gives sequence 2, direction 2 gives 0, direction 3 gives 7 and direction 6 gives
    // 4. Anything outside 0 to 6, including negative values, gives 3.
    static constexpr uint16_t kSequences[] = {2, 1, 0, 7, 6, 5, 4};
    const int32_t nDirection = m_nScrollDirection;
    m_arrowImage.SetSequence(nDirection >= 0 && nDirection < 7 ? kSequences[nDirection] : 3);
}

CCellImage* CVtxCursor::GetPointerImage()
{
    switch (m_nCurrentPointer) {
    case PointerArrow:
        return &m_arrowImage;
    case PointerTooltip:
        return &m_tooltip;
    case PointerItem:
        return &m_itemImage;
    default:
        return &m_pointerImage;
    }
}

// One animation step for the current pointer. It asks for a redraw only where the picture may have
// changed, and does nothing during shutdown.
void CVtxCursor::UpdatePointer(CDisplayMode* pMode)
{
    if (pMode == nullptr || IsShuttingDown())
        return;
    if (!m_bLoaded) {
        pMode->SetPointerCell(nullptr, FALSE, -1);
        pMode->m_pointerEnabled.store(FALSE);
        return;
    }
    const int32_t nPointer = m_nCurrentPointer;
    // These pointers own a pair of sequences, normal and pressed: pointer 4 shows sequence 4, or 5
    // while the button is held. That is why only even numbers are accepted here.
    if (nPointer >= 0 && nPointer <= LastSequencePointer && nPointer % 2 == 0) {
        // Not animated: the frame stays 0.
        const uint16_t nSequence = static_cast<uint16_t>(nPointer + (m_bButtonHeld ? 1 : 0));
        if (m_pointerImage.GetSequence() != nSequence) {
            m_pointerImage.SetSequence(nSequence);
            ClearPointerDrawn();
        }
        return;
    }
    switch (nPointer) {
    case PointerArrow:
        // Moves on odd ticks only, which halves the arrow's speed. A new scroll direction is
        // picked up at the same moment.
        if (g_pDravek != nullptr && (g_pDravek->m_tickCount.load() & 1) != 0) {
            SetArrowSequence();
            m_arrowImage.NextFrame();
            ClearPointerDrawn();
        }
        break;
    case PointerTooltip:
        m_tooltip.AnimateStep();
        ClearPointerDrawn();
        break;
    case PointerItem:
        // The item pointer is only chosen with an icon in place.
        if (m_itemImage.GetResourceObject() == nullptr) {
            ReportAssertionFailure(__LINE__, "VtxCursor", nullptr);
            return;
        }
        if (m_bItemAnimated) {
            m_itemImage.NextFrame();
            ClearPointerDrawn();
        }
        break;
    default:
        // A number that matches none of the kinds above leaves the mode without a pointer cell.
        pMode->SetPointerCell(nullptr, FALSE, -1);
        break;
    }
}

// Must run before the new cell is set, because it recognises an active tooltip by the mode's
// current cell.
void CVtxCursor::LeaveTooltip(CDisplayMode* pMode)
{
    if (pMode == nullptr || pMode->GetPointerCell() != &m_tooltip)
        return;
    CUIControl* pOwner = m_pTooltipOwner;
    // Cleared before the owner is told, so a call back into the cursor from there no longer finds
    // it.
    m_pTooltipOwner = nullptr;
    if (pOwner != nullptr)
        pOwner->HideTooltip();
    HideTooltip();
}

// bForce skips only the comparison of numbers; an image already shown is still not set again.
// nValue is used for the tooltip pointer alone.
void CVtxCursor::SetCursor(int32_t nPointer, uint8_t bForce, int32_t nValue)
{
    // Done before m_nCurrentPointer changes, because SetDimmed tints the image of the current
    // pointer: the old image must lose its tint, and this happens even when the pointer stays the
    // same.
    SetDimmed(false);
    if (!bForce && nPointer == m_nCurrentPointer)
        return;
    CDisplayMode* pMode = CurrentScreenVideoMode();
    if (pMode != nullptr) {
        CCellImage* pShown = pMode->GetPointerCell();
        switch (nPointer) {
        case PointerArrow:
            SetArrowSequence();
            if (pShown != &m_arrowImage) {
                LeaveTooltip(pMode);
                m_arrowImage.SetFrame(0);
                pMode->SetPointerCell(&m_arrowImage, TRUE, -1);
                pMode->m_pointerEnabled.store(TRUE);
                ClearPointerDrawn();
            }
            break;
        case PointerTooltip:
            if (pShown != &m_tooltip) {
                m_tooltip.Reset();
                // Reset leaves the closed state, in which AnimateStep does nothing, so opening has
                // to be set after it.
                m_tooltip.m_nState = CCursorTooltip::StateOpening;
                pMode->SetPointerCell(&m_tooltip, FALSE, nValue);
                pMode->m_pointerEnabled.store(TRUE);
                ClearPointerDrawn();
            }
            break;
        case PointerItem:
            if (pShown != &m_itemImage) {
                LeaveTooltip(pMode);
                pMode->SetPointerCell(&m_itemImage, m_bItemAnimated, -1);
                ClearPointerDrawn();
            }
            break;
        default:
            if (pShown != &m_pointerImage) {
                LeaveTooltip(pMode);
                m_pointerImage.SetFrame(0);
                pMode->SetPointerCell(&m_pointerImage, FALSE, -1);
                pMode->m_pointerEnabled.store(TRUE);
                ClearPointerDrawn();
            }
            break;
        }
    }
    // Stored even without a display mode, so the choice is remembered although nothing was shown.
    m_nCurrentPointer = nPointer;
}

// Returns the pointer in use before the call, so the caller can restore it. The number changes
// even when there is no display mode.
int32_t CVtxCursor::SetItemCursor(const CString& sIcon, uint8_t bAnimated, int32_t nValue)
{
    const int32_t nPrevious = m_nCurrentPointer;
    SetDimmed(false);
    m_nCurrentPointer = PointerItem;
    m_bItemAnimated = bAnimated;
    m_itemImage.SetSequence(0);
    CDisplayMode* pMode = CurrentScreenVideoMode();
    if (pMode == nullptr)
        return nPrevious;
    // The same icon with the same number is already up, so setting it again is skipped.
    if (pMode->GetPointerCell() == &m_itemImage && m_itemImage.GetResourceName() == CResourceName(sIcon) &&
        pMode->GetPointerNumber() == nValue)
        return nPrevious;
    LeaveTooltip(pMode);
    CPointerDescription description{&m_itemImage, sIcon, bAnimated, nValue};
    BOOL bShown = pMode->SetPointer(description);
    // Tries the requested icon, then NOICON, and finally falls back to pointer 0. That last call
    // needs no force, since the current pointer was set to PointerItem above.
    if (!bShown) {
        description.m_resourceName = "NOICON";
        bShown = pMode->SetPointer(description);
    }
    if (bShown)
        ClearPointerDrawn();
    else
        SetCursor(0, FALSE, -1);
    return nPrevious;
}

// Dimming has two parts: a tint on the current pointer's image, set even without a mode, and draw
// flags in the mode, changed under its lock.
void CVtxCursor::SetDimmed(bool bDimmed)
{
    GetPointerImage()->m_imageState.SetTintColor(bDimmed ? DimmedTint : NormalTint);
    CDisplayMode* pMode = CurrentScreenVideoMode();
    if (pMode == nullptr)
        return;
    CSingleLock lock(&pMode->m_lock, TRUE);
    if (bDimmed)
        pMode->m_pointerRenderFlags |= DimmedDrawFlags;
    else
        pMode->m_pointerRenderFlags &= ~DimmedDrawFlags;
}

// FALSE means there was neither a string reference nor extra text, and the existing tooltip is
// left as it was.
BOOL CVtxCursor::SetTooltip(const int32_t& nStrRef, CUIControl* pOwner, const CString& sExtra, BOOL bForcePosition)
{
    if (nStrRef == -1 && sExtra.IsEmpty())
        return FALSE;
    CDisplayMode* pMode = CurrentScreenVideoMode();
    // While an item is the pointer, the tooltip borrows that item's resource, so the item's
    // picture remains when the tooltip takes over.
    if (pMode != nullptr && pMode->GetPointerCell() == &m_itemImage)
        m_tooltip.SetResource(m_itemImage.GetResourceName());
    else
        m_tooltip.SetResource(CResourceName("CURSORS"));
    // Set before the shown flag, so a tooltip coming up from hidden does not appear with its
    // previous text.
    m_tooltip.SetText(nStrRef, sExtra);
    {
        CSingleLock lock(&GetTooltipLock(), TRUE);
        // HideTooltip leaves the pending flag set, so a fresh tooltip normally gets a new place,
        // though a DrawText while hidden clears it. Changing the text of a visible one keeps its
        // anchor unless bForcePosition is given.
        const bool bPending = (m_tooltip.m_dwFlags & CCursorTooltip::FlagPositionPending) != 0 || bForcePosition;
        m_tooltip.m_dwFlags |= CCursorTooltip::FlagShown;
        if (bPending)
            m_tooltip.m_dwFlags |= CCursorTooltip::FlagPositionPending;
        else
            m_tooltip.m_dwFlags &= ~static_cast<DWORD>(CCursorTooltip::FlagPositionPending);
    }
    m_pTooltipOwner = pOwner;
    // The cell is not switched here; the game is only told which pointer to use.
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr)
        g_pKelvorDravek->m_pVtxGame->areaPointer = PointerTooltip;
    return TRUE;
}

// Leaves the pointer cell and the text alone. The pending flag makes the next showing take a new
// anchor.
void CVtxCursor::HideTooltip()
{
    CSingleLock lock(&GetTooltipLock(), TRUE);
    m_tooltip.m_dwFlags &= ~static_cast<DWORD>(CCursorTooltip::FlagShown);
    m_tooltip.m_dwFlags |= CCursorTooltip::FlagPositionPending;
}

// More than a plain read: UpdateTextBox also stores the box, line offsets and anchor. The point
// passed counts only while a position is pending.
void CVtxCursor::GetTooltipRect(RECT& rect) { rect = m_tooltip.UpdateTextBox(POINT{-1, -1}); }
