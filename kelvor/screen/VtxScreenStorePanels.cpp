/*
 * Provides one update operation for each kind of store panel; each leaves the panel and the screen
 * unchanged.
 */
#include "screen/VtxScreenStore.h"

#include "screen/VtxScreenStoreAssert.h"

void CVtxScreenStore::UpdateBuySellPanel()
{
}

void CVtxScreenStore::UpdateIdentifyPanel()
{
}

void CVtxScreenStore::UpdateHealingPanel()
{
}

void CVtxScreenStore::UpdateStealPanel()
{
}

void CVtxScreenStore::UpdateRoomsPanel()
{
}

void CVtxScreenStore::UpdateDrinksPanel()
{
}

void CVtxScreenStore::UpdateDonatePanel()
{
}
