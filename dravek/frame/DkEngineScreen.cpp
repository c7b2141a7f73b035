#include "frame/DkEngineScreen.h"

#include "frame/Dravek.h"
#include "video/DkVideo.h"

#include <cstdint>
#include <limits>

CDravek* CEngineScreen::m_frame = nullptr;
CDimm* CEngineScreen::m_dimm = nullptr;
CAudioMixer* CEngineScreen::m_audioMixer = nullptr;
CDisplay* CEngineScreen::m_display = nullptr;

namespace {

// The frame's repeat defaults when there is no frame at all: what the frame
// derives from the system's keyboard settings when they cannot be read
// (delay setting 1, speed setting 8, 30 frames a second).
constexpr DWORD kFallbackRepeatDelay = 1 * 15 + 15;
constexpr DWORD kFallbackRepeatRate = 30 / (8 + 1) + 1;

// A default taken from the frame keeps only its low byte; a low byte of 0
// would make the key never repeat (or divide by zero), so it falls back.
BYTE DefaultByte(DWORD frameValue, DWORD fallback)
{
    BYTE value = static_cast<BYTE>(frameValue & 0xFF);
    return value != 0 ? value : static_cast<BYTE>(fallback);
}

// Whether the node is still one of the list's, found by walking the list
// (the node itself may be freed, so it is only compared, never read).
bool HoldsPosition(const CPtrList& list, POSITION wanted)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; list.GetNext(pos)) {
        if (pos == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- CKeyInfo ----------------------------------------------------------------

CKeyInfo::CKeyInfo(BYTE virtualKey, BYTE repeatDelay, BYTE repeatRate)
    : m_heldCount(0), m_virtualKey(virtualKey), m_repeatDelay(repeatDelay), m_repeatRate(repeatRate)
{
    if (m_repeatDelay == 0 || m_repeatRate == 0) {
        // Records are built in screen constructors, while the frame lives.
        CDravek* frame = g_pDravek;
        DWORD delay = frame != nullptr ? frame->m_keyRepeatDelay : kFallbackRepeatDelay;
        DWORD rate = frame != nullptr ? frame->m_keyRepeatRate : kFallbackRepeatRate;
        if (m_repeatDelay == 0) {
            m_repeatDelay = DefaultByte(delay, kFallbackRepeatDelay);
        }
        if (m_repeatRate == 0) {
            m_repeatRate = DefaultByte(rate, kFallbackRepeatRate);
        }
    }
}

// ---- CScreenTimer ------------------------------------------------------------

CScreenTimer::CScreenTimer()
    : m_everyTick(FALSE), m_oneShot(FALSE), m_registered(FALSE), m_owner(nullptr), m_position(nullptr),
      m_period(0), m_accumulator(0)
{
}

CScreenTimer::~CScreenTimer()
{
    // A timer destroyed while still registered would leave a dangling entry
    // in its owner's list, which the next tick would call; take it out.
    Stop();
    m_owner = nullptr;
}

void CScreenTimer::OnTimer() {}

void CScreenTimer::Start(CEngineScreen* owner, LONG periodMs, BOOL oneShot)
{
    if (owner == nullptr) {
        return;
    }
    if (m_registered) {
        Stop();
    }
    m_owner = owner;
    // Tenths of a millisecond; kept within 32 bits.
    int64_t period = static_cast<int64_t>(periodMs) * 10;
    if (period > std::numeric_limits<LONG>::max()) {
        period = std::numeric_limits<LONG>::max();
    } else if (period < std::numeric_limits<LONG>::min()) {
        period = std::numeric_limits<LONG>::min();
    }
    m_period = static_cast<LONG>(period);
    if (m_period == 0) {
        m_everyTick = TRUE;
    }
    m_oneShot = oneShot;
    m_accumulator = 0;
    m_registered = TRUE;
    m_position = owner->m_timerList.AddTail(this);
}

void CScreenTimer::Stop()
{
    if (m_owner != nullptr && m_registered && m_position != nullptr) {
        m_registered = FALSE;
        m_owner->m_timerList.RemoveAt(m_position);
        m_position = nullptr;
    }
}

// ---- CEngineScreen -------------------------------------------------------------

CEngineScreen::CEngineScreen() : m_videoMode(nullptr), m_previousScreen(nullptr), m_timerList(10)
{
    m_frame = g_pDravek;
    if (m_frame != nullptr) {
        m_dimm = &m_frame->m_dimm;
        m_audioMixer = &m_frame->m_audioMixer;
        m_display = &m_frame->m_display;
    } else {
        m_dimm = nullptr;
        m_audioMixer = nullptr;
        m_display = nullptr;
    }
}

CEngineScreen::~CEngineScreen()
{
    // The timers are not owned; those still registered are told that they no
    // longer are, so that stopping or destroying them later leaves this
    // (destroyed) list alone.
    POSITION pos = m_timerList.GetHeadPosition();
    while (pos != nullptr) {
        CScreenTimer* timer = static_cast<CScreenTimer*>(m_timerList.GetNext(pos));
        if (timer != nullptr && timer->m_owner == this) {
            timer->m_registered = FALSE;
            timer->m_position = nullptr;
        }
    }
    m_timerList.RemoveAll();
}

void CEngineScreen::OnActivate() {}
void CEngineScreen::OnDeactivate() {}
void CEngineScreen::OnShutdown() {}
void CEngineScreen::OnStartup() {}
void CEngineScreen::OnGameStart() {}
void CEngineScreen::OnGameEnd() {}

void CEngineScreen::SelectScreen(CEngineScreen* pTarget)
{
    if (m_frame != nullptr) {
        m_frame->SelectEngine(pTarget);
    }
}

BOOL CEngineScreen::WantsCtrlKey() { return FALSE; }
void CEngineScreen::SetCtrlKey(BOOL) {}
BOOL CEngineScreen::GetCtrlKey() { return 0; }
BOOL CEngineScreen::WantsShiftKey() { return FALSE; }
void CEngineScreen::SetShiftKey(BOOL) {}
BOOL CEngineScreen::GetShiftKey() { return 0; }
BOOL CEngineScreen::WantsAltKey() { return FALSE; }
void CEngineScreen::SetAltKey(BOOL) {}
BOOL CEngineScreen::WantsToggleKey() { return FALSE; }
void CEngineScreen::SetToggleKey(BOOL) {}
BOOL CEngineScreen::GetToggleKey() { return 0; }
BOOL CEngineScreen::GetAltKey() { return 0; }
BOOL CEngineScreen::WantsMouseMove() { return FALSE; }
void CEngineScreen::OnMouseMove(LONG, LONG) {}
BOOL CEngineScreen::WantsLeftButton() { return FALSE; }
void CEngineScreen::OnLButtonDblClk(LONG, LONG) {}
void CEngineScreen::OnLButtonDown(LONG, LONG) {}
void CEngineScreen::OnLButtonUp(LONG, LONG) {}
BOOL CEngineScreen::WantsMiddleButton() { return FALSE; }
void CEngineScreen::OnMButtonDblClk(LONG, LONG) {}
void CEngineScreen::OnMButtonDown(LONG, LONG) {}
void CEngineScreen::OnMButtonUp(LONG, LONG) {}
BOOL CEngineScreen::WantsRightButton() { return FALSE; }
void CEngineScreen::OnRButtonDblClk(LONG, LONG) {}
void CEngineScreen::OnRButtonDown(LONG, LONG) {}
void CEngineScreen::OnRButtonUp(LONG, LONG) {}
SHORT CEngineScreen::GetKeyMapCount() { return 0; }
CKeyInfo* CEngineScreen::GetKeyMap() { return nullptr; }
BYTE* CEngineScreen::GetKeyBuffer() { return nullptr; }
DWORD* CEngineScreen::GetKeyRepeatBuffer() { return nullptr; }
void CEngineScreen::OnKeysPressed(SHORT) {}
void CEngineScreen::OnTextInputBegin(DWORD) {}
void CEngineScreen::OnTextInputEnd() {}
void CEngineScreen::ReservedScreenOp3() {}
void CEngineScreen::UpdateAsync() {}
void CEngineScreen::Render() {}

BOOL CEngineScreen::SelectVideoMode(INT nMode)
{
    if (m_display == nullptr) {
        return FALSE;
    }
    CDisplayMode* previous = m_videoMode;
    m_videoMode = m_display->GetDisplayMode(nMode);
    if (m_videoMode != nullptr && m_frame != nullptr && m_frame->GetCurrentScreen() == this) {
        // Activated the way a screen switch activates a mode: on the main
        // window, full screen or not as the frame runs.
        m_videoMode->Activate(previous, m_frame->GetMainWindow()->GetSafeHwnd(), m_frame->m_fullScreen);
        m_display->m_softwareBlitter.SelectRoutines();
    }
    return m_videoMode != nullptr;
}

void CEngineScreen::UpdateTimers()
{
    DWORD frameRate = g_dwFrameRate != 0 ? g_dwFrameRate : 30;
    // Tenths of a millisecond per tick (333 at 30 frames a second).
    const int64_t step = static_cast<int64_t>(10000u / frameRate);

    POSITION pos = m_timerList.GetHeadPosition();
    while (pos != nullptr) {
        // The successor is taken first, so the timer may stop itself while it
        // fires.
        CScreenTimer* timer = static_cast<CScreenTimer*>(m_timerList.GetNext(pos));
        if (timer == nullptr) {
            continue;
        }
        BOOL fired = FALSE;

        if (timer->m_everyTick) {
            timer->OnTimer();
            fired = TRUE;
            if (timer->m_oneShot) {
                timer->Stop();
            }
        } else {
            // 64-bit sum: the accumulator stays below the period, which fits
            // in 32 bits, but the sum may not.
            int64_t accumulator = static_cast<int64_t>(timer->m_accumulator) + step;
            if (accumulator >= timer->m_period) {
                // The remainder carries over. It is stored before the firing,
                // so that a timer started again from its own OnTimer keeps the
                // cleared accumulator of its new start.
                timer->m_accumulator =
                    timer->m_period != 0 ? static_cast<LONG>(accumulator % timer->m_period) : 0;
                timer->OnTimer();
                fired = TRUE;
                if (timer->m_oneShot) {
                    timer->Stop();
                }
            } else {
                timer->m_accumulator = static_cast<LONG>(accumulator);
            }
        }

        if (fired && pos != nullptr && !HoldsPosition(m_timerList, pos)) {
            // The firing stopped (or destroyed) the saved successor: its node
            // is gone, so the pass ends here for this tick.
            pos = nullptr;
        }
    }
}
