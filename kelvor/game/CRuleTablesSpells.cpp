// Rule lookups: spell slots of priests, paladins, rangers, mages and bards,
// and the resource names of the spells of each level.
#include "game/CRuleTables.h"

#include "creature/CComputedStats.h"
#include "script/CAIObjectType.h"

#include <algorithm>

// The bonus goes out through wisdomBonus and is not part of the return value, so a caller that
// wants the total adds the two. Both are 0 when no class matches.
int32_t CRuleTables::GetMaxPriestSpells(const CAIObjectType& type, const CComputedStats& stats, int32_t spellLevel,
                                        int32_t& wisdomBonus)
{
    const uint8_t classId = type.GetClass();
    const CString sColumn = Key(spellLevel);
    int32_t nSlots = 0;
    int32_t nBonus = 0;
    // The best priest-like class wins, the wisdom bonus counted with it.
    if (type.IsOfClass(3, TRUE) || type.IsOfClass(11, TRUE)) {
        // Levels above 21 read row 21, so a level 25 priest gets the slots of level 21.
        const int32_t nLevel = std::min<int32_t>(stats.GetPriestLevel(classId), 21);
        const int32_t nBase = CellInt(MxSplPrs, sColumn, Key(nLevel));
        // A later class must beat slots and bonus together: after a priest result of 3 + 2, a base
        // of 5 changes nothing and a base of 6 replaces both values.
        if (nSlots + nBonus < nBase) {
            nSlots = nBase;
            // A base of 0 gives no bonus, so high wisdom alone never opens a spell level.
            nBonus = nBase > 0 ? CellInt(MxSplWIS, sColumn, Key(stats.m_wisdom)) : 0;
        }
    }
    if (type.IsOfClass(6, TRUE)) {
        const int32_t nBase = CellInt(MxSplPal, sColumn, Key(stats.GetFighterLevel(classId)));
        if (nSlots + nBonus < nBase) {
            nSlots = nBase;
            nBonus = 0;
        }
    }
    if (type.IsOfClass(12, TRUE)) {
        const int32_t nBase = CellInt(MxSplRan, sColumn, Key(stats.GetFighterLevel(classId)));
        if (nSlots + nBonus < nBase) {
            nSlots = nBase;
            nBonus = 0;
        }
    }
    wisdomBonus = nBonus;
    return nSlots;
}

int32_t CRuleTables::GetMaxMageSpells(const CAIObjectType& type, const CComputedStats& stats, uint16_t kit,
                                      int32_t spellLevel)
{
    const uint8_t classId = type.GetClass();
    const CString sColumn = Key(spellLevel);
    int32_t nSlots = 0;
    if (type.IsOfClass(1, TRUE)) {
        // Levels above 30 read row 30.
        const int32_t nLevel = std::min<int32_t>(stats.GetMageLevel(classId), 30);
        int32_t nBase = CellInt(MxSplWiz, sColumn, Key(nLevel));
        // A specialist gets one slot more where it has any.
        if (kit != 0x4000 && nBase > 0)
            ++nBase;
        nSlots = std::max(nSlots, nBase);
    }
    // The larger of the mage and bard values is kept, they are not added, and the specialist slot
    // never applies to the bard value.
    if (type.IsOfClass(5, TRUE))
        nSlots = std::max(nSlots, CellInt(MxSplBrd, sColumn, Key(stats.GetThiefLevel(classId))));
    return nSlots;
}

int32_t CRuleTables::GetPriestSpellCount(int32_t spellLevel)
{
    return CellInt(SPELLS, Key(spellLevel), PRIEST);
}

int32_t CRuleTables::GetMageSpellCount(int32_t spellLevel)
{
    return CellInt(SPELLS, Key(spellLevel), MAGE);
}

CResourceName CRuleTables::GetPriestSpellResRef(int32_t spellLevel, int32_t index)
{
    CString sName;
    // The index counts from 0 and the names from 1: level 3 with index 0 gives SPPR301, index 11
    // gives SPPR312.
    sName.Format("SPPR%d%02d", spellLevel, index + 1);
    return CResourceName(sName);
}

CResourceName CRuleTables::GetMageSpellResRef(int32_t spellLevel, int32_t index)
{
    CString sName;
    // Same numbering as the priest names: level 9 with index 4 gives SPWI905.
    sName.Format("SPWI%d%02d", spellLevel, index + 1);
    return CResourceName(sName);
}
