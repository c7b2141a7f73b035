// The creature's known and memorised spells and innate abilities: the lists
// by type and level, memorising and unmemorising, the memorisation limits,
// and the class-derived values of the statistics recomputation.
#include "creature/ObjCreature.h"

#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"

#include <algorithm>

namespace {

// The type value of known spells and memorisation entries.
constexpr uint16_t kSpellTypePriest = 0;
constexpr uint16_t kSpellTypeMage = 1;
constexpr uint16_t kSpellTypeInnate = 2;

// Event feedback naming a newly granted innate ability.
constexpr int16_t kFeedbackInnateGranted = 36;

// The thief level that picks the last column of the backstab table.
constexpr int32_t kBackstabMaxLevel = 13;

// The class whose turning level counts from its own level.
constexpr uint8_t kClassPaladin = 6;

bool IsPriestLevel(int32_t nLevel)
{
    return nLevel >= 0 && nLevel < CGameSprite::NUM_PRIEST_LEVELS;
}

bool IsMageLevel(int32_t nLevel)
{
    return nLevel >= 0 && nLevel < CGameSprite::NUM_MAGE_LEVELS;
}

// Innate abilities have one level, 0.
bool IsInnateLevel(int32_t nLevel)
{
    return nLevel == 0;
}

CMemorizedSpell* MemorizedEntry(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, int32_t n)
{
    if (n < 0 || n >= list.GetCount())
        return nullptr;
    return list.GetAt(list.FindIndex(n));
}

CRuleTables* RuleTables()
{
    if (Game() == nullptr)
        return nullptr;
    return &Game()->m_ruleTables;
}

} // namespace

// ---- The steps the three families share ----

int32_t CGameSprite::FindSpellInList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name)
{
    int32_t n = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++n) {
        if (list.GetNext(pos)->m_resRef == name)
            return n;
    }
    return -1;
}

// Adding a name the list already has changes nothing but still succeeds.
BOOL CGameSprite::AddSpellToList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name,
                                 int32_t nLevel, uint16_t nType)
{
    if (FindSpellInList(list, name) != -1)
        return TRUE;
    CKnownSpell* pSpell = new CKnownSpell;
    pSpell->m_resRef = name;
    pSpell->m_level = static_cast<uint16_t>(nLevel);
    pSpell->m_type = nType;
    list.AddTail(pSpell);
    return TRUE;
}

BOOL CGameSprite::RemoveSpellFromList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const POSITION current = pos;
        CKnownSpell* pSpell = list.GetNext(pos);
        if (pSpell->m_resRef == name) {
            list.RemoveAt(current);
            delete pSpell;
            return TRUE;
        }
    }
    return FALSE;
}

CKnownSpell* CGameSprite::GetSpellListEntry(CTypedPtrList<CPtrList, CKnownSpell*>& list, int32_t n)
{
    if (n < 0 || n >= list.GetCount())
        return nullptr;
    return list.GetAt(list.FindIndex(n));
}

// The limit is checked against the list itself, not against the count the
// memorisation entry keeps.
BOOL CGameSprite::MemorizeFromList(CTypedPtrList<CPtrList, CKnownSpell*>& known,
                                   CTypedPtrList<CPtrList, CMemorizedSpell*>& memorized, CMemorizationInfo* pInfo,
                                   uint16_t nLimit, int32_t n, int32_t& nIndex)
{
    if (pInfo == nullptr)
        return FALSE;
    if (memorized.GetCount() + 1 > nLimit)
        return FALSE;
    const CKnownSpell* pKnown = GetSpellListEntry(known, n);
    if (pKnown == nullptr)
        return FALSE;
    CMemorizedSpell* pCopy = new CMemorizedSpell;
    pCopy->m_resRef = pKnown->m_resRef;
    memorized.AddTail(pCopy);
    nIndex = memorized.GetCount() - 1;
    ++pInfo->m_memorizedCount;
    return TRUE;
}

BOOL CGameSprite::UnmemorizeFromList(CTypedPtrList<CPtrList, CMemorizedSpell*>& memorized, CMemorizationInfo* pInfo,
                                     int32_t n)
{
    if (n < 0 || n >= memorized.GetCount())
        return FALSE;
    const POSITION pos = memorized.FindIndex(n);
    delete memorized.GetAt(pos);
    memorized.RemoveAt(pos);
    if (pInfo != nullptr && pInfo->m_memorizedCount > 0)
        --pInfo->m_memorizedCount;
    return TRUE;
}

void CGameSprite::SetMemorizationCount(CMemorizationInfo*& pInfo, int32_t nLevel, uint16_t nCount, uint16_t nType)
{
    if (pInfo == nullptr)
        pInfo = new CMemorizationInfo;
    pInfo->m_level = static_cast<uint16_t>(nLevel);
    pInfo->m_memorizable = nCount;
    pInfo->m_memorizableAfterEffects = nCount;
    pInfo->m_type = nType;
}

// ---- Known spells ----

CKnownSpell* CGameSprite::GetKnownPriestSpell(int32_t nLevel, int32_t n)
{
    return IsPriestLevel(nLevel) ? GetSpellListEntry(m_knownSpells[nLevel], n) : nullptr;
}

CKnownSpell* CGameSprite::GetKnownMageSpell(int32_t nLevel, int32_t n)
{
    return IsMageLevel(nLevel) ? GetSpellListEntry(m_knownSpells[KNOWN_LIST_FIRST_MAGE + nLevel], n) : nullptr;
}

CKnownSpell* CGameSprite::GetKnownInnateAbility(int32_t nLevel, int32_t n)
{
    return IsInnateLevel(nLevel) ? GetSpellListEntry(m_knownSpells[KNOWN_LIST_INNATE], n) : nullptr;
}

int32_t CGameSprite::FindKnownPriestSpell(const CResourceName& name, int32_t nLevel)
{
    return IsPriestLevel(nLevel) ? FindSpellInList(m_knownSpells[nLevel], name) : -1;
}

int32_t CGameSprite::FindKnownMageSpell(const CResourceName& name, int32_t nLevel)
{
    return IsMageLevel(nLevel) ? FindSpellInList(m_knownSpells[KNOWN_LIST_FIRST_MAGE + nLevel], name) : -1;
}

int32_t CGameSprite::FindKnownInnateAbility(const CResourceName& name, int32_t nLevel)
{
    return IsInnateLevel(nLevel) ? FindSpellInList(m_knownSpells[KNOWN_LIST_INNATE], name) : -1;
}

BOOL CGameSprite::AddKnownPriestSpell(const CResourceName& name, int32_t nLevel)
{
    return IsPriestLevel(nLevel) && AddSpellToList(m_knownSpells[nLevel], name, nLevel, kSpellTypePriest);
}

BOOL CGameSprite::AddKnownMageSpell(const CResourceName& name, int32_t nLevel)
{
    return IsMageLevel(nLevel) &&
           AddSpellToList(m_knownSpells[KNOWN_LIST_FIRST_MAGE + nLevel], name, nLevel, kSpellTypeMage);
}

BOOL CGameSprite::AddKnownInnateAbility(const CResourceName& name, int32_t nLevel)
{
    return IsInnateLevel(nLevel) && AddSpellToList(m_knownSpells[KNOWN_LIST_INNATE], name, nLevel, kSpellTypeInnate);
}

BOOL CGameSprite::RemoveKnownPriestSpell(const CResourceName& name, int32_t nLevel)
{
    return IsPriestLevel(nLevel) && RemoveSpellFromList(m_knownSpells[nLevel], name);
}

BOOL CGameSprite::RemoveKnownMageSpell(const CResourceName& name, int32_t nLevel)
{
    return IsMageLevel(nLevel) && RemoveSpellFromList(m_knownSpells[KNOWN_LIST_FIRST_MAGE + nLevel], name);
}

BOOL CGameSprite::RemoveKnownInnateAbility(const CResourceName& name, int32_t nLevel)
{
    return IsInnateLevel(nLevel) && RemoveSpellFromList(m_knownSpells[KNOWN_LIST_INNATE], name);
}

// ---- Memorised copies ----

CMemorizedSpell* CGameSprite::GetMemorizedPriestSpell(int32_t nLevel, int32_t n)
{
    return IsPriestLevel(nLevel) ? MemorizedEntry(m_memorizedPriest[nLevel], n) : nullptr;
}

CMemorizedSpell* CGameSprite::GetMemorizedMageSpell(int32_t nLevel, int32_t n)
{
    return IsMageLevel(nLevel) ? MemorizedEntry(m_memorizedMage[nLevel], n) : nullptr;
}

CMemorizedSpell* CGameSprite::GetMemorizedInnateAbility(int32_t nLevel, int32_t n)
{
    return IsInnateLevel(nLevel) ? MemorizedEntry(m_memorizedInnate, n) : nullptr;
}

// Priest and mage limits follow the derived statistics, so bonuses and
// effects count; the innate limit is the creature's own entry.
BOOL CGameSprite::MemorizePriestSpell(int32_t nLevel, int32_t n, int32_t& nIndex)
{
    if (!IsPriestLevel(nLevel))
        return FALSE;
    return MemorizeFromList(m_knownSpells[nLevel], m_memorizedPriest[nLevel], m_memorizationPriest[nLevel],
                            m_derivedStats.m_priestLevelInfo[nLevel].m_memorizable, n, nIndex);
}

BOOL CGameSprite::MemorizeMageSpell(int32_t nLevel, int32_t n, int32_t& nIndex)
{
    if (!IsMageLevel(nLevel))
        return FALSE;
    return MemorizeFromList(m_knownSpells[KNOWN_LIST_FIRST_MAGE + nLevel], m_memorizedMage[nLevel],
                            m_memorizationMage[nLevel], m_derivedStats.m_mageLevelInfo[nLevel].m_memorizable, n,
                            nIndex);
}

BOOL CGameSprite::MemorizeInnateAbility(int32_t nLevel, int32_t n, int32_t& nIndex)
{
    if (!IsInnateLevel(nLevel) || m_memorizationInnate == nullptr)
        return FALSE;
    return MemorizeFromList(m_knownSpells[KNOWN_LIST_INNATE], m_memorizedInnate, m_memorizationInnate,
                            m_memorizationInnate->m_memorizable, n, nIndex);
}

BOOL CGameSprite::UnmemorizePriestSpell(int32_t nLevel, int32_t n)
{
    return IsPriestLevel(nLevel) && UnmemorizeFromList(m_memorizedPriest[nLevel], m_memorizationPriest[nLevel], n);
}

BOOL CGameSprite::UnmemorizeMageSpell(int32_t nLevel, int32_t n)
{
    return IsMageLevel(nLevel) && UnmemorizeFromList(m_memorizedMage[nLevel], m_memorizationMage[nLevel], n);
}

BOOL CGameSprite::UnmemorizeInnateAbility(int32_t nLevel, int32_t n)
{
    return IsInnateLevel(nLevel) && UnmemorizeFromList(m_memorizedInnate, m_memorizationInnate, n);
}

void CGameSprite::SetPriestMemorizationCount(int32_t nLevel, uint16_t nCount)
{
    if (IsPriestLevel(nLevel))
        SetMemorizationCount(m_memorizationPriest[nLevel], nLevel, nCount, kSpellTypePriest);
}

void CGameSprite::SetMageMemorizationCount(int32_t nLevel, uint16_t nCount)
{
    if (IsMageLevel(nLevel))
        SetMemorizationCount(m_memorizationMage[nLevel], nLevel, nCount, kSpellTypeMage);
}

void CGameSprite::SetInnateMemorizationCount(int32_t nLevel, uint16_t nCount)
{
    if (IsInnateLevel(nLevel))
        SetMemorizationCount(m_memorizationInnate, nLevel, nCount, kSpellTypeInnate);
}

// ---- Innate abilities granted and withdrawn ----

// Each grant raises the limit by one and adds one ready use. A creature
// file may hold more copies than its limit; then the raised limit and the
// known entry stay but no copy is added.
void CGameSprite::AddInnateAbility(const CResourceName& name, BOOL bShowFeedback)
{
    const uint16_t nLimit = m_memorizationInnate != nullptr ? m_memorizationInnate->m_memorizable : 0;
    SetInnateMemorizationCount(0, static_cast<uint16_t>(nLimit + 1));
    AddKnownInnateAbility(name, 0);
    const int32_t nKnown = FindKnownInnateAbility(name, 0);
    int32_t nIndex = -1;
    if (MemorizeInnateAbility(0, nKnown, nIndex)) {
        if (CMemorizedSpell* pCopy = GetMemorizedInnateAbility(0, nIndex))
            pCopy->m_flags |= CMemorizedSpell::FLAG_READY;
    }
    if (!bShowFeedback)
        return;
    CSpell spell(name);
    if (spell.m_pResource != nullptr)
        ShowEventFeedback(kFeedbackInnateGranted, 0, 0, 0, spell.GetName());
}

// Takes one copy and one from the limit away, and one use off every quick
// spell button of the ability.
void CGameSprite::RemoveInnateAbility(const CResourceName& name)
{
    RemoveKnownInnateAbility(name, 0);
    for (POSITION pos = m_memorizedInnate.GetHeadPosition(); pos != nullptr;) {
        const POSITION current = pos;
        CMemorizedSpell* pCopy = m_memorizedInnate.GetNext(pos);
        if (pCopy->m_resRef != name)
            continue;
        m_memorizedInnate.RemoveAt(current);
        delete pCopy;
        // A copy without an entry (the file's doing) leaves an entry of 1.
        if (m_memorizationInnate == nullptr)
            SetInnateMemorizationCount(0, 1);
        else
            SetInnateMemorizationCount(
                0, static_cast<uint16_t>(std::max<int32_t>(m_memorizationInnate->m_memorizable - 1, 0)));
        break;
    }
    CAbilityKey key;
    key.m_type = 1;
    key.m_resRef = name;
    UpdateQuickSlots(key, -1, FALSE);
}

// ---- Class-derived values ----

// A paladin turns as a priest two levels lower; every other class by the
// level of its priest part (0 without one).
int16_t CGameSprite::GetTurnUndeadLevel()
{
    const uint8_t nClass = m_typeAI.GetClass();
    if (nClass == kClassPaladin) {
        const int32_t nLevel = m_derivedStats.GetClassLevel(kClassPaladin, kClassPaladin);
        return static_cast<int16_t>(nLevel < 2 ? 0 : nLevel - 2);
    }
    return m_derivedStats.GetPriestLevel(nClass);
}

// The thief level, at most 13, picks the column of the backstab table's
// first row.
int16_t CGameSprite::GetBackstabMultiplier()
{
    CRuleTables* pRules = RuleTables();
    if (pRules == nullptr)
        return 0;
    const int32_t nLevel = std::min<int32_t>(m_derivedStats.GetThiefLevel(m_typeAI.GetClass()), kBackstabMaxLevel);
    return static_cast<int16_t>(pRules->Backstab.GetAtInt(nLevel, 0));
}

int16_t CGameSprite::GetLayOnHandsAmount()
{
    CRuleTables* pRules = RuleTables();
    return pRules != nullptr ? static_cast<int16_t>(pRules->GetLayOnHandsAmount(m_typeAI, m_derivedStats)) : 0;
}
