// The store screen's controls.
//
// Clicks arrive on the timer thread, drawing on the main thread. The
// controls named below as holding the panel manager's lock take the screen's
// manager lock (recursive), which the manager's drawing takes too; the row
// buttons draw under the screen's list lock, which the panel refreshes hold
// while they set the rows, so a row never draws half refreshed.
#include "gamescreens/VtxScreenStoreControls.h"

#include "app/CKelvorDravek.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "ui/DkUIControls.h"
#include "video/DkVidImage.h"

#include <algorithm>
#include <cstdlib>

namespace storecontrols {

// Talk-table captions of the buttons.
constexpr DWORD kDoneText = 28641;
constexpr DWORD kBuyText = 45303;
constexpr DWORD kSellText = 45304;
constexpr DWORD kStealText = 45305;
constexpr DWORD kRentText = 45306;
constexpr DWORD kDonateText = 45307;
constexpr DWORD kIdentifyText = 4256;
// Room pictures 4 to 7.
constexpr DWORD kRoomPictureText[] = {45308, 45310, 45313, 45316};

// Frames of the toggle buttons' cell animations.
constexpr uint16_t kRowSelectedFrame = 2;
constexpr uint16_t kRoomSelectSelected = 2;
constexpr uint16_t kRoomSelectUnselected = 0;
constexpr uint16_t kRoomSelectPressed = 1;
constexpr uint16_t kRoomSelectDisabled = 3;
constexpr uint16_t kRoomPictureSelected = 1;
constexpr uint16_t kRoomPictureUnselected = 0;
constexpr uint16_t kRoomPicturePressed = 2;
constexpr uint16_t kRoomPictureDisabled = 3;

// The first control of each row group, by panel.
constexpr uint32_t kBuySellStoreRow = 8;
constexpr uint32_t kBuySellPartyRow = 17;
constexpr uint32_t kIdentifyRow = 6;
constexpr uint32_t kHealingRow = 5;
constexpr uint32_t kStealStoreRow = 5;
// The healing panel's description area.
constexpr uint32_t kHealingTextArea = 13;

// Room toggles 0 to 3 and room pictures 4 to 7 stand for room types 1 to 4.
constexpr uint32_t kLastRoomSelect = 3;
constexpr uint32_t kFirstRoomPicture = 4;
constexpr uint32_t kLastRoomPicture = 7;
constexpr uint32_t kLastDrink = 4;
// The donation amount's raise and lower buttons.
constexpr uint32_t kDonationRaise = 4;
constexpr uint32_t kDonationLower = 5;

// The tint over a row whose thing the trader cannot use.
const char kUnusableTint[] = "STORTINT";
constexpr DWORD kUnusableTintFlags = CellFlagTranslucent;
constexpr int kUnusableTintLevel = 192;
// The healing icon's clip inside the button.
constexpr LONG kIconInsetLeftTop = 2;
constexpr LONG kIconInsetRightBottom = 3;

// The store screen every control works on; its absence is an assertion.
CVtxScreenStore* Screen()
{
    CVtxScreenStore* pScreen = GetStoreScreen();
    STORE_ASSERT(pScreen != nullptr, "store control: no store screen");
    return pScreen;
}

// The id of the panel a control stands on.
uint32_t PanelOf(const CUIControl& control)
{
    return control.m_pPanel != nullptr ? control.m_pPanel->m_nID : 0xFFFFFFFFu;
}

// Sets a button's caption from the talk table.
void SetCaption(CUIControlPushButton& button, DWORD nStrRef)
{
    button.SetText(CGameScreen::FetchString(nStrRef));
}

// Whether a toggle or push button draws this time; asked before the base
// drawing, which uses the due frame up.
BOOL IsRenderDue(const CUIControlPushButton& button, BOOL bForce)
{
    return button.m_bVisible && (button.m_bActive || button.m_bInactiveRender)
           && (bForce || button.m_nRedrawCountdown.load() > 0);
}

// Draws "STORTINT" over a screen rectangle; nothing without the resource.
void DrawUnusableTint(const RECT& rect)
{
    CCellImage tint;
    tint.SetResource(CResourceName(kUnusableTint));
    if (tint.GetResourceObject() == nullptr)
        return;
    POINT centre{0, 0};
    if (!tint.GetFrameCenter(centre, FALSE))
        return;
    tint.RenderToSurface(0, rect.left + centre.x, rect.top + centre.y, rect, nullptr, 0, kUnusableTintFlags,
                         kUnusableTintLevel);
}

// The first caption of each row group's texts, by panel (the captions the
// panel refreshes write the rows' texts into).
constexpr uint32_t kBuySellStoreRowText = 0x1000000B;
constexpr uint32_t kBuySellPartyRowText = 0x10000014;
constexpr uint32_t kIdentifyRowText = 0x10000009;
constexpr uint32_t kHealingRowText = 0x10000008;
constexpr uint32_t kStealStoreRowText = 0x10000008;
constexpr uint32_t kStealPartyRowText = 0x10000011;
constexpr uint32_t kStealPartyRow = 14;
constexpr uint32_t kRowsShown = 4;

// Whether the panel-relative point lies over the caption that shows a row
// button's text; false for a hidden row or a control that is no row.
bool IsOverRowText(const CUIControl& row, const POINT& pt)
{
    struct Group {
        uint32_t panel, firstRow, firstText;
    };
    static constexpr Group kGroups[] = {
        {CVtxScreenStore::PanelBuySell, kBuySellStoreRow, kBuySellStoreRowText},
        {CVtxScreenStore::PanelBuySell, kBuySellPartyRow, kBuySellPartyRowText},
        {CVtxScreenStore::PanelIdentify, kIdentifyRow, kIdentifyRowText},
        {CVtxScreenStore::PanelHealing, kHealingRow, kHealingRowText},
        {CVtxScreenStore::PanelSteal, kStealStoreRow, kStealStoreRowText},
        {CVtxScreenStore::PanelSteal, kStealPartyRow, kStealPartyRowText},
    };
    if (!row.m_bVisible || row.m_pPanel == nullptr)
        return false;
    const uint32_t nPanel = PanelOf(row);
    for (const Group& group : kGroups) {
        if (group.panel != nPanel || row.m_nID < group.firstRow || row.m_nID >= group.firstRow + kRowsShown)
            continue;
        CUIControl* pText = row.m_pPanel->GetControl(group.firstText + (row.m_nID - group.firstRow));
        return pText != nullptr && pText->IsOver(pt);
    }
    return false;
}

// Whether row n lies inside a list of nCount rows.
bool RowExists(int32_t n, int32_t nCount)
{
    return n >= 0 && n < nCount;
}

// The amount typed into a text as the run time's decimal conversion reads
// it; false when the text holds no number. A long is 64 bits here, so
// anything beyond 32 bits is kept as typed for the range check.
bool ReadTypedAmount(const CString& sText, int64_t& nValue)
{
    const char* szText = static_cast<const char*>(sText);
    if (szText == nullptr)
        return false;
    char* pEnd = nullptr;
    const long long nRead = std::strtoll(szText, &pEnd, 10);
    if (pEnd == szText)
        return false;
    nValue = static_cast<int64_t>(nRead);
    return true;
}

// Row counts and first rows go to the knob as 16-bit values.
int16_t ToKnobValue(int32_t n)
{
    return static_cast<int16_t>(std::clamp<int32_t>(n, 0, INT16_MAX));
}

} // namespace storecontrols

CVtxScreenStore* GetStoreScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenStore : nullptr;
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenStore::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonStoreDone>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonStoreFunction>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonStoreBuy>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonStoreSell>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlScrollerStoreList>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonStoreItem>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlScrollerStoreParty>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlButtonStorePartyItem>(nAvailable, pPanel, pRecord);
    case 9:
        return MakeSized<CUIControlButtonStoreIdentify>(nAvailable, pPanel, pRecord);
    case 10:
        return MakeSized<CUIControlScrollerStoreIdentify>(nAvailable, pPanel, pRecord);
    case 11:
        return MakeSized<CUIControlButtonStoreBuyHealing>(nAvailable, pPanel, pRecord);
    case 12:
        return MakeSized<CUIControlScrollerStoreHealing>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlButtonStoreHealing>(nAvailable, pPanel, pRecord);
    case 14:
        return MakeSized<CUIControlButtonStoreSteal>(nAvailable, pPanel, pRecord);
    case 15:
        return MakeSized<CUIControlButtonStoreRoomSelect>(nAvailable, pPanel, pRecord);
    case 16:
        return MakeSized<CUIControlButtonStoreRoomPicture>(nAvailable, pPanel, pRecord);
    case 17:
        return MakeSized<CUIControlButtonStoreRent>(nAvailable, pPanel, pRecord);
    case 18:
        return MakeSized<CUIControlButtonStoreDrink>(nAvailable, pPanel, pRecord);
    case 19:
        return MakeSized<CUIControlScrollerStoreDrinks>(nAvailable, pPanel, pRecord);
    case 20:
        return MakeSized<CUIControlButtonStoreDonate>(nAvailable, pPanel, pRecord);
    case 21:
        return MakeSized<CUIControlTextEntryStoreDonation>(nAvailable, pPanel, pRecord);
    case 22:
        return MakeSized<CUIControlButtonStoreDonationStep>(nAvailable, pPanel, pRecord);
    case 23:
        return MakeSized<CUIControlButtonStoreMessage>(nAvailable, pPanel, pRecord);
    case 24:
        return MakeSized<CUIControlButtonInventoryInfoIcon>(nAvailable, pPanel, pRecord);
    case 25:
        return MakeSized<CUIControlButtonStoreInfoDone>(nAvailable, pPanel, pRecord);
    case 26:
        return MakeSized<CUIControlButtonInventoryInfoPicture>(nAvailable, pPanel, pRecord);
    case 27:
        return MakeSized<CUIControlButtonWizSpellInfoIcon>(nAvailable, pPanel, pRecord);
    case 28:
        return MakeSized<CUIControlButtonWizSpellInfoPicture>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}

CUIControl* CVtxScreenStore::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonStorePortrait>(nAvailable, pPanel, pRecord);
}

// ---- panel 1 ----

// The default portrait's click and drawing: the current screen selects the
// member, and the member's state is drawn over the picture.
CUIControlButtonStorePortrait::CUIControlButtonStorePortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonPortrait(pPanel, pRecord, CUIControlPushButton::MouseLeft)
{
}

// ---- panel 3: the function bar ----

CUIControlButtonStoreDone::CUIControlButtonStoreDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kDoneText);
}

void CUIControlButtonStoreDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->LeaveStore();
}

CUIControlButtonStoreFunction::CUIControlButtonStoreFunction(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    m_nSelectedFrame = storecontrols::kRowSelectedFrame;
}

// Function button n is control n + 1. The switch marks the bar's buttons
// itself, so the toggle's own flip is not used.
void CUIControlButtonStoreFunction::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    const int32_t nPanel = pScreen->GetFunctionPanel(static_cast<int32_t>(m_nID) - 1);
    STORE_ASSERT(nPanel != -1, "CUIControlButtonStoreFunction::OnLButtonClick: empty function");
    if (nPanel == -1)
        return;
    pScreen->SelectStoreFunction(nPanel);
}

void CUIControlButtonStoreFunction::Render(BOOL bForce)
{
    CUIControlToggleButton::Render(bForce);
}

// The tooltip lies over the neighbouring buttons: the whole bar redraws.
void CUIControlButtonStoreFunction::HideTooltip()
{
    m_bTooltipShown = 0;
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

// ---- the action buttons of the function panels ----

CUIControlButtonStoreBuy::CUIControlButtonStoreBuy(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kBuyText);
}

void CUIControlButtonStoreBuy::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->BuyItems();
}

CUIControlButtonStoreSell::CUIControlButtonStoreSell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kSellText);
}

void CUIControlButtonStoreSell::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->SellItems();
}

CUIControlButtonStoreIdentify::CUIControlButtonStoreIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kIdentifyText);
}

void CUIControlButtonStoreIdentify::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->IdentifyItems();
}

CUIControlButtonStoreSteal::CUIControlButtonStoreSteal(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kStealText);
}

void CUIControlButtonStoreSteal::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->StealItems();
}

CUIControlButtonStoreBuyHealing::CUIControlButtonStoreBuyHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kBuyText);
}

void CUIControlButtonStoreBuyHealing::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->BuyHealing();
}

CUIControlButtonStoreRent::CUIControlButtonStoreRent(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kRentText);
}

void CUIControlButtonStoreRent::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->RentRoom();
}

CUIControlButtonStoreDonate::CUIControlButtonStoreDonate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kDonateText);
}

void CUIControlButtonStoreDonate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    pScreen->Donate();
}

// ---- rows ----

CUIControlButtonStoreItem::CUIControlButtonStoreItem(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
    m_nSelectedFrame = storecontrols::kRowSelectedFrame;
}

// The store row a control shows: panel 4 controls 8 to 11, panel 7 controls
// 5 to 8; -1 on another panel (assertion).
int32_t CUIControlButtonStoreItem::GetStoreRowIndex(CVtxScreenStore& screen)
{
    const uint32_t nPanel = storecontrols::PanelOf(*this);
    if (nPanel == CVtxScreenStore::PanelBuySell)
        return screen.m_storeTop + static_cast<int32_t>(m_nID) - static_cast<int32_t>(storecontrols::kBuySellStoreRow);
    if (nPanel == CVtxScreenStore::PanelSteal)
        return screen.m_storeTop + static_cast<int32_t>(m_nID) - static_cast<int32_t>(storecontrols::kStealStoreRow);
    STORE_ASSERT(false, "CUIControlButtonStoreItem: store row on another panel");
    return -1;
}

BOOL CUIControlButtonStoreItem::IsOver(const POINT& pt)
{
    return CUIControlToggleButton::IsOver(pt) || storecontrols::IsOverRowText(*this, pt);
}

// The toggle's own flip is not used: the row's selection changes, and the
// refresh shows it. The steal panel keeps at most one row selected.
void CUIControlButtonStoreItem::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    const int32_t nRow = GetStoreRowIndex(*pScreen);
    if (nRow == -1)
        return;
    const BOOL bWasSelected = pScreen->GetStoreRow(nRow).m_bSelected;
    if (storecontrols::PanelOf(*this) == CVtxScreenStore::PanelSteal)
        pScreen->SelectAllStoreRows(FALSE);
    if (pScreen->IsStoreHolder())
        pScreen->SetStoreRowSelected(nRow, bWasSelected ? FALSE : TRUE);
    pScreen->UpdateBuyTotal();
    pScreen->UpdateMainPanel();
}

void CUIControlButtonStoreItem::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    const int32_t nRow = GetStoreRowIndex(*pScreen);
    if (!storecontrols::RowExists(nRow, pScreen->GetStoreRowCount()))
        return;
    pScreen->m_pInfoItem = pScreen->GetStoreRow(nRow).m_pItem;
    pScreen->SummonPopup(CVtxScreenStore::PanelItemInfo);
}

// The toggle's frame, then the item's icon with its count (greyed while the
// button is inactive) and the tint when the style word says the trader
// cannot use the item.
void CUIControlButtonStoreItem::Render(BOOL bForce)
{
    const BOOL bDue = storecontrols::IsRenderDue(*this, bForce);
    CUIControlToggleButton::Render(bForce);
    CVtxScreenStore* pScreen = GetStoreScreen();
    if (!bDue || pScreen == nullptr || GetScreenMode() == nullptr)
        return;
    CSingleLock lock(&pScreen->m_listLock, TRUE);
    if (m_pItem == nullptr)
        return;
    const RECT rButton = GetScreenRect();
    RECT rIcon = rButton;
    if (m_bPressed)
        OffsetRect(&rIcon, m_nPressedTextOffsetX, m_nPressedTextOffsetY);
    const uint16_t nCount = m_pItem->GetMaxStackAmount() >= 2 ? static_cast<uint16_t>(m_pItem->GetUsageCount(0)) : 0;
    CIcon::RenderIcon(rIcon, m_pItem->GetIcon(), m_bActive ? 0u : 1u, nCount, 0, 0);
    if (m_nStyleWord == 0)
        storecontrols::DrawUnusableTint(rButton);
}

void CUIControlButtonStoreItem::SetItem(CItem* pItem)
{
    if (m_pItem == pItem)
        return;
    m_pItem = pItem;
    Invalidate();
}

CUIControlButtonStorePartyItem::CUIControlButtonStorePartyItem(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonStoreItem(pPanel, pRecord)
{
}

// Party rows change only for the store's holder; identify rows for anyone.
void CUIControlButtonStorePartyItem::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    const uint32_t nPanel = storecontrols::PanelOf(*this);
    const int32_t nId = static_cast<int32_t>(m_nID);
    if (nPanel == CVtxScreenStore::PanelBuySell) {
        const int32_t nRow = pScreen->m_partyTop + nId - static_cast<int32_t>(storecontrols::kBuySellPartyRow);
        const BOOL bWasSelected = pScreen->GetPartyRow(nRow).m_bSelected;
        if (pScreen->IsStoreHolder())
            pScreen->SetPartyRowSelected(nRow, bWasSelected ? FALSE : TRUE);
        pScreen->UpdateSellTotal();
    } else if (nPanel == CVtxScreenStore::PanelIdentify) {
        const int32_t nRow = pScreen->m_identifyTop + nId - static_cast<int32_t>(storecontrols::kIdentifyRow);
        const BOOL bWasSelected = pScreen->GetIdentifyRow(nRow).m_bSelected;
        pScreen->SetIdentifyRowSelected(nRow, bWasSelected ? FALSE : TRUE);
        pScreen->UpdateIdentifyTotal();
    } else {
        STORE_ASSERT(false, "CUIControlButtonStorePartyItem::OnLButtonClick: bad panel");
        return;
    }
    pScreen->UpdateMainPanel();
}

void CUIControlButtonStorePartyItem::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    const uint32_t nPanel = storecontrols::PanelOf(*this);
    const int32_t nId = static_cast<int32_t>(m_nID);
    CStoreListEntry row;
    if (nPanel == CVtxScreenStore::PanelBuySell) {
        const int32_t nRow = pScreen->m_partyTop + nId - static_cast<int32_t>(storecontrols::kBuySellPartyRow);
        if (!storecontrols::RowExists(nRow, pScreen->GetPartyRowCount()))
            return;
        row = pScreen->GetPartyRow(nRow);
    } else if (nPanel == CVtxScreenStore::PanelIdentify) {
        const int32_t nRow = pScreen->m_identifyTop + nId - static_cast<int32_t>(storecontrols::kIdentifyRow);
        if (!storecontrols::RowExists(nRow, pScreen->GetIdentifyRowCount()))
            return;
        row = pScreen->GetIdentifyRow(nRow);
    } else {
        STORE_ASSERT(false, "CUIControlButtonStorePartyItem::OnRButtonClick: bad panel");
        return;
    }
    pScreen->m_pInfoItem = row.m_pItem;
    pScreen->SummonPopup(CVtxScreenStore::PanelItemInfo);
}

CUIControlButtonStoreHealing::CUIControlButtonStoreHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
    m_nSelectedFrame = storecontrols::kRowSelectedFrame;
}

// The healing row a control shows (panel 6, controls 5 to 8); -1 on another
// panel (assertion).
int32_t CUIControlButtonStoreHealing::GetHealingRowIndex(CVtxScreenStore& screen)
{
    if (storecontrols::PanelOf(*this) == CVtxScreenStore::PanelHealing)
        return screen.m_healingTop + static_cast<int32_t>(m_nID) - static_cast<int32_t>(storecontrols::kHealingRow);
    STORE_ASSERT(false, "CUIControlButtonStoreHealing: healing row on another panel");
    return -1;
}

// The holder chooses one healing at a time; anyone may read the spell's
// description.
BOOL CUIControlButtonStoreHealing::IsOver(const POINT& pt)
{
    return CUIControlToggleButton::IsOver(pt) || storecontrols::IsOverRowText(*this, pt);
}

void CUIControlButtonStoreHealing::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    const int32_t nRow = GetHealingRowIndex(*pScreen);
    if (nRow == -1)
        return;
    const CResourceName spell = pScreen->GetHealingRow(nRow).m_resRef;
    if (pScreen->IsStoreHolder()) {
        pScreen->SelectAllHealingRows(FALSE);
        pScreen->SetHealingRowSelected(nRow, TRUE);
    }
    pScreen->UpdateHealingTotal();
    pScreen->UpdateMainPanel();

    CUIControlTextArea* pArea = dynamic_cast<CUIControlTextArea*>(m_pPanel->GetControl(storecontrols::kHealingTextArea));
    STORE_ASSERT(pArea != nullptr, "CUIControlButtonStoreHealing::OnLButtonClick: no description area");
    CVtxGame* pGame = Game();
    if (pArea == nullptr || pGame == nullptr)
        return;
    pArea->RemoveAll();
    const CString sDescription = pGame->m_ruleTables.GetSpellDescription(spell);
    pScreen->DisplayText(pArea, "%s", static_cast<const char*>(sDescription));
}

void CUIControlButtonStoreHealing::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    const int32_t nRow = GetHealingRowIndex(*pScreen);
    if (!storecontrols::RowExists(nRow, pScreen->GetHealingRowCount()))
        return;
    pScreen->m_infoSpell = pScreen->GetHealingRow(nRow).m_resRef;
    pScreen->SummonPopup(CVtxScreenStore::PanelSpellInfo);
}

// The toggle's frame, then frame 0 of the spell's icon inside the button's
// border (moved with the press), and the tint when the style word says the
// healing would not help the trader.
void CUIControlButtonStoreHealing::Render(BOOL bForce)
{
    const BOOL bDue = storecontrols::IsRenderDue(*this, bForce);
    CUIControlToggleButton::Render(bForce);
    CVtxScreenStore* pScreen = GetStoreScreen();
    if (!bDue || pScreen == nullptr || GetScreenMode() == nullptr)
        return;
    CSingleLock lock(&pScreen->m_listLock, TRUE);
    if (m_spell.IsEmpty())
        return;
    CResourceName icon;
    {
        CSpell spell;
        spell.SetResRef(m_spell, TRUE);
        const bool bHeld = spell.Demand();
        spell.GetIcon(icon);
        if (bHeld)
            spell.Release();
    }
    const RECT rButton = GetScreenRect();
    RECT rClip{rButton.left + storecontrols::kIconInsetLeftTop, rButton.top + storecontrols::kIconInsetLeftTop,
               rButton.right - storecontrols::kIconInsetRightBottom,
               rButton.bottom - storecontrols::kIconInsetRightBottom};
    POINT at{rButton.left, rButton.top};
    if (m_bPressed) {
        at.x += m_nPressedTextOffsetX;
        at.y += m_nPressedTextOffsetY;
        rClip.left += m_nPressedTextOffsetX;
        rClip.top += m_nPressedTextOffsetY;
    }
    CCellImage cIcon(icon);
    cIcon.SetFrame(0);
    POINT centre{0, 0};
    cIcon.GetFrameCenter(centre, FALSE);
    const BOOL bDrawn = cIcon.RenderToSurface(0, at.x + centre.x, at.y + centre.y, rClip, nullptr, 0, 0, -1);
    STORE_ASSERT(bDrawn, "CUIControlButtonStoreHealing::Render: the icon cannot be drawn");
    if (m_nStyleWord == 0)
        storecontrols::DrawUnusableTint(rButton);
}

void CUIControlButtonStoreHealing::SetSpell(const CResourceName& spell)
{
    if (m_spell == spell)
        return;
    m_spell = spell;
    Invalidate();
}

// ---- panel 8: rooms ----

CUIControlButtonStoreRoomSelect::CUIControlButtonStoreRoomSelect(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    m_nSelectedFrame = storecontrols::kRoomSelectSelected;
    m_nUnselectedFrame = storecontrols::kRoomSelectUnselected;
    m_nPressedFrame = storecontrols::kRoomSelectPressed;
    m_nDisabledFrame = storecontrols::kRoomSelectDisabled;
}

// Room type = control id + 1; the refresh shows the choice.
void CUIControlButtonStoreRoomSelect::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    int32_t nRoom = 0;
    if (m_nID <= storecontrols::kLastRoomSelect)
        nRoom = static_cast<int32_t>(m_nID) + 1;
    else
        STORE_ASSERT(false, "CUIControlButtonStoreRoomSelect::OnLButtonClick: bad control");
    pScreen->m_selectedRoom = nRoom;
    pScreen->UpdateMainPanel();
}

CUIControlButtonStoreRoomPicture::CUIControlButtonStoreRoomPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    m_nSelectedFrame = storecontrols::kRoomPictureSelected;
    m_nUnselectedFrame = storecontrols::kRoomPictureUnselected;
    m_nPressedFrame = storecontrols::kRoomPicturePressed;
    m_nDisabledFrame = storecontrols::kRoomPictureDisabled;
    if (m_nID >= storecontrols::kFirstRoomPicture && m_nID <= storecontrols::kLastRoomPicture)
        storecontrols::SetCaption(*this, storecontrols::kRoomPictureText[m_nID - storecontrols::kFirstRoomPicture]);
    else
        STORE_ASSERT(false, "CUIControlButtonStoreRoomPicture: bad control");
}

// Room type = control id - 3, the same type as the room toggle beside it.
void CUIControlButtonStoreRoomPicture::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    int32_t nRoom = 0;
    if (m_nID >= storecontrols::kFirstRoomPicture && m_nID <= storecontrols::kLastRoomPicture)
        nRoom = static_cast<int32_t>(m_nID) - 3;
    else
        STORE_ASSERT(false, "CUIControlButtonStoreRoomPicture::OnLButtonClick: bad control");
    pScreen->m_selectedRoom = nRoom;
    pScreen->UpdateMainPanel();
}

// ---- panel 9: drinks ----

CUIControlButtonStoreDrink::CUIControlButtonStoreDrink(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

// Drink button n (control n) buys the drink shown on it.
void CUIControlButtonStoreDrink::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    STORE_ASSERT(m_nID <= storecontrols::kLastDrink, "CUIControlButtonStoreDrink::OnLButtonClick: bad control");
    if (m_nID > storecontrols::kLastDrink)
        return;
    pScreen->BuyDrink(static_cast<int32_t>(m_nID));
}

// ---- panel 10: donation ----

CUIControlButtonStoreDonationStep::CUIControlButtonStoreDonationStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

// Runs at the press and again while held: the raise button stops at the
// party's gold, the lower one at 0.
void CUIControlButtonStoreDonationStep::OnHeld()
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return;
    const int64_t nAmount = pScreen->m_donationAmount;
    if (m_nID == storecontrols::kDonationRaise) {
        if (nAmount < static_cast<int64_t>(pGame->GetPartyGold())) {
            pScreen->m_donationAmount = static_cast<uint32_t>(nAmount + 1);
            pScreen->UpdateMainPanel();
        }
    } else if (m_nID == storecontrols::kDonationLower) {
        if (nAmount > 0) {
            pScreen->m_donationAmount = static_cast<uint32_t>(nAmount - 1);
            pScreen->UpdateMainPanel();
        }
    } else {
        STORE_ASSERT(false, "CUIControlButtonStoreDonationStep::OnHeld: bad control");
    }
}

CUIControlTextEntryStoreDonation::CUIControlTextEntryStoreDonation(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

// A typed amount is taken only from 1 to the party's gold: a negative or a
// larger number, 0 and text without a number keep the amount, and the
// refresh writes the amount back into the field.
void CUIControlTextEntryStoreDonation::KillFocus()
{
    CUIControlTextEntry::KillFocus();
    CVtxScreenStore* pScreen = storecontrols::Screen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return;
    int64_t nTyped = 0;
    if (storecontrols::ReadTypedAmount(GetText(), nTyped) && nTyped >= 1
        && nTyped <= static_cast<int64_t>(pGame->GetPartyGold()))
        pScreen->m_donationAmount = static_cast<uint32_t>(nTyped);
    pScreen->UpdateMainPanel();
}

// ---- pop-ups ----

CUIControlButtonStoreMessage::CUIControlButtonStoreMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kDoneText);
}

void CUIControlButtonStoreMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID));
}

CUIControlButtonStoreInfoDone::CUIControlButtonStoreInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    storecontrols::SetCaption(*this, storecontrols::kDoneText);
}

void CUIControlButtonStoreInfoDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        pScreen->OnDoneButtonClick();
}

// ---- scroll bars ----

CUIControlScrollerStore::CUIControlScrollerStore(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

// The first row follows the knob over the track. A track of no length (a
// layout can make one) shows the first row rather than dividing by it.
void CUIControlScrollerStore::OnKnobMoved()
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    const int32_t nLast = GetLastTop(*pScreen);
    int32_t nTop = 0;
    if (m_nTrackLength > 0)
        nTop = static_cast<int32_t>(static_cast<int64_t>(nLast) * m_nKnobPosition / m_nTrackLength);
    SetTop(*pScreen, nTop);
    Refresh(*pScreen);
}

void CUIControlScrollerStore::ScrollUp()
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        MoveTo(*pScreen, std::max(GetTop(*pScreen) - 1, 0));
}

void CUIControlScrollerStore::ScrollDown()
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        MoveTo(*pScreen, std::min(GetTop(*pScreen) + 1, GetLastTop(*pScreen)));
}

void CUIControlScrollerStore::PageUp()
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        MoveTo(*pScreen, std::max(GetTop(*pScreen) - GetVisibleRows(), 0));
}

void CUIControlScrollerStore::PageDown()
{
    if (CVtxScreenStore* pScreen = storecontrols::Screen())
        MoveTo(*pScreen, std::min(GetTop(*pScreen) + GetVisibleRows(), GetLastTop(*pScreen)));
}

void CUIControlScrollerStore::UpdateFromList()
{
    CVtxScreenStore* pScreen = storecontrols::Screen();
    if (pScreen == nullptr)
        return;
    UpdateKnob(storecontrols::ToKnobValue(GetTop(*pScreen)), storecontrols::ToKnobValue(GetRowCount(*pScreen)),
               storecontrols::ToKnobValue(GetVisibleRows()));
}

// The highest first row: the last page shows the last rows.
int32_t CUIControlScrollerStore::GetLastTop(CVtxScreenStore& screen)
{
    return std::max(GetRowCount(screen) - GetVisibleRows(), 0);
}

void CUIControlScrollerStore::MoveTo(CVtxScreenStore& screen, int32_t nTop)
{
    if (nTop == GetTop(screen))
        return;
    SetTop(screen, nTop);
    Refresh(screen);
}

// The panel shows the new rows; the knob follows.
void CUIControlScrollerStore::Refresh(CVtxScreenStore& screen)
{
    {
        CSingleLock lock(&screen.GetUIManager()->m_critSect, TRUE);
        screen.UpdateMainPanel();
    }
    UpdateFromList();
}

int32_t CUIControlScrollerStoreList::GetRowCount(CVtxScreenStore& screen)
{
    return screen.GetStoreRowCount();
}

int32_t CUIControlScrollerStoreList::GetTop(CVtxScreenStore& screen)
{
    return screen.m_storeTop;
}

void CUIControlScrollerStoreList::SetTop(CVtxScreenStore& screen, int32_t n)
{
    screen.SetStoreListTop(n);
}

int32_t CUIControlScrollerStoreParty::GetRowCount(CVtxScreenStore& screen)
{
    return screen.GetPartyRowCount();
}

int32_t CUIControlScrollerStoreParty::GetTop(CVtxScreenStore& screen)
{
    return screen.m_partyTop;
}

void CUIControlScrollerStoreParty::SetTop(CVtxScreenStore& screen, int32_t n)
{
    screen.SetPartyListTop(n);
}

int32_t CUIControlScrollerStoreIdentify::GetRowCount(CVtxScreenStore& screen)
{
    return screen.GetIdentifyRowCount();
}

int32_t CUIControlScrollerStoreIdentify::GetTop(CVtxScreenStore& screen)
{
    return screen.m_identifyTop;
}

void CUIControlScrollerStoreIdentify::SetTop(CVtxScreenStore& screen, int32_t n)
{
    screen.SetIdentifyListTop(n);
}

int32_t CUIControlScrollerStoreHealing::GetRowCount(CVtxScreenStore& screen)
{
    return screen.GetHealingRowCount();
}

int32_t CUIControlScrollerStoreHealing::GetTop(CVtxScreenStore& screen)
{
    return screen.m_healingTop;
}

void CUIControlScrollerStoreHealing::SetTop(CVtxScreenStore& screen, int32_t n)
{
    screen.SetHealingListTop(n);
}

int32_t CUIControlScrollerStoreDrinks::GetRowCount(CVtxScreenStore& screen)
{
    return screen.GetDrinkCount();
}

int32_t CUIControlScrollerStoreDrinks::GetTop(CVtxScreenStore& screen)
{
    return screen.m_drinkTop;
}

void CUIControlScrollerStoreDrinks::SetTop(CVtxScreenStore& screen, int32_t n)
{
    screen.SetDrinkListTop(n);
}
