// The inventory screen: the ability choice pop-up.
#include "charscreens/VtxScreenInventory.h"

#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"

namespace inventoryabilities {

// The distance from the first control is the quick slot index: weapon controls 10 to 13 are quick
// weapons 0 to 3, and controls 14 to 18 below are quick items 0 to 4. Each range must stay as long
// as its count.
constexpr int32_t kFirstWeaponControl = 10;
constexpr int32_t kLastWeaponControl = 13;
constexpr int32_t kFirstQuickItemControl = 14;
constexpr int32_t kLastQuickItemControl = 18;
constexpr int32_t kQuickWeaponCount = 4;
constexpr int32_t kQuickItemCount = 5;

// The kinds of ability button lists a creature builds.
constexpr int16_t kWeaponList = 1;
constexpr int16_t kQuickItemList = 3;

// The type of an ability fired from a launcher (its ammunition sits in the
// quiver).
constexpr uint8_t kLauncherAbilityType = 4;

// The text area of the pop-up that carries its title.
constexpr uint32_t kTitleControl = 8;
constexpr DWORD kTitleText = 52733;

// Both ends are included. A m_popupSlot of -1, its starting value, falls outside this range and
// the quick-item range, so neither branch of the callers runs for it.
bool IsWeaponControl(int32_t nControl)
{
    return nControl >= kFirstWeaponControl && nControl <= kLastWeaponControl;
}

bool IsQuickItemControl(int32_t nControl)
{
    return nControl >= kFirstQuickItemControl && nControl <= kLastQuickItemControl;
}

// Whether the item's first ability is fired from it as a launcher.
bool IsLauncher(CItem* pItem)
{
    // Null is accepted so that SlotItem's result can be passed straight in, whether the slot
    // number was out of range or the slot is empty.
    if (pItem == nullptr)
        return false;
    const BYTE* pAbility = pItem->GetAbility(0);
    return pAbility != nullptr && pAbility[0] == kLauncherAbilityType;
}

// The pointer is the one the member's equipment holds, so it is good for use while the caller has
// the member and must not be freed.
CItem* SlotItem(CGameSprite* pMember, int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return nullptr;
    return pMember->m_equipment.m_items[nSlot];
}

} // namespace inventoryabilities

// Prepares the pop-up for the slot in m_popupSlot: it builds the list of abilities to offer,
// preselects the current one and hands the list to the screen.
void CVtxScreenInventory::InitAbilityPanel(CUILayoutPanel* pPanel)
{
    INVENTORY_ASSERT(pPanel != nullptr);
    const bool bHeld = inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite* pMember) {
        int32_t nChoice = m_abilityChoice;
        CAbilityButtonList* pList = nullptr;
        if (inventoryabilities::IsWeaponControl(m_popupSlot)) {
            const int32_t nSlot = GetControlSlot(m_popupSlot);
            pList = pMember->BuildItemAbilityButtonList(nSlot, inventoryabilities::kWeaponList, -1);
            CActionButtonRecord record;
            pMember->GetQuickWeaponButton(m_popupSlot - inventoryabilities::kFirstWeaponControl, record);
            // The preselected ability is the one the quick weapon's record carries now, so
            // confirming without a click keeps it.
            nChoice = record.m_key.m_ability;
            // A launcher's choice is its ammunition, which starts unchosen.
            if (inventoryabilities::IsLauncher(inventoryabilities::SlotItem(pMember, nSlot)))
                nChoice = -1;
        } else if (inventoryabilities::IsQuickItemControl(m_popupSlot)) {
            const int32_t nSlot = GetControlSlot(m_popupSlot);
            const int32_t nQuick = m_popupSlot - inventoryabilities::kFirstQuickItemControl;
            // Holds after the range test above, since controls 14 to 18 give 0 to 4; it would fail
            // if the range and the count drifted apart.
            INVENTORY_ASSERT(nQuick >= 0 && nQuick < inventoryabilities::kQuickItemCount);
            // The charges first, so that the list and the record agree.
            pMember->RefreshQuickItemSlot(nQuick);
            pList = pMember->BuildItemAbilityButtonList(nSlot, inventoryabilities::kQuickItemList, -1);
            const CActionButtonRecord record = pMember->m_quickItems[nQuick];
            nChoice = record.m_key.m_ability;
        } else {
            // Any other slot has no abilities to offer: the list stays null, and SetAbilityList
            // below then drops the list of an earlier pop-up.
            nChoice = 0;
        }
        m_abilityChoice = nChoice;
        // Ownership of the list passes to the screen here, so it must not be freed in this
        // function.
        SetAbilityList(pList);
    });
    if (bHeld)
        SetTextAreaText(PanelAbility, inventoryabilities::kTitleControl, inventoryabilities::kTitleText);
}

// Writes the choice made in the pop-up into the member's quick slots. It works from m_popupSlot
// and m_abilityChoice, so both must still be those of the pop-up when it runs.
void CVtxScreenInventory::ApplyAbilityChoice(CGameSprite* pMember)
{
    // A negative choice means nothing was picked. A launcher whose ammunition was left unchosen
    // stops here and keeps its quick weapon as it was.
    if (pMember == nullptr || m_abilityChoice < 0)
        return;
    const int32_t nControl = m_popupSlot;
    if (inventoryabilities::IsWeaponControl(nControl)) {
        const int32_t nSlot = GetControlSlot(nControl);
        // For a launcher the choice is an offset into the quiver: choice 2 selects slot
        // SLOT_FIRST_QUIVER + 2 with ability 0. For another weapon, choice 2 selects ability 2 of
        // the weapon's own slot.
        if (inventoryabilities::IsLauncher(inventoryabilities::SlotItem(pMember, nSlot)))
            pMember->SelectWeaponAbility(
                static_cast<uint8_t>(CGameSpriteEquipment::SLOT_FIRST_QUIVER + m_abilityChoice), 0, 1, 1);
        else
            pMember->SelectWeaponAbility(static_cast<uint8_t>(nSlot), static_cast<uint8_t>(m_abilityChoice), 1, 1);
        CAbilityButtonList* pList =
            pMember->BuildItemAbilityButtonList(nSlot, inventoryabilities::kWeaponList, m_abilityChoice);
        if (pList != nullptr && !pList->IsEmpty()) {
            const int32_t nWeapon = nControl - inventoryabilities::kFirstWeaponControl;
            INVENTORY_ASSERT(nWeapon < inventoryabilities::kQuickWeaponCount);
            // The record is copied by value because the list that holds it is freed just below.
            pMember->m_quickWeapons[nWeapon] = *pList->GetHead();
        }
        inventorydata::FreeAbilityList(pList);
    } else if (inventoryabilities::IsQuickItemControl(nControl)) {
        const int32_t nSlot = GetControlSlot(nControl);
        CAbilityButtonList* pList =
            pMember->BuildItemAbilityButtonList(nSlot, inventoryabilities::kQuickItemList, m_abilityChoice);
        if (pList != nullptr && !pList->IsEmpty()) {
            INVENTORY_ASSERT(pList->GetCount() <= 1);
            const int32_t nQuick = nControl - inventoryabilities::kFirstQuickItemControl;
            INVENTORY_ASSERT(nQuick < inventoryabilities::kQuickItemCount);
            pMember->m_quickItems[nQuick] = *pList->GetHead();
        }
        inventorydata::FreeAbilityList(pList);
    } else {
        // Returns before the action buttons are touched, since nothing of the member has changed.
        return;
    }
    if (CVtxGame* pGame = Game())
        pGame->m_actionButtons.ReapplyMode();
}

void CVtxScreenInventory::SetAbilityList(CAbilityButtonList* pList)
{
    // Without this test, passing the held list again would free it and then keep a dangling
    // pointer.
    if (pList == m_pAbilityList)
        return;
    inventorydata::FreeAbilityList(m_pAbilityList);
    m_pAbilityList = pList;
}

