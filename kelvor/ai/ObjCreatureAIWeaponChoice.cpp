// The creature's choice of weapon (best melee weapon, a ranged weapon, the
// shots for a launcher) and the check every use of an item ability passes
// first: used up, vanished or turned into its used-up item, or broken.
#include "creature/ObjCreature.h"

#include "ai/ItemAbilityRecord.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxButtonArray.h"

namespace weaponchoice {


constexpr int32_t kTriggerItemUnusable = 9;
// A breakable item breaks on a roll below this (out of 1000).
constexpr int32_t kBreakBelow = 5;
constexpr const char* kVanishSound = "EFF_M02";

// Held in one of the game's character slots.
bool IsPartyMember(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(creature.GetId()) != -1;
}

CItem* ItemIn(CGameSprite& creature, int32_t nSlot)
{
    return nSlot >= 0 && nSlot < CGameSpriteEquipment::NUM_SLOTS ? creature.m_equipment.m_items[nSlot] : nullptr;
}

uint8_t AbilityType(CItem* pItem, int32_t nAbility)
{
    const BYTE* pAbility = pItem != nullptr ? pItem->GetAbility(nAbility) : nullptr;
    return pAbility != nullptr ? pAbility[itemability::kOfsType] : 0;
}

// Trigger 9 to the creature itself, naming the item (empty without one).
void SendItemUnusable(CGameSprite& creature, const CResourceName* pItemName)
{
    CScriptTrigger trigger(kTriggerItemUnusable, 0);
    if (pItemName != nullptr)
        trigger.m_string1 = pItemName->GetString();
    PostGameMessage(new CMessageAddTrigger(trigger, creature.GetId(), creature.GetId()));
}

// The quick weapon buttons of the selected slot and ability are refreshed
// before a breaking item leaves the selected slot.
void UpdateSelectedWeaponButtons(CGameSprite& creature)
{
    CAbilityKey key;
    key.m_type = 2;
    key.m_slot = creature.m_equipment.m_selectedWeapon;
    key.m_ability = static_cast<int16_t>(creature.m_equipment.m_selectedAbility);
    creature.UpdateQuickSlots(key, 0, TRUE);
}

// What the check noted before it changed anything.
struct UseState {
    int32_t slot;
    bool wasSelected;
    int32_t launcherSlot;   // the launcher of the selected ability, -1 none
};

// A weapon left the selected slot: the launcher noted before is given its
// shots again, or the best melee weapon is chosen.
void Rearm(CGameSprite& creature, const UseState& state)
{
    if (state.launcherSlot == -1)
        creature.SelectBestMeleeWeapon();
    else
        creature.SelectLauncherFor(ItemIn(creature, state.launcherSlot));
}

// The item leaves the slot and is destroyed.
void TakeAway(CGameSprite& creature, const UseState& state, bool bBroken)
{
    if (state.wasSelected) {
        if (bBroken)
            UpdateSelectedWeaponButtons(creature);
        creature.SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 0, 1);
    } else {
        creature.UnequipSlot(state.slot);
    }
    delete creature.m_equipment.m_items[state.slot];
    creature.m_equipment.m_items[state.slot] = nullptr;
    if (state.wasSelected)
        Rearm(creature, state);
}

// The item stays in the slot under the name of its used-up item.
void TurnIntoUsedUp(CGameSprite& creature, CItem& item, const UseState& state, bool bBroken)
{
    if (state.wasSelected) {
        if (bBroken)
            UpdateSelectedWeaponButtons(creature);
        creature.SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 0, 1);
    } else {
        creature.UnequipSlot(state.slot);
    }
    item.SetResRef(item.GetUsedUpItem(), TRUE);
    if (state.wasSelected)
        Rearm(creature, state);
}

} // namespace weaponchoice

// The weapon slots' melee abilities are compared by their most damage
// (dice x sides + bonus); a later ability wins a tie, and one worth 0 is
// still taken. Without any, the fist in slot 10.
int16_t CGameSprite::SelectBestMeleeWeapon()
{
    if (m_weaponChoiceBlocked != 0)
        return ACTION_ERROR;
    int16_t nBestValue = 0;
    int32_t nBestSlot = -1;
    int32_t nBestAbility = 0;
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON; ++nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        if (pItem == nullptr)
            continue;
        const int32_t nCount = pItem->GetAbilityCount();
        for (int32_t n = 0; n < nCount; ++n) {
            const BYTE* pRecord = pItem->GetAbility(n);
            if (pRecord == nullptr || pRecord[itemability::kOfsType] != itemability::kTypeMelee)
                continue;
            const itemability::Ability ability = itemability::Read(pRecord);
            const auto nValue =
                static_cast<int16_t>(ability.dieCount * ability.dieSides + static_cast<uint16_t>(ability.damageBonus));
            if (nValue >= nBestValue) {
                nBestValue = nValue;
                nBestSlot = nSlot;
                nBestAbility = n;
            }
        }
    }
    if (nBestSlot < 0)
        SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 1, 1);
    else
        SelectWeaponAbility(static_cast<uint8_t>(nBestSlot), static_cast<uint8_t>(nBestAbility), 1, 1);
    return ACTION_DONE;
}

// A party member keeps a ranged weapon the player chose; otherwise the
// first ranged weapon that can be shot (quiver, then weapon slots), else
// the best melee weapon.
int16_t CGameSprite::SelectRangedWeapon()
{
    using namespace weaponchoice;
    if (m_weaponChoiceBlocked != 0)
        return ACTION_ERROR;
    if (IsPartyMember(*this) &&
        AbilityType(ItemIn(*this, m_equipment.m_selectedWeapon), m_equipment.m_selectedAbility) ==
            itemability::kTypeMissile)
        return ACTION_DONE;
    auto tryRanged = [&](int32_t nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        const BYTE* pAbility = pItem != nullptr ? pItem->GetAbility(0) : nullptr;
        if (pAbility == nullptr || pAbility[itemability::kOfsType] != itemability::kTypeMissile ||
            !HasLauncher(pAbility, nullptr))
            return false;
        SelectWeaponAbility(static_cast<uint8_t>(nSlot), 0, 1, 1);
        return true;
    };
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_QUIVER; nSlot <= CGameSpriteEquipment::SLOT_LAST_QUIVER; ++nSlot)
        if (tryRanged(nSlot))
            return ACTION_DONE;
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON; ++nSlot)
        if (tryRanged(nSlot))
            return ACTION_DONE;
    SelectBestMeleeWeapon();
    return ACTION_DONE;
}

// The quiver slot shot from this launcher with the most uses left (the
// earlier on a tie; none with no use left) becomes the weapon in use, and
// the launcher's quick weapon button shows it. Without one, the best melee
// weapon.
int16_t CGameSprite::SelectLauncherFor(CItem* launcher)
{
    int32_t nBest = -1;
    int16_t nBestCount = 0;
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_QUIVER; nSlot <= CGameSpriteEquipment::SLOT_LAST_QUIVER; ++nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        const BYTE* pAbility = pItem != nullptr ? pItem->GetAbility(0) : nullptr;
        if (pAbility == nullptr || pAbility[itemability::kOfsType] != itemability::kTypeMissile ||
            GetLauncherItem(pAbility) != launcher)
            continue;
        const int16_t nCount = pItem->GetUsageCount(0);
        if (nCount > nBestCount) {
            nBest = nSlot;
            nBestCount = nCount;
        }
    }
    if (nBest < 0) {
        SelectBestMeleeWeapon();
        return ACTION_DONE;
    }
    SelectWeaponAbility(static_cast<uint8_t>(nBest), 0, 1, 1);
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON; ++nSlot) {
        if (launcher == nullptr || m_equipment.m_items[nSlot] != launcher)
            continue;
        CAbilityButtonList* pButtons = BuildItemAbilityButtonList(nSlot, 1, 0);
        const bool bFilled = pButtons != nullptr && !pButtons->IsEmpty();
        if (bFilled) {
            m_quickWeapons[nSlot - CGameSpriteEquipment::SLOT_FIRST_WEAPON] = *pButtons->GetHead();
            UpdateQuickSlots(CAbilityKey(), 0, FALSE);
        }
        if (pButtons != nullptr) {
            while (!pButtons->IsEmpty())
                delete pButtons->RemoveHead();
            delete pButtons;
        }
        if (bFilled)
            break;
    }
    return ACTION_DONE;
}

// 0 when the ability may be used now, 1 when not. A used-up item vanishes
// or turns into its used-up item by its charge behaviour; a breakable item
// a party member uses may break (luck keeps it whole). Each refusal tells
// the creature with trigger 9.
int32_t CGameSprite::CheckItemUse(int16_t slot, int16_t ability)
{
    using namespace weaponchoice;
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->RefreshCharacter(GetId());
    CItem* pItem = ItemIn(*this, slot);
    if (pItem == nullptr) {
        SendItemUnusable(*this, nullptr);
        return 1;
    }
    const BYTE* pRecord = pItem->GetAbility(ability);
    if (pRecord == nullptr) {
        SendItemUnusable(*this, &pItem->m_resRef);
        return 1;
    }
    const itemability::Ability a = itemability::Read(pRecord);
    const UseState state = {slot, slot == m_equipment.m_selectedWeapon,
                            GetLauncherSlot(m_equipment.m_selectedWeapon, m_equipment.m_selectedAbility)};

    if (static_cast<uint16_t>(pItem->GetUsageCount(ability)) == 0xFFFF && a.charges != 0 &&
        a.chargeBehaviour == itemability::kChargesItemVanishes)
        pItem->SetUsageCount(ability, 0);

    if (pItem->GetUsageCount(ability) != 0 || a.charges == 0) {
        const bool bBreaks = (a.flags & itemability::kFlagBreakable) != 0 && IsPartyMember(*this) &&
                             GetRandomInRange(1000, 10 * m_derivedStats.m_luck) < kBreakBelow;
        if (!bBreaks)
            return 0;
        if (a.chargeBehaviour == itemability::kChargesItemVanishes) {
            if (m_equipment.m_items[slot] == pItem) {
                const CResourceName name = pItem->m_resRef;
                TakeAway(*this, state, true);
                SendItemUnusable(*this, &name);
                return 1;
            }
        } else if (a.chargeBehaviour == itemability::kChargesItemUsedUp) {
            TurnIntoUsedUp(*this, *pItem, state, true);
        }
        SendItemUnusable(*this, &pItem->m_resRef);
        return 1;
    }

    // Used up.
    if (a.chargeBehaviour == itemability::kChargesItemVanishes) {
        if (m_equipment.m_items[slot] == pItem) {
            const CResourceName name = pItem->m_resRef;
            if (pItem->GetMaxStackAmount() < 2)
                PlaySoundResource(CResourceName(kVanishSound));
            TakeAway(*this, state, false);
            SendItemUnusable(*this, &name);
            return 1;
        }
    } else if (a.chargeBehaviour == itemability::kChargesItemUsedUp) {
        TurnIntoUsedUp(*this, *pItem, state, false);
    }
    SendItemUnusable(*this, &pItem->m_resRef);
    return 1;
}
