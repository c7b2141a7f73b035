// The creature's scripts and selectors: the script levels, the object
// selectors and their general kind, and the spells its class learns or
// loses.
#include "creature/ObjCreature.h"

#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "script/CCompiledScript.h"

namespace {

constexpr uint8_t kClassCleric = 3;
constexpr uint8_t kClassDruid = 11;
constexpr uint8_t kClassRanger = 12;
constexpr uint8_t kClassPaladin = 6;

// Spell usability flags that keep a priest spell from clerics and druids.
constexpr uint32_t kSpellNotForClerics = 0x40000000;
constexpr uint32_t kSpellNotForDruids = 0x80000000;

// Innate abilities only a class that includes their class may use.
struct CClassInnateAbility {
    const char* name;
    uint8_t classId;
};
constexpr CClassInnateAbility kClassInnateAbilities[] = {
    {"SPIN107", kClassDruid}, {"SPIN110", kClassDruid},   {"SPIN111", kClassDruid},
    {"SPIN108", kClassRanger}, {"SPIN109", kClassPaladin},
};

// Where a script level's name is recorded: a base-block offset of the
// creature file, or none (level 1), or m_specificScript (level 2).
constexpr uint32_t kNameNone = 0;
constexpr uint32_t kNameSpecific = 1;
constexpr uint32_t kScriptNamePlace[8] = {
    CGameSprite::OFS_SCRIPT_LEVEL0, kNameNone, kNameSpecific, kNameNone,
    CGameSprite::OFS_SCRIPT_LEVEL4, CGameSprite::OFS_SCRIPT_LEVEL5,
    CGameSprite::OFS_SCRIPT_LEVEL6, CGameSprite::OFS_SCRIPT_LEVEL7,
};

// Removes up to n copies from the back of a level's list, the spent ones
// first; a ready copy also takes one use off its quick spell buttons.
void RemoveMemorizedCopies(CGameSprite& creature, CTypedPtrList<CPtrList, CMemorizedSpell*>& list,
                           CMemorizationInfo* pInfo, int32_t n)
{
    int32_t nRemoved = 0;
    for (int32_t nPass = 0; nPass < 2 && nRemoved < n; ++nPass) {
        const bool bReadyPass = nPass == 1;
        for (POSITION pos = list.GetTailPosition(); pos != nullptr && nRemoved < n;) {
            const POSITION current = pos;
            CMemorizedSpell* pCopy = list.GetPrev(pos);
            if (!bReadyPass && (pCopy->m_flags & CMemorizedSpell::FLAG_READY) != 0)
                continue;
            list.RemoveAt(current);
            if (bReadyPass) {
                CAbilityKey key;
                key.m_type = 1;
                key.m_resRef = pCopy->m_resRef;
                creature.UpdateQuickSlots(key, -1, FALSE);
            }
            delete pCopy;
            if (pInfo != nullptr && pInfo->m_memorizedCount > 0)
                --pInfo->m_memorizedCount;
            ++nRemoved;
        }
    }
}

} // namespace

// ---- Scripts ----

// Levels 0, 1, 2, 4, 5, 6 and 7 have a slot, each with the place its name
// is recorded in; a script for level 3 or any other level is not kept.
void CGameSprite::SetScript(int16_t level, CCompiledScript* script)
{
    if (level < 0 || level > 7 || level == 3) {
        delete script;
        return;
    }
    CGameAIBase::SetScript(level, script);
    // Without a script the level is emptied and its name left as it is.
    if (script == nullptr)
        return;
    const CResourceName name = script->m_resourceName;
    const uint32_t nPlace = kScriptNamePlace[level];
    if (nPlace == kNameSpecific)
        m_specificScript = name;
    else if (nPlace != kNameNone)
        name.CopyTo(m_baseStats + (nPlace - BASE_STATS_OFFSET));
}

// ---- Selectors ----

void CGameSprite::SetSelectors(const CAIObjectType& selector, BOOL bAlsoBase, BOOL bAlsoStart)
{
    m_typeAI = selector;
    if (bAlsoBase)
        m_baseTypeAI = selector;
    if (bAlsoStart)
        m_startTypeAI = selector;
}

void CGameSprite::CopyGeneralKind()
{
    m_typeAI.m_general = m_baseTypeAI.m_general;
    m_startTypeAI.m_general = m_baseTypeAI.m_general;
}

// Effects set the selectors afresh after a reset; only the general kind
// an effect gave the kept selector (a creature turned into another kind)
// stays.
void CGameSprite::ResetSelectors()
{
    const uint8_t nGeneral = m_baseTypeAI.m_general;
    m_typeAI = m_startTypeAI;
    m_baseTypeAI = m_startTypeAI;
    m_baseTypeAI.m_general = nGeneral;
}

// ---- Spells by class ----

// The class-restricted innate abilities are disabled (flag bit 1) unless
// the creature's class includes their class; every other memorised innate
// ability is enabled.
void CGameSprite::UpdateInnateUsability()
{
    for (POSITION pos = m_memorizedInnate.GetHeadPosition(); pos != nullptr;) {
        CMemorizedSpell* pCopy = m_memorizedInnate.GetNext(pos);
        bool bUsable = true;
        for (const CClassInnateAbility& ability : kClassInnateAbilities) {
            if (pCopy->m_resRef == CResourceName(ability.name)) {
                bUsable = m_startTypeAI.IsOfClass(ability.classId, TRUE) != FALSE;
                break;
            }
        }
        if (bUsable)
            pCopy->m_flags &= ~CMemorizedSpell::FLAG_DISABLED;
        else
            pCopy->m_flags |= CMemorizedSpell::FLAG_DISABLED;
    }
}

// A cleric or druid learns every priest spell of a level it has slots for
// but knows nothing of yet, except those its class may not use.
void CGameSprite::LearnClassPriestSpells()
{
    if (Game() == nullptr)
        return;
    CRuleTables& rules = Game()->m_ruleTables;
    const bool bCleric = m_startTypeAI.IsOfClass(kClassCleric, TRUE) != FALSE;
    const bool bDruid = m_startTypeAI.IsOfClass(kClassDruid, TRUE) != FALSE;
    for (int32_t nLevel = 0; nLevel < NUM_PRIEST_LEVELS; ++nLevel) {
        if (m_memorizationPriest[nLevel] == nullptr || m_derivedStats.m_priestLevelInfo[nLevel].m_memorizable == 0 ||
            !m_knownSpells[nLevel].IsEmpty())
            continue;
        const int32_t nCount = rules.GetPriestSpellCount(nLevel + 1);
        for (int32_t i = 0; i < nCount; ++i) {
            const CResourceName name = rules.GetPriestSpellResRef(nLevel + 1, i);
            CSpell spell(name);
            const uint32_t nFlags = spell.GetUsabilityFlags();
            if ((bCleric && (nFlags & kSpellNotForClerics) == 0) || (bDruid && (nFlags & kSpellNotForDruids) == 0))
                AddKnownPriestSpell(name, nLevel);
        }
    }
}

void CGameSprite::RemoveMemorizedMageSpells(int32_t nLevel, int32_t n)
{
    if (n <= 0 || nLevel < 0 || nLevel >= NUM_MAGE_LEVELS)
        return;
    RemoveMemorizedCopies(*this, m_memorizedMage[nLevel], m_memorizationMage[nLevel], n);
}

void CGameSprite::RemoveMemorizedPriestSpells(int32_t nLevel, int32_t n)
{
    if (n <= 0 || nLevel < 0 || nLevel >= NUM_PRIEST_LEVELS)
        return;
    RemoveMemorizedCopies(*this, m_memorizedPriest[nLevel], m_memorizationPriest[nLevel], n);
}
