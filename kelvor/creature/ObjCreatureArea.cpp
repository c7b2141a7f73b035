// The creature in its area: the schedule that says in which hours it is
// present, and the party's sight of it.
#include "creature/ObjCreature.h"

// Least body: stands for the schedule step; the creature stays present at
// every hour.
void CGameSprite::UpdateSchedule() {}

// Least body: stands for the party's sight check; m_visibleCountdown is left
// as it is.
void CGameSprite::CheckSeenByParty() {}
