// The creature across a jump of game time (resting, travel): the schedule,
// timed effects and recovery applied for the hours skipped at once.
#include "creature/ObjCreature.h"

BOOL CGameSprite::SkipTime(int32_t ticks)
{
    return CGameAIBase::SkipTime(ticks);
}
