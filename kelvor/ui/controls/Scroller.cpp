/*
 * Turns presses, drags and held arrows into scroll requests for a text area, and paints the bar
 * under a single surface lock. A press comes to the bar, which passes it to the arrow under the
 * pointer or captures the mouse itself for a drag or a page step. The arrows call back into the
 * bar's scroll hooks, and the hooks look up the text area by its id and forward the request. In
 * the other direction, UpdateKnob turns line counts into a knob position. Input and drawing meet
 * in m_nKnobPosition, a pixel offset down the track: input code sets it and calls Invalidate, and
 * a later Render reads it.
 */
#include "ui/controls/Scroller.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "ui/controls/TextArea.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Scroll-bar record fields after the common part.
constexpr int kGraphicsAt = 0x0E;
constexpr int kSequenceAt = 0x16;
constexpr int kUpFrameAt = 0x18;
constexpr int kUpPressedFrameAt = 0x1A;
constexpr int kDownFrameAt = 0x1C;
constexpr int kDownPressedFrameAt = 0x1E;
constexpr int kTroughFrameAt = 0x20;
constexpr int kKnobFrameAt = 0x22;
constexpr int kTextAreaAt = 0x24;

// Arrow direction values.
constexpr uint8_t kUp = 1;
constexpr uint8_t kDown = 2;

} // namespace

// Named: other controls of the folder, compiled in the same unity batches,
// have file-local helpers of these names.
namespace scroller {

// The ninth byte stays zero, so a name that fills all 8 bytes of the record still ends in a NUL.
CResourceName NameAt(const uint8_t* pRecord, int nOffset)
{
    char sz[9] = {};
    std::memcpy(sz, pRecord + nOffset, 8);
    return CResourceName(sz);
}

// Null before the application object exists or while it has no current screen; Render then draws
// nothing.
CDisplayMode* CurrentMode()
{
    if (g_pDravek == nullptr)
        return nullptr;
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    return pScreen != nullptr ? pScreen->m_videoMode : nullptr;
}

} // namespace scroller

// ---- CUIControlScrollerArrow ----------------------------------------------------

CUIControlScrollerArrow::CUIControlScrollerArrow(CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                 CUIControlScroller* pScroller, uint8_t nDirection)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE), m_pScroller(pScroller), m_nDirection(nDirection),
      m_nHoldCount(0)
{
}

CUIControlScrollerArrow::~CUIControlScrollerArrow() = default;

// Scrolls once at the press itself, after the push button's own press handling. The count then
// starts at 1, because UpdateTooltip takes 0 to mean that the arrow is not held.
void CUIControlScrollerArrow::OnLButtonDown(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonDown(x, y);
    if (m_nDirection == kUp)
        m_pScroller->ScrollUp();
    else if (m_nDirection == kDown)
        m_pScroller->ScrollDown();
    else
        DK_ASSERT_MSG(FALSE, "scroll bar arrow without a direction");
    m_nHoldCount = 1;
}

void CUIControlScrollerArrow::OnLButtonUp(int32_t x, int32_t y)
{
    CUIControlPushButton::OnLButtonUp(x, y);
    m_nHoldCount = 0;
    m_pScroller->StopScroll(m_nDirection);
}

// Losing the focus ends a hold just as a release does; otherwise the count would stay above 0 and
// later updates would go on scrolling.
void CUIControlScrollerArrow::KillFocus()
{
    CUIControlPushButton::KillFocus();
    m_nHoldCount = 0;
    m_pScroller->StopScroll(m_nDirection);
}

// Counts the hold and repeats the scroll. The press leaves the count at 1, so 19 updates bring it
// to 20 and the 20th is the first to scroll again. The count then stays at 20, which makes each
// further update scroll once. The bar passes updates on only while the pointer is over the arrow,
// so moving off it pauses the repeat without resetting the count.
void CUIControlScrollerArrow::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    if (m_nHoldCount == 0)
        return;
    if (m_nHoldCount == kRepeatDelay) {
        if (m_nDirection == kUp)
            m_pScroller->ScrollUp();
        else if (m_nDirection == kDown)
            m_pScroller->ScrollDown();
        else
            DK_ASSERT_MSG(FALSE, "scroll bar arrow without a direction");
    } else {
        ++m_nHoldCount;
    }
}

// The caller must have locked the surface already. The countdown is taken down here because the
// bar paints its arrows through this method and not through their Render; left above 0, it would
// keep the bar's NeedsRender true.
void CUIControlScrollerArrow::DrawInto(void* pSurface, LONG nPitch, int x, int y, const RECT& rClip)
{
    if (!(m_bActive || m_bInactiveRender))
        return;
    if (m_nRedrawCountdown.load() > 0)
        --m_nRedrawCountdown;
    // The renderer places a frame by its centre.
    POINT ptCenter{0, 0};
    m_cellImage.GetFrameCenter(ptCenter, FALSE);
    const BOOL bDrawn = m_cellImage.RenderClipped(pSurface, nPitch, x + ptCenter.x, y + ptCenter.y, rClip, FALSE, 0);
    DK_ASSERT_MSG(bDrawn, "scroll bar arrow not drawn");
}

// ---- CUIControlScroller -----------------------------------------------------------

CUIControlScroller::CUIControlScroller(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControl(pPanel, pRecord, TRUE), m_nRedraw(0), m_nTextAreaId(-1), m_nSequence(0), m_nTroughFrame(0),
      m_nKnobFrame(0), m_pUpArrow(nullptr), m_pDownArrow(nullptr), m_nTrackLength(0), m_nTravel(1),
      m_nKnobPosition(0), m_bDragging(0), m_nGrabOffset(0)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    if (pRecord == nullptr)
        return;
    const CResourceName cGraphics = scroller::NameAt(pRecord, kGraphicsAt);
    m_nSequence = platform::ReadLE16(pRecord + kSequenceAt);
    m_cGraphics.SetResource(cGraphics);
    m_cGraphics.SetSequence(m_nSequence);
    // The frame sizes below are read only if this succeeds. Otherwise they stay 0, and both arrows
    // are built with no height.
    const BOOL bDemanded = DemandCellResource(m_cGraphics);

    auto FrameSize = [&](int nFrameAt) {
        SIZE size{0, 0};
        if (bDemanded)
            m_cGraphics.GetFrameSizeAt(m_nSequence, platform::ReadLE16(pRecord + nFrameAt), size, TRUE);
        return size;
    };
    // An arrow is a push button with a record of its own over the bar's
    // width: the bar's graphics and sequence, its two frames, disabled frame 0.
    auto ArrowRecord = [&](uint8_t* rec, int32_t y, int32_t nHeight, int nFrameAt, int nPressedAt) {
        // Clearing the whole record first leaves the fields not written below at 0. The same
        // buffer serves both arrows in turn.
        std::memset(rec, 0, CUIControlPushButton::kRecordSize);
        platform::WriteLE16(rec + 4, static_cast<uint16_t>(m_nX));
        platform::WriteLE16(rec + 6, static_cast<uint16_t>(y));
        platform::WriteLE16(rec + 8, static_cast<uint16_t>(GetWidth()));
        platform::WriteLE16(rec + 10, static_cast<uint16_t>(nHeight));
        std::memcpy(rec + 0x0E, pRecord + kGraphicsAt, 8);
        platform::WriteLE16(rec + 0x16, m_nSequence);
        platform::WriteLE16(rec + 0x18, platform::ReadLE16(pRecord + nFrameAt));
        platform::WriteLE16(rec + 0x1A, platform::ReadLE16(pRecord + nPressedAt));
    };

    uint8_t rec[CUIControlPushButton::kRecordSize];
    // The taller of the two frames sets the height, so that neither the normal nor the pressed
    // picture is cut off.
    const int32_t nUpHeight = std::max(FrameSize(kUpFrameAt).cy, FrameSize(kUpPressedFrameAt).cy);
    ArrowRecord(rec, m_nY, nUpHeight, kUpFrameAt, kUpPressedFrameAt);
    m_pUpArrow = new CUIControlScrollerArrow(pPanel, rec, this, kUp);
    int32_t nTrack = GetHeight() - m_pUpArrow->GetHeight();

    const SIZE knob = FrameSize(kKnobFrameAt);
    const int32_t nDownHeight = std::max(FrameSize(kDownFrameAt).cy, FrameSize(kDownPressedFrameAt).cy);
    // Placed so that the arrow's bottom edge meets the bar's bottom edge.
    ArrowRecord(rec, m_nY + GetHeight() - nDownHeight, nDownHeight, kDownFrameAt, kDownPressedFrameAt);
    m_pDownArrow = new CUIControlScrollerArrow(pPanel, rec, this, kDown);
    nTrack -= m_pDownArrow->GetHeight();
    if (bDemanded)
        ReleaseCellResource(m_cGraphics);

    // With a bar 200 high, two arrows of 16 and a knob of 20, the track is 200 - 16 - 16 = 168 and
    // the travel 168 - 20 = 148. A knob as tall as the track or taller still gives a travel of 1,
    // so the range handed to the text area is never 0.
    m_nTrackLength = static_cast<int16_t>(nTrack);
    m_nTravel = static_cast<int16_t>(std::max<int32_t>(1, nTrack - knob.cy));
    m_nTextAreaId = platform::ReadLE32s(pRecord + kTextAreaAt);
    m_nTroughFrame = platform::ReadLE16(pRecord + kTroughFrameAt);
    m_nKnobFrame = platform::ReadLE16(pRecord + kKnobFrameAt);
    EnableMouseTracking();
}

CUIControlScroller::~CUIControlScroller()
{
    delete m_pUpArrow;
    delete m_pDownArrow;
}

// Overrides the base with nothing, so a loss of focus leaves the bar's drag and redraw state as
// they are.
void CUIControlScroller::KillFocus() {}

// Maps the first visible line to pixels, multiplying before dividing to keep the precision. With a
// travel of 148, 50 lines in all and 10 visible, 40 are hidden, so a first line of 20 gives 148 *
// 20 / 40 = 74. A first line past the hidden count is held at the end of the travel. When nothing
// is hidden the total becomes the divisor, and an empty list puts the knob at 0 without dividing.
void CUIControlScroller::UpdateKnob(int16_t nTop, int16_t nTotal, int16_t nVisible)
{
    const int32_t nHidden = nTotal - nVisible;
    if (nHidden > 0)
        m_nKnobPosition = static_cast<int16_t>(std::min<int32_t>(m_nTravel, m_nTravel * nTop / nHidden));
    else if (nTotal != 0)
        m_nKnobPosition = static_cast<int16_t>(m_nTravel * nTop / nTotal);
    else
        m_nKnobPosition = 0;
    Invalidate();
}

// If the graphics cannot be loaded the knob size stays 0 by 0 and no point hits. The top edge is
// computed from the same base as in OnMouseMove, so a drag that starts without movement leaves the
// knob where it was.
BOOL CUIControlScroller::HitKnob(POINT pt)
{
    SIZE knob{0, 0};
    if (DemandCellResource(m_cGraphics)) {
        m_cGraphics.GetFrameSizeAt(m_nSequence, m_nKnobFrame, knob, TRUE);
        ReleaseCellResource(m_cGraphics);
    }
    const int32_t nUp = m_pUpArrow->GetHeight();
    const int32_t left = m_nX + (m_nLastColumn >> 1) - (knob.cx >> 1);
    const int32_t top = m_nY + (nUp - 1) + m_nKnobPosition;
    if (pt.x >= left && pt.x < left + knob.cx && pt.y >= top && pt.y < top + knob.cy) {
        m_nGrabOffset = static_cast<int16_t>(pt.y - top);
        return TRUE;
    }
    return FALSE;
}

void CUIControlScroller::OnLButtonDown(int32_t x, int32_t y)
{
    if (!m_bActive)
        return;
    const POINT pt{x, y};
    if (m_pUpArrow->IsOver(pt) && m_pUpArrow->HitTest(pt)) {
        m_pUpArrow->OnLButtonDown(x, y);
    } else if (m_pDownArrow->IsOver(pt) && m_pDownArrow->HitTest(pt)) {
        m_pDownArrow->OnLButtonDown(x, y);
    } else {
        // A press beside the knob captures the mouse too, although nothing scrolls yet: the page
        // step comes in OnLButtonUp, through OnTrackClick.
        if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr)
            m_pPanel->m_pManager->SetCapture(this, CUIManager::CaptureLeft);
        if (HitKnob(pt))
            m_bDragging = 1;
    }
}

// Treated as one more press, so the second of two quick clicks on an arrow scrolls as well.
void CUIControlScroller::OnLButtonDblClk(int32_t x, int32_t y)
{
    OnLButtonDown(x, y);
}

// Only y counts, so the pointer may stray sideways during a drag. With the bar at y 100, an up
// arrow of 16, a grab offset of 5 and a travel of 148, the base is 115: y 160 gives 160 - 115 - 5
// = 40, y below 120 gives 0 and y above 268 gives 148.
void CUIControlScroller::OnMouseMove(int32_t /*x*/, int32_t y)
{
    if (!m_bActive || !m_bDragging)
        return;
    const int32_t top = m_nY + (m_pUpArrow->GetHeight() - 1);
    if (y < top + m_nGrabOffset)
        m_nKnobPosition = 0;
    else if (y > top + m_nTravel + m_nGrabOffset)
        m_nKnobPosition = m_nTravel;
    else
        m_nKnobPosition = static_cast<int16_t>(y - top - m_nGrabOffset);
    // Must follow the assignment above, since the hook reads m_nKnobPosition and passes it on.
    OnKnobMoved();
    Invalidate();
}

void CUIControlScroller::OnLButtonUp(int32_t x, int32_t y)
{
    if (m_bDragging && m_nTextAreaId != -1 && m_pPanel != nullptr) {
        // A list shorter than the view has nothing to scroll: the knob goes
        // back to the top.
        auto* pArea = dynamic_cast<CUIControlTextArea*>(m_pPanel->GetControl(static_cast<uint32_t>(m_nTextAreaId)));
        // The comparison is strict: a list with exactly as many lines as the view keeps the knob
        // where the drag left it.
        if (pArea != nullptr && pArea->GetLineCount() < pArea->GetVisibleLines() && m_nKnobPosition != 0) {
            m_nKnobPosition = 0;
            Invalidate();
        }
    }
    if (!m_bActive)
        return;
    const POINT pt{x, y};
    if (IsOver(pt))
        OnTrackClick(x, y);
    else
        m_bDragging = 0;
}

// Ends a drag without paging; otherwise the release point is compared with the knob's top edge.
// With the bar at y 100, an up arrow of 16 and the knob at 40, that edge is 155, so y 156 pages
// down and y 155 pages up.
void CUIControlScroller::OnTrackClick(int32_t /*x*/, int32_t y)
{
    if (!m_bDragging) {
        if (y > m_nY + (m_pUpArrow->GetHeight() - 1) + m_nKnobPosition)
            PageDown();
        else
            PageUp();
    }
    m_bDragging = 0;
}

// Passes the update to one receiver: the arrow under the pointer, whose hold count then advances,
// or else the base class.
void CUIControlScroller::UpdateTooltip(BOOL bOver)
{
    POINT pt{0, 0};
    if (g_pDravek != nullptr && m_pPanel != nullptr) {
        // The lock covers just the reading of the two coordinates and is gone before an arrow can
        // scroll. Subtracting the panel's origin gives the panel-relative point that the arrows
        // are tested against.
        CSingleLock lock(&g_pDravek->m_mousePositionLock, TRUE);
        pt.x = static_cast<LONG>(g_pDravek->m_mouseX) - m_pPanel->m_nX;
        pt.y = static_cast<LONG>(g_pDravek->m_mouseY) - m_pPanel->m_nY;
    }
    if (m_pUpArrow->IsOver(pt) && m_pUpArrow->HitTest(pt))
        m_pUpArrow->UpdateTooltip(TRUE);
    else if (m_pDownArrow->IsOver(pt) && m_pDownArrow->HitTest(pt))
        m_pDownArrow->UpdateTooltip(TRUE);
    else
        CUIControl::UpdateTooltip(bOver);
}

// ---- Scroll hooks: the bound text area ------------------------------------------------

namespace {

// Looked up afresh on each call, so no pointer to the text area is kept. An id of -1, or one that
// belongs to another kind of control, gives null, and the scroll hooks then do nothing.
CUIControlTextArea* BoundArea(CUILayoutPanel* pPanel, int32_t nId)
{
    if (nId == -1 || pPanel == nullptr)
        return nullptr;
    return dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(static_cast<uint32_t>(nId)));
}

} // namespace

void CUIControlScroller::OnKnobMoved()
{
    // The travel goes along because a pixel position has meaning only relative to its range.
    if (CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId))
        pArea->SetScrollPosition(m_nKnobPosition, m_nTravel);
}

void CUIControlScroller::ScrollUp()
{
    if (CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId))
        pArea->ScrollUpLine();
}

void CUIControlScroller::ScrollDown()
{
    if (CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId))
        pArea->ScrollDownLine();
}

void CUIControlScroller::StopScroll(uint8_t nDirection)
{
    CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId);
    if (pArea == nullptr)
        return;
    if (nDirection == kUp)
        pArea->StopContinuousUp();
    else if (nDirection == kDown)
        pArea->StopContinuousDown();
}

void CUIControlScroller::PageUp()
{
    if (CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId))
        pArea->PageUp();
}

void CUIControlScroller::PageDown()
{
    if (CUIControlTextArea* pArea = BoundArea(m_pPanel, m_nTextAreaId))
        pArea->PageDown();
}

// ---- Drawing ---------------------------------------------------------------------------

void CUIControlScroller::Invalidate()
{
    // Render takes one off per pass, so one call asks for two draws. The arrows keep countdowns of
    // their own and are told separately.
    if (m_bActive || m_bInactiveRender)
        m_nRedraw = 2;
    m_pUpArrow->Invalidate();
    m_pDownArrow->Invalidate();
}

// A change in either arrow redraws the whole bar, because the arrows are painted as part of its
// Render.
BOOL CUIControlScroller::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) &&
           (m_pUpArrow->NeedsRender() || m_pDownArrow->NeedsRender() || m_nRedraw > 0);
}

void CUIControlScroller::Render(BOOL bForce)
{
    if (!(m_bActive || m_bInactiveRender))
        return;
    if (!NeedsRender() && !bForce)
        return;
    // Taken down before the mode and the graphics are checked, so a pass that cannot draw also
    // uses one up.
    if (m_nRedraw > 0)
        --m_nRedraw;

    CDisplayMode* pMode = scroller::CurrentMode();
    // The graphics are demanded last, so returning here leaves nothing to release; past this point
    // each way out must release them.
    if (pMode == nullptr || m_pPanel == nullptr || !DemandCellResource(m_cGraphics))
        return;
    m_cGraphics.PreparePalette(0);

    const int32_t ox = m_pPanel->m_nX + m_nX;
    const int32_t oy = m_pPanel->m_nY + m_nY;
    const int32_t W = m_nLastColumn;
    const RECT rLock{ox, oy, ox + W + 1, oy + m_nLastRow + 1};
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // DirectDraw requires the structure's size to be filled in before the call.
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(0, &desc, &rLock)) {
        ReleaseCellResource(m_cGraphics);
        return;
    }
    DK_ASSERT(desc.lpSurface != nullptr);
    // Coordinates of the locked rectangle from here on.
    void* pSurface = desc.lpSurface;
    const LONG nPitch = desc.lPitch;
    RECT rClip{0, 0, W + 1, m_nLastRow + 1};
    const int32_t U = m_pUpArrow->GetHeight();

    m_pUpArrow->DrawInto(pSurface, nPitch, (W >> 1) - (m_pUpArrow->m_nLastColumn >> 1), 0, rClip);
    // Keeps the trough and the knob from being drawn over the up arrow.
    rClip.top += U;

    // The trough frame tiled down the track.
    POINT ptCenter{0, 0};
    SIZE size{0, 0};
    m_cGraphics.SetSequence(m_nSequence);
    m_cGraphics.SetFrame(static_cast<int16_t>(m_nTroughFrame));
    m_cGraphics.GetFrameCenter(ptCenter, TRUE);
    m_cGraphics.GetFrameSize(size, TRUE);
    RECT rTrough = rClip;
    rTrough.bottom -= m_pDownArrow->m_nLastRow;
    // A frame of height 0 would never advance the loop. With a track of 168 and a frame of 50,
    // tiles start at 0, 50, 100 and 150, and the clip cuts the overhang of the last one.
    if (size.cy > 0) {
        for (int32_t i = 0; i < m_nTrackLength; i += size.cy)
            m_cGraphics.RenderClipped(pSurface, nPitch, (W >> 1) - (size.cx >> 1) + ptCenter.x, U + ptCenter.y + i,
                                      rTrough, TRUE, 0);
    }

    // Drawn after the trough, so the arrow covers any row where the two meet.
    m_pDownArrow->DrawInto(pSurface, nPitch, (W >> 1) - (m_pDownArrow->m_nLastColumn >> 1), U + m_nTrackLength,
                           rClip);

    // Drawn last so that the knob lies on top of the trough. The shared image is switched to the
    // knob's frame first, and centre and size are read again because they still hold the trough's
    // values.
    m_cGraphics.SetFrame(static_cast<int16_t>(m_nKnobFrame));
    m_cGraphics.GetFrameCenter(ptCenter, TRUE);
    m_cGraphics.GetFrameSize(size, TRUE);
    m_cGraphics.RenderClipped(pSurface, nPitch, (W >> 1) - (size.cx >> 1) + ptCenter.x,
                              U + ptCenter.y + m_nKnobPosition, rClip, TRUE, 0);

    pMode->UnlockSurface(0, desc.lpSurface);
    ReleaseCellResource(m_cGraphics);
}
