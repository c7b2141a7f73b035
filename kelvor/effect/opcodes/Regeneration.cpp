// Opcode 98: regeneration. While its source lasts the effect keeps its own
// time and hands out the heals; otherwise a regeneration step does the
// work and the effect only marks how long it lasts.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

namespace regenerationopcode {

constexpr int32_t kTicksPerSecond = 15;
constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

// Heal amount, ticks between heals and the step's mode, by param2.
struct Rate {
    int32_t amount;
    int32_t interval;
    int16_t stepMode;
};

// False for a param2 outside 0..3, which is bad data. The maximum is the
// base record's, read unsigned.
bool RateOf(const CGameEffect& effect, CGameSprite* target, Rate& rate)
{
    const int32_t nMaximum =
        platform::ReadLE16(target->m_baseStats + (CGameSprite::OFS_MAX_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
    switch (effect.param2) {
    case 0: rate = {nMaximum, kTicksPerSecond, 0}; return true;
    case 1: rate = {static_cast<int32_t>(int64_t{nMaximum} * effect.param1 / 100), kTicksPerSecond, 0}; return true;
    case 2: rate = {effect.param1, kTicksPerSecond, 2}; return true;
    case 3: rate = {1, static_cast<int32_t>(int64_t{effect.param1} * kTicksPerSecond), 3}; return true;
    default: return false;
    }
}

bool LastsWhileSource(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_WHILE_EQUIPPED;
}

} // namespace regenerationopcode

CGameEffect* CGameEffectRegeneration::Copy()
{
    return CopyAs<CGameEffectRegeneration>();
}

// The effect never ends by itself: its timing, or the source going, ends it.
int32_t CGameEffectRegeneration::ApplyEffect(CGameSprite* target)
{
    using namespace regenerationopcode;
    const uint32_t now = GameTime();

    if (!LastsWhileSource(*this)) {
        if (firstApply == 0)
            return 1;
        firstApply = 0;
        Rate rate{};
        if (!RateOf(*this, target, rate))
            return 1;
        auto* pStep = new CEffectStepRegeneration;
        pStep->mode = rate.stepMode;
        pStep->damage = static_cast<int16_t>(rate.amount);
        pStep->interval = static_cast<int16_t>(rate.interval);
        // The whole 32-bit difference: a regeneration of more than 32767
        // ticks keeps its time instead of ending after one call.
        pStep->remaining = CEffectStepCounter::TicksUntil(duration);
        target->m_effectTimers.AddTail(pStep);
        return 1;
    }

    if (firstApply != 0) {
        firstApply = 0;
        Rate rate{};
        if (RateOf(*this, target, rate)) {
            amount = rate.amount;
            interval = rate.interval;
        }
        nextHealTime = now + static_cast<uint32_t>(interval);
    } else if (now >= nextHealTime) {
        nextHealTime = now + static_cast<uint32_t>(interval);
        if (target->GetBaseHitPoints() < static_cast<int32_t>(target->m_previousStats.m_maxHitPoints)) {
            CGameEffectRecord record;
            InitEffectRecord(record, CGameEffect::OPCODE_HEAL, amount, 0, 0, 0);
            CGameEffect* pHeal = CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
            if (pHeal != nullptr)
                target->AddEffect(pHeal, kTimedList, kNoSave);
        }
    }
    // The evaluation runs again soon, so the time keeps being counted.
    target->m_effectsDirty = TRUE;
    return 1;
}
