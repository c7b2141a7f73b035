/*
 * Keeps a store session in three fields: the store name, the table of function panels and the
 * panel shown. OpenStore sets the name and the table, and a non-empty name is what lets
 * GetFunctionPanel read that table. Whether this machine holds the store is asked of the world
 * screen instead.
 */
#include "screen/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "screen/VtxScreenStoreAssert.h"
#include "screen/ZvVtxScreenWorld.h"

void CVtxScreenStore::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenStore::OnPartyGoldChanged() { CGameScreen::OnPartyGoldChanged(); }

// Least bodies: the store is only named, not loaded, and its one function
// is buying and selling (panel 4).
void CVtxScreenStore::OpenStore(const CAIObjectType& /*cOwner*/, const CAIObjectType& /*cCustomer*/,
                                const CResourceName& cStore)
{
    STORE_ASSERT(!cStore.IsEmpty());
    m_storeName = cStore;
    // Clears all seven slots first so that no id of an earlier store survives; afterwards slot 0
    // holds 4 and slots 1 to 6 hold -1.
    for (int32_t& nPanel : m_functionPanels)
        nPanel = -1;
    m_functionPanels[0] = 4;
}

int32_t CVtxScreenStore::GetFunctionPanel(int32_t nIndex)
{
    STORE_ASSERT(nIndex >= 0 && nIndex < kFunctionCount);
    // Repeats the asserted range so that a bad index still gives -1 if execution continues. After
    // CloseStore, index 0 gives -1 although the table still holds 4.
    if (nIndex < 0 || nIndex >= kFunctionCount || m_storeName.IsEmpty())
        return -1;
    return m_functionPanels[nIndex];
}

// The function panel ids stay until the next store.
void CVtxScreenStore::CloseStore()
{
    m_storeName = CResourceName();
    m_shownFunctionPanel = -1;
}

void CVtxScreenStore::TakeOverStore() {}

void CVtxScreenStore::ReleaseStore()
{
}

int32_t CVtxScreenStore::GetFunctionPicture(int32_t /*nIndex*/)
{
    return -1;
}

DWORD CVtxScreenStore::GetFunctionTooltip(int32_t /*nIndex*/)
{
    return 0xFFFFFFFF;
}

BOOL CVtxScreenStore::CanTrade(int32_t /*nIndex*/)
{
    return FALSE;
}

BOOL CVtxScreenStore::IsTraderPresent()
{
    return FALSE;
}

BOOL CVtxScreenStore::IsStoreHolder()
{
    // Null at either step gives FALSE. The store name plays no part.
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorld : nullptr;
    return pWorld != nullptr && pWorld->m_storeOpen != 0;
}

void CVtxScreenStore::LeaveStore()
{
}

void CVtxScreenStore::SetMessageButtonText(int32_t /*nButton*/, DWORD /*nStrRef*/)
{
}

DWORD CVtxScreenStore::GetMessageButtonText(int32_t /*nButton*/)
{
    return 0xFFFFFFFF;
}

void CVtxScreenStore::OnMessageButtonClick(int32_t /*nButton*/)
{
}

void CVtxScreenStore::OnDoneButtonClick()
{
}

void CVtxScreenStore::OnCancelButtonClick()
{
}

BOOL CVtxScreenStore::IsPopupUp()
{
    return FALSE;
}
