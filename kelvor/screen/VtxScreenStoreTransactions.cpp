/*
 * Covers buying, selling, identifying and stealing: the tests give FALSE and the actions move
 * nothing.
 */
#include "screen/VtxScreenStore.h"

#include "screen/VtxScreenStoreAssert.h"

void CVtxScreenStore::BuyItems()
{
}

void CVtxScreenStore::SellItems()
{
}

void CVtxScreenStore::IdentifyItems()
{
}

void CVtxScreenStore::StealItems()
{
}

BOOL CVtxScreenStore::CanSell()
{
    return FALSE;
}

BOOL CVtxScreenStore::CanIdentify()
{
    return FALSE;
}

BOOL CVtxScreenStore::CanSteal()
{
    return FALSE;
}

// Gives -1 for any item, so test before indexing.
int16_t CVtxScreenStore::FindSlotForItem(CItem* /*pItem*/)
{
    return -1;
}

void CVtxScreenStore::ShowError(DWORD /*nStrRef*/)
{
}
