// Two creature operations with nothing to draw or do: the status line of the
// creature's feedback and the AI's step at the end of joining an area.
#include "creature/ObjCreature.h"

// The creature's status line has no texts of its own, so nothing is shown;
// only a party member would show one. The kind asked for is kept in
// m_lastStatusFeedback.
void CGameSprite::ShowStatusFeedback(int32_t kind)
{
    m_lastStatusFeedback = kind;
}

// The AI's own step at the end of joining an area: the AI keeps no state
// that a join must set, so there is nothing to do.
void CGameSprite::EnterAreaStep() {}
