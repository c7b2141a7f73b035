// The movie and credits screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Its panels, input and drawing come with
// its own subsystem; for now it shows itself in the main display mode and
// keeps the base answers, so it receives no input and draws nothing.
#pragma once

#include "app/CKelvorDravek.h"

class CKelvorProjector : public CGameScreen {
public:
    CKelvorProjector();
    ~CKelvorProjector() override;

    // Plays a movie now, dropping anything queued (clear flag), ending the
    // game afterwards (ends-game flag).
    void PlayMovie(const CResourceName& cName, BOOL bClear, BOOL bEndsGame, BOOL bInGame);

    // Set by callers in a game before PlayMovie: the music stops instead of
    // being lowered.
    BOOL m_bInGame = FALSE;
    // Stands in for the movie queue until the projector's own work comes:
    // the movie PlayMovie was last asked for.
    CResourceName m_lastMovie;
};
