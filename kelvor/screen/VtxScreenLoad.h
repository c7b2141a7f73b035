// The load-game screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CVtxScreenLoad : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenLoad();
    ~CVtxScreenLoad() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void OnLeave() override;

    // Stores the entry mode (0 start menu, 2 single play, 3 network session),
    // scans the save folders and shows the last four slots.
    void SetMode(int32_t nMode);

    // 1 while the screen loads a saved game, else 0.
    int32_t m_loading = 0;
    // The entry mode SetMode stored.
    int32_t m_entryMode = 0;
};
