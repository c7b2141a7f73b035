// The inventory screen: the ability choice pop-up.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

void CVtxScreenInventory::InitAbilityPanel(CUILayoutPanel* /*pPanel*/)
{
}

void CVtxScreenInventory::ApplyAbilityChoice(CGameSprite* /*pMember*/)
{
}

void CVtxScreenInventory::SetAbilityList(CAbilityButtonList* /*pList*/)
{
}
