// The inventory screen: the item information pop-up and the refresh of pop-ups 4 to 6.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

void CVtxScreenInventory::InitInfoPanel(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenInventory::RefreshInfoButtons()
{
}

void CVtxScreenInventory::SetAbilitiesButtonMode(int32_t /*nMode*/)
{
}

void CVtxScreenInventory::SetActionButtonMode(int32_t /*nMode*/)
{
}

BOOL CVtxScreenInventory::IsAbilitiesButtonEnabled()
{
    return FALSE;
}

void CVtxScreenInventory::OnAbilitiesButton()
{
}

int32_t CVtxScreenInventory::SelectNextInfoItem(int32_t /*nControl*/, int32_t /*nDirection*/)
{
    return -1;
}

void CVtxScreenInventory::RefreshSplitPanel()
{
}

void CVtxScreenInventory::RefreshInfoPanel(BOOL /*bFull*/)
{
}

void CVtxScreenInventory::RefreshAbilityPanel()
{
}
