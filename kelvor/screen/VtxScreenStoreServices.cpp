/*
 * Answers for healing, rooms, drinks and donations: the tests give FALSE and the actions change
 * nothing.
 */
#include "screen/VtxScreenStore.h"

#include "screen/VtxScreenStoreAssert.h"

BOOL CVtxScreenStore::CanBuyHealing()
{
    return FALSE;
}

void CVtxScreenStore::BuyHealing()
{
}

BOOL CVtxScreenStore::CanRentRoom()
{
    return FALSE;
}

void CVtxScreenStore::RentRoom()
{
}

void CVtxScreenStore::RestInRoom()
{
}

void CVtxScreenStore::BuyDrink(int32_t /*nRow*/)
{
}

BOOL CVtxScreenStore::CanDonate()
{
    return FALSE;
}

void CVtxScreenStore::Donate()
{
}

BOOL CVtxScreenStore::IsHealingUseful(int32_t /*nIndex*/, const CResourceName& /*spell*/)
{
    return FALSE;
}

// Zero here does not mean a free room may be rented; CanRentRoom refuses independently.
uint32_t CVtxScreenStore::GetRoomPrice()
{
    return 0;
}
