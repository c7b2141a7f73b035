// The world screen: the main in-game screen of play.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Its panels, input and drawing come with
// its own subsystem; for now it shows itself in the main display mode and
// keeps the base answers, so it receives no input and draws nothing. Its
// panel manager is the game screen's m_cUIManager; the cursor's tooltip text
// and box are changed and read under that manager's lock.
#pragma once

#include "CKelvorDravek.h"

class CZvVtxScreenWorld : public CGameScreen {
public:
    CZvVtxScreenWorld();
    ~CZvVtxScreenWorld() override;

    // Resets the screen's chat state (the application's ResetChat, called by
    // the start screen on the timer thread). The chat display comes with the
    // screen's own subsystem; this counts the resets.
    void ResetChat();

    int32_t m_nChatResets;

    // The screen's lock: held by its draw (main thread, inside the game
    // state's draw lock), by the area release of the tick and by the game's
    // destruction. The areas take their own locks inside it, never the
    // reverse.
    CCriticalSection m_lock;
};
