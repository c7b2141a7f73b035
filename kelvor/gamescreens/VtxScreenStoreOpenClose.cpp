// The store screen's opening and leaving: taking the store from the world
// screen, the functions it offers and their order, the trader and the price
// charisma, writing the store back, who may trade, leaving the screen, the
// pop-ups' buttons, and the host taking over a departed player's store.
#include "gamescreens/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "object/CGameObject.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <iterator>

namespace storeopen {


// The function panels in the order each store type offers them; any other
// type orders as type 0.
constexpr int32_t kFunctionOrder[4][CVtxScreenStore::kFunctionCount] = {
    {4, 5, 7, 10, 6, 9, 8},
    {9, 4, 5, 7, 10, 6, 8},
    {8, 4, 9, 7, 5, 10, 6},
    {6, 10, 4, 5, 7, 9, 8},
};
// The store's type (resource offset 0x08) and the room bits of the room
// flags.
constexpr uint32_t kStoreTypeOffset = 0x08;
constexpr uint32_t kRoomBits = 0xF;

// The text areas a new store starts with empty: panel, control.
struct AreaRef {
    uint32_t panel;
    uint32_t id;
};
constexpr AreaRef kTextAreas[] = {{9, 15}, {10, 0}, {6, 13}, {5, 14}, {8, 9}};
// The donation panel's animation.
constexpr uint32_t kDonationAnimation = 8;
constexpr const char* kDonationAnimationName = "SSDNPDAB";
constexpr uint8_t kDefaultCharisma = 9;

BOOL OnClient()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && !g_pDravek->m_network.IsHost();
}

// The area an object stands in, read under a thread-0 share; false when
// the object cannot be held.
bool ReadArea(int32_t nId, CGameArea*& pArea)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nId == -1)
        return false;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return false;
    pArea = pObject != nullptr ? pObject->GetArea() : nullptr;
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    return true;
}

// Whether a function is on offer by the store's flags and room flags.
bool Offers(int32_t nPanel, uint32_t nFlags, uint32_t nRoomFlags)
{
    switch (nPanel) {
    case CVtxScreenStore::PanelBuySell:
        return (nFlags & 0x3) != 0;
    case CVtxScreenStore::PanelIdentify:
        return (nFlags & 0x4) != 0;
    case CVtxScreenStore::PanelHealing:
        return (nFlags & 0x20) != 0;
    case CVtxScreenStore::PanelSteal:
        return (nFlags & 0x8) != 0;
    case CVtxScreenStore::PanelRooms:
        return (nRoomFlags & kRoomBits) != 0;
    case CVtxScreenStore::PanelDrinks:
        return (nFlags & 0x40) != 0;
    case CVtxScreenStore::PanelDonate:
        return (nFlags & 0x10) != 0;
    default:
        return false;
    }
}

} // namespace storeopen

// ---- Opening ----------------------------------------------------------------------------

void CVtxScreenStore::OpenStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer,
                                const CResourceName& cStore)
{
    if (m_pStore != nullptr)
        ReleaseStore();
    STORE_ASSERT(!cStore.IsEmpty());
    m_storeName = cStore;
    m_storeOwner = cOwner;
    m_customer = cCustomer;
    m_tavernRumourState = -1;
    m_templeRumourState = -1;

    // A client takes the store as the host has it; without it the client
    // leaves the session and no store opens.
    if (storeopen::OnClient() && g_pKelvorDravek != nullptr &&
        !g_pKelvorDravek->GetMessageLayer()->DemandResourceFromServer(cStore.GetString(), CStore::kResourceType, 1,
                                                                      1, 1)) {
        g_pDravek->m_network.LeaveSession(TRUE);
        return;
    }

    m_pStore = new CStore(cStore);
    CVtxGame* pGame = Game();
    int16_t nTrader = pGame != nullptr ? pGame->GetCharacterIndex(cCustomer.m_instanceId) : -1;
    SetSelectedMember(nTrader >= 0 ? nTrader : 0);
    m_traderCharisma = ChooseTraderCharisma();

    auto* pAnimation = dynamic_cast<CUIControlAnimatedButton*>(
        m_manager.GetPanel(PanelDonate) != nullptr
            ? m_manager.GetPanel(PanelDonate)->GetControl(storeopen::kDonationAnimation)
            : nullptr);
    STORE_ASSERT(pAnimation != nullptr);
    if (pAnimation != nullptr)
        pAnimation->SetAnimation(CResourceName(storeopen::kDonationAnimationName));

    OrderFunctions();

    m_pFunctionBar = m_manager.GetPanel(PanelFunctionBar);
    STORE_ASSERT(m_pFunctionBar != nullptr);
    if (m_pFunctionBar != nullptr)
        m_pFunctionBar->SetEnabled(TRUE);

    for (const storeopen::AreaRef& ref : storeopen::kTextAreas) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(ref.panel);
        auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(ref.id)) : nullptr;
        STORE_ASSERT(pArea != nullptr);
        if (pArea != nullptr)
            pArea->RemoveAll();
    }
    m_pStore->Restock();
}

// In a session the customer's own charisma counts; in single play the first
// member who may trade here and can be read.
uint8_t CVtxScreenStore::ChooseTraderCharisma()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return storeopen::kDefaultCharisma;
    uint8_t nCharisma = storeopen::kDefaultCharisma;
    auto read = [&nCharisma](CGameSprite& member) {
        nCharisma = static_cast<uint8_t>(member.GetDerivedStats().m_charisma);
    };
    if (characterdata::InSession()) {
        for (int16_t nSlot = 0; nSlot < kPartyMax; ++nSlot)
            if (pGame->GetCharacterSlot(nSlot) == m_customer.m_instanceId)
                inventorydata::WithMemberShared(m_customer.m_instanceId, read);
        return nCharisma;
    }
    for (int16_t i = 0; i < pGame->m_partyCount; ++i)
        if (CanTrade(i) && inventorydata::WithMemberShared(pGame->GetCharacterId(i), read))
            break;
    return nCharisma;
}

// The functions the store offers, in its type's order: the first offered
// becomes button 0.
void CVtxScreenStore::OrderFunctions()
{
    for (int32_t& nPanel : m_functionPanels)
        nPanel = -1;
    if (m_pStore == nullptr)
        return;
    uint32_t nType = m_pStore->GetStoreType();
    if (nType >= std::size(storeopen::kFunctionOrder))
        nType = 0;
    const uint32_t nFlags = m_pStore->GetStoreFlags();
    const uint32_t nRoomFlags = m_pStore->GetRoomFlags();
    int32_t nButton = 0;
    for (int32_t nPanel : storeopen::kFunctionOrder[nType])
        if (storeopen::Offers(nPanel, nFlags, nRoomFlags))
            m_functionPanels[nButton++] = nPanel;
}

// ---- Closing ----------------------------------------------------------------------------

// The changed stock goes into the temporary folder, and so into the next
// saved game; a client holding the store hands it back to the host.
void CVtxScreenStore::CloseStore()
{
    if (m_pStore == nullptr)
        return;
    if (CVtxGame* pGame = Game())
        m_pStore->Marshal(pGame->m_temporaryFolder);
    if (storeopen::OnClient() && IsStoreHolder() && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendChangedResource(m_storeName.GetString(), CStore::kResourceType);
    ReleaseStore();
}

// The function panel ids stay until the next store.
void CVtxScreenStore::ReleaseStore()
{
    delete m_pStore;
    m_pStore = nullptr;
    m_pFunctionBar = nullptr;
    m_storeName = CResourceName();
    FreePartyList();
    FreeStoreList(FALSE);
    FreeHealingList();
    FreeIdentifyList();
}

// ---- Function buttons -------------------------------------------------------------------

int32_t CVtxScreenStore::GetFunctionPanel(int32_t nIndex)
{
    STORE_ASSERT(nIndex >= 0 && nIndex < kFunctionCount);
    if (nIndex < 0 || nIndex >= kFunctionCount || m_storeName.IsEmpty())
        return -1;
    return m_functionPanels[nIndex];
}

int32_t CVtxScreenStore::GetFunctionPicture(int32_t nIndex)
{
    switch (GetFunctionPanel(nIndex)) {
    case -1:
    case PanelBuySell:
        return 0;
    case PanelIdentify:
        return 1;
    case PanelSteal:
        return 2;
    case PanelHealing:
        return 3;
    case PanelDonate:
        return 4;
    case PanelDrinks:
        return 5;
    case PanelRooms:
        return 6;
    default:
        STORE_ASSERT(FALSE);
        return 0;
    }
}

DWORD CVtxScreenStore::GetFunctionTooltip(int32_t nIndex)
{
    switch (GetFunctionPanel(nIndex)) {
    case -1:
        return 0xFFFFFFFF;
    case PanelBuySell:
        return 44970;
    case PanelIdentify:
        return 44971;
    case PanelHealing:
        return 67294;
    case PanelSteal:
        return 44972;
    case PanelRooms:
        return 45120;
    case PanelDrinks:
        return 45119;
    case PanelDonate:
        return 45121;
    default:
        STORE_ASSERT(FALSE);
        return 0xFFFFFFFF;
    }
}

// ---- Who may trade ----------------------------------------------------------------------

// A member trades where the store owner stands; on the healing panel a dead
// member anywhere may be chosen too.
BOOL CVtxScreenStore::CanTrade(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CGameArea* pOwnerArea = nullptr;
    if (!storeopen::ReadArea(m_storeOwner.m_instanceId, pOwnerArea))
        return FALSE;
    CGameArea* pMemberArea = nullptr;
    bool bDown = false;
    const int32_t nId = nIndex >= 0 && nIndex < kPartyMax ? pGame->GetCharacterId(static_cast<int16_t>(nIndex)) : -1;
    if (!inventorydata::WithMemberShared(nId, [&](CGameSprite& member) {
            pMemberArea = member.GetArea();
            bDown = member.GetBaseHitPoints() <= 0;
        }))
        return FALSE;
    if (m_shownFunctionPanel == PanelHealing && bDown)
        return TRUE;
    return pMemberArea == pOwnerArea ? TRUE : FALSE;
}

BOOL CVtxScreenStore::IsTraderPresent()
{
    return inventorydata::WithMemberShared(GetTraderId(), [](CGameSprite&) {}) ? TRUE : FALSE;
}

// The world screen's flag: always set outside a session.
BOOL CVtxScreenStore::IsStoreHolder()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_storeOpen != 0 ? TRUE : FALSE;
}

// ---- Leaving ----------------------------------------------------------------------------

void CVtxScreenStore::LeaveStore()
{
    if (!IsStoreHolder())
        return;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    STORE_ASSERT(pWorld != nullptr);
    if (pWorld == nullptr)
        return;
    SelectScreen(pWorld);
    pWorld->EndStore();
}

// No pop-up outlives the screen, whoever holds the store.
void CVtxScreenStore::OnLeave()
{
    for (size_t n = m_popupStack.size(); n > 0 && !m_popupStack.empty(); --n)
        ClosePopupAsCancelled();
}

void CVtxScreenStore::OnPartyGoldChanged()
{
    if (m_popupStack.empty())
        UpdateMainPanel();
}

// The host carries on the store of a player who left: this machine now
// holds it, and the rows can be chosen again.
void CVtxScreenStore::TakeOverStore()
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_storeOpen = 1;
    UpdateMainPanel();
}

// ---- Pop-up buttons ---------------------------------------------------------------------

void CVtxScreenStore::SetMessageButtonText(int32_t nButton, DWORD nStrRef)
{
    STORE_ASSERT(nButton >= 0 && nButton < 3);
    if (nButton >= 0 && nButton < 3)
        m_popupButtonText[nButton] = nStrRef;
}

DWORD CVtxScreenStore::GetMessageButtonText(int32_t nButton)
{
    STORE_ASSERT(nButton >= 0 && nButton < 3);
    return nButton >= 0 && nButton < 3 ? m_popupButtonText[nButton] : 0xFFFFFFFF;
}

void CVtxScreenStore::OnMessageButtonClick(int32_t nButton)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    STORE_ASSERT(nButton >= 0 && nButton < m_popupButtonCount);
    switch (m_popupPurpose) {
    case PopupRestQuestion:
        DismissPopup();
        if (nButton == 0) {
            RestInRoom();
            UpdateMainPanel();
        }
        break;
    case PopupRestRefused:
    case PopupError:
        STORE_ASSERT(nButton == 0);
        if (nButton == 0)
            DismissPopup();
        break;
    default:
        STORE_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenStore::OnDoneButtonClick()
{
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return;
    if (pTop->m_nID == PanelMessage1 || pTop->m_nID == PanelMessage2) {
        OnMessageButtonClick(0);
        return;
    }
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!IsPopupUp())
        return;
    switch (pTop->m_nID) {
    case PanelItemInfo:
        m_pInfoItem = nullptr;
        DismissPopup();
        break;
    case PanelSpellInfo:
        m_infoSpell = CResourceName();
        DismissPopup();
        break;
    default:
        STORE_ASSERT(FALSE);
        break;
    }
}

// A message pop-up closed this way runs no button action: the rest question
// counts as answered no.
void CVtxScreenStore::OnCancelButtonClick()
{
    if (GetTopPopup() == nullptr)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (IsStoreHolder())
        ClosePopupAsCancelled();
}

void CVtxScreenStore::ClosePopupAsCancelled()
{
    CUILayoutPanel* pTop = GetTopPopup();
    STORE_ASSERT(pTop != nullptr && pTop->m_nID >= PanelMessage1 && pTop->m_nID <= PanelSpellInfo);
    if (pTop == nullptr)
        return;
    if (pTop->m_nID == PanelItemInfo)
        m_pInfoItem = nullptr;
    else if (pTop->m_nID == PanelSpellInfo)
        m_infoSpell = CResourceName();
    DismissPopup();
}

BOOL CVtxScreenStore::IsPopupUp()
{
    return TRUE;
}
