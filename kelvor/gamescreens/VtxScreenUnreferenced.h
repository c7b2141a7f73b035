// A bare screen for use during play: it draws only its panel manager (which
// loads no layout), takes mouse input for its panels and leaves back to the
// world screen with Esc. Nothing constructs or shows it: no screen pointer
// of the application holds one.
// Threads: input, keys and the per-tick update on the frame's timer thread,
// Render on the main thread (the panel manager's lock guards the panels).
#pragma once

#include "screen/CGameScreen.h"
#include "video/DkVidMosaic.h"

#include <cstdint>

class CUnreferencedScreen : public CGameScreen {
public:
    CUnreferencedScreen();
    ~CUnreferencedScreen() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override {}
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDblClk(LONG x, LONG y) override;
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;

    static constexpr int kKeyCount = 2;

    // ---- Members, in order -------------------------------------------------------
    // Print Screen and Esc.
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    // Built empty and never drawn.
    CMosaicImage m_background;
    int32_t m_ctrlKey = 0;
};
