// The timing step of an effect, the test run when a creature is handed one,
// and the saving throw.
#include "effect/CGameEffect.h"

#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"

// The game clock's tick count: the end ticks of running effects and the
// stored durations are counted on it.
uint32_t GetEffectClock()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

// Least body: the timing step comes with the effects' own work.
int32_t CGameEffect::ProcessTiming(CGameSprite* /*target*/)
{
    return 1;
}

// Least body: nothing is saved against yet.
int32_t CGameEffect::CheckSave(CGameSprite* /*target*/, uint8_t* /*deathRoll*/, uint8_t* /*wandsRoll*/,
                               uint8_t* /*polyRoll*/, uint8_t* /*breathRoll*/, uint8_t* /*spellRoll*/,
                               uint8_t* /*resistRoll*/)
{
    return 1;
}

// Least body of the acceptance test until the effects' own rules come: the
// creature's own answer, then the saving throw unless skipSave; no
// probability roll, immunity list or level range is applied yet.
int32_t CGameEffect::CheckImmunity(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                                   uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll, int32_t skipSave)
{
    if (target == nullptr || target->AcceptsEffect(this) == 0)
        return 0;
    if (skipSave == 0 && CheckSave(target, deathRoll, wandsRoll, polyRoll, breathRoll, spellRoll, resistRoll) == 0)
        return 0;
    return 1;
}

// A delayed effect (its delay running, modes 6 to 8) or one running for a
// time (0x1000) whose tick has come.
int32_t CGameEffect::IsTimerDue()
{
    const uint16_t nMode = static_cast<uint16_t>(timing & ~TIMING_DISPELLABLE);
    const bool bTimed = nMode == TIMING_DELAY_DURATION || nMode == TIMING_DELAY_PERMANENT ||
                        nMode == TIMING_DELAY_EQUIPPED || nMode == TIMING_RUNNING;
    return bTimed && duration <= GetEffectClock() ? 1 : 0;
}
