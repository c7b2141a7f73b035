// menuscreens/: the start, load, save, options, key-binding, movie, chapter,
// connection and multiplayer screens, and the saved-game slot list the load
// and save screens share.
//
// The start menu screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. It loads the layout "START": panel 0 is
// the menu, panels 1, 2 and 3 are message panels with no, one and two
// buttons, panel 4 the version notice of network play. Message panels open
// on top of the menu and stack, newest last; only the newest is active.
//
// Threads: input, keys and the per-tick update run on the frame's timer
// thread, Render on the main thread. Panel changes (opening and closing the
// message panels, the message buttons) are made under the panel manager's
// lock (m_manager.m_critSect), under which the main thread draws the panels.
// The exit request is the one flag the draw step reads; it is atomic.
#pragma once

#include "screen/CGameScreen.h"
#include "screen/CPopupStack.h"
#include "ui/controls/UIControlButtons.h"

#include <atomic>
#include <cstdint>

class CVtxScreenStart : public CGameScreen {
public:
    static constexpr int kKeyCount = 8;
    // The panels of "START".
    enum : uint32_t { PanelMenu = 0, PanelNotice = 1, PanelOneButton = 2, PanelTwoButtons = 3, PanelVersion = 4 };
    // What the message buttons do.
    enum : int32_t { MessageNotice = 0, MessageQuit = 1, MessageMultiplayerRefused = 2 };
    // The free-space query of the disc check, with the signature of
    // GetDiskFreeSpaceA (tests put their own in).
    using FreeSpaceQuery = BOOL (*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);

    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenStart();
    ~CVtxScreenStart() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG /*x*/, LONG /*y*/) override {}
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG /*x*/, LONG /*y*/) override {}
    void OnRButtonUp(LONG /*x*/, LONG /*y*/) override {}
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    DWORD* GetKeyRepeatBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;

    // Back from network play: the version notice (panel 4) after a refused
    // connection, else the notice of panel 2; the pointer is drawn again.
    // The caller switches to this screen itself.
    void ShowStartPanels();
    // The next tick plays the end-credits movie.
    void SetEndCreditsPending();
    // Other screens set the menu mode just before they switch back here.
    void SetMenuMode(int32_t nMode);

    // The menu commands of panel 0's buttons by control id (0 new game,
    // 1 nothing, 2 load game, 3 quit) and of their keys.
    void OnMenuCommand(uint32_t nControlId);
    // A message button (0 or 1) of panels 2 and 3, or its key.
    void OnMessageButton(int32_t nButton);
    // Closes the newest panel when it is the version notice.
    void CloseVersionPanel();

    // ---- Members, in order -------------------------------------------------------
    // Set when the quit question was answered yes; the next draw shuts the
    // program down.
    std::atomic<int32_t> m_exitRequested{0};
    CKeyInfo m_keyMap[kKeyCount];
    int32_t m_ctrlKey = 0;
    BYTE m_keyBuffer[kKeyCount] = {};
    // Per entry of the key buffer: ticks the key has been held (1 a fresh
    // press, more an auto-repeat).
    DWORD m_keyCounts[kKeyCount] = {};
    // Set on the first tick; the next tick forces the normal pointer back.
    BYTE m_pointerRestorePending = 0;
    // 0 the plain menu (the state in which it is entered from the
    // placeholder screen), 1 after the load screen was cancelled, 2 after
    // the connection screen or character creation went back; only Esc
    // reads it. Written on the timer thread during a screen switch, read
    // there too.
    int32_t m_menuMode = 0;
    // 1 until the first tick (or a failed disc check).
    int32_t m_firstShowingPending = 1;
    // The message panels open over panel 0, newest last; the panels belong
    // to the panel manager.
    CPopupStack m_openPanels{m_manager, PanelMenu};
    int32_t m_messageMode = MessageNotice;
    // The text of the next message panel; -1 none.
    DWORD m_messageText = 0xFFFFFFFF;
    // 0, 1 or 2: the buttons of the message panel being set up.
    int32_t m_buttonCount = 0;
    DWORD m_buttonTexts[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int32_t m_endCreditsPending = 0;
    // Set by the new-game command; the next activation starts character
    // creation.
    int32_t m_newGameRequested = 0;
    // The disc check's free-space query of the current drive.
    FreeSpaceQuery m_pfnFreeSpace = GetDiskFreeSpaceA;

private:
    // Whether the current drive has room for the game (activation, step 2).
    BOOL IsDiscSpaceEnough();
    // The lobby step of the first activation: the network set up for a
    // lobby launch, and the launch tried.
    void TryLobbyConnection();
    // Reached from the lobby only: the connection screen, or panel 2 when
    // the disc cache is too small for network play.
    void RunMultiplayerCommand();
    // Redraws every panel, selects the normal pointer and shows it.
    void ShowMenu();
    // Opens and closes the message panels (under the caller's lock).
    void OpenPanel(uint32_t nPanelId);
    void ClosePanel();
    void SetUpMessagePanel(CUILayoutPanel* pPanel);
    void SetUpVersionPanel(CUILayoutPanel* pPanel);
    // Opens panel 3 with the quit question.
    void AskQuit();
    // The keys of one tick while a message panel is open: the newest panel
    // decides; whether the key was handled.
    BOOL OnPanelKey(BYTE nKey);
    // Takes the keyboard from the control holding it.
    void TakeKeyboardFocus();
};

// The four menu buttons of panel 0: shaped buttons drawn as plain push
// buttons, whose marker is stored without a redraw.
class CUIControlButtonStartMenu : public CUIControlShapedButton {
public:
    CUIControlButtonStartMenu(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override { RenderAsPushButton(bForce); }
    void SetMarker(int32_t nValue) override { m_nMarker = nValue; }
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The buttons of the message panels (ids 1 and 2); the screen sets their
// captions when it opens the panel.
class CUIControlButtonStartMessage : public CUIControlPushButton {
public:
    CUIControlButtonStartMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The button of the version notice (panel 4, id 1).
class CUIControlButtonStartVersionDone : public CUIControlPushButton {
public:
    CUIControlButtonStartVersionDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};
