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
};
