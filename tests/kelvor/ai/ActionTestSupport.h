// What the creature-action tests share: the results of one step of an
// action, the centre of a search-map cell, the selector bound to one object,
// an area whose fog is all seen, and a weapon in hand.
#pragma once

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "object/CGameAIBase.h"
#include "object/CGameObject.h"
#include "script/CAIObjectType.h"

#include "fixtures/GameFormatWriter.h"

#include <cstdint>
#include <string>

namespace aitest {

// One step of an action: done, failed, or running on (the actions that may
// be interrupted between steps give kRunning, those that may not kBusy).
constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = CGameAIBase::ACTION_INTERRUPTABLE;
constexpr int16_t kBusy = CGameAIBase::ACTION_NORMAL;

// The pixel at the centre of search-map cell (x, y); a cell is 16 by 12
// pixels.
inline POINT Centre(int32_t x, int32_t y)
{
    return {x * 16 + 8, y * 12 + 6};
}

// The selector bound to one object.
inline CAIObjectType Bound(const CGameObject& object)
{
    return CAIObjectType(0, 0, 0, 0, 0, 0, 0, object.GetId());
}

// Every cell of the area's fog seen, so that sight tests pass on it.
inline void SeeWholeArea(CGameArea& area)
{
    for (int32_t y = 0; y < area.visibility.height; ++y)
        for (int32_t x = 0; x < area.visibility.width; ++x)
            *area.visibility.CellAt(x, y) = 0xFF;
}

// A weapon item of one ability of that type (1 melee, 2 missile, 4
// launcher), range 1, with the charges and their depletion kind.
inline std::string WeaponItemFile(uint8_t nType, uint16_t nCharges = 0, uint16_t nDepletion = 0)
{
    fixtures::AbilityFileWriter::ItemAbility ability;
    ability.type = nType;
    ability.range = 1;
    ability.charges = nCharges;
    ability.chargeDepletion = nDepletion;
    fixtures::AbilityFileWriter::ItemHeader header;
    header.itemType = 20;
    return fixtures::AbilityFileWriter::Item().SetItemHeader(header).AddItemAbility(ability).Bytes();
}

// The item in the creature's first weapon slot, selected with its first
// ability; a usage count of 0 makes a charged item spent. The creature owns
// the item.
inline void Arm(CGameSprite* pCreature, const char* szItem, int16_t nUses = 1)
{
    constexpr int32_t kSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
    pCreature->m_equipment.m_items[kSlot] = new CItem(CResourceName(szItem), nUses, nUses, nUses, 0, 0);
    pCreature->m_equipment.m_selectedWeapon = kSlot;
    pCreature->m_equipment.m_selectedAbility = 0;
}

} // namespace aitest
