/*
 * Builds a slider from its record and turns mouse input into a step index. A press on the knob
 * takes the mouse capture and starts a drag, moves recompute the step through StepAt, and the
 * release reports the finished change; a press beside the knob on the track does all of this at
 * once. The knob's place is never stored: the hit test and Render both work it out from
 * m_nPosition, so the two formulas must stay alike. A new step sets m_nRedraw to 2, and Render
 * counts it down.
 */
#include "ui/controls/ValueSlider.h"
#include "ui/controls/ControlRecord.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"

#include <cstring>

// With a margin of 5, a knob 20 wide at x 100 can be grabbed from x 95 up to and including 124.
int32_t CUIControlValueSlider::s_nKnobMarginX = 5;
int32_t CUIControlValueSlider::s_nKnobMarginY = 5;

namespace {

using controlrecord::NameAt;

// Record fields after the common part.
constexpr int kBackgroundAt = 0x0E;
constexpr int kKnobAt = 0x16;
constexpr int kKnobSequenceAt = 0x1E;
constexpr int kKnobFrameAt = 0x20;
constexpr int kKnobGrabbedFrameAt = 0x22;
constexpr int kKnobXAt = 0x24;
constexpr int kKnobYAt = 0x26;
constexpr int kStepWidthAt = 0x28;
constexpr int kStepCountAt = 0x2A;
constexpr int kTrackTopAt = 0x2C;
constexpr int kTrackBottomAt = 0x2E;
constexpr int kTrackLeftAt = 0x30;
constexpr int kTrackRightAt = 0x32;

} // namespace

// The initialisers give a usable empty state, so a null record leaves a slider with no steps, for
// which StepAt returns 0. The redraw count starts at 0: nothing is drawn until Invalidate, an
// input change or a forced render.
CUIControlValueSlider::CUIControlValueSlider(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControl(pPanel, pRecord, FALSE), m_nKnobSequence(0), m_nKnobFrame(0), m_nKnobGrabbedFrame(0),
      m_nKnobDisabledFrame(kDisabledFrame), m_nKnobX(0), m_nKnobY(0), m_nStepWidth(0), m_nStepCount(0),
      m_rTrack{0, 0, 0, 0}, m_bEnabled(1), m_nRedraw(0), m_nPosition(0), m_bDragging(0), m_bMovedDuringDrag(0),
      m_nGrabOffset(0)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    if (pRecord == nullptr)
        return;
    m_nKnobSequence = platform::ReadLE16(pRecord + kKnobSequenceAt);
    m_nKnobFrame = platform::ReadLE16(pRecord + kKnobFrameAt);
    m_nKnobGrabbedFrame = platform::ReadLE16(pRecord + kKnobGrabbedFrameAt);
    m_nKnobX = platform::ReadLE16(pRecord + kKnobXAt);
    m_nKnobY = platform::ReadLE16(pRecord + kKnobYAt);
    // Read as signed, unlike the fields around them: 0xFFFF becomes -1, which StepAt treats as no
    // steps.
    m_nStepWidth = platform::ReadLE16s(pRecord + kStepWidthAt);
    m_nStepCount = platform::ReadLE16s(pRecord + kStepCountAt);
    // The record's order is top, bottom, left, right, which is not the order of RECT, so the
    // fields are set by name.
    m_rTrack.top = platform::ReadLE16(pRecord + kTrackTopAt);
    m_rTrack.bottom = platform::ReadLE16(pRecord + kTrackBottomAt);
    m_rTrack.left = platform::ReadLE16(pRecord + kTrackLeftAt);
    m_rTrack.right = platform::ReadLE16(pRecord + kTrackRightAt);

    m_mosBackground.SetResRef(NameAt(pRecord, kBackgroundAt));
    m_cKnob.SetResource(NameAt(pRecord, kKnobAt));
    m_cKnob.SetSequence(m_nKnobSequence);
}

CUIControlValueSlider::~CUIControlValueSlider() = default;

int16_t CUIControlValueSlider::StepAt(int32_t x) const
{
    // A record without steps, or with a step width of 0, has only step 0.
    if (m_nStepWidth <= 0 || m_nStepCount <= 0)
        return 0;
    // Half a step is added before the division. With left 10 and width 20, x 39 gives 39 / 20 = 1
    // and x 40 gives 40 / 20 = 2.
    const int32_t nStep = (x - m_rTrack.left + (m_nStepWidth >> 1)) / m_nStepWidth;
    if (nStep < 0)
        return 0;
    if (nStep > m_nStepCount - 1)
        return static_cast<int16_t>(m_nStepCount - 1);
    return static_cast<int16_t>(nStep);
}

void CUIControlValueSlider::OnLButtonDown(int32_t x, int32_t y)
{
    if (!m_bActive || !m_bEnabled)
        return;
    // Points relative to the control.
    x -= m_nX;
    y -= m_nY;

    const int32_t nKnobX = m_nKnobX + m_nPosition * m_nStepWidth;
    const int32_t nKnobY = m_nKnobY;
    SIZE size{0, 0};
    m_cKnob.GetFrameSizeAt(m_nKnobSequence, m_nKnobFrame, size, FALSE);
    const RECT rKnob{nKnobX - s_nKnobMarginX, nKnobY - s_nKnobMarginY, nKnobX + size.cx + s_nKnobMarginX,
                     nKnobY + size.cy + s_nKnobMarginY};

    // Tested before the track, so a press on a knob that overlaps the track starts a drag and
    // leaves the step alone.
    if (x >= rKnob.left && x < rKnob.right && y >= rKnob.top && y < rKnob.bottom) {
        m_bDragging = 1;
        m_nRedraw = 2;
        if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr)
            m_pPanel->m_pManager->SetCapture(this, CUIManager::CaptureLeft);
        m_bMovedDuringDrag = 0;
        // Keeps the knob from jumping to the pointer. With the knob's centre at 80 and the pointer
        // at 74 the offset is 6, and a move to 94 is then read as 100.
        m_nGrabOffset = nKnobX + (size.cx >> 1) - x;
        return;
    }

    if (x >= m_rTrack.left && x <= m_rTrack.right && y >= m_rTrack.top && y <= m_rTrack.bottom) {
        // A click past the last step gives the last step.
        const int16_t nStep = StepAt(x);
        if (nStep != m_nPosition) {
            m_nPosition = nStep;
            m_nRedraw = 2;
            // No drag follows a track click, so both hooks run here, in the order a drag would
            // call them.
            OnPositionChanging();
            OnPositionChanged();
        }
    }
}

void CUIControlValueSlider::OnMouseMove(int32_t x, int32_t /*y*/)
{
    if (!m_bActive || !m_bEnabled)
        return;
    const int32_t v = x - m_nX + m_nGrabOffset;
    int16_t nStep;
    // At the right edge the last step is taken without rounding. With left 0, right 85, width 20
    // and 6 steps, StepAt(85) gives 4, while the drag still reaches 5.
    if (v >= m_rTrack.right)
        nStep = m_nStepCount > 0 ? static_cast<int16_t>(m_nStepCount - 1) : 0;
    else
        nStep = StepAt(v);
    if (nStep != m_nPosition) {
        m_nPosition = nStep;
        m_nRedraw = 2;
        // Stays set when the knob is dragged back to where it began, so the release still reports
        // a change.
        m_bMovedDuringDrag = 1;
        OnPositionChanging();
    }
}

void CUIControlValueSlider::OnLButtonUp(int32_t /*x*/, int32_t /*y*/)
{
    // The drag ends even if the slider was disabled meanwhile; just the hook is held back then.
    m_bDragging = 0;
    m_nRedraw = 2;
    if (m_bActive && m_bEnabled && m_bMovedDuringDrag)
        OnPositionChanged();
}

void CUIControlValueSlider::OnPositionChanging() {}

void CUIControlValueSlider::OnPositionChanged() {}

void CUIControlValueSlider::Invalidate()
{
    if (m_bActive || m_bInactiveRender)
        m_nRedraw = 2;
}

BOOL CUIControlValueSlider::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedraw > 0;
}

void CUIControlValueSlider::Render(BOOL bForce)
{
    if (!(m_bActive || m_bInactiveRender))
        return;
    if (m_nRedraw == 0 && !bForce)
        return;
    // A forced render at 0 must not take the count below 0. The count also drops when there is no
    // panel to draw on.
    if (m_nRedraw > 0)
        --m_nRedraw;
    if (m_pPanel == nullptr)
        return;

    const int32_t ox = m_pPanel->m_nX + m_nX;
    const int32_t oy = m_pPanel->m_nY + m_nY;
    const RECT rScreen{0, 0, ScreenWidth, ScreenHeight};
    const RECT rSource{0, 0, GetWidth(), GetHeight()};
    if (m_mosBackground.GetResource() != nullptr)
        m_mosBackground.RenderToSurface(0, ox, oy, rSource, rScreen, 0, FALSE);

    if (m_cKnob.GetResourceObject() == nullptr)
        return;
    // Disabled wins over grabbed, so a slider disabled in the middle of a drag shows the disabled
    // frame.
    uint16_t nFrame = m_nKnobFrame;
    if (!m_bEnabled)
        nFrame = m_nKnobDisabledFrame;
    else if (m_bDragging)
        nFrame = m_nKnobGrabbedFrame;
    // Set before the size and centre are asked for, since those calls measure the current frame.
    m_cKnob.SetSequence(m_nKnobSequence);
    m_cKnob.SetFrame(static_cast<int16_t>(nFrame));

    // The renderer places a frame by its centre: the knob's top-left goes to
    // the knob position.
    SIZE size{0, 0};
    POINT ptCenter{0, 0};
    if (!m_cKnob.GetFrameSize(size, FALSE) || !m_cKnob.GetFrameCenter(ptCenter, FALSE))
        return;
    const int32_t kx = ox + m_nKnobX + m_nPosition * m_nStepWidth;
    const int32_t ky = oy + m_nKnobY;
    const RECT rKnob{kx, ky, kx + size.cx, ky + size.cy};
    m_cKnob.RenderToSurface(0, kx + ptCenter.x, ky + ptCenter.y, rKnob, nullptr, 0, 0, -1);
}
