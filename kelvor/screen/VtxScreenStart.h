// The start menu screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its other members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CVtxScreenStart : public CGameScreen {
public:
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

    // Back from network play: the version notice (panel 4) or panel 2.
    void ShowStartPanels();
    // The next tick plays the end-credits movie.
    void SetEndCreditsPending();
    void SetMenuMode(int32_t nMode);

    // The start menu's mode: 0 the plain menu (the state in which it is
    // entered from the placeholder screen), 1 after the load screen was
    // cancelled, 2 after the connection screen or character creation went
    // back; only Esc reads it. Written on the timer thread during a screen
    // switch, read there too.
    int32_t m_menuMode = 0;
    // The panel ShowStartPanels opened last (0 none yet); the panels
    // themselves come with the screen's own code.
    int32_t m_shownPanel = 0;
};
