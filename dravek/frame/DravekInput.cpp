// The per-tick input pass, the re-synchronisation of input after an
// interruption, and the screen switch.
//
// Input reaches the screens by polling once per tick on the timer thread: the
// pointer, the modifiers, the three buttons and the current screen's watched
// keys, each only when the screen asks for it.
#include "frame/Dravek.h"

#include "frame/DkEngineScreen.h"

#include <cstdlib>

namespace {

constexpr SHORT KeyDownNow = static_cast<SHORT>(0x8000);
constexpr SHORT KeyPressedSince = 0x0001;

// The frame's three buttons in the pass's order, with their handlers.
struct ButtonHandlers {
    BOOL (CEngineScreen::*wants)();
    void (CEngineScreen::*doubleClick)(LONG, LONG);
    void (CEngineScreen::*down)(LONG, LONG);
    void (CEngineScreen::*up)(LONG, LONG);
};

constexpr ButtonHandlers Buttons[3] = {
    {&CEngineScreen::WantsLeftButton, &CEngineScreen::OnLButtonDblClk, &CEngineScreen::OnLButtonDown,
     &CEngineScreen::OnLButtonUp},
    {&CEngineScreen::WantsRightButton, &CEngineScreen::OnRButtonDblClk, &CEngineScreen::OnRButtonDown,
     &CEngineScreen::OnRButtonUp},
    {&CEngineScreen::WantsMiddleButton, &CEngineScreen::OnMButtonDblClk, &CEngineScreen::OnMButtonDown,
     &CEngineScreen::OnMButtonUp},
};

// Presets a screen's watched keys from the live state: 1 when down now, so a
// key still held is not reported as a new press, 0 otherwise.
void PresetWatchedKeys(CEngineScreen* pScreen)
{
    SHORT count = pScreen->GetKeyMapCount();
    CKeyInfo* pKeys = count > 0 ? pScreen->GetKeyMap() : nullptr;
    if (pKeys == nullptr)
        return;
    for (SHORT i = 0; i < count; ++i)
        pKeys[i].m_heldCount = (GetAsyncKeyState(pKeys[i].m_virtualKey) & KeyDownNow) ? 1 : 0;
}

} // namespace

void CDravek::UpdateTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (m_inactive.load())
        return;
    m_audioMixer.UpdateMusic();
    ++m_tickCount;
    if (m_resourceThreadStarted.load() && !m_stopResourceThread.load())
        m_dimm.ResumeServiceThread();

    CEngineScreen* pScreen = m_pCurrentScreen.load();
    if (!m_engineActive.load() || pScreen == nullptr)
        return;
    CDisplayMode* pMode = pScreen->m_videoMode;

    // ---- Pointer ----
    POINT point = {0, 0};
    GetCursorPos(&point);
    LONG x = point.x;
    LONG y = point.y;
    bool activatedOnce = m_activatedOnce.load() != 0;
    if (!m_fullScreen && !PtInRect(&m_clientRect, point)) {
        // Outside the window: the desktop's edges map onto the screen's, so
        // that scrolling by pushing against an edge works in a window.
        bool inside = false;
        if (activatedOnce && (point.x == 0 || point.x == m_desktopWidth - 1)) {
            y = m_desktopHeight > 1 ? point.y * (ScreenHeight - 1) / (m_desktopHeight - 1) : 0;
            x = point.x == 0 ? 0 : ScreenWidth - 1;
            inside = true;
        } else if (activatedOnce && (point.y == 0 || point.y == m_desktopHeight - 1)) {
            x = m_desktopWidth > 1 ? point.x * (ScreenWidth - 1) / (m_desktopWidth - 1) : 0;
            y = point.y == 0 ? 0 : ScreenHeight - 1;
            inside = true;
        } else {
            x = -1;
            y = -1;
        }
        if (pMode != nullptr)
            pMode->m_pointerInside.store(inside ? TRUE : FALSE);
        if (x != m_mouseX || y != m_mouseY) {
            m_mousePositionLock.Lock();
            m_mouseX = x;
            m_mouseY = y;
            m_mousePositionLock.Unlock();
            if (pScreen->WantsMouseMove())
                pScreen->OnMouseMove(x, y);
        }
    } else {
        x = point.x - m_clientRect.left;
        y = point.y - m_clientRect.top;
        bool inside = true;
        if (!m_fullScreen && activatedOnce &&
            (x == 0 || x == ScreenWidth - 1 || y == 0 || y == ScreenHeight - 1)) {
            x = -1;
            y = -1;
            inside = false;
        }
        if (pMode != nullptr)
            pMode->m_pointerInside.store(inside ? TRUE : FALSE);
        if (x != m_mouseX || y != m_mouseY) {
            m_mousePositionLock.Lock();
            m_mouseX = x;
            m_mouseY = y;
            m_pointerDrawn.store(0);
            m_mousePositionLock.Unlock();
            if (pScreen->WantsMouseMove())
                pScreen->OnMouseMove(x, y);
        }
    }

    // ---- Modifiers ----
    if (pScreen->WantsCtrlKey())
        pScreen->SetCtrlKey(GetAsyncKeyState(VK_CONTROL) != 0 ? 1 : 0);
    if (pScreen->WantsShiftKey())
        pScreen->SetShiftKey(GetAsyncKeyState(VK_SHIFT) != 0 ? 1 : 0);
    BOOL altHeld = GetAsyncKeyState(VK_MENU) != 0 ? 1 : 0;
    BOOL wantsAlt = pScreen->WantsAltKey();
    if (wantsAlt)
        pScreen->SetAltKey(altHeld);
    if (pScreen->WantsToggleKey())
        pScreen->SetToggleKey(m_capsLockState & 1);

    // With Alt held, a screen that does not want Alt gets no buttons or keys.
    if (wantsAlt || !altHeld) {
        // ---- Buttons ----
        if (x != -1 || y != -1) {
            const DWORD keys[3] = {m_leftButtonKey, m_rightButtonKey, static_cast<DWORD>(VK_MBUTTON)};
            for (int i = 0; i < 3; ++i) {
                const ButtonHandlers& handlers = Buttons[i];
                if (!(pScreen->*handlers.wants)())
                    continue;
                CButtonState& button = m_buttons[i];
                SHORT state = GetAsyncKeyState(static_cast<int>(keys[i]));
                ++button.m_ticksSincePress;

                auto press = [&]() {
                    bool doubleClick = button.m_ticksSincePress < m_doubleClickInterval &&
                                       std::labs(x - button.m_lastPress.x) <= m_doubleClickWidth / 2 &&
                                       std::labs(y - button.m_lastPress.y) <= m_doubleClickHeight / 2;
                    if (doubleClick) {
                        (pScreen->*handlers.doubleClick)(x, y);
                        // A third click cannot be another double click.
                        button.m_ticksSincePress = m_doubleClickInterval;
                    } else {
                        (pScreen->*handlers.down)(x, y);
                        button.m_lastPress.x = x;
                        button.m_lastPress.y = y;
                        button.m_ticksSincePress = 0;
                    }
                };

                if (button.m_down) {
                    if (!(state & KeyDownNow)) {
                        button.m_down = FALSE;
                        (pScreen->*handlers.up)(x, y);
                    }
                } else if (state & KeyDownNow) {
                    button.m_down = TRUE;
                    press();
                } else if (state & KeyPressedSince) {
                    // A click shorter than a tick.
                    press();
                    (pScreen->*handlers.up)(x, y);
                }
            }
        }

        // ---- Watched keys ----
        // (A handler above may have switched screens; the rest of the pass
        // goes to the screen that is current now.)
        pScreen = m_pCurrentScreen.load();
        SHORT count = pScreen->GetKeyMapCount();
        if (count > 0) {
            CKeyInfo* pKeys = pScreen->GetKeyMap();
            BYTE* pBuffer = pScreen->GetKeyBuffer();
            DWORD* pRepeat = pScreen->GetKeyRepeatBuffer();
            SHORT reported = 0;
            for (SHORT i = 0; pKeys != nullptr && i < count; ++i) {
                CKeyInfo& key = pKeys[i];
                SHORT state = GetAsyncKeyState(key.m_virtualKey);
                if (state == 0) {
                    key.m_heldCount = 0;
                    continue;
                }
                DWORD old = key.m_heldCount;
                DWORD held = old + 1;
                key.m_heldCount = held;
                // A record whose rate byte was zeroed by hand repeats every tick
                // instead of dividing by zero.
                DWORD rate = key.m_repeatRate != 0 ? key.m_repeatRate : 1;
                DWORD delay = key.m_repeatDelay;
                bool report = old == 0 || (held >= delay && (held - delay) % rate == 0);
                if (report && pBuffer != nullptr) {
                    pBuffer[reported] = key.m_virtualKey;
                    if (pRepeat != nullptr)
                        pRepeat[reported] = held;
                    ++reported;
                }
                if (!(state & KeyDownNow))
                    key.m_heldCount = 0;
            }
            if (reported > 0)
                pScreen->OnKeysPressed(reported);
        }
    }

    // ---- Timers and the screen's own update ----
    pScreen = m_pCurrentScreen.load();
    if (pScreen == nullptr)
        return;
    pScreen->UpdateTimers();
    pScreen->UpdateAsync();
}

void CDravek::FlushInputState()
{
    const DWORD keys[3] = {m_leftButtonKey, m_rightButtonKey, static_cast<DWORD>(VK_MBUTTON)};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i].m_ticksSincePress = m_doubleClickInterval;
        GetAsyncKeyState(static_cast<int>(keys[i]));
    }
    if (CEngineScreen* pScreen = m_pCurrentScreen.load())
        PresetWatchedKeys(pScreen);
    m_inactive.store(0);
}

void CDravek::SelectEngine(CEngineScreen* pScreen)
{
    if (pScreen == nullptr)
        return;
    // From here on the tick and the draw step leave the screens alone.
    m_engineActive.store(0);

    CEngineScreen* pPrevious = m_pCurrentScreen.load();
    if (pPrevious != nullptr) {
        pPrevious->OnDeactivate();
        if (pPrevious->m_videoMode != nullptr)
            pPrevious->m_videoMode->Deactivate(pScreen->m_videoMode);
        const DWORD keys[3] = {m_leftButtonKey, m_rightButtonKey, static_cast<DWORD>(VK_MBUTTON)};
        for (int i = 0; i < 3; ++i) {
            m_buttons[i].m_ticksSincePress = m_doubleClickInterval;
            GetAsyncKeyState(static_cast<int>(keys[i]));
        }
        PresetWatchedKeys(pScreen);
    }

    pScreen->m_previousScreen = pPrevious;
    m_pCurrentScreen.store(pScreen);
    if (pScreen->m_videoMode != nullptr)
        pScreen->m_videoMode->Activate(pPrevious != nullptr ? pPrevious->m_videoMode : nullptr,
                                       m_mainWindow.GetSafeHwnd(), m_fullScreen);
    m_display.m_softwareBlitter.SelectRoutines();
    pScreen->OnActivate();
    m_engineActive.store(1);
}
