// The inventory screen: identifying, copying, using and talking to items.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

BOOL CVtxScreenInventory::IsActionButtonEnabled()
{
    // A fixed answer: no member, item or pop-up state is read, so the result cannot change between
    // calls.
    return FALSE;
}

void CVtxScreenInventory::OnActionButton()
{
}

BOOL CVtxScreenInventory::IsIdentifyOptionEnabled(int32_t /*nIndex*/)
{
    // The index is not read, so every value, even a negative one, gets the same FALSE.
    return FALSE;
}

void CVtxScreenInventory::IdentifyBySpell()
{
}

void CVtxScreenInventory::IdentifyByScroll()
{
}

void CVtxScreenInventory::CopySpellScroll()
{
}

void CVtxScreenInventory::UseItemNow()
{
}

void CVtxScreenInventory::SetPendingSpellCheck(const CResourceName& /*spell*/)
{
}

void CVtxScreenInventory::RunPendingSpellCheck()
{
}
