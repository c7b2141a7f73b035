// The inventory screen: the slot controls and moving items between the cursor and the slots.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

int32_t CVtxScreenInventory::GetControlSlot(int32_t /*nControl*/)
{
    return -1;
}

BOOL CVtxScreenInventory::GetControlItemInfo(int32_t /*nControl*/, CItem*& /*pItem*/, DWORD& /*nName*/, CResourceName& /*icon*/, CResourceName& /*itemName*/, uint16_t& /*nCount*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::IsSlotUsable(int32_t /*nControl*/)
{
    return FALSE;
}

void CVtxScreenInventory::GetEmptySlotLook(int32_t /*nControl*/, int32_t /*nCompanion*/, CResourceName& picture,
    DWORD& tooltip)
{
    picture = CResourceName();
    tooltip = 0xFFFFFFFF;
}

BOOL CVtxScreenInventory::IsEquipmentSlotUsable(int32_t /*nControl*/)
{
    return FALSE;
}

int32_t CVtxScreenInventory::GetSelectedCompanionIndex()
{
    return -1;
}

BOOL CVtxScreenInventory::SwapWithSlot(int32_t /*nControl*/, BOOL /*bFeedback*/, uint16_t /*nCount*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::GiveCursorItemToMember(int32_t /*nMember*/, BOOL /*bFeedback*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::EquipCursorItem()
{
    return FALSE;
}

int32_t CVtxScreenInventory::ChooseSlotInRange(int32_t /*nFirst*/, int32_t /*nLast*/)
{
    return -1;
}

int32_t CVtxScreenInventory::ChooseTargetSlot(const int32_t* /*pControls*/, int32_t /*nPreferred*/, int32_t /*nFallback*/)
{
    return -1;
}

CInventoryItemSound CVtxScreenInventory::ReadItemSound(CItem* /*pItem*/, BOOL /*bPutDown*/)
{
    return {};
}

CString CVtxScreenInventory::ChooseItemSound(const CInventoryItemSound& /*putDown*/, const CInventoryItemSound& /*pickedUp*/)
{
    return {};
}

void CVtxScreenInventory::PlayItemSound(const CInventoryItemSound& /*putDown*/, const CInventoryItemSound& /*pickedUp*/)
{
}
