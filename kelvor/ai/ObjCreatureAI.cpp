// Least bodies of two creature operations whose work comes with other
// parts of the game: the status line of the creature's feedback and the
// AI's step at the end of joining an area.
#include "creature/ObjCreature.h"

// Least body: the status line comes with the creature's feedback code; only
// a party member would show one. The kind is recorded in
// m_lastStatusFeedback.
void CGameSprite::ShowStatusFeedback(int32_t kind)
{
    m_lastStatusFeedback = kind;
}

// Least body: stands for the AI's own step at the end of joining an area;
// it has nothing to do yet.
void CGameSprite::EnterAreaStep() {}
