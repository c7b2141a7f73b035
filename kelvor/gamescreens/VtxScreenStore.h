// The store screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// The party deals with a store, tavern, inn or temple here: one party member,
// the trader (the screen's selected member), buys and sells items, has them
// identified, steals, pays for healing, rents rooms, buys drinks and donates.
// Panel 3 of "GUISTORE" is the function bar, panels 4 to 10 the seven
// function panels (one shown at a time), panels 11 to 14 the pop-ups. The
// world screen opens it (OpenStore, then SelectStoreFunction) and ends it
// (CloseStore). Its bodies are split by topic into VtxScreenStore*.cpp beside
// this header; its control classes are in VtxScreenStoreControls.h.
#pragma once

#include "screen/CGameScreen.h"
#include "script/CAIObjectType.h"
#include "resource/DkDataTypes.h"

#include <cstdint>
#include <vector>

class CItem;
class CStore;
class CUIControlTextArea;

// One row of a store list: a party, store, healing or identify row.
class CStoreListEntry {
public:
    // Healing rows: the spell; empty in the other lists.
    CResourceName m_resRef;
    // Party and identify rows: the trader's own item (not owned); store rows:
    // an item made for the row, owned by the store list; null in healing rows.
    CItem* m_pItem = nullptr;
    int32_t m_bSelected = 0;
    // The row may be chosen.
    int32_t m_bAvailable = 0;
    // Party and identify rows: backpack position 0..19; store rows: the
    // stock entry; healing rows: the healing entry; -1 in an empty row.
    int32_t m_nIndex = -1;
    // What the row costs or pays.
    uint32_t m_nPrice = 0;
};

class CVtxScreenStore : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    // The screen's portrait of shared panel 1 (ids 0 to 5).
    static CUIControl* CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
    CVtxScreenStore();
    ~CVtxScreenStore() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL GetCtrlKey() override;
    BOOL WantsShiftKey() override { return 1; }
    void SetShiftKey(BOOL bDown) override;
    BOOL GetShiftKey() override;
    BOOL WantsToggleKey() override { return 1; }
    void SetToggleKey(BOOL bToggled) override;
    BOOL GetToggleKey() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t nIndex) override;
    void OnLeave() override;
    void OnPartyGoldChanged() override;
    void GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) override {}
    void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) override {}

    // The panels of "GUISTORE": 0 to 2 the shared panels (1 the portraits),
    // 3 the function bar, 4 to 10 the functions, 11 to 14 the pop-ups.
    enum : uint32_t {
        PanelPortraits = 1, PanelFunctionBar = 3,
        PanelBuySell = 4, PanelIdentify = 5, PanelHealing = 6, PanelSteal = 7, PanelRooms = 8,
        PanelDrinks = 9, PanelDonate = 10,
        PanelMessage1 = 11, PanelMessage2 = 12, PanelItemInfo = 13, PanelSpellInfo = 14,
    };
    // What the message pop-ups are showing.
    enum : int32_t { PopupRestQuestion = 0, PopupRestRefused = 1, PopupError = 2 };
    static constexpr int kKeyCount = 90;
    static constexpr int kFunctionCount = 7;
    static constexpr int kPartyMax = 6;
    // Rows shown by a list, and drinks by the drinks panel.
    static constexpr int32_t kVisibleRows = 4;
    static constexpr int32_t kVisibleDrinks = 5;
    // The interface's text colour and the buttons' background.
    static constexpr DWORD kWhite = 0xFFFFFF;
    static constexpr DWORD kButtonBackground = 0x8C2828;

    // ---- the screen: frame, keys, functions, pop-ups (VtxScreenStore.cpp) ----
    // Shows a function panel (4 to 10): the trader checked, the panel made
    // current, the bar's buttons marked, the panel reset and refreshed.
    void SelectStoreFunction(int32_t nPanelId);
    // Refreshes the current function panel.
    void UpdateMainPanel();
    // Rebuilds the lists, selections and first rows of the current panel.
    void ResetFunctionPanel();
    void EnableMainPanel(BOOL bEnable);
    void EnableSharedPanels(BOOL bEnable);
    void RefreshFunctionButtons();
    void RefreshTraderPortraits();
    void SummonPopup(uint32_t nPanelId);
    void DismissPopup();
    // The top pop-up, or null.
    CUILayoutPanel* GetTopPopup();
    void EnablePopupPanel(uint32_t nPanelId, BOOL bEnable);
    void SetPopupPanelActive(uint32_t nPanelId, BOOL bActive);
    void ResetPopupPanel(uint32_t nPanelId);
    void UpdatePopupPanel(uint32_t nPanelId);
    void ResetMessagePanel(uint32_t nPanelId);
    void ResetItemInfoPanel(uint32_t nPanelId);
    void ResetSpellInfoPanel(uint32_t nPanelId);
    // The trader's object id, -1 when there is none.
    int32_t GetTraderId();
    // The current function panel, or null.
    CUILayoutPanel* GetFunctionPanelObject();
    // A letter key on the top pop-up: clicks the button it stands for; true
    // when one was clicked.
    BOOL ClickPopupKey(CUILayoutPanel* pTop, BYTE nKey);
    // In a session, fetches the trader's character from its player.
    void DemandTraderFromPlayers(int32_t nIndex);

    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BOOL m_bCtrlKey = FALSE;
    BOOL m_bShiftKey = FALSE;
    BOOL m_bToggleKey = FALSE;
    // The function panel shown (4 to 10), -1 none.
    int32_t m_shownFunctionPanel = -1;
    // The function bar (panel 3) while a store is open, else null.
    CUILayoutPanel* m_pFunctionBar = nullptr;
    // The pop-ups shown, top last.
    std::vector<uint32_t> m_popupStack;
    // The message pop-ups' contents.
    int32_t m_popupPurpose = PopupError;
    DWORD m_popupText = 0xFFFFFFFF;
    int32_t m_popupButtonCount = 1;
    DWORD m_popupButtonText[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // The item of pop-up 13 (not owned) and the spell of pop-up 14.
    CItem* m_pInfoItem = nullptr;
    CResourceName m_infoSpell;

    // ---- row lists (VtxScreenStoreLists.cpp) ----
    void BuildPartyList();
    void BuildStoreList(BOOL bPrune);
    void BuildHealingList();
    void BuildIdentifyList();
    void FreePartyList();
    // Each row's item is deleted at once, or queued as a disposable item.
    void FreeStoreList(BOOL bDestroyNow);
    void FreeHealingList();
    void FreeIdentifyList();
    // A copy of row n, or the empty row.
    CStoreListEntry GetPartyRow(int32_t n);
    CStoreListEntry GetStoreRow(int32_t n);
    CStoreListEntry GetHealingRow(int32_t n);
    CStoreListEntry GetIdentifyRow(int32_t n);
    void SetPartyRowSelected(int32_t n, BOOL bSelected);
    void SetStoreRowSelected(int32_t n, BOOL bSelected);
    void SetHealingRowSelected(int32_t n, BOOL bSelected);
    void SetIdentifyRowSelected(int32_t n, BOOL bSelected);
    void SelectAllPartyRows(BOOL bSelected);
    void SelectAllStoreRows(BOOL bSelected);
    void SelectAllHealingRows(BOOL bSelected);
    void SelectAllIdentifyRows(BOOL bSelected);
    // The first row shown; 0 to the row count.
    void SetPartyListTop(int32_t n);
    void SetStoreListTop(int32_t n);
    void SetHealingListTop(int32_t n);
    void SetIdentifyListTop(int32_t n);
    void SetDrinkListTop(int32_t n);
    void UpdateSellTotal();
    void UpdateBuyTotal();
    void UpdateHealingTotal();
    void UpdateIdentifyTotal();
    BOOL CanBuy();
    BOOL CanTraderSteal();
    // The row counts.
    int32_t GetPartyRowCount();
    int32_t GetStoreRowCount();
    int32_t GetHealingRowCount();
    int32_t GetIdentifyRowCount();
    int32_t GetDrinkCount();

    std::vector<CStoreListEntry> m_partyList;
    std::vector<CStoreListEntry> m_storeList;
    std::vector<CStoreListEntry> m_healingList;
    std::vector<CStoreListEntry> m_identifyList;
    int32_t m_partyTop = 0;
    int32_t m_storeTop = 0;
    int32_t m_healingTop = 0;
    int32_t m_identifyTop = 0;
    int32_t m_drinkTop = 0;
    // The sums of the selected rows' prices; the largest value when a sum
    // does not fit.
    uint32_t m_buyTotal = 0;
    uint32_t m_sellTotal = 0;
    uint32_t m_healingTotal = 0;
    uint32_t m_identifyTotal = 0;
    // Guards the rows between the tick and the row buttons' drawing.
    CCriticalSection m_listLock;

    // ---- function panels (VtxScreenStorePanels.cpp) ----
    void UpdateBuySellPanel();
    void UpdateIdentifyPanel();
    void UpdateHealingPanel();
    void UpdateStealPanel();
    void UpdateRoomsPanel();
    void UpdateDrinksPanel();
    void UpdateDonatePanel();
    // The lines a large first letter spans: the glyph's height over the
    // font's line step, rounded up; 0 for a step or glyph of 0 or less.
    static uint16_t GetFirstLetterLines(int32_t nGlyphHeight, int32_t nBaseline);

    // ---- transactions (VtxScreenStoreTransactions.cpp) ----
    void BuyItems();
    void SellItems();
    void IdentifyItems();
    void StealItems();
    BOOL CanSell();
    BOOL CanIdentify();
    BOOL CanSteal();
    // The trader's slot for an item: a backpack stack it fits onto, else the
    // first empty backpack slot, else -1.
    int16_t FindSlotForItem(CItem* pItem);
    // An error message pop-up (panel 11, button 28641).
    void ShowError(DWORD nStrRef);
    // The party gold the deals and services count with (a negative field
    // reads 0); a sum is written back clamped to the gold field.
    uint64_t ReadPartyGold();
    void WritePartyGold(int64_t nGold);
    // A d100 roll: 1 to 100 from the run time's generator.
    static int32_t RollD100();
    CItem* TakeStockItem(int32_t nRow, std::vector<CItem*>& dispose);
    BOOL PutStockItem(CItem* pNew, int16_t nSlot, uint32_t nFlags, std::vector<CItem*>& dispose, bool& bNoRoom);
    void UndoItemAdd(int16_t nSlot, CItem* pNew, CItem* pBack, int16_t nCount);
    void CatchThief();
    void FinishTheft(bool bStolen, bool bNoRoom);

    // ---- services (VtxScreenStoreServices.cpp) ----
    BOOL CanBuyHealing();
    void BuyHealing();
    BOOL CanRentRoom();
    void RentRoom();
    void RestInRoom();
    void BuyDrink(int32_t nRow);
    BOOL CanDonate();
    void Donate();
    BOOL IsHealingUseful(int32_t nIndex, const CResourceName& spell);
    uint32_t GetRoomPrice();

    // The room chosen on panel 8: 0 none, 1 to 4.
    int32_t m_selectedRoom = 0;
    uint32_t m_donationAmount = 0;
    // Where the tavern and the temple rumours go on; -1 a random start.
    int32_t m_tavernRumourState = -1;
    int32_t m_templeRumourState = -1;

    // ---- opening and leaving (VtxScreenStoreOpenClose.cpp) ----
    // Loads the store for the owner and the customer and chooses the trader.
    void OpenStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer, const CResourceName& cStore);
    // Writes the store back and frees it.
    void CloseStore();
    void ReleaseStore();
    // Panel id of function button 0..6, -1 none.
    int32_t GetFunctionPanel(int32_t nIndex);
    // The picture (0..6 in the order of the seven pictures) and the tooltip
    // of function button 0..6.
    int32_t GetFunctionPicture(int32_t nIndex);
    DWORD GetFunctionTooltip(int32_t nIndex);
    BOOL CanTrade(int32_t nIndex);
    BOOL IsTraderPresent();
    // This machine holds the open store (always outside a session).
    BOOL IsStoreHolder();
    void LeaveStore();
    void SetMessageButtonText(int32_t nButton, DWORD nStrRef);
    DWORD GetMessageButtonText(int32_t nButton);
    void OnMessageButtonClick(int32_t nButton);
    void OnDoneButtonClick();
    void OnCancelButtonClick();
    BOOL IsPopupUp();
    // The host finishes the store session of a departed player.
    void TakeOverStore();
    // The charisma the prices use, from the members who may trade (9 when
    // none can be read).
    uint8_t ChooseTraderCharisma();
    // Fills the function buttons from the store's type and flags.
    void OrderFunctions();
    // Closes the top pop-up without its button action.
    void ClosePopupAsCancelled();

    // The store the screen holds (empty: none), the panel ids of the seven
    // function buttons (-1 an empty button).
    CResourceName m_storeName;
    int32_t m_functionPanels[kFunctionCount] = {-1, -1, -1, -1, -1, -1, -1};
    // Owned; null when no store is open.
    CStore* m_pStore = nullptr;
    CAIObjectType m_storeOwner;
    CAIObjectType m_customer;
    // The charisma the buying prices use.
    uint8_t m_traderCharisma = 9;
};
