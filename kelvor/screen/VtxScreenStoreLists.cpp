/*
 * Holds the operations on the store screen's party, store, healing, identify and drink lists.
 * Building, freeing, selecting, scrolling and totalling change no state, so their order has no
 * effect on the results. Row lookups give a default entry, counts give -1 and the two permission
 * tests give FALSE.
 */
#include "screen/VtxScreenStore.h"

#include "screen/VtxScreenStoreAssert.h"

void CVtxScreenStore::BuildPartyList()
{
}

void CVtxScreenStore::BuildStoreList(BOOL /*bPrune*/)
{
}

void CVtxScreenStore::BuildHealingList()
{
}

void CVtxScreenStore::BuildIdentifyList()
{
}

void CVtxScreenStore::FreePartyList()
{
}

void CVtxScreenStore::FreeStoreList(BOOL /*bDestroyNow*/)
{
}

void CVtxScreenStore::FreeHealingList()
{
}

void CVtxScreenStore::FreeIdentifyList()
{
}

// The index is not checked: row -1 and row 500 give the same default entry as row 0. The entry is
// returned by value, so altering it changes no list.
CStoreListEntry CVtxScreenStore::GetPartyRow(int32_t /*n*/)
{
    return {};
}

CStoreListEntry CVtxScreenStore::GetStoreRow(int32_t /*n*/)
{
    return {};
}

CStoreListEntry CVtxScreenStore::GetHealingRow(int32_t /*n*/)
{
    return {};
}

CStoreListEntry CVtxScreenStore::GetIdentifyRow(int32_t /*n*/)
{
    return {};
}

void CVtxScreenStore::SetPartyRowSelected(int32_t /*n*/, BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SetStoreRowSelected(int32_t /*n*/, BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SetHealingRowSelected(int32_t /*n*/, BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SetIdentifyRowSelected(int32_t /*n*/, BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SelectAllPartyRows(BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SelectAllStoreRows(BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SelectAllHealingRows(BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SelectAllIdentifyRows(BOOL /*bSelected*/)
{
}

void CVtxScreenStore::SetPartyListTop(int32_t /*n*/)
{
}

void CVtxScreenStore::SetStoreListTop(int32_t /*n*/)
{
}

void CVtxScreenStore::SetHealingListTop(int32_t /*n*/)
{
}

void CVtxScreenStore::SetIdentifyListTop(int32_t /*n*/)
{
}

void CVtxScreenStore::SetDrinkListTop(int32_t /*n*/)
{
}

void CVtxScreenStore::UpdateSellTotal()
{
}

void CVtxScreenStore::UpdateBuyTotal()
{
}

void CVtxScreenStore::UpdateHealingTotal()
{
}

void CVtxScreenStore::UpdateIdentifyTotal()
{
}

BOOL CVtxScreenStore::CanBuy()
{
    return FALSE;
}

BOOL CVtxScreenStore::CanTraderSteal()
{
    return FALSE;
}

// Callers must keep this signed: n < -1 stops a loop at once, while an unsigned comparison would
// let it run on.
int32_t CVtxScreenStore::GetPartyRowCount()
{
    return -1;
}

int32_t CVtxScreenStore::GetStoreRowCount()
{
    return -1;
}

int32_t CVtxScreenStore::GetHealingRowCount()
{
    return -1;
}

int32_t CVtxScreenStore::GetIdentifyRowCount()
{
    return -1;
}

int32_t CVtxScreenStore::GetDrinkCount()
{
    return -1;
}
