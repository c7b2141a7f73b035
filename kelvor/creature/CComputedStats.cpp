// The computed statistics record: construction, its owning lists, and the
// class-level and experience helpers every rule lookup reads. Reloading from
// the creature file, the arithmetic of the bonus pass and marshalling come
// with the creature's statistics code.
#include "creature/CComputedStats.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "script/CAIObjectType.h"

// ---------------------------------------------------------------------------
// Owning lists

CStatEntryList::~CStatEntryList()
{
    Clear();
}

void CStatEntryList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

CObjectSelectorList::~CObjectSelectorList()
{
    Clear();
}

void CObjectSelectorList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// The given selector (an object's own) fits one of the listed ones.
BOOL CObjectSelectorList::MatchesAny(const CAIObjectType& selector) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (selector.MatchSelector(*GetNext(pos), FALSE, FALSE))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Construction

// The scalars start at 0 through their initialisers and the lists empty;
// filling the spell-level tables is the creature statistics' reload.
CComputedStats::CComputedStats() = default;

// Each list frees its own elements.
CComputedStats::~CComputedStats() = default;

// ---------------------------------------------------------------------------
// Class levels and experience

namespace {

// Which level byte holds a component of a class combination without
// per-class progress: 1, 2 or 3.
int LevelByteOf(uint8_t nClassId, uint8_t nComponentId)
{
    switch (nClassId) {
    case CComputedStats::CLASS_FIGHTER_MAGE:
        return nComponentId == CComputedStats::CLASS_MAGE ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_CLERIC:
        return nComponentId == CComputedStats::CLASS_CLERIC ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_THIEF:
        return nComponentId == CComputedStats::CLASS_THIEF ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_MAGE_THIEF:
        if (nComponentId == CComputedStats::CLASS_MAGE)
            return 2;
        return nComponentId == CComputedStats::CLASS_THIEF ? 3 : 1;
    case CComputedStats::CLASS_MAGE_THIEF:
    case CComputedStats::CLASS_CLERIC_THIEF:
        return nComponentId == CComputedStats::CLASS_THIEF ? 2 : 1;
    case CComputedStats::CLASS_CLERIC_MAGE:
        return nComponentId == CComputedStats::CLASS_MAGE ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_DRUID:
        return (nComponentId == CComputedStats::CLASS_CLERIC || nComponentId == CComputedStats::CLASS_DRUID) ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_MAGE_CLERIC:
        if (nComponentId == CComputedStats::CLASS_MAGE)
            return 2;
        return nComponentId == CComputedStats::CLASS_CLERIC ? 3 : 1;
    case CComputedStats::CLASS_CLERIC_RANGER:
        return (nComponentId == CComputedStats::CLASS_FIGHTER || nComponentId == CComputedStats::CLASS_RANGER) ? 2
                                                                                                              : 1;
    default:
        return 1;
    }
}

// Under per-class progress the component alone decides.
int PerClassLevelByteOf(uint8_t nComponentId)
{
    if (nComponentId == CComputedStats::CLASS_MAGE)
        return 2;
    if (nComponentId == CComputedStats::CLASS_THIEF)
        return 3;
    return 1;
}

bool IsTripleClass(uint8_t nClassId)
{
    return nClassId == CComputedStats::CLASS_FIGHTER_MAGE_THIEF ||
           nClassId == CComputedStats::CLASS_FIGHTER_MAGE_CLERIC;
}

bool IsDoubleClass(uint8_t nClassId)
{
    return (nClassId >= CComputedStats::CLASS_FIGHTER_MAGE && nClassId <= CComputedStats::CLASS_FIGHTER_THIEF) ||
           (nClassId >= CComputedStats::CLASS_MAGE_THIEF && nClassId <= CComputedStats::CLASS_FIGHTER_DRUID) ||
           nClassId == CComputedStats::CLASS_CLERIC_RANGER;
}

} // namespace

uint8_t CComputedStats::GetClassLevel(uint8_t nClassId, uint8_t nComponentId) const
{
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    return nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3);
}

void CComputedStats::SetClassLevel(uint8_t nClassId, uint8_t nComponentId, uint8_t nValue)
{
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    (nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3)) = nValue;
}

uint32_t* CComputedStats::GetExperiencePtr(uint8_t nComponentId)
{
    if (m_perClassProgress != 0) {
        if (nComponentId == CLASS_MAGE)
            return &m_experienceMage;
        if (nComponentId == CLASS_THIEF)
            return &m_experienceThief;
    }
    return &m_experience;
}

uint32_t CComputedStats::GetClassExperience(uint8_t nClassId, uint8_t nComponentId, uint8_t nClassA, uint8_t nClassB)
{
    const uint32_t nPool = *GetExperiencePtr(m_perClassProgress != 0 ? nComponentId : nClassId);
    if (IsTripleClass(nClassId))
        return nPool / 3;
    if (!IsDoubleClass(nClassId))
        return nPool;
    if (nClassId == nClassA)
        return nPool >> 1;
    if (nComponentId == nClassA)
        return nPool;
    // The left class of a dual-classed creature never rises: it counts
    // exactly what its present level needs.
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return 0;
    return g_pKelvorDravek->m_pVtxGame->m_ruleTables.GetExperienceForLevel(nClassB, GetClassLevel(nClassId, nClassB));
}

uint8_t CComputedStats::GetFighterLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_FIGHTER:
    case CLASS_PALADIN:
    case CLASS_RANGER:
        return m_level1;
    case CLASS_FIGHTER_MAGE:
    case CLASS_FIGHTER_CLERIC:
    case CLASS_FIGHTER_THIEF:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_FIGHTER_DRUID:
    case CLASS_FIGHTER_MAGE_CLERIC:
        return GetClassLevel(nClassId, CLASS_FIGHTER);
    case CLASS_CLERIC_RANGER:
        return GetClassLevel(nClassId, CLASS_RANGER);
    default:
        return 0;
    }
}

uint8_t CComputedStats::GetMageLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_MAGE:
    case CLASS_FIGHTER_MAGE:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_MAGE_THIEF:
    case CLASS_CLERIC_MAGE:
    case CLASS_FIGHTER_MAGE_CLERIC:
        return GetClassLevel(nClassId, CLASS_MAGE);
    default:
        return 0;
    }
}

uint8_t CComputedStats::GetThiefLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_THIEF:
    case CLASS_BARD:
        return m_level1;
    case CLASS_FIGHTER_THIEF:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_MAGE_THIEF:
    case CLASS_CLERIC_THIEF:
        return GetClassLevel(nClassId, CLASS_THIEF);
    default:
        return 0;
    }
}

uint8_t CComputedStats::GetPriestLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_CLERIC:
    case CLASS_DRUID:
        return m_level1;
    case CLASS_FIGHTER_CLERIC:
    case CLASS_CLERIC_MAGE:
    case CLASS_CLERIC_THIEF:
    case CLASS_FIGHTER_MAGE_CLERIC:
    case CLASS_CLERIC_RANGER:
        return GetClassLevel(nClassId, CLASS_CLERIC);
    case CLASS_FIGHTER_DRUID:
        return GetClassLevel(nClassId, CLASS_DRUID);
    default:
        return 0;
    }
}

// The level of a class combination: a single class's level, the average of
// two or three levels plus one (rounded down), 0 without a class.
uint8_t CComputedStats::GetAverageLevel(uint8_t nClassId) const
{
    if (nClassId == 0)
        return 0;
    if (IsTripleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2 + m_level3) / 3 + 1);
    if (IsDoubleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2) / 2 + 1);
    return m_level1;
}
