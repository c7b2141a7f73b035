// The multiplayer session screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Its panels, input and drawing come with
// its own subsystem; for now it shows itself in the main display mode and
// keeps the base answers, so it receives no input and draws nothing.
#pragma once

#include "CKelvorDravek.h"

class CVtxScreenMultiPlayer : public CGameScreen {
public:
    CVtxScreenMultiPlayer();
    ~CVtxScreenMultiPlayer() override;

    // Resets the screen's chat state (the application's ResetChat, called by
    // the start screen on the timer thread). The chat display comes with the
    // screen's own subsystem; this counts the resets.
    void ResetChat();

    int32_t m_nChatResets;
};
