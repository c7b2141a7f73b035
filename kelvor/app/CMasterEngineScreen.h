// The placeholder screen: the application's starting screen. It does no work
// of its own: its start-up hook has the mouse cursor load its pointer images,
// and the first time it becomes current it hands over at once to the start
// menu. Should it ever be drawn, it shows "Revazi Daviva" on black.
//
// Like every screen: the hooks and the update run on the timer thread (the
// screen switch), Render on the main thread. It keeps no state of its own.
#pragma once

#include "app/CKelvorDravek.h"

class CMasterEngineScreen : public CGameScreen {
public:
    // Selects display mode 0.
    CMasterEngineScreen();
    ~CMasterEngineScreen() override;

    // Sets the start screen's menu mode to 0 and switches to it.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    // The cursor loads its pointer animations.
    void OnStartup() override;
    void UpdateAsync() override;
    // Black, with "Revazi Daviva" in white at (30, 30).
    void Render() override;
};
