// Rule lookups: THAC0, saving throws, backstab multiplier and lay on hands.
#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "script/CAIObjectType.h"

#include <algorithm>

// The table has levels as columns and class keys as rows. A level above 60 reads column 60, and
// kit 0x4000 makes class 1 use the MAGE row.
int32_t CRuleTables::GetClassThac0(uint8_t classId, uint8_t singleClass, const CComputedStats& stats)
{
    const int32_t nLevel = std::min<int32_t>(stats.GetClassLevel(classId, singleClass), 60);
    return CellInt(THAC0, Key(nLevel), GetClassKey(singleClass, 0x4000));
}

int32_t CRuleTables::GetThac0(const CAIObjectType& type, const CComputedStats& stats)
{
    const CClassSet set = GetRuleClasses(type, stats);
    // Remains the result when the class set is empty.
    int32_t nBest = 0;
    for (int i = 0; i < set.count; ++i) {
        const int32_t nValue = GetClassThac0(set.classId[i], set.single[i], stats);
        // The lowest value wins. The first one is taken as it is, because comparing it with the
        // initial 0 would hide every positive value: 15 and 18 must give 15, not 0.
        nBest = i == 0 ? nValue : std::min(nBest, nValue);
    }
    return nBest;
}

int32_t CRuleTables::GetClassSavingThrow(uint8_t classId, uint8_t singleClass, const CComputedStats& stats,
                                         const CString& sSaveName)
{
    const C2daTable* pTable = nullptr;
    int32_t nAdjust = 0;
    // Expects a single class, as GetRuleClasses supplies; a combined id such as 7 falls to the
    // default and gives 0.
    switch (singleClass) {
    case 1: pTable = &SaveWiz; break;
    case 2: case 12: pTable = &SaveWar; break;
    case 3: case 11: pTable = &SavePrs; break;
    case 4: case 5: pTable = &SaveRog; break;
    // Class 6 shares the table of class 2 with every save 2 lower, so a cell of 14 gives 12.
    case 6: pTable = &SaveWar; nAdjust = -2; break;
    default: return 0;
    }
    // Levels above 21 read column 21.
    const int32_t nLevel = std::min<int32_t>(stats.GetClassLevel(classId, singleClass), 21);
    return CellInt(*pTable, Key(nLevel), sSaveName) + nAdjust;
}

int32_t CRuleTables::GetSavingThrow(const CAIObjectType& type, const CComputedStats& stats, int32_t constitution,
                                    const CString& sSaveName)
{
    const CClassSet set = GetRuleClasses(type, stats);
    int32_t nSave = 0;
    for (int i = 0; i < set.count; ++i) {
        const int32_t nClassSave = GetClassSavingThrow(set.classId[i], set.single[i], stats, sSaveName);
        nSave = i == 0 ? nClassSave : std::min(nSave, nClassSave);
    }
    // Dwarves and halflings, and gnomes, resist by constitution.
    if (type.m_race == 4 || type.m_race == 5)
        nSave -= CellInt(SaveCnDH, Key(constitution), sSaveName);
    else if (type.m_race == 6)
        nSave -= CellInt(SaveCnG, Key(constitution), sSaveName);
    // Clamped after the racial reduction, which can take a low save below 0: 3 less 5 gives 0.
    return std::clamp(nSave, 0, 20);
}

int32_t CRuleTables::GetBackstabMultiplier(const CAIObjectType& type, const CComputedStats& stats)
{
    if (!type.IsOfClass(4, TRUE))
        return 0;
    // Levels above 13 read column 13.
    const int32_t nLevel = std::min<int32_t>(stats.GetThiefLevel(type.GetClass()), 13);
    return CellInt(Backstab, Key(nLevel), THIEF);
}

int32_t CRuleTables::GetLayOnHandsAmount(const CAIObjectType& type, const CComputedStats& stats)
{
    // Asks for class id 6 itself, so no combined class qualifies. At level 7 the amount is 14.
    if (type.GetClass() != 6)
        return 0;
    return 2 * stats.GetFighterLevel(6);
}
