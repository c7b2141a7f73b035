// The inventory screen: the pop-up stack, its keys and the message boxes.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

CUILayoutPanel* CVtxScreenInventory::GetTopPopup()
{
    return nullptr;
}

void CVtxScreenInventory::PushPopup(uint32_t /*nPanel*/)
{
}

void CVtxScreenInventory::PopPopup()
{
}

void CVtxScreenInventory::ShowPopup(uint32_t /*nPanel*/, BOOL /*bShow*/)
{
}

void CVtxScreenInventory::ActivatePopup(uint32_t /*nPanel*/, BOOL /*bActive*/)
{
}

void CVtxScreenInventory::InitPopup(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenInventory::RefreshPopup(uint32_t /*nPanel*/)
{
}

void CVtxScreenInventory::OnPopupConfirm()
{
}

void CVtxScreenInventory::OnPopupCancel()
{
}

void CVtxScreenInventory::IncreaseSplitCount()
{
}

void CVtxScreenInventory::DecreaseSplitCount()
{
}

void CVtxScreenInventory::SetOptionText(int32_t /*nIndex*/, DWORD /*nStrRef*/)
{
}

DWORD CVtxScreenInventory::GetOptionText(int32_t /*nIndex*/)
{
    return 0xFFFFFFFF;
}

void CVtxScreenInventory::InitMessagePanel(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenInventory::RefreshMessageOptions(CUILayoutPanel* /*pPanel*/)
{
}

BOOL CVtxScreenInventory::IsOptionEnabled(int32_t /*nIndex*/)
{
    return FALSE;
}

void CVtxScreenInventory::OnOption(int32_t /*nIndex*/)
{
}

BOOL CVtxScreenInventory::OnPopupKey(BYTE /*nKey*/)
{
    return FALSE;
}
