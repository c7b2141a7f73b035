// Rule lookups: experience needed per level, raising class levels from
// experience, and the experience cap.
#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "script/CAIObjectType.h"

// Levels up to 20 have their own column. Beyond that the requirement grows by a fixed gap per
// level, so level 23 needs the level 20 figure plus three gaps.
uint32_t CRuleTables::GetExperienceForKeyLevel(const CString& sClassKey, uint8_t level)
{
    if (level < 21)
        return static_cast<uint32_t>(CellInt(XPLevel, Key(level), sClassKey));
    const uint32_t nBase = static_cast<uint32_t>(CellInt(XPLevel, Key(20), sClassKey));
    const uint32_t nGap = static_cast<uint32_t>(CellInt(lvl21pls, XPGAP, sClassKey));
    return nBase + nGap * (static_cast<uint32_t>(level) - 20);
}

// Answers for the eight single classes only; a combined id gives 0, as each of its components has
// its own requirement.
uint32_t CRuleTables::GetExperienceForLevel(uint8_t classId, uint8_t level)
{
    switch (classId) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12:
        return GetExperienceForKeyLevel(GetClassKey(classId, 0x4000), level);
    default:
        return 0;
    }
}

void CRuleTables::RaiseClassLevel(uint8_t classId, uint8_t singleClass, uint8_t currentClass, uint8_t previousClass,
                                  CComputedStats& stats)
{
    uint8_t nLevel = stats.GetClassLevel(classId, singleClass);
    // Level 0 marks a class that was not taken up, and experience alone does not start it.
    if (nLevel == 0)
        return;
    const uint32_t nExperience = stats.GetClassExperience(classId, singleClass, currentClass, previousClass);
    const CString sKey = GetClassKey(singleClass, 0x4000);
    // A level byte stops at 255 rather than wrapping when every requirement
    // is met (a missing or zero XPGAP).
    while (nLevel < 255) {
        // Checks one level at a time from the present one, so a large award can raise several
        // levels in one call and a level is never lowered. With needs of 2000 and 4000 for levels
        // 2 and 3, 4500 experience takes level 1 to 3, provided level 4 needs more.
        const uint32_t nNeeded = GetExperienceForKeyLevel(sKey, static_cast<uint8_t>(nLevel + 1));
        // A cell of -1 becomes 0xFFFFFFFF in the unsigned result and ends the climb whatever the
        // experience.
        if (nNeeded == 0xFFFFFFFFu || nNeeded > nExperience)
            break;
        ++nLevel;
    }
    stats.SetClassLevel(classId, singleClass, nLevel);
}

void CRuleTables::SetLevelsFromExperience(const CAIObjectType& type, CComputedStats& stats)
{
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    // A dual-classed creature advances in its current class alone; the level of the previous class
    // stays as it is.
    if (classId != current) {
        RaiseClassLevel(classId, current, current, previous, stats);
        return;
    }
    // With per-class progress only the class now active is raised, not the others that have
    // levels.
    if (stats.m_perClassProgress != 0) {
        RaiseClassLevel(classId, classId, current, previous, stats);
        return;
    }
    for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p)
        RaiseClassLevel(classId, *p, current, previous, stats);
}

int32_t CRuleTables::GetExperienceCap(const CAIObjectType& type)
{
    const uint8_t classId = type.GetClass();
    // Ids without a class key give -1 instead of a table read.
    if (classId == 0 || classId > 18)
        return -1;
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    return CellInt(xpcap, VALUE, GetClassKey(current, 0x4000));
}
