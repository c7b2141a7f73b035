// The store screen: construction, game start and end, activation, update,
// drawing, input, the function bar and the function panels' switching, the
// trader, and the pop-up stack with its three kinds of pop-up.
#include "gamescreens/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "gamescreens/VtxScreenStoreControls.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "video/DkVideo.h"
#include "win32/Input.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>

namespace storeframe {


// These are Windows virtual-key codes, compared with the bytes of m_keyBuffer. For a letter key
// the code is the upper-case character.
constexpr BYTE kKeyTab = 0x09;
constexpr BYTE kKeyEnter = 0x0D;
constexpr BYTE kKeyEscape = 0x1B;
constexpr BYTE kKeyPrintScreen = 0x2C;
constexpr BYTE kKeyDone = 'D';
constexpr BYTE kKeyYes = 'R';
constexpr BYTE kKeyNo = 'C';
// Entries 0 to 5 of the game's key map choose the trader.
constexpr int32_t kLastMemberBinding = 5;

// Tested as a bit in m_stateFlags, so other states set at the same time do not matter.
constexpr uint32_t kDeadState = 0x800;
constexpr DWORD kUnidentifiedText = 4279;

// The text buttons whose font takes the interface colours.
struct ButtonRef {
    uint32_t panel;
    uint32_t id;
};
// Pairs of panel and control id. OnGameStart expects a push button at each of them and asserts
// when one is missing.
constexpr ButtonRef kTextButtons[] = {
    {4, 0}, {4, 1}, {3, 0}, {13, 3}, {14, 4}, {7, 0}, {5, 4}, {6, 3}, {11, 0}, {12, 0}, {12, 1},
    {8, 4}, {8, 5}, {8, 6}, {8, 7}, {8, 8},
};

// Pop-up controls.
constexpr uint32_t kMessageTextArea = 3;
constexpr uint32_t kItemInfoIcon = 2;
constexpr uint32_t kItemInfoText = 4;
constexpr uint32_t kItemInfoPicture = 6;
constexpr uint32_t kCaptionName = 0x0FFFFFFF;
// One above kCaptionName: 0x0FFFFFFF + 1 = 0x10000000.
constexpr uint32_t kCaptionNote = 0x10000000;
constexpr uint32_t kSpellInfoIcon = 1;
constexpr uint32_t kSpellInfoText = 2;
constexpr uint32_t kSpellInfoPicture = 5;
// Function bar controls: Done, then the function buttons 0 to 6.
constexpr uint32_t kDoneButton = 0;
// Function n sits at control n + 1, so functions 0 to 6 are controls 1 to 7 and control 0 stays
// with Done.
constexpr uint32_t kFirstFunctionButton = 1;

// The seven function pictures, in picture-index order.
constexpr const char* kFunctionPictures[] = {"SSBBS", "SSBIDNT", "SSBSTEL", "SSBHEAL", "SSBDON", "SSBRMR", "SSBRENT"};

// A control of the kind asked for, or null when the panel or control is
// missing or of another kind.
template <class T>
T* FindControl(CUIManager& manager, uint32_t nPanel, uint32_t nId)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nId)) : nullptr;
}

} // namespace storeframe

CVtxScreenStore::CVtxScreenStore()
{
    const int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // OnKeysPressed and the key map's readers count on kKeyCount entries, so the table must be
    // filled exactly.
    STORE_ASSERT(n == kKeyCount);
    m_infoSpell = CResourceName();
    m_storeName = CResourceName();
    SelectVideoMode(0);
}

// Rows of the store list belong to the screen and go at once; the others
// only point at the trader's items.
CVtxScreenStore::~CVtxScreenStore()
{
    // The store is closed while its lists and m_pStore still exist; they are freed below.
    CloseStore();
    m_storeName = CResourceName();
    FreePartyList();
    FreeHealingList();
    FreeIdentifyList();
    FreeStoreList(TRUE);
    // Deleting null does nothing, so a screen that holds no store needs no check.
    delete m_pStore;
    m_pStore = nullptr;
}

// ---- Game start and end -----------------------------------------------------------------

void CVtxScreenStore::OnGameStart()
{
    // The layout is loaded first, but the state below is reset even when loading fails. Only the
    // work on panels is skipped then.
    m_manager.fInit(this, CResourceName("GUISTORE"));

    m_selectedMember = 0;
    // -1 means that no function is shown; GetFunctionPanelObject answers null for it.
    m_shownFunctionPanel = -1;
    m_partyTop = m_storeTop = m_healingTop = m_identifyTop = m_drinkTop = 0;
    m_buyTotal = m_sellTotal = m_healingTotal = m_identifyTotal = 0;
    // A store left from an earlier game is deleted here, since OnGameEnd does not touch it.
    delete m_pStore;
    m_pStore = nullptr;
    m_tavernRumourState = -1;
    m_templeRumourState = -1;
    m_pFunctionBar = nullptr;
    if (!m_manager.m_bLoaded)
        return;

    // Each panel from the function bar to the spell information starts hidden. SelectStoreFunction
    // shows a function's panel and SummonPopup a pop-up's.
    for (uint32_t nPanel = PanelFunctionBar; nPanel <= PanelSpellInfo; ++nPanel) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
        STORE_ASSERT(pPanel != nullptr);
        if (pPanel != nullptr)
            pPanel->SetEnabled(FALSE);
    }
    for (const storeframe::ButtonRef& ref : storeframe::kTextButtons) {
        auto* pButton = storeframe::FindControl<CUIControlPushButton>(m_manager, ref.panel, ref.id);
        STORE_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->m_font.SetColors(kWhite, kButtonBackground);
    }
}

void CVtxScreenStore::OnGameEnd()
{
    // Cleared before the layout goes, so that GetFunctionPanelObject no longer looks for a panel.
    m_shownFunctionPanel = -1;
    m_manager.Uninit();
}

// ---- Activation -------------------------------------------------------------------------

// The function bar shows the open store's functions; the function panel
// itself is refreshed by SelectStoreFunction, which follows the switch.
void CVtxScreenStore::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    STORE_ASSERT(m_pFunctionBar != nullptr);
    if (m_pFunctionBar == nullptr)
        return;
    // Each button gets its tooltip and picture here, the empty ones too, so GetFunctionPicture has
    // to answer 0 to 6 for each n: its result indexes the picture table directly.
    // RefreshFunctionButtons then hides the empty ones.
    for (int32_t n = 0; n < kFunctionCount; ++n) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(
            m_pFunctionBar->GetControl(storeframe::kFirstFunctionButton + static_cast<uint32_t>(n)));
        STORE_ASSERT(pButton != nullptr);
        if (pButton == nullptr)
            continue;
        pButton->SetTooltipRef(static_cast<int32_t>(GetFunctionTooltip(n)));
        // SetResource keeps an image that already holds the name, and
        // otherwise cancels the old request and requests the new picture.
        pButton->m_cellImage.SetResource(CResourceName(storeframe::kFunctionPictures[GetFunctionPicture(n)]));
    }
    RefreshFunctionButtons();
    RefreshTraderPortraits();
    RefreshMenuButtons();
    UpdateCursor();
    m_manager.InvalidateAll();
}

void CVtxScreenStore::OnDeactivate()
{
    // A control that captured the mouse must not keep it once another screen takes over.
    m_manager.EndCapture();
}

// ---- Tick and drawing -------------------------------------------------------------------

void CVtxScreenStore::UpdateAsync()
{
    // Held to the end of the tick, so the cursor and hover updates do not run while another holder
    // of this lock works on the panels.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
}

// Row items that left the store list on the tick are deleted here, before
// any row could draw them again.
void CVtxScreenStore::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    // Presented last, when the panels have been drawn.
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- Input ------------------------------------------------------------------------------

void CVtxScreenStore::SetCtrlKey(BOOL bDown) { m_bCtrlKey = bDown; }
BOOL CVtxScreenStore::GetCtrlKey() { return m_bCtrlKey; }
void CVtxScreenStore::SetShiftKey(BOOL bDown) { m_bShiftKey = bDown; }
BOOL CVtxScreenStore::GetShiftKey() { return m_bShiftKey; }
void CVtxScreenStore::SetToggleKey(BOOL bToggled) { m_bToggleKey = bToggled; }
BOOL CVtxScreenStore::GetToggleKey() { return m_bToggleKey; }

void CVtxScreenStore::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenStore::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenStore::OnLButtonDown(LONG x, LONG y)
{
    // The cursor learns of the press before the panels do, so a handler run by the press already
    // finds the button marked as held.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenStore::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenStore::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenStore::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenStore::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenStore::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenStore::GetKeyBuffer() { return m_keyBuffer; }

// The keys of one tick in order. A control holding the keyboard takes what
// it wants first; Enter and Esc work the top pop-up or leave; a pop-up's
// letter keys click its buttons, and without a pop-up the game's key map
// chooses the trader. A key that clicked a pop-up button, or that left the
// screen, ends the tick's keys.
void CVtxScreenStore::OnKeysPressed(SHORT nKeys)
{
    CVtxGame* pGame = Game();
    STORE_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    // kKeyCount limits the reads from m_keyBuffer even when a larger count is passed in.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // A key taken by a control is used up, but the tick's remaining keys are still handled.
        if (m_manager.OnKeyDown(nKey))
            continue;
        // Looked up again for each key, because the key before it may have opened or closed a
        // pop-up. With one pop-up up, two Esc presses in a tick close it and then leave the store.
        CUILayoutPanel* pTop = GetTopPopup();
        if (nKey == storeframe::kKeyTab) {
            m_manager.ForceTooltip();
        } else if (nKey == storeframe::kKeyEnter || nKey == storeframe::kKeyEscape) {
            if (pTop != nullptr) {
                if (nKey == storeframe::kKeyEnter)
                    OnDoneButtonClick();
                else
                    OnCancelButtonClick();
            } else {
                // LeaveStore need not change the screen. The remaining keys are dropped only when
                // another screen is current now, as they were not meant for this one.
                LeaveStore();
                if (m_frame != nullptr && m_frame->GetCurrentScreen() != this)
                    return;
            }
        } else if (nKey == storeframe::kKeyPrintScreen) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
        } else if (pTop != nullptr) {
            // While a pop-up is up, a letter that is not one of its buttons is ignored and does
            // not reach the trader keys below.
            if (ClickPopupKey(pTop, nKey))
                return;
        } else {
            int32_t nBinding = -1;
            // The first entry holding the key wins, as the loop stops once nBinding is set. A key
            // bound to entries 2 and 4 chooses member 2.
            for (int32_t n = 0; n < CVtxGame::kKeyMapSize && nBinding < 0; ++n)
                if (pGame->m_keyMap[n] == nKey)
                    nBinding = n;
            // A key whose first match lies beyond entry 5 belongs to another command and does
            // nothing here.
            if (nBinding >= 0 && nBinding <= storeframe::kLastMemberBinding)
                SelectPartyMember(nBinding);
        }
    }
}

// "D" clicks the only button of pop-ups 11, 13 and 14, "R" and "C" the yes
// and no buttons of pop-up 12. True when a button was clicked.
BOOL CVtxScreenStore::ClickPopupKey(CUILayoutPanel* pTop, BYTE nKey)
{
    // Stays -1 when the key has no button, for example "D" on pop-up 12 or "R" on the others.
    int32_t nControl = -1;
    if (pTop->m_nID == PanelMessage2) {
        if (nKey == storeframe::kKeyYes)
            nControl = 0;
        else if (nKey == storeframe::kKeyNo)
            nControl = 1;
    } else if (nKey == storeframe::kKeyDone) {
        nControl = 0;
    }
    if (nControl < 0)
        return FALSE;
    auto* pControl = dynamic_cast<CUIControlPushButton*>(pTop->GetControl(static_cast<uint32_t>(nControl)));
    if (pControl == nullptr)
        return FALSE;
    // The click handler is called directly, without a press and release of the mouse. The TRUE
    // that follows makes OnKeysPressed drop the rest of the tick's keys.
    pControl->OnLButtonClick(0, 0);
    return TRUE;
}

// ---- The trader -------------------------------------------------------------------------

void CVtxScreenStore::SelectPartyMember(int32_t nIndex)
{
    // Clicks and keys both depend on the portraits being shown and on the member being allowed to
    // trade; otherwise the trader stays as he is.
    CUILayoutPanel* pPortraits = m_manager.GetPanel(PanelPortraits);
    if (pPortraits == nullptr || !pPortraits->m_bEnabled || !CanTrade(nIndex))
        return;
    // Kept so that the portrait losing the selection can be redrawn together with the one gaining
    // it.
    const int32_t nPrevious = m_selectedMember;
    SetSelectedMember(nIndex);
    DemandTraderFromPlayers(nIndex);

    // The lists built from the trader are made again for the new one. Buying and stealing share
    // the lists, but stealing has no totals.
    switch (m_shownFunctionPanel) {
    case PanelBuySell:
    case PanelSteal:
        BuildPartyList();
        SelectAllPartyRows(FALSE);
        SetPartyListTop(0);
        if (m_shownFunctionPanel == PanelBuySell)
            UpdateSellTotal();
        // Unlike ResetFunctionPanel, this passes FALSE and does not clear the store selection, as
        // the store itself has not changed. The check below then limits the top row: with four
        // visible rows out of 10 the last top is 6, so 8 becomes 6 and 3 stays. Fewer than four
        // rows give 0.
        BuildStoreList(FALSE);
        // The store rows stay where they were while four rows still fill
        // the list.
        if (m_storeTop > std::max(0, GetStoreRowCount() - kVisibleRows))
            SetStoreListTop(std::max(0, GetStoreRowCount() - kVisibleRows));
        if (m_shownFunctionPanel == PanelBuySell)
            UpdateBuyTotal();
        break;
    case PanelIdentify:
        // The old selection and scroll position belonged to another trader's items, so both are
        // cleared before the total is worked out.
        BuildIdentifyList();
        SelectAllIdentifyRows(FALSE);
        SetIdentifyListTop(0);
        UpdateIdentifyTotal();
        break;
    case PanelHealing:
        BuildHealingList();
        UpdateHealingTotal();
        break;
    // These functions have no list that depends on the trader; the refresh below is enough.
    case PanelRooms:
    case PanelDrinks:
    case PanelDonate:
        break;
    default:
        STORE_ASSERT(FALSE);
        return;
    }
    UpdateMainPanel();
    // A previous index below 0 has no portrait and is skipped.
    for (int32_t nMember : {nPrevious, nIndex})
        if (CUIControl* pPortrait = nMember >= 0 ? pPortraits->GetControl(static_cast<uint32_t>(nMember)) : nullptr)
            pPortrait->Invalidate();
    m_manager.InvalidateAll();
}

// In a session the trader's character comes fresh from the player who
// controls it.
void CVtxScreenStore::DemandTraderFromPlayers(int32_t nIndex)
{
    // Outside a session there is nobody to ask, and the local character is used as it is.
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !characterdata::InSession() || g_pKelvorDravek == nullptr)
        return;
    const int32_t nId = pGame->GetCharacterId(static_cast<int16_t>(nIndex));
    // nIndex is a place among the portraits, while the request names a character slot, so the slot
    // is found by comparing ids.
    for (int16_t nSlot = 0; nSlot < kPartyMax; ++nSlot)
        if (pGame->GetCharacterSlot(nSlot) == nId)
            g_pKelvorDravek->GetMessageLayer()->DemandCharacters(0, nSlot, 0);
}

// Answers -1 when there is no game.
int32_t CVtxScreenStore::GetTraderId()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterId(static_cast<int16_t>(GetSelectedMember())) : -1;
}

// ---- Functions --------------------------------------------------------------------------

void CVtxScreenStore::SelectStoreFunction(int32_t nPanelId)
{
    // Every function but healing needs a living trader.
    if (nPanelId != PanelHealing) {
        // Starts as true, so a trader who cannot be reached counts as dead: only the function
        // passed below can clear it.
        bool bDead = true;
        inventorydata::WithMemberShared(GetTraderId(), [&bDead](CGameSprite& trader) {
            bDead = (trader.GetDerivedStats().m_stateFlags & storeframe::kDeadState) != 0;
        });
        // Falls back to the first member before the panel is filled, so the lists are built for
        // the new trader.
        if (bDead)
            SetSelectedMember(0);
    }

    // The old panel is hidden while m_shownFunctionPanel still names it; after the assignment
    // below it could no longer be found this way.
    if (CUILayoutPanel* pOld = GetFunctionPanelObject())
        pOld->SetEnabled(FALSE);
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId));
    STORE_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    m_shownFunctionPanel = nPanelId;
    pPanel->SetEnabled(TRUE);
    pPanel->InvalidateRect(nullptr);

    STORE_ASSERT(m_pFunctionBar != nullptr);
    // The buttons work as one group: the button whose function owns the shown panel is selected
    // and the others are cleared.
    for (int32_t n = 0; m_pFunctionBar != nullptr && n < kFunctionCount; ++n) {
        auto* pButton = dynamic_cast<CUIControlToggleButton*>(
            m_pFunctionBar->GetControl(storeframe::kFirstFunctionButton + static_cast<uint32_t>(n)));
        STORE_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetSelected(GetFunctionPanel(n) == nPanelId ? TRUE : FALSE);
    }
    // Filled before it is refreshed, since UpdateMainPanel works from the lists and amounts set
    // here.
    ResetFunctionPanel();
    UpdateMainPanel();
}

// Puts the shown function in its starting state: lists built, nothing selected, scrolled to the
// top, amounts at zero. Totals come last because they depend on the rows and their selection.
void CVtxScreenStore::ResetFunctionPanel()
{
    switch (m_shownFunctionPanel) {
    case PanelBuySell:
    case PanelSteal:
        BuildPartyList();
        // TRUE here, where a mere change of trader passes FALSE; the selection and top row are
        // reset as well.
        BuildStoreList(TRUE);
        SelectAllPartyRows(FALSE);
        SelectAllStoreRows(FALSE);
        SetPartyListTop(0);
        SetStoreListTop(0);
        if (m_shownFunctionPanel == PanelBuySell) {
            UpdateSellTotal();
            UpdateBuyTotal();
        }
        break;
    case PanelIdentify:
        BuildIdentifyList();
        SelectAllIdentifyRows(FALSE);
        SetIdentifyListTop(0);
        UpdateIdentifyTotal();
        break;
    case PanelHealing:
        BuildHealingList();
        SelectAllHealingRows(FALSE);
        SetHealingListTop(0);
        UpdateHealingTotal();
        break;
    case PanelRooms:
        m_selectedRoom = 0;
        break;
    case PanelDrinks:
        SetDrinkListTop(0);
        break;
    case PanelDonate:
        m_donationAmount = 0;
        break;
    default:
        STORE_ASSERT(FALSE);
        return;
    }
    // Whether the portraits take clicks depends on the function, so this follows each switch. An
    // unknown panel has already returned.
    EnableSharedPanels(TRUE);
}

// Without its layout the screen has nothing to refresh.
void CVtxScreenStore::UpdateMainPanel()
{
    if (!m_manager.m_bLoaded)
        return;
    // Done can be clicked only by the holder of the store, so it is set again on each refresh.
    if (m_pFunctionBar != nullptr)
        if (auto* pDone = dynamic_cast<CUIControlPushButton*>(m_pFunctionBar->GetControl(storeframe::kDoneButton)))
            pDone->SetEnabled(IsStoreHolder());
    // A function must have been chosen by now: -1 falls to the assertion.
    switch (m_shownFunctionPanel) {
    case PanelBuySell:
        UpdateBuySellPanel();
        break;
    case PanelIdentify:
        UpdateIdentifyPanel();
        break;
    case PanelHealing:
        UpdateHealingPanel();
        break;
    case PanelSteal:
        UpdateStealPanel();
        break;
    case PanelRooms:
        UpdateRoomsPanel();
        break;
    case PanelDrinks:
        UpdateDrinksPanel();
        break;
    case PanelDonate:
        UpdateDonatePanel();
        break;
    default:
        STORE_ASSERT(FALSE);
        break;
    }
}

CUILayoutPanel* CVtxScreenStore::GetFunctionPanelObject()
{
    return m_shownFunctionPanel != -1 ? m_manager.GetPanel(static_cast<uint32_t>(m_shownFunctionPanel)) : nullptr;
}

// ---- Shared panels and the function bar -------------------------------------------------

void CVtxScreenStore::EnableMainPanel(BOOL bEnable)
{
    // The main panel is the function panel, the function bar and the shared panels taken together;
    // SummonPopup and DismissPopup switch them as one.
    CUILayoutPanel* pPanel = GetFunctionPanelObject();
    STORE_ASSERT(m_pFunctionBar != nullptr && pPanel != nullptr);
    if (m_pFunctionBar == nullptr || pPanel == nullptr)
        return;
    // Only the return to the main panel makes this sound, not the opening of a pop-up.
    if (bEnable)
        PlayInterfaceSound("INT_04");
    // Only the activity changes, not whether the panels are enabled, so they stay in place under
    // the pop-up without taking clicks.
    pPanel->SetActive(bEnable);
    m_pFunctionBar->SetActive(bEnable);
    EnableSharedPanels(bEnable);
}

// Panels 0 and 2 are drawn but never clickable here; the portraits take
// clicks on the functions that depend on the trader.
void CVtxScreenStore::EnableSharedPanels(BOOL bEnable)
{
    for (uint32_t nPanel : {0u, 2u})
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
            pPanel->SetActive(FALSE);
    // Rooms and donations keep this FALSE, so the portraits cannot be clicked there even when
    // bEnable is TRUE.
    BOOL bPortraits = FALSE;
    switch (m_shownFunctionPanel) {
    case PanelBuySell:
    case PanelIdentify:
    case PanelHealing:
    case PanelSteal:
    case PanelDrinks:
        bPortraits = bEnable;
        break;
    case PanelRooms:
    case PanelDonate:
        break;
    default:
        STORE_ASSERT(FALSE);
        break;
    }
    if (CUILayoutPanel* pPortraits = m_manager.GetPanel(PanelPortraits))
        pPortraits->SetActive(bPortraits);
    // These come after the panels were switched and set each control by its own rule, so an empty
    // button or a member who may not trade stays hidden.
    RefreshFunctionButtons();
    RefreshTraderPortraits();
    RefreshMenuButtons();
}

// An empty function button is neither active nor drawn.
void CVtxScreenStore::RefreshFunctionButtons()
{
    if (m_pFunctionBar == nullptr)
        return;
    for (int32_t n = 0; n < kFunctionCount; ++n) {
        CUIControl* pButton = m_pFunctionBar->GetControl(storeframe::kFirstFunctionButton + static_cast<uint32_t>(n));
        if (pButton == nullptr)
            continue;
        // -1 marks a function button without a function. Both calls below are needed: an inactive
        // control with inactive rendering on would still be drawn.
        const BOOL bShown = GetFunctionPanel(n) != -1 ? TRUE : FALSE;
        pButton->SetActive(bShown);
        pButton->SetInactiveRender(bShown);
    }
}

// A member who may not trade here has a portrait neither active nor drawn.
void CVtxScreenStore::RefreshTraderPortraits()
{
    CUILayoutPanel* pPortraits = m_manager.GetPanel(PanelPortraits);
    if (pPortraits == nullptr)
        return;
    bool bChanged = false;
    for (int32_t i = 0; i < kPartyMax; ++i) {
        const BOOL bTrades = CanTrade(i);
        CUIControl* pPortrait = pPortraits->GetControl(static_cast<uint32_t>(i));
        if (pPortrait != nullptr) {
            // Compared before SetActive overwrites the old state. Both sides are tested against 0
            // because two BOOLs can both be true and still differ, such as 1 and 2.
            bChanged = bChanged || (pPortrait->m_bActive != 0) != (bTrades != 0);
            pPortrait->SetActive(bTrades);
            pPortrait->SetInactiveRender(bTrades);
        }
        // Controls come in two runs of kPartyMax: portrait i, and its bar at i + kPartyMax. Both
        // are shown or hidden together.
        if (CUIControl* pBar = pPortraits->GetControl(static_cast<uint32_t>(i + kPartyMax))) {
            pBar->SetActive(bTrades);
            pBar->SetInactiveRender(bTrades);
        }
    }
    // The panel is redrawn only when a portrait changed, so repeated refreshes cost no drawing.
    if (bChanged)
        pPortraits->InvalidateRect(nullptr);
}

// ---- Pop-ups ----------------------------------------------------------------------------

void CVtxScreenStore::SummonPopup(uint32_t nPanelId)
{
    m_manager.EndCapture();
    // Read before the push, while the top is still the pop-up about to be covered. With an empty
    // stack the main panel is switched off instead.
    if (CUILayoutPanel* pTop = GetTopPopup())
        SetPopupPanelActive(pTop->m_nID, FALSE);
    else
        EnableMainPanel(FALSE);
    STORE_ASSERT(m_manager.GetPanel(nPanelId) != nullptr);
    m_popupStack.push_back(nPanelId);
    // Filled before it is shown, from fields the caller must have set: m_popupText and the button
    // texts, m_pInfoItem or m_infoSpell.
    ResetPopupPanel(nPanelId);
    EnablePopupPanel(nPanelId, TRUE);
    SetPopupPanelActive(nPanelId, TRUE);
    UpdatePopupPanel(nPanelId);
}

// The pop-up below comes back as it was, without being filled again.
void CVtxScreenStore::DismissPopup()
{
    m_manager.EndCapture();
    STORE_ASSERT(!m_popupStack.empty());
    if (m_popupStack.empty())
        return;
    // Copied before the pop, because the closed panel still has to be hidden by its id.
    const uint32_t nPanelId = m_popupStack.back();
    m_popupStack.pop_back();
    EnablePopupPanel(nPanelId, FALSE);
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        EnablePopupPanel(pTop->m_nID, TRUE);
        SetPopupPanelActive(pTop->m_nID, TRUE);
        UpdatePopupPanel(pTop->m_nID);
    } else {
        // The last pop-up is gone, so the function panel takes clicks again and is refreshed for
        // whatever the pop-up changed.
        EnableMainPanel(TRUE);
        UpdateMainPanel();
    }
}

// Answers null for an empty stack, which the callers read as no pop-up being up.
CUILayoutPanel* CVtxScreenStore::GetTopPopup()
{
    return m_popupStack.empty() ? nullptr : m_manager.GetPanel(m_popupStack.back());
}

void CVtxScreenStore::EnablePopupPanel(uint32_t nPanelId, BOOL bEnable)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    STORE_ASSERT(pPanel != nullptr);
    // The function panel is passed as the one lying under the pop-up.
    if (pPanel != nullptr)
        ShowPopupPanel(pPanel, bEnable, GetFunctionPanelObject());
}

void CVtxScreenStore::SetPopupPanelActive(uint32_t nPanelId, BOOL bActive)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    STORE_ASSERT(pPanel != nullptr);
    if (pPanel != nullptr)
        pPanel->SetActive(bActive);
}

void CVtxScreenStore::ResetPopupPanel(uint32_t nPanelId)
{
    switch (nPanelId) {
    case PanelMessage1:
    case PanelMessage2:
        ResetMessagePanel(nPanelId);
        break;
    case PanelItemInfo:
        ResetItemInfoPanel(nPanelId);
        break;
    case PanelSpellInfo:
        ResetSpellInfoPanel(nPanelId);
        break;
    default:
        STORE_ASSERT(FALSE);
        break;
    }
}

// The pop-ups here are filled once by ResetPopupPanel and have nothing to refresh while they are
// up.
void CVtxScreenStore::UpdatePopupPanel(uint32_t /*nPanelId*/)
{
}

// The message is spoken once on channel 0 and shown with the buttons'
// texts.
void CVtxScreenStore::ResetMessagePanel(uint32_t nPanelId)
{
    STORE_ASSERT(nPanelId == PanelMessage1 || nPanelId == PanelMessage2);
    // Decides how many buttons are given texts below, as controls 0 and, for two buttons, 1.
    m_popupButtonCount = nPanelId == PanelMessage2 ? 2 : 1;
    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr) {
        g_pKelvorDravek->m_cTlkTable.Fetch(m_popupText, entry);
        // The channel and the fire-and-forget mark are set before Play so that they apply to this
        // playing.
        entry.m_sound.SetChannel(0, nullptr);
        entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.Play(FALSE);
    }
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    STORE_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(storeframe::kMessageTextArea));
    STORE_ASSERT(pArea != nullptr);
    if (pArea != nullptr) {
        // The same panel serves one message after another, so the earlier text goes first.
        pArea->RemoveAll();
        DisplayText(pArea, "%s", static_cast<LPCSTR>(entry.m_text));
    }
    for (int32_t n = 0; n < m_popupButtonCount; ++n) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(n)));
        STORE_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetText(FetchString(GetMessageButtonText(n)));
    }
}

// An unidentified item shows its general name with the note below it.
void CVtxScreenStore::ResetItemInfoPanel(uint32_t nPanelId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    // m_pInfoItem has to be set before the pop-up is summoned; without it the panel is left
    // unfilled.
    STORE_ASSERT(pPanel != nullptr && m_pInfoItem != nullptr);
    if (pPanel == nullptr || m_pInfoItem == nullptr)
        return;
    auto* pPicture =
        dynamic_cast<CUIControlButtonInventoryInfoPicture*>(pPanel->GetControl(storeframe::kItemInfoPicture));
    STORE_ASSERT(pPicture != nullptr);
    if (pPicture != nullptr)
        pPicture->SetPicture(m_pInfoItem->GetIcon());
    auto* pIcon = dynamic_cast<CUIControlButtonInventoryInfoIcon*>(pPanel->GetControl(storeframe::kItemInfoIcon));
    STORE_ASSERT(pIcon != nullptr);
    if (pIcon != nullptr)
        pIcon->SetItem(m_pInfoItem);

    auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(storeframe::kItemInfoText));
    STORE_ASSERT(pArea != nullptr);
    if (pArea != nullptr) {
        pArea->RemoveAll();
        DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(m_pInfoItem->GetDescription())));
        // Scrolls back to the first line once the text is in, so a long description opens at its
        // beginning.
        pArea->SetTopLine(pArea->GetLinePosition(0));
    }

    CString sName = FetchString(m_pInfoItem->GetName());
    // Only this local string is changed to capitals.
    sName.MakeUpper();
    SetLabelText(pPanel, storeframe::kCaptionName, "%s", static_cast<LPCSTR>(sName));
    // An identified item gets an empty note, which also wipes the note an earlier item left on the
    // label.
    const CString sNote = (m_pInfoItem->m_flags & CItem::FlagIdentified) != 0
                              ? CString()
                              : FetchString(storeframe::kUnidentifiedText);
    SetLabelText(pPanel, storeframe::kCaptionNote, "%s", static_cast<LPCSTR>(sNote));
}

void CVtxScreenStore::ResetSpellInfoPanel(uint32_t nPanelId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    STORE_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    CSpell spell;
    spell.SetResRef(m_infoSpell, TRUE);
    // The result is kept so that Release at the end runs only for a Demand that succeeded.
    const bool bDemanded = spell.Demand();
    SetLabelText(pPanel, storeframe::kCaptionName, "%s", static_cast<LPCSTR>(FetchString(spell.GetName())));
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(storeframe::kSpellInfoText));
    STORE_ASSERT(pArea != nullptr);
    if (pArea != nullptr) {
        pArea->RemoveAll();
        DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(spell.GetDescription())));
    }
    auto* pIcon = dynamic_cast<CUIControlButtonWizSpellInfoIcon*>(pPanel->GetControl(storeframe::kSpellInfoIcon));
    STORE_ASSERT(pIcon != nullptr);
    if (pIcon != nullptr)
        pIcon->SetSpell(m_infoSpell);
    CResourceName icon;
    // The icon's name is read while the spell is still demanded, and copied into a local that the
    // picture takes.
    spell.GetIcon(icon);
    auto* pPicture =
        dynamic_cast<CUIControlButtonWizSpellInfoPicture*>(pPanel->GetControl(storeframe::kSpellInfoPicture));
    STORE_ASSERT(pPicture != nullptr);
    if (pPicture != nullptr)
        pPicture->SetPicture(icon);
    // Comes after the last read from the spell, and each successful Demand is matched by one
    // Release.
    if (bDemanded)
        spell.Release();
}
