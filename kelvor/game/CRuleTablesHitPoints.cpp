// Rule lookups: hit dice rolled between two states of a creature and the
// constitution hit-point bonus of its levels.
#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "frame/Dravek.h"
#include "script/CAIObjectType.h"

#include <algorithm>

namespace {

// One die of the sides, 1..sides; a die without sides gives 0.
int32_t RollOneDie(int32_t sides)
{
    if (sides <= 0)
        return 0;
    return GetRandomInRange(sides, 0) + 1;
}

// These are the ids that have 2, 6 or 12 among their components. A new combination with one of
// them must be added here as well as to the class table.
bool UsesWarriorBonus(uint8_t classId)
{
    switch (classId) {
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18:
        return true;
    default:
        return false;
    }
}

// Gives 0 for an id without components, so callers must test the count before dividing by it.
int32_t ComponentCount(uint8_t classId)
{
    int32_t n = 0;
    for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p)
        ++n;
    return n;
}

uint8_t HighestLevelByte(const CComputedStats& stats)
{
    return std::max({stats.m_level1, stats.m_level2, stats.m_level3});
}

// The hit-dice table of a single class's group, or null.
const C2daTable* HitDiceTable(const CRuleTables& tables, uint8_t singleClass)
{
    switch (singleClass) {
    case 1: return &tables.HPWiz;
    case 2: case 6: case 12: return &tables.HPWar;
    case 3: case 11: return &tables.HPPrs;
    case 4: case 5: return &tables.HPRog;
    default: return nullptr;
    }
}

} // namespace

// Each die is raised to the minimum separately, before summing: rolls of 1 and 6 with a minimum of
// 3 give 9. A die without sides is exempt and stays 0.
int32_t CRuleTables::RollDice(int32_t sides, int32_t count, int32_t level, int32_t minimum, int32_t modifier)
{
    int32_t nTotal = 0;
    if (level < 2) {
        // The first level's dice give their maximum.
        nTotal = std::max(sides, 0) * count;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            int32_t nRoll = RollOneDie(sides);
            if (sides > 0 && nRoll < minimum)
                nRoll = minimum;
            nTotal += nRoll;
        }
    }
    // The modifier counts only for rows without dice, where it is the whole result: no dice and a
    // modifier of 3 give 3, while one die ignores it.
    if (count == 0)
        nTotal += modifier;
    return nTotal;
}

// Covers the levels after oldLevel up to and including newLevel, so 3 to 5 handles levels 4 and 5.
// Equal or falling levels give 0.
int32_t CRuleTables::RollLevelHitPoints(const C2daTable& table, int32_t oldLevel, int32_t newLevel, int32_t minimum,
                                        int32_t divisor)
{
    // Keeps the division below from dividing by 0.
    if (divisor < 1)
        divisor = 1;
    int32_t nTotal = 0;
    for (int32_t nLevel = oldLevel + 1; nLevel <= newLevel; ++nLevel) {
        // Rows end at 20 for this lookup, while RollDice still receives the real level.
        const CString sRow = Key(std::min(nLevel, 20));
        const int32_t nSides = CellInt(table, SIDES, sRow);
        const int32_t nRolls = CellInt(table, ROLLS, sRow);
        const int32_t nModifier = CellInt(table, MODIFIER, sRow);
        const int32_t nGain = RollDice(nSides, nRolls, nLevel, minimum, nModifier) / divisor;
        // Every level is worth at least 1 point even when the division leaves nothing: a roll of 2
        // divided among 3 classes is 0 and counts as 1.
        nTotal += std::max(nGain, 1);
    }
    return nTotal;
}

int32_t CRuleTables::GetClassHitPointGain(uint8_t classId, uint8_t singleClass, const CComputedStats& oldStats,
                                          const CComputedStats& newStats, int32_t minimum, int32_t divisor)
{
    // A class without a hit-dice group gains nothing.
    const C2daTable* pTable = HitDiceTable(*this, singleClass);
    if (pTable == nullptr)
        return 0;
    return RollLevelHitPoints(*pTable, oldStats.GetClassLevel(classId, singleClass),
                              newStats.GetClassLevel(classId, singleClass), minimum, divisor);
}

// The class id chooses the bonus column, while the minimum roll depends on constitution alone. A
// combined id such as 7 gets the WARRIOR column for all its levels, including those of its mage
// component.
void CRuleTables::GetConstitutionBonus(uint8_t classId, int32_t constitution, int32_t& bonus, int32_t& minimum)
{
    const CString sRow = Key(constitution);
    bonus = CellInt(HPCONBon, UsesWarriorBonus(classId) ? WARRIOR : OTHER, sRow);
    minimum = CellInt(HPCONBon, MIN_ROLL, sRow);
}

int32_t CRuleTables::GetHitPointGain(const CAIObjectType& type, const CComputedStats& oldStats,
                                     const CComputedStats& newStats, int32_t constitution)
{
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    int32_t nBonus = 0;
    int32_t nMinimum = 0;
    GetConstitutionBonus(classId, constitution, nBonus, nMinimum);

    // The id names the combination once a creature has two classes, so it then differs from the
    // current class.
    if (classId != current) {
        // Dual-classed: nothing until the new class passes the left one.
        const int32_t nPrevious = newStats.GetClassLevel(classId, previous);
        const int32_t nOld = oldStats.GetClassLevel(classId, current);
        const int32_t nNew = newStats.GetClassLevel(classId, current);
        if (nNew < nPrevious)
            return 0;
        const C2daTable* pTable = HitDiceTable(*this, current);
        if (pTable == nullptr)
            return 0;
        // Starting from the higher of the two levels skips those the previous class already
        // covered. With 5 levels left behind, going from 3 to 7 rolls levels 6 and 7; reaching
        // exactly 5 rolls none.
        return RollLevelHitPoints(*pTable, std::max(nOld, nPrevious), nNew, nMinimum, 1);
    }
    if (newStats.m_perClassProgress != 0) {
        // Only levels above the highest any class has had are rolled.
        if (HighestLevelByte(oldStats) < newStats.GetClassLevel(classId, classId))
            return GetClassHitPointGain(classId, classId, oldStats, newStats, nMinimum, 1);
        return 0;
    }
    const int32_t nCount = ComponentCount(classId);
    if (nCount == 0)
        return 0;
    // A new character rolls every class in full and takes the mean; an
    // existing one divides each level's roll.
    const bool bNew = oldStats.m_level1 == 0 && oldStats.m_level2 == 0 && oldStats.m_level3 == 0;
    int32_t nSum = 0;
    // The divisor goes into each level's roll only for an existing creature, where the minimum of
    // 1 then applies per class and level. For a new one, class gains of 10 and 4 are summed to 14
    // and halved to 7 below.
    for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p)
        nSum += GetClassHitPointGain(classId, *p, oldStats, newStats, nMinimum, bNew ? 1 : nCount);
    return bNew ? nSum / nCount : nSum;
}

int32_t CRuleTables::GetConHitPointBonus(const CAIObjectType& type, const CComputedStats& stats, int32_t constitution)
{
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    int32_t nBonus = 0;
    int32_t nMinimum = 0;
    if (current == previous) {
        if (stats.m_perClassProgress != 0) {
            // Class 2 is passed to select the WARRIOR column, whichever class is active.
            GetConstitutionBonus(2, constitution, nBonus, nMinimum);
            return HighestLevelByte(stats) * nBonus;
        }
        const int32_t nCount = ComponentCount(classId);
        if (nCount == 0)
            return 0;
        int32_t nLevels = 0;
        for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p)
            nLevels += stats.GetClassLevel(classId, *p);
        GetConstitutionBonus(classId, constitution, nBonus, nMinimum);
        // Multiplied before dividing, to lose less to rounding: levels 3 and 4 with a bonus of 2
        // give 14 / 2 = 7, whereas halving the levels first would give 6.
        return nLevels * nBonus / nCount;
    }
    const int32_t nPrevious = stats.GetClassLevel(classId, previous);
    // The levels of the previous class keep that class's own bonus column.
    GetConstitutionBonus(previous, constitution, nBonus, nMinimum);
    int32_t nTotal = nPrevious * nBonus;
    // Once the previous class counts again, the current one adds its bonus for the levels beyond
    // it. With 5 previous levels at 2 and 7 current levels at 1 the total is 10 + 2 = 12; before
    // that it is 10.
    if (type.IsOfClass(previous, TRUE)) {
        GetConstitutionBonus(current, constitution, nBonus, nMinimum);
        nTotal += (stats.GetClassLevel(classId, current) - nPrevious) * nBonus;
    }
    return nTotal;
}

// The bonus is added to every die and the sum is multiplied last: rolls of 3 and 4 with bonus 1
// and multiplier 2 give (4 + 5) * 2 = 18.
int32_t CRuleTables::RollDiceSum(int32_t sides, int32_t count, int32_t bonus, int32_t multiplier)
{
    int32_t nSum = 0;
    for (int32_t i = 0; i < count; ++i)
        nSum += bonus + RollOneDie(sides);
    return multiplier * nSum;
}
