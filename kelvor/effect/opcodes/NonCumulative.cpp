// The bonuses of blessing-type spells that count once per statistics pass,
// and their mirror, the curse.
#include "effect/EffectOpcodes.h"

#include <algorithm>
#include <cstdint>

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

namespace noncumulative {

// Each guard is a separate bit in the derived m_stateFlags, so two effects of one kind count once
// while different kinds add up. A new guard needs a bit that nothing else in that word uses.
constexpr uint32_t kAidGuard = 0x8000000;
constexpr uint32_t kBlessGuard = 0x800000;
constexpr uint32_t kLuckGuard = 0x4000000;
constexpr uint32_t kCurseGuard = 0x10;

constexpr int32_t kAidHitPointsPerPoint = 8;
constexpr int32_t kTicksPerSecond = 15;

// The blessing glow: a pale gold pulse.
constexpr int32_t kGlowColor = static_cast<int32_t>(0xC8C8C800);
constexpr int32_t kGlowPulse = 0x00300018;
constexpr int32_t kGlowExtraSeconds = 2;

// Allegiance whose morale the blessing leaves alone.
constexpr uint8_t kMoraleKeptAllegiance = 2;
// The range the morale keeps everywhere else it changes.
constexpr int32_t kMoraleLow = 0;
constexpr int32_t kMoraleHigh = 20;

constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

// Offsets count from the start of the creature file, while m_baseStats begins at
// BASE_STATS_OFFSET, so nFileOffset must not be below that.
uint8_t* BaseField(CGameSprite* target, uint32_t nFileOffset)
{
    return target->m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET);
}

// True when the guard was already up in this pass; raises it otherwise.
bool AlreadyCounted(CComputedStats& stats, uint32_t guard)
{
    if ((stats.m_stateFlags & guard) != 0)
        return true;
    stats.m_stateFlags |= guard;
    return false;
}

// Adds to an 8-bit statistic, wrapping as the byte does.
void Add8(int8_t& value, int32_t amount)
{
    // The sum is made on unsigned bytes and cut to eight bits: -1 plus 3 is 255 + 3 = 258, which
    // leaves 2. Only the low byte of amount matters.
    value = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint8_t>(value) + static_cast<uint8_t>(amount)));
}

// Better (lower) to-hit and saves, a higher damage bonus, by amount.
void Improve(CComputedStats& stats, int32_t amount)
{
    // An amount of 2 takes a to-hit of 18 to 16 and adds 2 to damage; a negative amount worsens
    // everything, which is how the curse uses it.
    Add8(stats.m_damageBonus, amount);
    Add8(stats.m_thac0, -amount);
    for (int8_t* pSave : {&stats.m_saveVsDeath, &stats.m_saveVsWands, &stats.m_saveVsPoly, &stats.m_saveVsBreath,
                          &stats.m_saveVsSpell})
        Add8(*pSave, -amount);
}

} // namespace noncumulative

CGameEffect* CGameEffectNonCumulativeAid::Copy()
{
    return CopyAs<CGameEffectNonCumulativeAid>();
}

int32_t CGameEffectNonCumulativeAid::ApplyEffect(CGameSprite* target)
{
    using namespace noncumulative;
    CComputedStats& stats = target->m_derivedStats;
    // A second aid leaves here with firstApply still set, so its hit points are worked out only in
    // the first pass where it is the one that counts.
    if (AlreadyCounted(stats, kAidGuard))
        return 1;
    Improve(stats, param1);

    if (firstApply != 0) {
        firstApply = 0;
        // Kept in param2 so that later passes raise the maximum by the same amount: a param1 of 3
        // gives 24, zero or less gives 0.
        param2 = param1 > 0 ? kAidHitPointsPerPoint * param1 : 0;
        uint8_t* pCurrent = BaseField(target, CGameSprite::OFS_HIT_POINTS);
        const auto nCurrent = static_cast<int16_t>(platform::ReadLE16(pCurrent));
        // Compared with the maximum before this bonus is added below, so the result cannot pass
        // the raised one: 20 of 30 with a bonus of 24 becomes 44 of 54.
        if (static_cast<int32_t>(nCurrent) < static_cast<int32_t>(stats.m_maxHitPoints))
            platform::WriteLE16(pCurrent, static_cast<uint16_t>(nCurrent + param2));
    }
    // The maximum is a derived value and needs the bonus again in each pass; the current hit
    // points lie in the base record and are raised once.
    stats.m_maxHitPoints = static_cast<uint16_t>(stats.m_maxHitPoints + param2);
    return 1;
}

CGameEffect* CGameEffectNonCumulativeBless::Copy()
{
    return CopyAs<CGameEffectNonCumulativeBless>();
}

int32_t CGameEffectNonCumulativeBless::ApplyEffect(CGameSprite* target)
{
    using namespace noncumulative;
    CComputedStats& stats = target->m_derivedStats;
    if (AlreadyCounted(stats, kBlessGuard))
        return 1;
    Improve(stats, param1);

    // Added as a whole number and kept in range: a negative blessing must
    // not wrap the byte round to a high morale.
    if (target->m_baseTypeAI.m_allegiance != kMoraleKeptAllegiance) {
        // The 64-bit sum cannot overflow whatever param1 holds; a morale of 18 with a blessing of
        // 4 stops at 20.
        uint8_t* pMorale = BaseField(target, CGameSprite::OFS_MORALE);
        *pMorale = static_cast<uint8_t>(std::clamp(int64_t{*pMorale} + param1, int64_t{kMoraleLow}, int64_t{kMoraleHigh}));
    }

    if (firstApply != 0) {
        firstApply = 0;
        // The blessing's duration is an end time in ticks, while the glow's record takes seconds.
        // With 160 ticks left the glow gets 160 / 15 + 2 = 12 seconds; the division drops the
        // remainder, so the two extra seconds keep the glow from ending first.
        const uint32_t nTicksLeft = duration - GameTime();
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_PULSE, kGlowColor, kGlowPulse,
                         CGameEffect::TIMING_DURATION,
                         static_cast<int32_t>(nTicksLeft / kTicksPerSecond + kGlowExtraSeconds));
        CGameEffect* pGlow = CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
        if (pGlow != nullptr)
            target->AddEffect(pGlow, kTimedList, kNoSave);
    }
    return 1;
}

CGameEffect* CGameEffectNonCumulativeLuck::Copy()
{
    return CopyAs<CGameEffectNonCumulativeLuck>();
}

int32_t CGameEffectNonCumulativeLuck::ApplyEffect(CGameSprite* target)
{
    using namespace noncumulative;
    CComputedStats& stats = target->m_derivedStats;
    if (AlreadyCounted(stats, kLuckGuard))
        return 1;
    // Only the derived value changes, so the luck leaves no trace in the base record.
    Add8(stats.m_luck, param1);
    return 1;
}

CGameEffect* CGameEffectNonCumulativeChant::Copy()
{
    return CopyAs<CGameEffectNonCumulativeChant>();
}

int32_t CGameEffectNonCumulativeChant::ApplyEffect(CGameSprite* /*target*/)
{
    // Finishes at its first application without changing the creature.
    done = 1;
    return 1;
}

CGameEffect* CGameEffectNonCumulativeChantBad::Copy()
{
    return CopyAs<CGameEffectNonCumulativeChantBad>();
}

int32_t CGameEffectNonCumulativeChantBad::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectNonCumulativeDrawUponHolyMight::Copy()
{
    return CopyAs<CGameEffectNonCumulativeDrawUponHolyMight>();
}

int32_t CGameEffectNonCumulativeDrawUponHolyMight::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

CGameEffect* CGameEffectNonCumulativeCurse::Copy()
{
    return CopyAs<CGameEffectNonCumulativeCurse>();
}

int32_t CGameEffectNonCumulativeCurse::ApplyEffect(CGameSprite* target)
{
    using namespace noncumulative;
    CComputedStats& stats = target->m_derivedStats;
    // The curse has its own guard, so a blessing and a curse of equal size both count and cancel
    // out in to-hit, damage and saves.
    if (AlreadyCounted(stats, kCurseGuard))
        return 1;
    // Only the low byte of param1 is read, as 0 to 255: a param1 of 2 passes -2, which raises
    // to-hit and saves by 2 and lowers damage by 2.
    Improve(stats, -static_cast<int32_t>(static_cast<uint8_t>(param1)));
    return 1;
}
