// The statistic opcodes of wisdom, THAC0, the thief skills, the physical and
// magical-element resistances, fatigue, intoxication, the strength bonus,
// morale break and reputation, and the four that set a computed value while
// they last (spell failure, priest slots, damage bonus, spell durations).
#include "effect/EffectOpcodes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

namespace skillstats {

// No bound on that side: a stored result keeps the low bits of its field.
constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();
constexpr int32_t kNoLowerBound = std::numeric_limits<int32_t>::min();

// Wisdom stays within 1..25; THAC0 within 1..25; resistances and the
// percentages of fatigue, intoxication and the strength bonus within 0..100.
constexpr int32_t kAbilityLow = 1;
constexpr int32_t kAbilityHigh = 25;
constexpr int32_t kThac0Low = 1;
constexpr int32_t kThac0High = 25;
constexpr int32_t kPercentHigh = 100;
constexpr int32_t kDamageBonusLimit = 20;

// Feedback categories of a permanent wisdom change.
constexpr int32_t kWisdomRaised = 3;
constexpr int32_t kWisdomLowered = 60;

// Creature-file offsets of the fields without a name of their own.
constexpr uint32_t kOfsThac0 = 0x052;
constexpr uint32_t kOfsResistMagicFire = 0x05E;
constexpr uint32_t kOfsResistMagicCold = 0x05F;
constexpr uint32_t kOfsResistSlashing = 0x060;
constexpr uint32_t kOfsResistCrushing = 0x061;
constexpr uint32_t kOfsResistPiercing = 0x062;
constexpr uint32_t kOfsResistMissile = 0x063;
constexpr uint32_t kOfsLockPicking = 0x067;
constexpr uint32_t kOfsStealth = 0x068;
constexpr uint32_t kOfsFindTraps = 0x069;
constexpr uint32_t kOfsPickPockets = 0x06A;
constexpr uint32_t kOfsTracking = 0x083;
constexpr uint32_t kOfsWisdom = 0x23B;

// Which of the two kinds a spell-failure or duration effect changes.
constexpr int32_t kMageSpells = 0;
constexpr int32_t kPriestSpells = 1;

CStatChangeField Signed(uint32_t offset, int32_t low, int32_t high, int8_t CComputedStats::*member)
{
    return {offset, 1, true, low, high, member, nullptr, nullptr};
}
CStatChangeField Unsigned(uint32_t offset, int32_t low, int32_t high, int8_t CComputedStats::*member)
{
    return {offset, 1, false, low, high, member, nullptr, nullptr};
}

const CStatChangeField kWisdom = Unsigned(kOfsWisdom, kAbilityLow, kAbilityHigh, &CComputedStats::m_wisdom);
const CStatChangeField kThac0 = Signed(kOfsThac0, kThac0Low, kThac0High, &CComputedStats::m_thac0);
const CStatChangeField kStealth = Unsigned(kOfsStealth, kNoLowerBound, kUnbounded, &CComputedStats::m_stealth);
const CStatChangeField kResistMagicFire =
    Signed(kOfsResistMagicFire, 0, kPercentHigh, &CComputedStats::m_resistMagicFire);
const CStatChangeField kResistMagicCold =
    Signed(kOfsResistMagicCold, 0, kPercentHigh, &CComputedStats::m_resistMagicCold);
const CStatChangeField kResistSlashing = Signed(kOfsResistSlashing, 0, kPercentHigh, &CComputedStats::m_resistSlashing);
const CStatChangeField kResistCrushing = Signed(kOfsResistCrushing, 0, kPercentHigh, &CComputedStats::m_resistCrushing);
const CStatChangeField kResistPiercing = Signed(kOfsResistPiercing, 0, kPercentHigh, &CComputedStats::m_resistPiercing);
const CStatChangeField kResistMissile = Signed(kOfsResistMissile, 0, kPercentHigh, &CComputedStats::m_resistMissile);
const CStatChangeField kLockPicking = Unsigned(kOfsLockPicking, 0, kUnbounded, &CComputedStats::m_lockPicking);
const CStatChangeField kFindTraps = Unsigned(kOfsFindTraps, 0, kUnbounded, &CComputedStats::m_findTraps);
const CStatChangeField kPickPockets = Unsigned(kOfsPickPockets, 0, kUnbounded, &CComputedStats::m_pickPockets);
const CStatChangeField kFatigue = Unsigned(CGameSprite::OFS_FATIGUE, 0, kPercentHigh, &CComputedStats::m_fatigue);
const CStatChangeField kIntoxication =
    Unsigned(CGameSprite::OFS_INTOXICATION, 0, kPercentHigh, &CComputedStats::m_intoxication);
const CStatChangeField kTracking = Unsigned(kOfsTracking, 0, kUnbounded, &CComputedStats::m_tracking);
const CStatChangeField kStrengthExtra =
    Unsigned(CGameSprite::OFS_STRENGTH_EXTRA, 0, kPercentHigh, &CComputedStats::m_strengthExtra);
// Morale break and reputation have no byte member in the computed record:
// their bodies use the base-field half of the description only.
const CStatChangeField kMoraleBreak = {CGameSprite::OFS_MORALE_BREAK, 1, false, 0, kUnbounded};
const CStatChangeField kReputation = {CGameSprite::OFS_REPUTATION, 2, false, 0, kUnbounded};

void MarkPermanent(CGameEffect& effect)
{
    effect.done = 1;
    effect.permanentApplied = 1;
}

// 1 when both bounds of the field fit the signed computed byte. Such a
// temporary result is bounded as a whole number before it is stored: cut
// to a byte first, a resistance of 100 raised to 200 % would read -56 and
// end at 0. A field without such bounds cannot hold a large result in its
// byte anyway; the byte is read as it ends up and then bounded.
bool BoundsFitByte(const CStatChangeField& field)
{
    return field.minimum >= std::numeric_limits<int8_t>::min() && field.maximum <= std::numeric_limits<int8_t>::max();
}

// The statistic rule on one byte statistic, with the differences of this
// group: a set reads the low byte of param1 with the sign of its base field,
// and THAC0 subtracts its add.
void ApplyByteStat(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field, bool subtracts)
{
    const bool bPermanent = IsPermanentStatChange(effect) != 0;
    switch (effect.param2) {
    case STAT_CHANGE_ADD: {
        if (!subtracts) {
            StatChangeAdd(effect, target, field);
            return;
        }
        const int32_t nAmount = static_cast<int8_t>(effect.param1);
        if (bPermanent) {
            SetBaseStat(target, field, static_cast<int64_t>(GetBaseStat(target, field)) - nAmount);
            MarkPermanent(effect);
        } else {
            PutComputedStat(target.m_bonusStats, field, GetComputedStat(target.m_bonusStats, field) - nAmount);
            effect.done = 0;
        }
        return;
    }
    case STAT_CHANGE_SET:
        if (bPermanent && field.isSigned) {
            SetBaseStat(target, field, static_cast<int8_t>(effect.param1));
            MarkPermanent(effect);
            return;
        }
        StatChangeSet(effect, target, field);
        return;
    case STAT_CHANGE_PERCENT: {
        if (bPermanent || BoundsFitByte(field)) {
            StatChangePercent(effect, target, field);
            return;
        }
        const int64_t nValue =
            static_cast<int64_t>(GetBaseStat(target, field)) * static_cast<int16_t>(effect.param1) / 100;
        PutComputedStat(target.m_derivedStats, field, LimitStatValue(field, static_cast<int8_t>(nValue)));
        effect.done = 0;
        return;
    }
    default:
        // A mode the rule does not know is bad data: the creature stays as
        // it is.
        return;
    }
}

// The rule on morale break and reputation, whose computed members are wider
// than a byte. Adds read the low byte of param1 or, where wide says so, its
// low 16 bits; sets read the low byte unsigned; a result is at least 0.
template <typename T>
void ApplyWideStat(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field,
                   T CComputedStats::*member, bool wideAdd)
{
    const bool bPermanent = IsPermanentStatChange(effect) != 0;
    int64_t nValue = 0;
    switch (effect.param2) {
    case STAT_CHANGE_ADD: {
        const int32_t nAmount = wideAdd ? static_cast<int16_t>(effect.param1) : static_cast<int8_t>(effect.param1);
        if (!bPermanent) {
            T& nBonus = target.m_bonusStats.*member;
            nBonus = static_cast<T>(nBonus + static_cast<T>(nAmount));
            effect.done = 0;
            return;
        }
        nValue = static_cast<int64_t>(GetBaseStat(target, field)) + nAmount;
        break;
    }
    case STAT_CHANGE_SET:
        nValue = static_cast<uint8_t>(effect.param1);
        break;
    case STAT_CHANGE_PERCENT:
        nValue = static_cast<int64_t>(GetBaseStat(target, field)) * static_cast<int16_t>(effect.param1) / 100;
        break;
    default:
        return;   // bad data: nothing changes
    }
    if (bPermanent) {
        SetBaseStat(target, field, nValue);
        MarkPermanent(effect);
    } else {
        target.m_derivedStats.*member = static_cast<T>(LimitStatValue(field, nValue));
        effect.done = 0;
    }
}

} // namespace skillstats

// ---- Opcode 49: wisdom -------------------------------------------------------

CGameEffect* CGameEffectWis::Copy()
{
    return CopyAs<CGameEffectWis>();
}

int32_t CGameEffectWis::ApplyEffect(CGameSprite* target)
{
    if (ApplyStatChange(*this, *target, skillstats::kWisdom) != 0)
        ShowCompanionFeedback(target, param1 >= 0 ? skillstats::kWisdomRaised : skillstats::kWisdomLowered);
    return 1;
}

// ---- Opcode 54: THAC0 ----------------------------------------------------------

CGameEffect* CGameEffectTHAC0::Copy()
{
    return CopyAs<CGameEffectTHAC0>();
}

int32_t CGameEffectTHAC0::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kThac0, true);
    return 1;
}

// ---- Opcodes 59, 84..95 and 97: skills, resistances and the rest ---------------

CGameEffect* CGameEffectSkillStealth::Copy()
{
    return CopyAs<CGameEffectSkillStealth>();
}

int32_t CGameEffectSkillStealth::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kStealth, false);
    return 1;
}

CGameEffect* CGameEffectResistMagicFire::Copy()
{
    return CopyAs<CGameEffectResistMagicFire>();
}

int32_t CGameEffectResistMagicFire::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistMagicFire, false);
    return 1;
}

CGameEffect* CGameEffectResistMagicCold::Copy()
{
    return CopyAs<CGameEffectResistMagicCold>();
}

int32_t CGameEffectResistMagicCold::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistMagicCold, false);
    return 1;
}

CGameEffect* CGameEffectResistSlashing::Copy()
{
    return CopyAs<CGameEffectResistSlashing>();
}

int32_t CGameEffectResistSlashing::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistSlashing, false);
    return 1;
}

CGameEffect* CGameEffectResistCrushing::Copy()
{
    return CopyAs<CGameEffectResistCrushing>();
}

int32_t CGameEffectResistCrushing::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistCrushing, false);
    return 1;
}

CGameEffect* CGameEffectResistPiercing::Copy()
{
    return CopyAs<CGameEffectResistPiercing>();
}

int32_t CGameEffectResistPiercing::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistPiercing, false);
    return 1;
}

CGameEffect* CGameEffectResistMissile::Copy()
{
    return CopyAs<CGameEffectResistMissile>();
}

int32_t CGameEffectResistMissile::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kResistMissile, false);
    return 1;
}

CGameEffect* CGameEffectSkillLockPicking::Copy()
{
    return CopyAs<CGameEffectSkillLockPicking>();
}

int32_t CGameEffectSkillLockPicking::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kLockPicking, false);
    return 1;
}

CGameEffect* CGameEffectSkillTraps::Copy()
{
    return CopyAs<CGameEffectSkillTraps>();
}

int32_t CGameEffectSkillTraps::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kFindTraps, false);
    return 1;
}

CGameEffect* CGameEffectSkillPickPocket::Copy()
{
    return CopyAs<CGameEffectSkillPickPocket>();
}

int32_t CGameEffectSkillPickPocket::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kPickPockets, false);
    return 1;
}

CGameEffect* CGameEffectFatigue::Copy()
{
    return CopyAs<CGameEffectFatigue>();
}

int32_t CGameEffectFatigue::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kFatigue, false);
    return 1;
}

CGameEffect* CGameEffectIntoxication::Copy()
{
    return CopyAs<CGameEffectIntoxication>();
}

int32_t CGameEffectIntoxication::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kIntoxication, false);
    return 1;
}

CGameEffect* CGameEffectSkillTracking::Copy()
{
    return CopyAs<CGameEffectSkillTracking>();
}

int32_t CGameEffectSkillTracking::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kTracking, false);
    return 1;
}

CGameEffect* CGameEffectStrExtra::Copy()
{
    return CopyAs<CGameEffectStrExtra>();
}

int32_t CGameEffectStrExtra::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyByteStat(*this, *target, skillstats::kStrengthExtra, false);
    return 1;
}

// ---- Opcodes 106 and 108: morale break and reputation ---------------------------

CGameEffect* CGameEffectMoraleBreak::Copy()
{
    return CopyAs<CGameEffectMoraleBreak>();
}

// A temporary add reads 16 bits of param1, a permanent one its low byte.
int32_t CGameEffectMoraleBreak::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyWideStat(*this, *target, skillstats::kMoraleBreak, &CComputedStats::m_moraleBreak,
                              IsPermanentStatChange(*this) == 0);
    return 1;
}

CGameEffect* CGameEffectReputation::Copy()
{
    return CopyAs<CGameEffectReputation>();
}

int32_t CGameEffectReputation::ApplyEffect(CGameSprite* target)
{
    skillstats::ApplyWideStat(*this, *target, skillstats::kReputation, &CComputedStats::m_reputation, true);
    return 1;
}

// ---- Opcodes 60, 62, 73 and 99: values set while the effect lasts -----------------
//
// None of these ends itself: the reload puts the value back to its default
// (no failure, no bonus, 100 %, the slots of the spell tables) and the effect
// writes it again at every evaluation until its timing ends it.

CGameEffect* CGameEffectCastingFailure::Copy()
{
    return CopyAs<CGameEffectCastingFailure>();
}

int32_t CGameEffectCastingFailure::ApplyEffect(CGameSprite* target)
{
    if (param2 == skillstats::kMageSpells)
        target->m_derivedStats.m_spellFailureMage = static_cast<uint8_t>(param1);
    else if (param2 == skillstats::kPriestSpells)
        target->m_derivedStats.m_spellFailurePriest = static_cast<uint8_t>(param1);
    return 1;
}

CGameEffect* CGameEffectSpellMemorizationCleric::Copy()
{
    return CopyAs<CGameEffectSpellMemorizationCleric>();
}

// Slot counts are 16-bit: the sums and doublings wrap in that width.
int32_t CGameEffectSpellMemorizationCleric::ApplyEffect(CGameSprite* target)
{
    CMemorizationInfo* pLevels = target->m_derivedStats.m_priestLevelInfo;
    if (param2 != 0) {
        const uint16_t nAmount = static_cast<uint16_t>(param1);
        for (int32_t i = 0; i < CComputedStats::PRIEST_LEVELS; ++i) {
            CMemorizationInfo& level = pLevels[i];
            if ((param2 & (1 << i)) == 0 || level.m_memorizable == 0)
                continue;
            level.m_memorizable = static_cast<uint16_t>(level.m_memorizable + nAmount);
            level.m_memorizableAfterEffects = static_cast<uint16_t>(level.m_memorizableAfterEffects + nAmount);
        }
        return 1;
    }
    const int32_t nLevels = std::min<int32_t>(param1, CComputedStats::PRIEST_LEVELS);
    for (int32_t i = 0; i < nLevels; ++i) {
        CMemorizationInfo& level = pLevels[i];
        level.m_memorizable = static_cast<uint16_t>(level.m_memorizable << 1);
        level.m_memorizableAfterEffects = static_cast<uint16_t>(level.m_memorizableAfterEffects << 1);
    }
    return 1;
}

CGameEffect* CGameEffectDamageMod::Copy()
{
    return CopyAs<CGameEffectDamageMod>();
}

int32_t CGameEffectDamageMod::ApplyEffect(CGameSprite* target)
{
    target->m_derivedStats.m_damageBonus = static_cast<int8_t>(std::clamp<int32_t>(
        static_cast<int8_t>(param1), -skillstats::kDamageBonusLimit, skillstats::kDamageBonusLimit));
    return 1;
}

CGameEffect* CGameEffectDurationMod::Copy()
{
    return CopyAs<CGameEffectDurationMod>();
}

int32_t CGameEffectDurationMod::ApplyEffect(CGameSprite* target)
{
    if (param2 == skillstats::kMageSpells)
        target->m_derivedStats.m_spellDurationModMage = static_cast<uint8_t>(param1);
    else if (param2 == skillstats::kPriestSpells)
        target->m_derivedStats.m_spellDurationModPriest = static_cast<uint8_t>(param1);
    return 1;
}
