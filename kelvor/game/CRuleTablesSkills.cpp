// Rule lookups: thief skills, weapon proficiency slots, lore, the ability
// minimums and alignments of classes, intelligence and intoxication values.
#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "script/CAIObjectType.h"

#include <algorithm>

namespace {

// Limits the value while it is still 32 bits wide; narrowing 130 directly to a signed byte would
// give -126 instead of 127.
int8_t ClampSkill(int32_t value)
{
    return static_cast<int8_t>(std::clamp(value, 0, 127));
}

// First-level slots once, then one slot whenever the level crosses a
// multiple of the rate; a rate that is not positive gains nothing more.
int32_t SlotsForLevels(int32_t first, int32_t rate, int32_t oldLevel, int32_t newLevel)
{
    // The step from 0 to 1 returns the first-level slots alone, without an extra slot when the
    // rate is 1.
    if (oldLevel == 0 && newLevel == 1)
        return first;
    if (rate <= 0)
        return 0;
    // Subtracting the two whole quotients counts the multiples crossed: with rate 3, going from 2
    // to 7 gives 2 - 0 = 2, for levels 3 and 6. Raising the levels one by one gives the same
    // total.
    return newLevel / rate - oldLevel / rate;
}

} // namespace

// Each skill gets the sum of a race cell and a dexterity cell. The sums overwrite the outputs and
// are not limited here; ApplyThiefSkillModifiers does that after adding the skills.
void CRuleTables::GetThiefSkillModifiers(const CAIObjectType& type, const CComputedStats& stats,
                                         int32_t& pickPockets, int32_t& openLocks, int32_t& findTraps,
                                         int32_t& stealth)
{
    const CString sRace = GetRaceKey(type.m_race);
    const CString sDexterity = Key(stats.m_dexterity);
    pickPockets = CellInt(SKillRac, PICK_POCKETS, sRace) + CellInt(SkillDex, PICK_POCKETS, sDexterity);
    openLocks = CellInt(SKillRac, OPEN_LOCKS, sRace) + CellInt(SkillDex, OPEN_LOCKS, sDexterity);
    findTraps = CellInt(SKillRac, FIND_TRAPS, sRace) + CellInt(SkillDex, FIND_TRAPS, sDexterity);
    stealth = CellInt(SKillRac, STEALTH, sRace) + CellInt(SkillDex, STEALTH, sDexterity);
}

void CRuleTables::ApplyThiefSkillModifiers(const CAIObjectType& type, const CComputedStats& stats,
                                           int8_t& pickPockets, int8_t& openLocks, int8_t& findTraps,
                                           int8_t& stealth)
{
    int32_t nPick = 0;
    int32_t nLocks = 0;
    int32_t nTraps = 0;
    int32_t nStealth = 0;
    GetThiefSkillModifiers(type, stats, nPick, nLocks, nTraps, nStealth);
    // The addition is done in 32 bits and limited afterwards, so 100 + 40 is stored as 127. The
    // old value is part of the sum, so each call adds the modifiers once more.
    pickPockets = ClampSkill(pickPockets + nPick);
    openLocks = ClampSkill(openLocks + nLocks);
    findTraps = ClampSkill(findTraps + nTraps);
    stealth = ClampSkill(stealth + nStealth);
}

// Sets the four outputs to 0 rather than leaving them as they were, so the caller can add them
// without further checks.
void CRuleTables::GetKitSkillModifiers(int32_t /*ignored1*/, int32_t /*ignored2*/, int8_t& pickPockets,
                                       int8_t& openLocks, int8_t& findTraps, int8_t& stealth)
{
    pickPockets = 0;
    openLocks = 0;
    findTraps = 0;
    stealth = 0;
}

void CRuleTables::GetBardPickPockets(int32_t level, int32_t& value)
{
    value = CellInt(SkillBrd, PICK_POCKETS, Key(level));
}

void CRuleTables::GetRangerStealth(int32_t level, int32_t& value)
{
    value = CellInt(SkillRng, STEALTH, Key(level));
}

// The combined id chooses the row, so a combination has a first-level count and a rate of its own.
int32_t CRuleTables::GetProficiencySlotsForLevels(uint8_t classId, int32_t oldLevel, int32_t newLevel)
{
    const CString sKey = GetClassKey(classId, 0x4000);
    return SlotsForLevels(CellInt(Profs, FIRST_LEVEL, sKey), CellInt(Profs, RATE, sKey), oldLevel, newLevel);
}

int32_t CRuleTables::GetProficiencySlotGain(const CAIObjectType& type, const CComputedStats& oldStats,
                                            const CComputedStats& newStats)
{
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    // A dual-classed creature gains slots by the levels and table row of its current class; the
    // previous class plays no part.
    if (classId != current) {
        const CString sKey = GetClassKey(current, 0x4000);
        return SlotsForLevels(CellInt(Profs, FIRST_LEVEL, sKey), CellInt(Profs, RATE, sKey),
                              oldStats.GetClassLevel(classId, current), newStats.GetClassLevel(classId, current));
    }
    if (newStats.m_perClassProgress != 0) {
        // With per-class progress, class 2 is the only one that earns slots.
        if (classId != 2)
            return 0;
        // The first-level count is fixed at 3 here; the table supplies just the rate.
        return SlotsForLevels(3, CellInt(Profs, RATE, FIGHTER), oldStats.GetClassLevel(classId, classId),
                              newStats.GetClassLevel(classId, classId));
    }
    // The class whose levels count: the warrior side of a fighter or ranger
    // combination, the thief side of a mage/thief, the cleric side of the
    // other cleric combinations.
    uint8_t (CComputedStats::*pLevel)(uint8_t) const = nullptr;
    switch (classId) {
    case 7: case 8: case 9: case 10: case 16: case 17: case 18:
        pLevel = &CComputedStats::GetFighterLevel;
        break;
    case 13:
        pLevel = &CComputedStats::GetThiefLevel;
        break;
    case 14: case 15:
        pLevel = &CComputedStats::GetPriestLevel;
        break;
    default:
        break;
    }
    int32_t nOld = 0;
    int32_t nNew = 0;
    // A null pointer means that no component was singled out above, and the class's own level is
    // used.
    if (pLevel != nullptr) {
        // The same getter reads both states, so the difference concerns one and the same class
        // level.
        nOld = (oldStats.*pLevel)(classId);
        nNew = (newStats.*pLevel)(classId);
    } else if (classId >= 1 && classId <= 18) {
        nOld = oldStats.GetClassLevel(classId, classId);
        nNew = newStats.GetClassLevel(classId, classId);
    } else {
        return 0;
    }
    return GetProficiencySlotsForLevels(classId, nOld, nNew);
}

int32_t CRuleTables::GetLore(const CAIObjectType& type, const CComputedStats& stats)
{
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    // Lore of one class is its table rate times its level: rate 3 at level 4 gives 12. The first
    // id says where the level is stored, the second which class it belongs to.
    auto lore = [&](uint8_t idForLevel, uint8_t single) {
        return CellInt(Lore, RATE, GetClassKey(single, 0x4000)) * stats.GetClassLevel(idForLevel, single);
    };
    int32_t nLore = 0;
    if (current == previous) {
        if (stats.m_perClassProgress != 0) {
            // Classes without levels contribute 0, so the best of the three wins.
            nLore = std::max({lore(2, 2), lore(1, 1), lore(4, 4)});
        } else {
            bool bFirst = true;
            for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p) {
                // The best component counts, not the sum: 12 and 5 give 12. The first value is
                // taken as it is, without comparing it with the initial 0.
                nLore = bFirst ? lore(classId, *p) : std::max(nLore, lore(classId, *p));
                bFirst = false;
            }
        }
    } else {
        nLore = lore(classId, current);
        // The previous class competes with the current one only once the creature counts as that
        // class again.
        if (type.IsOfClass(previous, TRUE))
            nLore = std::max(nLore, lore(classId, previous));
    }
    return std::clamp(nLore, 0, 127);
}

// Both values are looked up in the same column and their bonuses added.
int32_t CRuleTables::GetLoreBonus(int32_t firstValue, int32_t secondValue)
{
    return CellInt(LoreBon, VALUE, Key(firstValue)) + CellInt(LoreBon, VALUE, Key(secondValue));
}

namespace {

// The six minimum columns in the order the requirements are given.
const char* const* const MinimumColumns[6] = {&CRuleTables::MIN_STR, &CRuleTables::MIN_DEX, &CRuleTables::MIN_CON,
                                              &CRuleTables::MIN_INT, &CRuleTables::MIN_WIS, &CRuleTables::MIN_CHR};

} // namespace

// The pointer array and MinimumColumns share one order, strength to charisma as in the parameters;
// changing one without the other would put minimums in the wrong outputs.
void CRuleTables::GetDualClassRequirements(uint8_t classId, uint16_t kit, int32_t& minStr, int32_t& minDex,
                                           int32_t& minCon, int32_t& minInt, int32_t& minWis, int32_t& minChr)
{
    int32_t* values[6] = {&minStr, &minDex, &minCon, &minInt, &minWis, &minChr};
    const CString sRow = GetClassKey(classId, kit);
    for (int i = 0; i < 6; ++i)
        *values[i] = CellInt(AbDCScRq, *MinimumColumns[i], sRow);
}

// Works like GetDualClassRequirements but reads AbDCDsRq. For class 1 the kit chooses the row in
// both, so a specialist school can have minimums different from MAGE.
void CRuleTables::GetDualClassTargetRequirements(uint8_t classId, uint16_t kit, int32_t& minStr, int32_t& minDex,
                                                 int32_t& minCon, int32_t& minInt, int32_t& minWis,
                                                 int32_t& minChr)
{
    int32_t* values[6] = {&minStr, &minDex, &minCon, &minInt, &minWis, &minChr};
    const CString sRow = GetClassKey(classId, kit);
    for (int i = 0; i < 6; ++i)
        *values[i] = CellInt(AbDCDsRq, *MinimumColumns[i], sRow);
}

// The alignment is the column and the class the row; the cell's number is returned unchanged. Kit
// 0x4000 means that a mage is judged by the MAGE row whatever the school.
int32_t CRuleTables::IsAlignmentAllowed(uint8_t classId, uint8_t alignment)
{
    return CellInt(Alignmnt, GetAlignmentKey(alignment), GetClassKey(classId, 0x4000));
}

// Column and row are positions, and the intelligence score is the row without a shift.
int32_t CRuleTables::GetIntelligenceModifier1(const CComputedStats& stats)
{
    return CellInt(INTMOD, 1, stats.m_intelligence);
}

int32_t CRuleTables::GetIntelligenceModifier2(const CComputedStats& stats)
{
    return CellInt(INTMOD, 2, stats.m_intelligence);
}

// Rows count from 0 for a constitution of 1, so a score of 10 reads row 9. The three columns of
// that row fill the outputs in order.
void CRuleTables::GetIntoxicationValues(int32_t constitution, int32_t& increment, int32_t& secondValue,
                                        int32_t& maximum)
{
    increment = CellInt(IntoxCON, 0, constitution - 1);
    secondValue = CellInt(IntoxCON, 1, constitution - 1);
    maximum = CellInt(IntoxCON, 2, constitution - 1);
}
