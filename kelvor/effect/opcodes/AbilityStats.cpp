// The opcodes of three ability scores, the five saving throws, the elemental
// and magic-damage resistances, lore, luck, morale and the wizard spell
// slots. All but the last three are the statistic rule on a field of their
// own.
#include "effect/EffectOpcodes.h"

#include <algorithm>
#include <cstdint>

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "util/ByteOrder.h"

namespace abilitystats {

// These bounds go into the field descriptors of the three ability scores, so an ability is
// described as running from 1 to 25.
constexpr int32_t kAbilityLow = 1;
constexpr int32_t kAbilityHigh = 25;
constexpr int32_t kSaveLow = 0;
constexpr int32_t kSaveHigh = 20;
// The percentage bounds serve the elemental resistances and lore through their descriptors, and
// ApplyEffect of the magic-damage resistance clamps with them directly.
constexpr int32_t kPercentLow = 0;
constexpr int32_t kPercentHigh = 100;
// The sum of an active resistance and its bonus stays within 0..127.
constexpr int32_t kSumHigh = 127;
constexpr int32_t kLuckLow = -20;
constexpr int32_t kLuckHigh = 20;
constexpr int32_t kMoraleLow = 0;
constexpr int32_t kMoraleHigh = 20;

// Feedback categories of a permanent rise and fall of each ability.
constexpr int32_t kStrengthRaised = 1;
// Each ability has a pair of codes, and ApplyAbility picks one by the sign of param1.
constexpr int32_t kStrengthLowered = 58;
constexpr int32_t kIntelligenceRaised = 2;
constexpr int32_t kIntelligenceLowered = 59;
constexpr int32_t kDexterityRaised = 4;
constexpr int32_t kDexterityLowered = 61;

// Creature-file offsets the creature header does not name.
constexpr uint32_t kOfsSaveVsWands = 0x055;
constexpr uint32_t kOfsSaveVsPoly = 0x056;
constexpr uint32_t kOfsSaveVsBreath = 0x057;
constexpr uint32_t kOfsSaveVsSpell = 0x058;
constexpr uint32_t kOfsResistCold = 0x05A;
constexpr uint32_t kOfsResistElectricity = 0x05B;
constexpr uint32_t kOfsResistAcid = 0x05C;
constexpr uint32_t kOfsDexterity = 0x23C;

// Set in the active state word (and, by a permanent luck effect, in the
// base one) once a luck effect has acted.
constexpr uint32_t kStateLuckActed = 0x4000000;

// A descriptor ties the statistic's place in the base creature record to its CComputedStats
// member, with the lowest and highest value between them. Offset and member must name the same
// statistic, because a permanent change is written through the one and a temporary change through
// the other.
const CStatChangeField kDexterity = {kOfsDexterity, 1, false, kAbilityLow, kAbilityHigh,
                                     &CComputedStats::m_dexterity, nullptr, nullptr};
const CStatChangeField kIntelligence = {CGameSprite::OFS_INTELLIGENCE, 1, false, kAbilityLow, kAbilityHigh,
                                        &CComputedStats::m_intelligence, nullptr, nullptr};
const CStatChangeField kStrength = {CGameSprite::OFS_STRENGTH, 1, false, kAbilityLow, kAbilityHigh,
                                    &CComputedStats::m_strength, nullptr, nullptr};

// The range 0 to 20 matters to CheckSave, which holds its adjusted roll to the same range. A value
// of 0 is met by every roll, while a value of 20 is passed over there and never gives a save.
const CStatChangeField kSaveVsDeath = {CGameSprite::OFS_SAVE_VS_DEATH, 1, false, kSaveLow, kSaveHigh,
                                       &CComputedStats::m_saveVsDeath, nullptr, nullptr};
const CStatChangeField kSaveVsWands = {kOfsSaveVsWands, 1, false, kSaveLow, kSaveHigh,
                                       &CComputedStats::m_saveVsWands, nullptr, nullptr};
const CStatChangeField kSaveVsPoly = {kOfsSaveVsPoly, 1, false, kSaveLow, kSaveHigh,
                                      &CComputedStats::m_saveVsPoly, nullptr, nullptr};
const CStatChangeField kSaveVsBreath = {kOfsSaveVsBreath, 1, false, kSaveLow, kSaveHigh,
                                        &CComputedStats::m_saveVsBreath, nullptr, nullptr};
const CStatChangeField kSaveVsSpell = {kOfsSaveVsSpell, 1, false, kSaveLow, kSaveHigh,
                                       &CComputedStats::m_saveVsSpell, nullptr, nullptr};

const CStatChangeField kResistFire = {CGameSprite::OFS_RESIST_FIRE, 1, true, kPercentLow, kPercentHigh,
                                      &CComputedStats::m_resistFire, nullptr, nullptr};
const CStatChangeField kResistCold = {kOfsResistCold, 1, true, kPercentLow, kPercentHigh,
                                      &CComputedStats::m_resistCold, nullptr, nullptr};
const CStatChangeField kResistElectricity = {kOfsResistElectricity, 1, true, kPercentLow, kPercentHigh,
                                             &CComputedStats::m_resistElectricity, nullptr, nullptr};
const CStatChangeField kResistAcid = {kOfsResistAcid, 1, true, kPercentLow, kPercentHigh,
                                      &CComputedStats::m_resistAcid, nullptr, nullptr};

const CStatChangeField kLore = {CGameSprite::OFS_LORE, 1, false, kPercentLow, kPercentHigh,
                                &CComputedStats::m_lore, nullptr, nullptr};
const CStatChangeField kLuck = {CGameSprite::OFS_LUCK, 1, true, kLuckLow, kLuckHigh,
                                &CComputedStats::m_luck, nullptr, nullptr};
// Morale lives only in the base record; no computed member is ever read.
const CStatChangeField kMorale = {CGameSprite::OFS_MORALE, 1, false, kMoraleLow, kMoraleHigh,
                                  nullptr, nullptr, nullptr};

// For bodies that write the base value themselves instead of leaving it to ApplyStatChange. Time
// never ends a permanent effect and its body runs at every timing step, so without done the same
// amount would go into the base value again.
void MarkPermanent(CGameEffect& effect)
{
    effect.done = 1;
    effect.permanentApplied = 1;
}

// An ability score by the rule; a permanent add is announced.
int32_t ApplyAbility(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field, int32_t raised,
                     int32_t lowered)
{
    // The sign is tested on the whole param1, and 0 counts as a rise. For dexterity, an announced
    // add of -2 shows category 61 and one of 2 shows category 4.
    if (ApplyStatChange(effect, target, field) != 0)
        ShowCompanionFeedback(&target, effect.param1 >= 0 ? raised : lowered);
    return 1;
}

// A save is better the lower it is, so an add takes its amount away; set and
// percentage are the rule's.
int32_t ApplySave(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field)
{
    // Only the add needs its sign turned; every other param2, unknown ones included, is left to
    // ApplyStatChange.
    if (effect.param2 != STAT_CHANGE_ADD) {
        ApplyStatChange(effect, target, field);
        return 1;
    }
    // Only the low byte counts, read as signed: a param1 of 255 is -1 and makes the save worse by
    // one, and 300 becomes 44.
    const int32_t nAmount = static_cast<int8_t>(effect.param1);
    if (IsPermanentStatChange(effect)) {
        // The sum is made in 64 bits and handed over whole, so a base save of 2 with an amount of
        // 5 passes -3 to SetBaseStat. A base of 12 with an amount of 3 passes 9.
        SetBaseStat(target, field, static_cast<int64_t>(GetBaseStat(target, field)) - nAmount);
        MarkPermanent(effect);
        return 1;
    }
    // A temporary amount goes into the bonus record and leaves the base value alone. Each effect
    // starts from what the one before it left, so amounts of 2 and 1 on an empty bonus give -3.
    PutComputedStat(target.m_bonusStats, field, GetComputedStat(target.m_bonusStats, field) - nAmount);
    // The effect must stay alive, as its amount has to be put into the bonus record again whenever
    // the body runs.
    effect.done = 0;
    return 1;
}

uint32_t BaseStateFlags(const CGameSprite& creature)
{
    // The OFS_ constants count from the start of the creature data, while m_baseStats begins
    // BASE_STATS_OFFSET bytes into it, hence the subtraction.
    return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// Replaces the whole word, so a caller that wants to add one flag must pass the old word with that
// flag set.
void SetBaseStateFlags(CGameSprite& creature, uint32_t nFlags)
{
    platform::WriteLE32(creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                        nFlags);
}

} // namespace abilitystats

// ---- Ability scores ------------------------------------------------------------

CGameEffect* CGameEffectDex::Copy()
{
    // Naming the concrete class here gives the copy this opcode's own ApplyEffect; each opcode
    // class therefore needs its own Copy.
    return CopyAs<CGameEffectDex>();
}

// The target is dereferenced without a test, here and in the bodies below. ProcessTiming turns a
// null target away before it calls a body.
int32_t CGameEffectDex::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    return ApplyAbility(*this, *target, kDexterity, kDexterityRaised, kDexterityLowered);
}

CGameEffect* CGameEffectInt::Copy()
{
    return CopyAs<CGameEffectInt>();
}

int32_t CGameEffectInt::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    return ApplyAbility(*this, *target, kIntelligence, kIntelligenceRaised, kIntelligenceLowered);
}

CGameEffect* CGameEffectStr::Copy()
{
    return CopyAs<CGameEffectStr>();
}

int32_t CGameEffectStr::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    return ApplyAbility(*this, *target, kStrength, kStrengthRaised, kStrengthLowered);
}

// ---- Saving throws -----------------------------------------------------------

CGameEffect* CGameEffectSaveVsDeath::Copy()
{
    return CopyAs<CGameEffectSaveVsDeath>();
}

// A positive add lowers the number that CheckSave compares the roll with, so the creature saves
// more often.
int32_t CGameEffectSaveVsDeath::ApplyEffect(CGameSprite* target)
{
    return abilitystats::ApplySave(*this, *target, abilitystats::kSaveVsDeath);
}

CGameEffect* CGameEffectSaveVsWands::Copy()
{
    return CopyAs<CGameEffectSaveVsWands>();
}

int32_t CGameEffectSaveVsWands::ApplyEffect(CGameSprite* target)
{
    return abilitystats::ApplySave(*this, *target, abilitystats::kSaveVsWands);
}

CGameEffect* CGameEffectSaveVsPoly::Copy()
{
    return CopyAs<CGameEffectSaveVsPoly>();
}

int32_t CGameEffectSaveVsPoly::ApplyEffect(CGameSprite* target)
{
    return abilitystats::ApplySave(*this, *target, abilitystats::kSaveVsPoly);
}

CGameEffect* CGameEffectSaveVsBreath::Copy()
{
    return CopyAs<CGameEffectSaveVsBreath>();
}

int32_t CGameEffectSaveVsBreath::ApplyEffect(CGameSprite* target)
{
    return abilitystats::ApplySave(*this, *target, abilitystats::kSaveVsBreath);
}

CGameEffect* CGameEffectSaveVsSpell::Copy()
{
    return CopyAs<CGameEffectSaveVsSpell>();
}

int32_t CGameEffectSaveVsSpell::ApplyEffect(CGameSprite* target)
{
    return abilitystats::ApplySave(*this, *target, abilitystats::kSaveVsSpell);
}

// ---- Elemental resistances and lore ---------------------------------------------

CGameEffect* CGameEffectResistAcid::Copy()
{
    return CopyAs<CGameEffectResistAcid>();
}

int32_t CGameEffectResistAcid::ApplyEffect(CGameSprite* target)
{
    // The result is dropped: unlike the ability scores, resistances and lore announce nothing when
    // they change for good.
    ApplyStatChange(*this, *target, abilitystats::kResistAcid);
    return 1;
}

CGameEffect* CGameEffectResistCold::Copy()
{
    return CopyAs<CGameEffectResistCold>();
}

int32_t CGameEffectResistCold::ApplyEffect(CGameSprite* target)
{
    ApplyStatChange(*this, *target, abilitystats::kResistCold);
    return 1;
}

CGameEffect* CGameEffectResistElectricity::Copy()
{
    return CopyAs<CGameEffectResistElectricity>();
}

int32_t CGameEffectResistElectricity::ApplyEffect(CGameSprite* target)
{
    ApplyStatChange(*this, *target, abilitystats::kResistElectricity);
    return 1;
}

CGameEffect* CGameEffectResistFire::Copy()
{
    return CopyAs<CGameEffectResistFire>();
}

int32_t CGameEffectResistFire::ApplyEffect(CGameSprite* target)
{
    ApplyStatChange(*this, *target, abilitystats::kResistFire);
    return 1;
}

CGameEffect* CGameEffectLore::Copy()
{
    return CopyAs<CGameEffectLore>();
}

int32_t CGameEffectLore::ApplyEffect(CGameSprite* target)
{
    ApplyStatChange(*this, *target, abilitystats::kLore);
    return 1;
}

// ---- Magic-damage resistance ---------------------------------------------------

CGameEffect* CGameEffectResistMagic::Copy()
{
    return CopyAs<CGameEffectResistMagic>();
}

// A percentage scales the value of the last evaluation: there is no base
// value, and the active one is being rebuilt. The bonus record's sum leaves
// this statistic out, so an add goes straight into the active value, held
// to the range the sum gives the other resistances.
int32_t CGameEffectResistMagic::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    // A reference into the active statistics, so a later effect of the same evaluation works on
    // what this one leaves and their order matters.
    int8_t& nActive = target->m_derivedStats.m_resistMagicDamage;
    switch (param2) {
    case STAT_CHANGE_ADD:
        // The sum is made in 32 bits and clamped before it is narrowed: 100 plus 50 gives 127
        // rather than wrapping to a negative byte, and 20 minus 50 gives 0. Only an add can leave
        // a value above 100.
        nActive = static_cast<int8_t>(std::clamp<int32_t>(nActive + static_cast<int8_t>(param1), 0, kSumHigh));
        break;
    case STAT_CHANGE_SET:
        // The low byte is read as signed before the clamp, so a param1 of 200 becomes -56 and then
        // 0.
        nActive = static_cast<int8_t>(std::clamp<int32_t>(static_cast<int8_t>(param1), kPercentLow, kPercentHigh));
        break;
    case STAT_CHANGE_PERCENT: {
        // param1 is read as 16 bits here, so percentages above 127 fit. A previous value of 40 at
        // 150 percent gives 60; 80 at 150 percent gives 120, which the clamp below cuts to 100.
        const int32_t nValue =
            target->m_previousStats.m_resistMagicDamage * static_cast<int32_t>(static_cast<int16_t>(param1)) / 100;
        nActive = static_cast<int8_t>(std::clamp<int32_t>(nValue, kPercentLow, kPercentHigh));
        break;
    }
    default:
        return 1;   // bad data: nothing changes
    }
    // Kept alive even when the timing is permanent: no base value holds the result, so the body
    // has to produce it again each time.
    done = 0;
    return 1;
}

// ---- Luck --------------------------------------------------------------------

CGameEffect* CGameEffectLuck::Copy()
{
    return CopyAs<CGameEffectLuck>();
}

int32_t CGameEffectLuck::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    // Luck effects do not add up: one that finds the mark ends itself without rolling or changing
    // anything.
    if ((target->m_derivedStats.m_stateFlags & kStateLuckActed) != 0) {
        done = 1;
        return 1;
    }
    // The amount is the roll alone; without dice it is 0.
    if (firstApply != 0) {
        // Whatever amount was stored is cleared before the roll. The roll is made on the first run
        // only and stays in param1, so a luck effect that runs repeatedly keeps one amount.
        param1 = 0;
        RollStatChangeDice(*this, *target);
    }
    target->m_derivedStats.m_stateFlags |= kStateLuckActed;
    const bool bPermanent = IsPermanentStatChange(*this) != 0;
    if (bPermanent)
        SetBaseStateFlags(*target, BaseStateFlags(*target) | kStateLuckActed);

    // Luck is signed throughout: a permanent set keeps a bad value bad.
    if (param2 == STAT_CHANGE_SET && bPermanent) {
        // The low byte is taken as signed, so 0xFD is stored as -3. This path bypasses
        // ApplyStatChange, which is why MarkPermanent has to follow.
        SetBaseStat(*target, kLuck, static_cast<int8_t>(param1));
        MarkPermanent(*this);
    } else {
        ApplyStatChange(*this, *target, kLuck);
    }
    firstApply = 0;
    return 1;
}

// ---- Morale ------------------------------------------------------------------

CGameEffect* CGameEffectMorale::Copy()
{
    return CopyAs<CGameEffectMorale>();
}

int32_t CGameEffectMorale::ApplyEffect(CGameSprite* target)
{
    using namespace abilitystats;
    // Works on the base value whatever the timing mode, in 64 bits so that the percentage product
    // cannot overflow.
    const int64_t nBase = GetBaseStat(*target, kMorale);
    switch (param2) {
    case STAT_CHANGE_ADD:
        // An add reads the low byte as signed and a set reads it as unsigned: 255 takes one away
        // here but is passed on as 255 below.
        SetBaseStat(*target, kMorale, nBase + static_cast<int8_t>(param1));
        break;
    case STAT_CHANGE_SET:
        SetBaseStat(*target, kMorale, static_cast<uint8_t>(param1));
        break;
    case STAT_CHANGE_PERCENT:
        SetBaseStat(*target, kMorale, nBase * static_cast<int16_t>(param1) / 100);
        break;
    default:
        return 1;   // bad data: nothing changes
    }
    // Ends after one run even with a duration, because a second run would change the base value
    // again. The change is not taken back later.
    done = 1;
    return 1;
}

// ---- Wizard spell slots ----------------------------------------------------------

CGameEffect* CGameEffectSpellMemorizationMage::Copy()
{
    return CopyAs<CGameEffectSpellMemorizationMage>();
}

int32_t CGameEffectSpellMemorizationMage::ApplyEffect(CGameSprite* target)
{
    // Both branches edit the active slot table in place; entry 0 is the first level and answers to
    // bit 0 of param2.
    CMemorizationInfo* pLevels = target->m_derivedStats.m_mageLevelInfo;
    if (param2 == 0) {
        // With param2 at 0, param1 is a count of levels to double from the first: 3 doubles
        // entries 0 to 2, and 0 or less doubles none. The cap keeps the loop inside the table.
        const int32_t nLevels = std::min<int32_t>(param1, CComputedStats::MAGE_LEVELS);
        for (int32_t i = 0; i < nLevels; ++i) {
            pLevels[i].m_memorizable = static_cast<uint16_t>(pLevels[i].m_memorizable << 1);
            pLevels[i].m_memorizableAfterEffects = static_cast<uint16_t>(pLevels[i].m_memorizableAfterEffects << 1);
        }
    } else {
        // A negative amount works through 16-bit wraparound: -1 becomes 65535, and 3 slots plus
        // 65535 come out as 2.
        const uint16_t nAmount = static_cast<uint16_t>(param1);
        for (int32_t i = 0; i < CComputedStats::MAGE_LEVELS; ++i) {
            // param2 is a mask of levels here, so 5 selects entries 0 and 2. A level without slots
            // is skipped, so the bonus never opens a level the creature cannot use yet.
            if ((param2 & (1 << i)) == 0 || pLevels[i].m_memorizable == 0)
                continue;
            pLevels[i].m_memorizable = static_cast<uint16_t>(pLevels[i].m_memorizable + nAmount);
            // Moves by the same amount as the count above, so the difference between the two is
            // kept.
            pLevels[i].m_memorizableAfterEffects = static_cast<uint16_t>(pLevels[i].m_memorizableAfterEffects + nAmount);
        }
    }
    // Only active values were changed, so the effect stays alive under any timing to make the
    // change again.
    done = 0;
    return 1;
}
