// The step objects effects leave on a creature, run once per game tick.
#include "effect/CGameEffect.h"

#include "frame/DkAssert.h"

// Only the step classes that effects make have a body.
int32_t CEffectStep::Step(CGameSprite* /*target*/, int32_t /*elapsedTicks*/)
{
    DK_ASSERT_MSG(false, "CEffectStep::Step of the base class");
    return 0;
}
