// The start menu screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Its panels, input and drawing come with
// its own subsystem; for now it shows itself in the main display mode and
// keeps the base answers, so it receives no input and draws nothing.
#pragma once

#include "CKelvorDravek.h"

class CVtxScreenStart : public CGameScreen {
public:
    CVtxScreenStart();
    ~CVtxScreenStart() override;

    // The start menu's mode: 0, 1 or 2, set by the menu's own buttons. 0 is
    // the state in which the menu is entered from the placeholder screen.
    // Written on the timer thread during a screen switch, read there too.
    int32_t m_nMenuMode;
};
