// The creature. Least bodies: construction sets what the rules and the
// selection group read (kind, facing, the empty pending destination); the
// virtual operations do what their base slot does, or nothing, so that the
// family links and tests can build creatures. Reading the creature file,
// drawing, the AI and the effect passes are still to be written.
#include "creature/ObjCreature.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"
#include "app/KvUtil.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "app/CKelvorDravek.h"

#include "util/ByteOrder.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include <algorithm>
#include <cstring>

// ---- Least bodies of the virtual operations, in slot order ----

BOOL CGameSprite::CanSaveGame(DWORD& strRef)
{
    return CGameAIBase::CanSaveGame(strRef);
}

int32_t CGameSprite::EvaluateStatusTrigger(const CScriptTrigger& trigger)
{
    return CGameAIBase::EvaluateStatusTrigger(trigger);
}

int16_t CGameSprite::ShowFloatingText()
{
    return 0;
}

// Least body of the per-tick AI pass: the slow rules of morale and fatigue;
// the scripts and actions come with the creature AI.
void CGameSprite::AIUpdate()
{
    UpdateMorale();
    UpdateFatigue();
}

// ---- Operations the selection group and the items use ----

// The records are copied paths (arrays of cell keys); the parallel list
// holds their lengths.
void CGameSprite::ClearWaypoints()
{
    while (!m_waypointRecords.IsEmpty())
        delete[] static_cast<int32_t*>(m_waypointRecords.RemoveHead());
    m_waypointList.RemoveAll();
}

// ---- Least bodies the messages call; the real work comes with the
// creature's equipment, movement and sound code ----

// Least body until the creature's status is built: every creature counts as
// controllable.
BOOL CGameSprite::IsControllable(int32_t /*unused*/)
{
    return TRUE;
}

// Least body: records the event; its feedback text comes with the
// creature's feedback code.
void CGameSprite::ShowEventFeedback(int16_t code, int16_t /*value*/, int16_t /*flag*/, int16_t /*value2*/,
                                    DWORD /*strRef*/)
{
    m_lastEventFeedback = code;
}

// ---- Least bodies the party services call ----

// Least body: the items stay where they are until the creature's inventory
// code is built; nothing was dropped.
int16_t CGameSprite::DropInventory(uint8_t /*onlyKept*/)
{
    return 0;
}

// ---- Least bodies the creature messages call -----------------------------------------------------

// A bound weapon (item flag 0x10) refuses to be put away when asked to;
// otherwise the weapon in use and its launcher come off, and the new one
// goes on after its launcher. Least body: the ammunition a launcher shoots
// is chosen with the creature AI.
void CGameSprite::SelectWeaponAbility(uint8_t slot, uint8_t ability, uint8_t refuseWhenBound, uint8_t /*revert*/)
{
    if (slot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    CItem* pCurrent = SelectedWeapon();
    if (refuseWhenBound != 0 && pCurrent != nullptr && (pCurrent->GetItemFlags() & 0x10) != 0) {
        ShowEventFeedback(12, 0, 0, 0, 0xFFFFFFFF);
        return;
    }
    if (pCurrent != nullptr) {
        CItem* pLauncher = GetSelectedLauncher();
        pCurrent->Unequip(this, TRUE, FALSE);
        if (pLauncher != nullptr)
            pLauncher->Unequip(this, TRUE, FALSE);
    }
    m_equipment.m_selectedWeapon = slot;
    m_equipment.m_selectedAbility = ability;
    m_shownWeaponSlot = slot;
    m_shownWeaponAbility = ability;
    if (CItem* pWeapon = m_equipment.m_items[slot]) {
        if (CItem* pLauncher = GetSelectedLauncher())
            pLauncher->Equip(this, FALSE);
        pWeapon->Equip(this, FALSE);
    }
}

// Least body: alive while the dead state bit is clear.
BOOL CGameSprite::IsAlive()
{
    return (GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

// ---- Least bodies the status triggers read ------------------------------------------------

int16_t CGameSprite::GetCounter(int32_t index)
{
    return index >= 0 && index < NUM_COUNTERS ? m_counters[index] : 0;
}

void CGameSprite::SetCounter(int32_t index, int32_t value)
{
    if (index >= 0 && index < NUM_COUNTERS)
        m_counters[index] = static_cast<int16_t>(value);
}

int16_t CGameSprite::GetBaseHitPoints()
{
    return platform::ReadLE16s(m_baseStats + (OFS_HIT_POINTS - BASE_STATS_OFFSET));
}

uint16_t CGameSprite::GetBaseReputation()
{
    return platform::ReadLE16(m_baseStats + (OFS_REPUTATION - BASE_STATS_OFFSET));
}

uint8_t CGameSprite::GetBaseMorale()
{
    return m_baseStats[OFS_MORALE - BASE_STATS_OFFSET];
}

uint32_t CGameSprite::GetGold()
{
    return platform::ReadLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET));
}

void CGameSprite::SetGold(uint32_t nGold)
{
    platform::WriteLE32(m_baseStats + (OFS_GOLD - BASE_STATS_OFFSET), nGold);
    m_derivedStats.m_gold = nGold;
}

// Proficiency slots 0..5 follow one another in the base record; the low 3
// bits of a slot's byte are its level. Scripts name the slot, so a slot
// outside 0..5 reads 0 rather than some other field of the record.
int32_t CGameSprite::GetProficiency(int32_t slot)
{
    if (slot < 0 || slot > 5)
        return 0;
    return m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot] & 0x7;
}

int32_t CGameSprite::GetProficiencyPoints()
{
    return m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET];
}

void CGameSprite::SetProficiencyPoints(int32_t value)
{
    m_baseStats[OFS_PROFICIENCY_POINTS - BASE_STATS_OFFSET] = static_cast<uint8_t>(value);
}

// The upper five bits of the slot's byte belong to something else and stay.
void CGameSprite::SetProficiency(int32_t slot, int32_t level)
{
    if (slot < 0 || slot > 5)
        return;
    uint8_t& nByte = m_baseStats[OFS_PROFICIENCIES - BASE_STATS_OFFSET + slot];
    nByte = static_cast<uint8_t>((nByte & ~0x7) | (level & 0x7));
}
