// A companion's remarks on the protagonist's standing.
#include "creature/ObjCreature.h"

// Least body: companions make no remarks on the party's reputation yet.
void CGameSprite::QueueReputationRemark()
{
}
