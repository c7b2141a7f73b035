// Opcodes 26, 122, 123, 143 and 149: items made, replaced and destroyed by
// effects, cursed items taken off, and the identification that does nothing.
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameObject.h"
#include "worldscreen/ZvVtxButtonArray.h"

#include <algorithm>
#include <new>
#include <vector>

namespace itemopcodes {

using Equipment = CGameSpriteEquipment;

constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;
constexpr uint32_t kItemCursed = 0x10;
constexpr int32_t kStopRecurringText = 1;
// The whole inventory, the party backpack and a creature's backpack.
constexpr int32_t kLastSlot = Equipment::NUM_SLOTS - 1;
constexpr int32_t kCreatureFirstSlot = Equipment::SLOT_FIRST_QUICK_ITEM;
constexpr int32_t kCreatureLastSlot = Equipment::SLOT_OVERRIDE_WEAPON;

bool IsPartyMember(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(creature.GetId()) != -1;
}

bool ItemResourceExists(const CResourceName& name)
{
    return g_pDravek != nullptr && g_pDravek->m_dimm.m_keyTable.FindEntry(name, CItem::ResourceType) != nullptr;
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

// The slots where the creature keeps what it receives: the party backpack
// for a party member, the wider backpack for any other creature; false for
// an object that keeps no items.
bool BackpackOf(CGameSprite& creature, int32_t& nFirst, int32_t& nLast)
{
    if (IsPartyMember(creature)) {
        nFirst = Equipment::SLOT_FIRST_INVENTORY;
        nLast = Equipment::SLOT_LAST_INVENTORY;
        return true;
    }
    if (creature.GetObjectType() == CGameObject::TYPE_CREATURE) {
        nFirst = kCreatureFirstSlot;
        nLast = kCreatureLastSlot;
        return true;
    }
    return false;
}

// The first empty slot of the range, or -1.
int32_t FirstEmptySlot(CGameSprite& creature, int32_t nFirst, int32_t nLast)
{
    for (int32_t nSlot = nFirst; nSlot <= nLast; ++nSlot)
        if (creature.m_equipment.m_items[nSlot] == nullptr)
            return nSlot;
    return -1;
}

// The DESTROY_ITEM that takes a timed item away again when the effect that
// made it ends: it waits for the ticks this effect has left. Owned by the
// caller.
CGameEffect* MakeFollowUp(const CGameEffect& effect)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DESTROY_ITEM, 0, 0, CGameEffect::TIMING_DELAYED_PERMANENT,
                     static_cast<int32_t>(effect.duration - GameTime()));
    CGameEffect* pFollowUp = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pFollowUp != nullptr)
        pFollowUp->resource = effect.resource;
    return pFollowUp;
}

// A permanent effect's item stays: its follow-up is dropped.
void HandOver(const CGameEffect& effect, CGameEffect* pFollowUp, CGameSprite* target)
{
    if (pFollowUp == nullptr)
        return;
    if (IsPermanent(effect))
        delete pFollowUp;
    else
        target->AddEffect(pFollowUp, kTimedList, kNoSave);
}

} // namespace itemopcodes

bool IsEquippedSlot(CGameSprite& creature, int32_t slot)
{
    if (slot <= CGameSpriteEquipment::SLOT_LAST_WORN)
        return true;
    const int32_t nSelected = creature.m_equipment.m_selectedWeapon;
    if (slot == nSelected)
        return true;
    return slot == creature.GetLauncherSlot(nSelected, creature.m_equipment.m_selectedAbility);
}

// ---- Opcode 26 ---------------------------------------------------------------------------------

CGameEffect* CGameEffectRemoveCurse::Copy()
{
    return CopyAs<CGameEffectRemoveCurse>();
}

int32_t CGameEffectRemoveCurse::ApplyEffect(CGameSprite* target)
{
    using namespace itemopcodes;
    if (param2 == kStopRecurringText) {
        target->m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_RECURRING_TEXT, target->m_effects.currentPosition, -1);
        target->m_effectTimers.StopAllOfKind(CEffectStep::KIND_RECURRING_TEXT);
        done = 1;
        return 1;
    }

    Equipment& equipment = target->m_equipment;
    const int32_t nSelected = equipment.m_selectedWeapon;
    const int32_t nAbility = equipment.m_selectedAbility;
    const int32_t nLauncherSlot = target->GetLauncherSlot(nSelected, nAbility);
    int32_t nFirst = 0;
    int32_t nLast = -1;
    const bool bHasBackpack = BackpackOf(*target, nFirst, nLast);
    bool bReselect = false;
    // An item moved up into the backpack is met again later in the scan; it
    // has been dealt with and must not be moved on, or dropped, a second time.
    std::vector<CItem*> moved;

    for (int32_t nSlot = 0; nSlot <= kLastSlot; ++nSlot) {
        CItem* pItem = equipment.m_items[nSlot];
        if (pItem == nullptr || std::find(moved.begin(), moved.end(), pItem) != moved.end() ||
            (pItem->GetItemFlags() & kItemCursed) == 0)
            continue;

        if (nSlot <= Equipment::SLOT_LAST_WORN) {
            target->UnequipSlot(nSlot);
        } else if (nSlot == nSelected) {
            target->UnequipSlot(nSlot);
            bReselect = true;
            CAbilityKey key;
            key.m_type = 2;
            key.m_slot = static_cast<int16_t>(nSlot);
            key.m_ability = static_cast<int16_t>(nAbility);
            key.m_target = -1;
            target->UpdateQuickSlots(key, 0, TRUE);
        } else if (nSlot == nLauncherSlot) {
            // The slot unequip leaves a launcher alone unless it is the
            // selected slot itself, which would keep its effects on the
            // creature after it has left the slot.
            pItem->Unequip(target, TRUE, FALSE);
            bReselect = true;
        }

        if (!bHasBackpack)
            continue;
        const int32_t nFree = FirstEmptySlot(*target, nFirst, nLast);
        equipment.m_items[nSlot] = nullptr;
        if (nFree == -1) {
            target->DropItemOnGround(pItem);
        } else {
            equipment.m_items[nFree] = pItem;
            moved.push_back(pItem);
        }
    }

    if (bReselect)
        target->SelectBestMeleeWeapon();
    PostGameMessage(new CMessageSetInventory(target, target->GetId(), target->GetId()));
    done = 1;
    return 1;
}

// ---- Opcode 122 --------------------------------------------------------------------------------

CGameEffect* CGameEffectCreateItem::Copy()
{
    return CopyAs<CGameEffectCreateItem>();
}

// The follow-up goes to the creature only with an item: handed over without
// one it would later destroy some other item of the name the creature
// happens to carry.
int32_t CGameEffectCreateItem::ApplyEffect(CGameSprite* target)
{
    using namespace itemopcodes;
    CGameEffect* pFollowUp = MakeFollowUp(*this);
    done = 1;
    if (!ItemResourceExists(resource)) {
        delete pFollowUp;
        return 1;
    }
    int32_t nFirst = 0;
    int32_t nLast = -1;
    const int32_t nFree = BackpackOf(*target, nFirst, nLast) ? FirstEmptySlot(*target, nFirst, nLast) : -1;
    CItem* pItem = nFree != -1 ? new (std::nothrow) CItem(resource, 0, 0, 0, 0, 0) : nullptr;
    if (pItem == nullptr) {
        delete pFollowUp;
        return 1;
    }
    target->m_equipment.m_items[nFree] = pItem;
    HandOver(*this, pFollowUp, target);
    return 1;
}

// ---- Opcode 123 --------------------------------------------------------------------------------

CGameEffect* CGameEffectDestroyItem::Copy()
{
    return CopyAs<CGameEffectDestroyItem>();
}

// Only an item whose effects are on the creature is unequipped: unequipping
// one from the backpack would take the effects of an equal item still worn,
// and reset the look of what the creature wears.
int32_t CGameEffectDestroyItem::ApplyEffect(CGameSprite* target)
{
    using namespace itemopcodes;
    Equipment& equipment = target->m_equipment;
    for (int32_t nSlot = 0; nSlot <= kLastSlot; ++nSlot) {
        CItem* pItem = equipment.m_items[nSlot];
        if (pItem == nullptr || pItem->m_resRef != resource)
            continue;
        const bool bEquipped = IsEquippedSlot(*target, nSlot);
        equipment.m_items[nSlot] = nullptr;
        if (bEquipped)
            pItem->Unequip(target, TRUE, FALSE);
        DisposeItem(pItem);
        break;
    }
    target->m_effectsDirty = TRUE;
    done = 1;
    return 1;
}

// ---- Opcode 143 --------------------------------------------------------------------------------

CGameEffect* CGameEffectReplaceItem::Copy()
{
    return CopyAs<CGameEffectReplaceItem>();
}

// A param1 outside 0..46 names no slot: nothing changes and the effect ends.
int32_t CGameEffectReplaceItem::ApplyEffect(CGameSprite* target)
{
    using namespace itemopcodes;
    if (param1 < 0 || param1 > kLastSlot) {
        done = 1;
        return 1;
    }
    CGameEffect* pFollowUp = MakeFollowUp(*this);
    CItem* pItem = new (std::nothrow) CItem(resource, 0, 0, 0, 0, 0);
    if (pItem == nullptr) {
        // Tried again on the next pass.
        delete pFollowUp;
        return 1;
    }
    Equipment& equipment = target->m_equipment;
    if (CItem* pOld = equipment.m_items[param1]) {
        target->UnequipSlot(param1);
        equipment.m_items[param1] = nullptr;
        delete pOld;
    }
    equipment.m_items[param1] = pItem;
    target->EquipSlot(param1);
    HandOver(*this, pFollowUp, target);
    done = 1;
    return 1;
}

// ---- Opcode 149 --------------------------------------------------------------------------------

CGameEffect* CGameEffectIdentify::Copy()
{
    return CopyAs<CGameEffectIdentify>();
}

int32_t CGameEffectIdentify::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}
