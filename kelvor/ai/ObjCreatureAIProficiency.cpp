// The weapon proficiencies and unspent points kept in the creature's base
// record, and the level at which the creature casts a spell.
#include "creature/ObjCreature.h"

#include "game/CSpell.h"

#include <algorithm>

namespace proficiency {

constexpr int32_t SLOT_COUNT = 6;
constexpr uint8_t CURRENT_MASK = 0x07;   // bits 0..2: the current level
constexpr uint8_t SAVED_MASK = 0x38;     // bits 3..5: the saved level
constexpr int SAVED_SHIFT = 3;

// Scripts name the slot, so a slot outside 0..5 must not reach some other
// field of the record: it reads 0 and changes nothing.
bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < SLOT_COUNT;
}

} // namespace proficiency

int32_t CGameSprite::GetProficiencyPoints()
{
    return m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET];
}

void CGameSprite::SetProficiencyPoints(int32_t value)
{
    m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET] = static_cast<uint8_t>(value);
}

int32_t CGameSprite::GetProficiency(int32_t slot)
{
    if (!proficiency::IsSlot(slot))
        return 0;
    return m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot] & proficiency::CURRENT_MASK;
}

// Bits 6 and 7 of the slot's byte belong to something else and stay.
void CGameSprite::SetProficiency(int32_t slot, int32_t level)
{
    if (!proficiency::IsSlot(slot))
        return;
    uint8_t& nByte = m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot];
    nByte = static_cast<uint8_t>((nByte & ~proficiency::CURRENT_MASK) | (level & proficiency::CURRENT_MASK));
}

int32_t CGameSprite::GetSavedProficiency(int32_t slot)
{
    if (!proficiency::IsSlot(slot))
        return 0;
    return (m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot] & proficiency::SAVED_MASK) >>
           proficiency::SAVED_SHIFT;
}

void CGameSprite::SetSavedProficiency(int32_t slot, int32_t level)
{
    if (!proficiency::IsSlot(slot))
        return;
    uint8_t& nByte = m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot];
    nByte = static_cast<uint8_t>((nByte & ~proficiency::SAVED_MASK) |
                                 ((level << proficiency::SAVED_SHIFT) & proficiency::SAVED_MASK));
}

void CGameSprite::SwapProficiency(int32_t slot)
{
    const int32_t nCurrent = GetProficiency(slot);
    const int32_t nSaved = GetSavedProficiency(slot);
    SetProficiency(slot, nSaved);
    SetSavedProficiency(slot, nCurrent);
}

void CGameSprite::SwapAllProficiencies()
{
    for (int32_t slot = 0; slot < proficiency::SLOT_COUNT; ++slot)
        SwapProficiency(slot);
}

// The better of the two levels stays; the saved one is spent.
void CGameSprite::CommitProficiency(int32_t slot)
{
    const int32_t nCurrent = GetProficiency(slot);
    const int32_t nSaved = GetSavedProficiency(slot);
    SetProficiency(slot, std::max(nCurrent, nSaved));
    SetSavedProficiency(slot, 0);
}

void CGameSprite::CommitAllProficiencies()
{
    for (int32_t slot = 0; slot < proficiency::SLOT_COUNT; ++slot)
        CommitProficiency(slot);
}

// The creature's level for the spell's kind (mage, priest, or the average
// level for any other). Only the low 8 bits count: the statistics report a
// low-level paladin's priest level as -255, which comes out as 1.
int32_t CGameSprite::GetCasterLevel(CSpell* spell)
{
    if (spell == nullptr)
        return 1;
    const uint8_t nClass = m_typeAI.GetClass();
    int32_t nLevel;
    switch (spell->GetSpellType()) {
    case 1:
        nLevel = m_derivedStats.GetWizardCasterLevel(nClass);
        break;
    case 2:
        nLevel = m_derivedStats.GetPriestCasterLevel(nClass);
        break;
    default:
        nLevel = m_derivedStats.GetAverageLevel(nClass);
        break;
    }
    return nLevel & 0xFF;
}
