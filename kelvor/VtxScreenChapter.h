// The chapter and dream text screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Its panels, input and drawing come with
// its own subsystem; for now it shows itself in the main display mode and
// keeps the base answers, so it receives no input and draws nothing.
#pragma once

#include "CKelvorDravek.h"

class CVtxScreenChapter : public CGameScreen {
public:
    CVtxScreenChapter();
    ~CVtxScreenChapter() override;

    // Restarts the narration sound and the text scroll. There is no
    // narration yet, so this only counts the restarts.
    void RestartNarration();
    // Whether the screen has a narration (a chapter text with its sound).
    BOOL HasNarration() const { return m_bHasNarration; }

    BOOL m_bHasNarration;
    int32_t m_nNarrationRestarts;
};
