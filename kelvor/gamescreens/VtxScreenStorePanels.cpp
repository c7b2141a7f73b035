// The store screen's seven function panels (4 to 10): what each control
// shows and when it is enabled. Each refresh holds the list lock from start
// to end, so a row button drawing on the main thread never sees a
// half-refreshed row.
#include "gamescreens/VtxScreenStore.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "resource/DkTlkTbl.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "gamescreens/VtxScreenStoreControls.h"
#include "ui/DkUIControls.h"
#include "ui/controls/TextArea.h"

namespace storepanels {

// The text of a priced row: the item's or spell's name and the price set
// as tokens, then string 45374 fetched.
constexpr DWORD kPricedRowText = 45374;
// The room descriptions of room types 1 to 4 follow this one.
constexpr DWORD kRoomTextBefore = 66864;
// It doubles as the step from a room's toggle to its picture on the rooms panel, and as the upper
// bound of m_selectedRoom, where 0 means that no room is chosen.
constexpr int32_t kRoomCount = 4;
// The creature header's name reference.
constexpr uint32_t kHeaderName = 0x00;
// The weight allowance column of "STRMOD" and "STRMODEX".
constexpr int32_t kStrengthColumn = 3;
// The glyph whose height sets the large first letter's lines.
constexpr int kFirstLetterGlyph = '@';

// A control of the panel of the given kind; a missing one is a programming
// error.
template <class T>
T* FindControl(CUILayoutPanel* pPanel, uint32_t nId)
{
    // dynamic_cast turns a control of another class into null as well, so a wrong id, a wrong kind
    // and a null panel all meet at the same assertion.
    T* pControl = pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nId)) : nullptr;
    STORE_ASSERT(pControl != nullptr, "a store panel control is missing");
    // The result can still be null after the assertion, so callers test it or pass it to
    // ShowItemRow, which does.
    return pControl;
}

// nName is a string reference, not text. The name is fetched before the table is locked, and the
// price is turned into unsigned decimal digits, so 120 becomes "120".
CString PricedRowText(DWORD nName, uint32_t nPrice)
{
    const CString sName = CGameScreen::FetchString(nName);
    // The string table belongs to the application object. Without that object the row text is
    // empty, and the caller then writes a blank label.
    if (g_pKelvorDravek == nullptr)
        return CString();
    CString sCost;
    sCost.Format("%u", nPrice);
    // The tokens and the fetch that replaces them under the table's lock,
    // so that no other thread's tokens come between.
    CTalkTable& talk = g_pKelvorDravek->m_cTlkTable;
    CSingleLock lock(&talk.m_lock, TRUE);
    // Nothing here clears the tokens afterwards. Both are set on each call before the fetch, so a
    // row cannot pick up the name or price of the row before it.
    talk.m_tokens.SetAt("ITEMNAME", sName);
    talk.m_tokens.SetAt("ITEMCOST", sCost);
    // The returned string is built before the lock's destructor runs, so the fetch is finished
    // while the table is still locked.
    return CGameScreen::FetchString(kPricedRowText);
}

// A row button's item, selection, enabled state and style word.
void ShowItemRow(CUIControlButtonStoreItem* pButton, CItem* pItem, BOOL bSelected, BOOL bEnabled, int32_t nStyle)
{
    // The row loops hand over FindControl's result untested, so a missing button is dropped here
    // and the loop goes on to the row's label.
    if (pButton == nullptr)
        return;
    pButton->SetItem(pItem);
    pButton->SetSelected(bSelected);
    pButton->SetEnabled(bEnabled);
    pButton->SetStyleWord(nStyle);
}

// Clears what an earlier refresh left on the button. Style word 1 is also what the buy list gives
// a row without an item, so a blank row does not carry the 0 of an unusable one.
void ShowBlankRow(CUIControlButtonStoreItem* pButton)
{
    ShowItemRow(pButton, nullptr, FALSE, FALSE, 1);
}

void RefreshScrollBar(CUILayoutPanel* pPanel, uint32_t nId)
{
    if (auto* pScroller = FindControl<CUIControlScrollerStore>(pPanel, nId))
        pScroller->UpdateFromList();
}

void SetButtonEnabled(CUILayoutPanel* pPanel, uint32_t nId, BOOL bEnabled)
{
    if (auto* pButton = FindControl<CUIControlPushButton>(pPanel, nId))
        pButton->SetEnabled(bEnabled);
}

// A function panel; a missing one is a programming error.
CUILayoutPanel* GetStorePanel(CVtxScreenStore& screen, uint32_t nPanelId)
{
    // Null is passed on after the assertion; each refresh tests for it and returns before it
    // touches a control.
    CUILayoutPanel* pPanel = screen.m_manager.GetPanel(nPanelId);
    STORE_ASSERT(pPanel != nullptr, "a store panel is missing");
    return pPanel;
}

// What the panels show of the trader; m_bPresent when it could be read.
struct PanelTrader {
    // The defaults stand for a trader that could not be read. The panels show m_sName without
    // testing this flag, so the name has to start out empty.
    BOOL m_bPresent = FALSE;
    CString m_sName;
    int32_t m_nWeight = 0;
    int32_t m_nAllowance = 0;
    int32_t m_nUsedSlots = 0;
    int32_t m_nSlotCount = 0;
};

// The trader's name (its name reference, or its own name without one),
// weight, weight allowance and backpack use.
PanelTrader ReadTrader(CVtxScreenStore& screen)
{
    PanelTrader trader;
    CVtxGame* pGame = Game();
    // The lambda copies the values into the local struct, so the controls can be filled later
    // without touching the creature again. The call's result becomes m_bPresent.
    trader.m_bPresent = inventorydata::WithMemberShared(screen.GetTraderId(), [&](CGameSprite& member) {
        const DWORD nName = characterdata::Header32(member, kHeaderName);
        trader.m_sName = nName != 0xFFFFFFFF ? CGameScreen::FetchString(nName) : member.GetName();
        trader.m_nWeight = member.GetTotalItemWeight();
        if (pGame != nullptr) {
            const CComputedStats& stats = member.GetDerivedStats();
            // The allowance is the sum of two table cells, one looked up by strength and one by
            // the extra strength value. Without a game object it stays 0, while name, weight and
            // slots are still read.
            trader.m_nAllowance = pGame->m_ruleTables.STRMOD.GetAtInt(kStrengthColumn, stats.m_strength) +
                                  pGame->m_ruleTables.STRMODEX.GetAtInt(kStrengthColumn, stats.m_strengthExtra);
        }
        member.CountInventoryItems(trader.m_nUsedSlots, trader.m_nSlotCount);
    });
    return trader;
}

// The encumbrance button: zeros without a trader.
void ShowEncumbrance(CUILayoutPanel* pPanel, uint32_t nId, const PanelTrader& trader)
{
    auto* pButton = FindControl<CUIControlEncumbranceButton>(pPanel, nId);
    if (pButton == nullptr)
        return;
    if (trader.m_bPresent) {
        pButton->SetWeight(static_cast<uint32_t>(trader.m_nWeight), static_cast<uint32_t>(trader.m_nAllowance));
        pButton->SetSlots(trader.m_nUsedSlots, trader.m_nSlotCount);
    } else {
        // The zeros are written out because the button would otherwise go on showing the weight
        // and slots of the trader it was last given.
        pButton->SetWeight(0, 0);
        pButton->SetSlots(0, 0);
    }
}

// The store's name in upper case.
void ShowStoreName(CVtxScreenStore& screen, CUILayoutPanel* pPanel, uint32_t nId)
{
    // UpdateDonatePanel comes here without having tested m_pStore, so the test for a missing store
    // must stay; the label is then blank.
    CString sName = screen.m_pStore != nullptr ? CGameScreen::FetchString(screen.m_pStore->GetStoreName()) : CString();
    sName.MakeUpper();
    // The name goes in as an argument of "%s", not as the format itself, so a percent sign in it
    // is shown as it stands.
    screen.SetLabelText(pPanel, nId, "%s", static_cast<LPCSTR>(sName));
}

void ShowPartyGold(CVtxScreenStore& screen, CUILayoutPanel* pPanel, uint32_t nId)
{
    CVtxGame* pGame = Game();
    screen.SetLabelText(pPanel, nId, "%d", pGame != nullptr ? pGame->GetPartyGold() : 0);
}

} // namespace storepanels

// Gives how many text lines of height nBaseline the large letter covers, rounded up so that a
// partly covered line counts as a whole one.
uint16_t CVtxScreenStore::GetFirstLetterLines(int32_t nGlyphHeight, int32_t nBaseline)
{
    // Besides ruling out a division by zero, this gives 0 lines when the font could not be
    // measured, as UpdateDrinksPanel then passes zeros.
    if (nBaseline <= 0 || nGlyphHeight <= 0)
        return 0;
    // Adding the divisor less one rounds the division up: height 50 with baseline 12 gives 61 / 12
    // = 5, and height 48 gives 59 / 12 = 4. The sum is made in 64 bits so that it cannot overflow.
    return static_cast<uint16_t>((int64_t{nGlyphHeight} + nBaseline - 1) / nBaseline);
}

// Store rows may be chosen while the store sells and this machine holds
// it; the style word marks items the trader cannot use.
void CVtxScreenStore::UpdateBuySellPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelBuySell);
    CVtxGame* pGame = Game();
    // This panel also needs the game object, because the store rows below ask it whether the
    // trader can use an item.
    if (pPanel == nullptr || pGame == nullptr || m_pStore == nullptr)
        return;
    // The trader is read once and the copy is used for the whole refresh, so name, encumbrance,
    // rows and buttons all go by the same reading.
    const storepanels::PanelTrader trader = storepanels::ReadTrader(*this);
    SetLabelText(pPanel, 0x10000005, "%s", static_cast<LPCSTR>(trader.m_sName));
    storepanels::ShowEncumbrance(pPanel, 25, trader);
    storepanels::ShowPartyGold(*this, pPanel, 0x10000002);
    storepanels::ShowStoreName(*this, pPanel, 0x10000001);

    const uint32_t nFlags = m_pStore->GetStoreFlags();
    // The flags are named from the party's side: FlagCanBuy means the store sells, and FlagCanSell
    // means it buys. Without a trader both results are FALSE, which disables both lists and both
    // buttons.
    const BOOL bSells = trader.m_bPresent && (nFlags & CStore::FlagCanBuy) != 0;
    const BOOL bBuys = trader.m_bPresent && (nFlags & CStore::FlagCanSell) != 0;
    const BOOL bHolder = IsStoreHolder();

    // Row n shows list entry m_storeTop + n on button 8 + n and label 0x1000000B + n, so row 2
    // uses button 10 and label 0x1000000D. The three offsets must move together.
    for (int32_t n = 0; n < kVisibleRows; ++n) {
        const CStoreListEntry row = GetStoreRow(m_storeTop + n);
        int32_t nStyle = 1;
        if (row.m_pItem != nullptr) {
            DWORD nReason = 0;
            // The check is made for the selected member. The reason it reports is not used here;
            // the yes or no alone becomes style word 1 or 0.
            nStyle = pGame->CheckItemUsable(static_cast<int16_t>(GetSelectedMember()), row.m_pItem, nReason, TRUE)
                         ? 1
                         : 0;
        }
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreItem>(pPanel, 8 + n);
        // An item the trader cannot use stays choosable, since usability goes into the style word
        // and not into the enabled state.
        storepanels::ShowItemRow(pButton, row.m_pItem, row.m_bSelected, bSells && row.m_bAvailable && bHolder, nStyle);
        CString sText;
        if (row.m_pItem != nullptr)
            sText = storepanels::PricedRowText(row.m_pItem->GetName(), row.m_nPrice);
        // The label is written for a row without an item too, so the text of an entry that was
        // scrolled away does not remain.
        SetLabelText(pPanel, 0x1000000B + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 7);
    storepanels::SetButtonEnabled(pPanel, 0, CanBuy() && bSells);
    SetLabelText(pPanel, 0x10000003, "%u", m_buyTotal);

    for (int32_t n = 0; n < kVisibleRows; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreItem>(pPanel, 17 + n);
        const CStoreListEntry row = GetPartyRow(m_partyTop + n);
        CString sText;
        // The two lists differ here: a machine that does not hold the store still sees the store's
        // rows, disabled, but its party rows are blanked.
        if (bHolder && trader.m_bPresent) {
            const BOOL bChoosable = bBuys && row.m_bAvailable;
            // The same value serves as enabled state and style word, so an item the store will not
            // take gets style 0 as well as being disabled.
            storepanels::ShowItemRow(pButton, row.m_pItem, row.m_bSelected, bChoosable, bChoosable);
            if (row.m_pItem != nullptr)
                sText = storepanels::PricedRowText(row.m_pItem->GetName(), row.m_nPrice);
        } else {
            storepanels::ShowBlankRow(pButton);
        }
        SetLabelText(pPanel, 0x10000014 + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 16);
    storepanels::SetButtonEnabled(pPanel, 1, CanSell() && bBuys);
    SetLabelText(pPanel, 0x10000004, "%u", m_sellTotal);
}

// No store flag is consulted here, unlike when buying and selling. Each row's own availability
// decides, provided this machine holds the store and the trader could be read.
void CVtxScreenStore::UpdateIdentifyPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelIdentify);
    if (pPanel == nullptr || m_pStore == nullptr)
        return;
    const storepanels::PanelTrader trader = storepanels::ReadTrader(*this);
    SetLabelText(pPanel, 0x10000002, "%s", static_cast<LPCSTR>(trader.m_sName));
    storepanels::ShowPartyGold(*this, pPanel, 0x10000000);
    storepanels::ShowStoreName(*this, pPanel, 0x0FFFFFFF);

    const BOOL bHolder = IsStoreHolder();
    for (int32_t n = 0; n < kVisibleRows; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreItem>(pPanel, 6 + n);
        const CStoreListEntry row = GetIdentifyRow(m_identifyTop + n);
        CString sText;
        if (bHolder && trader.m_bPresent) {
            // Availability is passed twice, as enabled state and as style word, so a row that
            // cannot be identified is both disabled and given style 0.
            storepanels::ShowItemRow(pButton, row.m_pItem, row.m_bSelected, row.m_bAvailable, row.m_bAvailable);
            if (row.m_pItem != nullptr)
                sText = storepanels::PricedRowText(row.m_pItem->GetName(), row.m_nPrice);
        } else {
            storepanels::ShowBlankRow(pButton);
        }
        SetLabelText(pPanel, 0x10000009 + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 5);
    SetLabelText(pPanel, 0x10000001, "%u", m_identifyTotal);
    storepanels::SetButtonEnabled(pPanel, 4, CanIdentify() && trader.m_bPresent);
}

// The rows hold spell resources instead of items, so each name comes from a spell loaded for the
// moment. The rows remain visible on a machine that does not hold the store, but without their
// selection marks.
void CVtxScreenStore::UpdateHealingPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelHealing);
    if (pPanel == nullptr || m_pStore == nullptr)
        return;
    storepanels::ShowStoreName(*this, pPanel, 0x0FFFFFFF);
    storepanels::ShowPartyGold(*this, pPanel, 0x10000000);

    const BOOL bHolder = IsStoreHolder();
    for (int32_t n = 0; n < kVisibleRows; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreHealing>(pPanel, 5 + n);
        const CStoreListEntry row = GetHealingRow(m_healingTop + n);
        CString sText;
        if (pButton != nullptr) {
            pButton->SetSpell(row.m_resRef);
            pButton->SetSelected(bHolder && row.m_bSelected);
            pButton->SetEnabled(row.m_bAvailable);
        }
        // A row with an empty resource name has no spell to load, so its label is written blank.
        if (!row.m_resRef.IsEmpty()) {
            CSpell spell;
            spell.SetResRef(row.m_resRef, TRUE);
            // Demand and Release are a pair around the reading of the name. sText is filled in
            // between and does not need the spell afterwards, so an early exit added here would
            // have to release it too.
            spell.Demand();
            if (pButton != nullptr)
                pButton->SetStyleWord(IsHealingUseful(GetSelectedMember(), row.m_resRef));
            sText = storepanels::PricedRowText(spell.GetName(), row.m_nPrice);
            spell.Release();
        }
        SetLabelText(pPanel, 0x10000008 + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 4);
    SetLabelText(pPanel, 0x10000001, "%u", m_healingTotal);
    // CanBuyHealing wants a selected row and a member who can trade, but does not look at the
    // gold. A total above the party's gold leaves the button enabled, and BuyHealing answers with
    // an error.
    storepanels::SetButtonEnabled(pPanel, 3, CanBuyHealing());

    const storepanels::PanelTrader trader = storepanels::ReadTrader(*this);
    SetLabelText(pPanel, 0x1000000E, "%s", static_cast<LPCSTR>(trader.m_sName));
}

// The store rows show names only; the party rows only show what the
// trader carries and cannot be chosen here.
void CVtxScreenStore::UpdateStealPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelSteal);
    if (pPanel == nullptr || m_pStore == nullptr)
        return;
    const storepanels::PanelTrader trader = storepanels::ReadTrader(*this);
    storepanels::ShowEncumbrance(pPanel, 22, trader);
    SetLabelText(pPanel, 0x10000002, "%s", static_cast<LPCSTR>(trader.m_sName));
    storepanels::ShowStoreName(*this, pPanel, 0x10000000);
    storepanels::ShowPartyGold(*this, pPanel, 0x10000001);

    // Combines the two conditions that hold for the whole panel; it gates the store rows and,
    // together with CanSteal, the steal button.
    const BOOL bMaySteal = trader.m_bPresent && CanTraderSteal();
    const BOOL bHolder = IsStoreHolder();
    for (int32_t n = 0; n < kVisibleRows; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreItem>(pPanel, 5 + n);
        const CStoreListEntry row = GetStoreRow(m_storeTop + n);
        if (pButton != nullptr) {
            // The values are set one by one and not through ShowItemRow, because this list leaves
            // the button's style word untouched.
            pButton->SetItem(row.m_pItem);
            pButton->SetSelected(row.m_bSelected);
            pButton->SetEnabled(bMaySteal && bHolder && row.m_bAvailable);
        }
        const CString sText = row.m_pItem != nullptr ? FetchString(row.m_pItem->GetName()) : CString();
        SetLabelText(pPanel, 0x10000008 + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 4);

    for (int32_t n = 0; n < kVisibleRows; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlButtonStoreItem>(pPanel, 14 + n);
        const CStoreListEntry row = GetPartyRow(m_partyTop + n);
        CString sText;
        if (bHolder && trader.m_bPresent) {
            // Disabled, yet with style word 1, so the carried items are not marked like goods a
            // store refuses.
            storepanels::ShowItemRow(pButton, row.m_pItem, row.m_bSelected, FALSE, 1);
            if (row.m_pItem != nullptr)
                sText = FetchString(row.m_pItem->GetName());
        } else {
            storepanels::ShowBlankRow(pButton);
        }
        SetLabelText(pPanel, 0x10000011 + n, "%s", static_cast<LPCSTR>(sText));
    }
    storepanels::RefreshScrollBar(pPanel, 13);
    storepanels::SetButtonEnabled(pPanel, 0, CanSteal() && bMaySteal);
}

void CVtxScreenStore::UpdateRoomsPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelRooms);
    if (pPanel == nullptr || m_pStore == nullptr)
        return;
    storepanels::ShowStoreName(*this, pPanel, 0x1000000A);
    storepanels::ShowPartyGold(*this, pPanel, 0x1000000B);
    // With no room chosen GetRoomPrice returns 0, so the label reads "0".
    SetLabelText(pPanel, 0x1000000C, "%u", GetRoomPrice());

    const uint32_t nRoomFlags = m_pStore->GetRoomFlags();
    for (int32_t n = 0; n < storepanels::kRoomCount; ++n) {
        // Bit n stands for room type n + 1: flags of 5, binary 101, offer types 1 and 3.
        const BOOL bExists = (nRoomFlags & (1u << n)) != 0;
        // The toggle n and the picture n + 4 both stand for room type n + 1.
        for (uint32_t nId : {static_cast<uint32_t>(n), static_cast<uint32_t>(n + storepanels::kRoomCount)}) {
            if (auto* pButton = storepanels::FindControl<CUIControlToggleButton>(pPanel, nId)) {
                // Toggle and picture get the same state, which keeps the two in step. As n + 1
                // starts at 1, a choice of 0 selects none of them.
                pButton->SetSelected(m_selectedRoom == n + 1);
                pButton->SetEnabled(bExists);
            }
        }
    }

    STORE_ASSERT(m_selectedRoom >= 0 && m_selectedRoom <= storepanels::kRoomCount, "UpdateRoomsPanel: no such room");
    // With no room chosen the area keeps the last description.
    if (m_selectedRoom >= 1 && m_selectedRoom <= storepanels::kRoomCount) {
        // Type 3 shows string 66864 + 3 = 66867. RestInRoom sets the choice to 0 and writes its
        // message about the night into this same area, so a refresh without a choice must not
        // clear it.
        if (auto* pArea = storepanels::FindControl<CUIControlTextArea>(pPanel, 9)) {
            pArea->RemoveAll();
            DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(storepanels::kRoomTextBefore + m_selectedRoom)));
        }
    }
    // Gold is not part of this test; RentRoom compares it with the price and shows an error if it
    // falls short.
    storepanels::SetButtonEnabled(pPanel, 8, CanRentRoom());
}

// The rumours and drink messages of text area 15 stay; only the large
// first letter area 13 is prepared anew.
void CVtxScreenStore::UpdateDrinksPanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelDrinks);
    if (pPanel == nullptr || m_pStore == nullptr)
        return;
    storepanels::ShowStoreName(*this, pPanel, 0x1000000A);
    storepanels::ShowPartyGold(*this, pPanel, 0x1000000B);

    if (auto* pArea = storepanels::FindControl<CUIControlTextArea>(pPanel, 13)) {
        // AddString below adds an entry on each refresh, so the previous one has to go first.
        pArea->RemoveAll();
        int32_t nGlyphHeight = 0;
        int32_t nBaseline = 0;
        // Without a loaded font both measures stay 0, and GetFirstLetterLines turns that into 0
        // hanging lines.
        if (pArea->m_cTextFont.GetResourceObject() != nullptr) {
            SIZE size{0, 0};
            // The frame index is one less than the character code, so '@', code 64, is measured
            // from frame 63.
            if (pArea->m_cTextFont.GetFrameSizeAt(storepanels::kFirstLetterGlyph - 1, 0, size, FALSE))
                nGlyphHeight = size.cy;
            nBaseline = pArea->m_cTextFont.GetBaseline(FALSE);
        }
        pArea->m_sLabelSeparator = " ";
        pArea->m_nHangingLines = GetFirstLetterLines(nGlyphHeight, nBaseline);
        const CString sText = FetchString(0xFFFFFFFF);
        // The first character becomes the entry's label and the rest its text: "Welcome" splits
        // into "W" and "elcome". For an empty string the count is 0 and both parts are empty.
        const int nFirst = sText.IsEmpty() ? 0 : 1;
        pArea->AddString(sText.Left(nFirst), sText.Mid(nFirst), pArea->m_rgbLabel, pArea->m_rgbText, -1, FALSE);
    }

    const BOOL bTrader = CanTrade(GetSelectedMember());
    const storepanels::PanelTrader trader = storepanels::ReadTrader(*this);
    const BOOL bHolder = IsStoreHolder();
    for (int32_t n = 0; n < kVisibleDrinks; ++n) {
        auto* pButton = storepanels::FindControl<CUIControlPushButton>(pPanel, static_cast<uint32_t>(n));
        DWORD nName = 0xFFFFFFFF;
        uint32_t nPrice = 0;
        uint32_t nRumourChance = 0;
        // BuyDrink looks up the same m_drinkTop + row, so the index here must match it or a click
        // would buy another drink than the one shown. The name and price are used only when this
        // is TRUE.
        const BOOL bDrink = bTrader && m_pStore->GetDrink(m_drinkTop + n, nName, nPrice, nRumourChance);
        if (pButton != nullptr) {
            pButton->SetText(bDrink ? FetchString(nName) : CString());
            // A drink is still named and priced when this machine does not hold the store; just
            // the button is disabled.
            pButton->SetEnabled(bDrink && bHolder && trader.m_bPresent);
        }
        // A row without a drink gets an empty label, where a printed 0 would look like a free
        // drink.
        if (bDrink)
            SetLabelText(pPanel, 0x10000005 + n, "%u", nPrice);
        else
            SetLabelText(pPanel, 0x10000005 + n, "%s", "");
    }
    storepanels::RefreshScrollBar(pPanel, 5);
}

// The store is not tested here, unlike in the other refreshes; ShowStoreName copes with a missing
// one.
void CVtxScreenStore::UpdateDonatePanel()
{
    CSingleLock lock(&m_listLock, TRUE);
    CUILayoutPanel* pPanel = storepanels::GetStorePanel(*this, PanelDonate);
    if (pPanel == nullptr)
        return;
    storepanels::ShowStoreName(*this, pPanel, 0x10000005);
    storepanels::ShowPartyGold(*this, pPanel, 0x10000006);
    if (auto* pEntry = storepanels::FindControl<CUIControlTextEntry>(pPanel, 3)) {
        CString sAmount;
        // m_donationAmount is the value that counts: the entry is rewritten from it, so text in
        // the field that differs is replaced at each refresh.
        sAmount.Format("%u", m_donationAmount);
        pEntry->SetText(sAmount);
    }
    // CanDonate wants this machine to hold the store, an amount other than 0 and enough party
    // gold, so the gold is checked before the click here, unlike for healing and rooms.
    storepanels::SetButtonEnabled(pPanel, 2, CanDonate());
}
