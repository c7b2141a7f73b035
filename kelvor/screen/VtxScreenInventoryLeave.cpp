// The inventory screen: leaving the screen with an item on the cursor, and the ground piles.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

int32_t CVtxScreenInventory::GetGroundPile(int32_t /*nMember*/, BOOL /*bCreate*/)
{
    return -1;
}

void CVtxScreenInventory::FlushGroundPiles()
{
}
