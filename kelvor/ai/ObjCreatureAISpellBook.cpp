// Whole-book operations on the creature's spells (forget, restore and
// unmemorise each kind) and the spending of one memorised use of a spell.
#include "creature/ObjCreature.h"

#include "game/CSpell.h"
#include "worldscreen/ZvVtxButtonArray.h"

namespace spellbook {

// One kind of the book: its levels and the single-entry operations on them.
struct Kind {
    int32_t levels;
    CMemorizedSpell* (CGameSprite::*getMemorized)(int32_t nLevel, int32_t n);
    BOOL (CGameSprite::*unmemorize)(int32_t nLevel, int32_t n);
    CKnownSpell* (CGameSprite::*getKnown)(int32_t nLevel, int32_t n);
    BOOL (CGameSprite::*removeKnown)(const CResourceName& name, int32_t nLevel);
};

constexpr Kind PRIEST = {CGameSprite::NUM_PRIEST_LEVELS, &CGameSprite::GetMemorizedPriestSpell,
                         &CGameSprite::UnmemorizePriestSpell, &CGameSprite::GetKnownPriestSpell,
                         &CGameSprite::RemoveKnownPriestSpell};
constexpr Kind MAGE = {CGameSprite::NUM_MAGE_LEVELS, &CGameSprite::GetMemorizedMageSpell,
                       &CGameSprite::UnmemorizeMageSpell, &CGameSprite::GetKnownMageSpell,
                       &CGameSprite::RemoveKnownMageSpell};
constexpr Kind INNATE = {1, &CGameSprite::GetMemorizedInnateAbility, &CGameSprite::UnmemorizeInnateAbility,
                         &CGameSprite::GetKnownInnateAbility, &CGameSprite::RemoveKnownInnateAbility};

// Entry 0 goes while there is one; a list that refuses to give it up ends
// the loop rather than spinning on it.
void UnmemorizeLevel(CGameSprite& creature, const Kind& kind, int32_t nLevel)
{
    while ((creature.*kind.getMemorized)(nLevel, 0) != nullptr) {
        if (!(creature.*kind.unmemorize)(nLevel, 0))
            break;
    }
}

void Unmemorize(CGameSprite& creature, const Kind& kind)
{
    for (int32_t nLevel = 0; nLevel < kind.levels; ++nLevel)
        UnmemorizeLevel(creature, kind, nLevel);
}

void Forget(CGameSprite& creature, const Kind& kind)
{
    for (int32_t nLevel = 0; nLevel < kind.levels; ++nLevel) {
        UnmemorizeLevel(creature, kind, nLevel);
        while (CKnownSpell* pKnown = (creature.*kind.getKnown)(nLevel, 0)) {
            if (!(creature.*kind.removeKnown)(pKnown->m_resRef, nLevel))
                break;
        }
    }
}

// Every memorised copy is ready again; the other flag bits stay.
void Restore(CGameSprite& creature, const Kind& kind)
{
    for (int32_t nLevel = 0; nLevel < kind.levels; ++nLevel) {
        for (int32_t n = 0;; ++n) {
            CMemorizedSpell* pEntry = (creature.*kind.getMemorized)(nLevel, n);
            if (pEntry == nullptr)
                break;
            pEntry->m_flags |= CMemorizedSpell::FLAG_READY;
        }
    }
}

// The memorised list of the spell's kind and level, or null when the level
// is outside the kind's lists (a spell resource of level 0, or above 9 for
// a mage spell, would otherwise index past them).
CTypedPtrList<CPtrList, CMemorizedSpell*>* MemorizedList(CGameSprite& creature, uint16_t nType, int32_t nIndex)
{
    switch (nType) {
    case 2:
        return nIndex >= 0 && nIndex < CGameSprite::NUM_PRIEST_LEVELS ? &creature.m_memorizedPriest[nIndex] : nullptr;
    case 1:
        return nIndex >= 0 && nIndex < CGameSprite::NUM_MAGE_LEVELS ? &creature.m_memorizedMage[nIndex] : nullptr;
    default:
        return nIndex == 0 ? &creature.m_memorizedInnate : nullptr;
    }
}

// The first ready copy whose name is the text byte for byte (case
// included) is used up.
BOOL ExpendFromList(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const CString& spell)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CMemorizedSpell* pEntry = list.GetNext(pos);
        if ((pEntry->m_flags & CMemorizedSpell::FLAG_READY) != 0 && pEntry->m_resRef == spell) {
            pEntry->m_flags &= ~CMemorizedSpell::FLAG_READY;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace spellbook

void CGameSprite::ForgetAllMageSpells() { spellbook::Forget(*this, spellbook::MAGE); }
void CGameSprite::ForgetAllPriestSpells() { spellbook::Forget(*this, spellbook::PRIEST); }
void CGameSprite::ForgetAllInnateAbilities() { spellbook::Forget(*this, spellbook::INNATE); }
void CGameSprite::RestoreMageSpells() { spellbook::Restore(*this, spellbook::MAGE); }
void CGameSprite::RestorePriestSpells() { spellbook::Restore(*this, spellbook::PRIEST); }
void CGameSprite::RestoreInnateAbilities() { spellbook::Restore(*this, spellbook::INNATE); }
void CGameSprite::UnmemorizeAllMageSpells() { spellbook::Unmemorize(*this, spellbook::MAGE); }
void CGameSprite::UnmemorizeAllPriestSpells() { spellbook::Unmemorize(*this, spellbook::PRIEST); }
void CGameSprite::UnmemorizeAllInnateAbilities() { spellbook::Unmemorize(*this, spellbook::INNATE); }

// Uses up one ready memorised copy of the spell, looked for in the list of
// its kind and level; -1 when one was used, -2 when none is ready. The quick
// spell buttons of the spell show one use fewer.
int16_t CGameSprite::ExpendMemorizedSpell(const CString& spell)
{
    const CResourceName name(spell);
    BOOL bUsed = FALSE;
    {
        CSpell holder(name);
        holder.Demand();
        const int32_t nIndex = static_cast<int32_t>(holder.GetLevel()) - 1;
        if (auto* pList = spellbook::MemorizedList(*this, holder.GetSpellType(), nIndex))
            bUsed = spellbook::ExpendFromList(*pList, spell);
        holder.Release();
    }
    if (!bUsed)
        return ACTION_ERROR;
    CAbilityKey key;
    key.m_type = 1;
    key.m_resRef = name;
    UpdateQuickSlots(key, -1, FALSE);
    return ACTION_DONE;
}

// The spell of the first string, or of the spell number int1 when the
// string is empty.
int16_t CGameSprite::ExpendSpellAction()
{
    if (!m_curAction.m_string1.IsEmpty())
        return ExpendMemorizedSpell(m_curAction.m_string1);
    CResourceName name;
    GetSpellResRef(m_curAction.m_int1, name);
    return ExpendMemorizedSpell(name.GetString());
}
