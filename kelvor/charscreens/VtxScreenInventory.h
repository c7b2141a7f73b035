// The inventory screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// It shows one party member at a time on panel 3 of "GUIINV": the member's
// equipment, quiver, quick-item, weapon and backpack slots, the ground pile
// at its feet, and an item carried by the pointer (the cursor item). Pop-up
// panels 4 to 9 stack over it: the stack split, the item information, the
// ability choice and three message boxes. Its bodies are split by topic into
// VtxScreenInventory*.cpp beside this header; its control classes are in
// VtxScreenInventoryControls.h.
#pragma once

#include "screen/CGameScreen.h"
#include "resource/DkDataTypes.h"
#include "worldscreen/ZvVtxButtonArray.h"

#include <atomic>
#include <cstdint>

class CGameSprite;
class CItem;

// What an item's sound depends on, read while the item is surely alive (an
// exchange can hand the item it replaced to the disposable list, which the
// draw step may empty at any time).
struct CInventoryItemSound {
    bool bPresent = false;   // an item was put down or picked up
    CString sOwnSound;       // the item's own sound; empty: the type's
    int32_t nItemType = 0;
};

class CVtxScreenInventory : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    // The screen's portrait of shared panel 1 (ids 0 to 5).
    static CUIControl* CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
    CVtxScreenInventory();
    ~CVtxScreenInventory() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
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
    // A container's slot changed (-1: all of them).
    void InvalidateItemSlot(int32_t nObjectId, int32_t nSlot) override;
    // A creature's items changed.
    void RefreshCharacter(int32_t nObjectId) override;
    // The shared rest button (VtxScreenInventoryPopups.cpp).
    void RequestRest() override;
    void UpdateCursor() override;
    // Puts the cursor item back before the screen is left
    // (VtxScreenInventoryLeave.cpp).
    void OnLeave() override;
    void InvalidatePortrait(int32_t nObjectId) override;
    void OnPartyGoldChanged() override;

    // The panels of "GUIINV": 0 to 2 are the shared main panels (1 holds
    // the portrait buttons, 2 the menu buttons), 3 the inventory, the
    // others pop-ups.
    enum : uint32_t {
        PanelPortraits = 1, PanelInventory = 3, PanelSplit = 4, PanelInfo = 5, PanelAbility = 6,
        PanelMessage1 = 7, PanelMessage2 = 8, PanelMessage3 = 9,
    };
    // Controls of panel 3 that are no slot, and its captions.
    enum : uint32_t {
        ControlFigure = 44, ControlGroundScroller = 45, ControlEncumbrance = 46,
        FirstGroundControl = 47, LastGroundControl = 56,
        CaptionName = 0x10000039, CaptionStat = 0x1000003A, CaptionHitPoints = 0x1000003B,
        CaptionMaxHitPoints = 0x1000003C, CaptionMessage = 0x1000003D, CaptionGold = 0x1000003E,
        CaptionClass = 0x1000003F,
    };
    // What the message boxes (panels 7 to 9) are showing.
    enum : int32_t {
        MessageRestRefused = 0, MessageRest = 1, MessageIdentify = 3, MessageCopyResult = 4,
        MessageCopyRefused = 6,
    };
    // Modes of the information panel's controls 8 (abilities) and 9 (action).
    enum : int32_t { AbilitiesMode = 0, IdentifyMode = 1 };
    enum : int32_t { UseMode = 0, CopyMode = 1, TalkMode = 3, TalkAsUseMode = 4 };
    static constexpr int kKeyCount = 92;
    static constexpr int kPartyMax = 6;
    // The whole stack, for SwapWithSlot's count.
    static constexpr uint16_t kWholeStack = 0xFFFF;
    // The interface's text colour.
    static constexpr DWORD kWhite = 0xFFFFFF;

    // ---- the screen: frame, keys, selection, main panel (VtxScreenInventory.cpp) ----
    // The first slot control of panel 3 (0 to 43, then 47 to 56) over a
    // screen point, else 44 when the figure is, else -1.
    int32_t GetSlotControlAt(const POINT& pt);
    // The portrait control of panel 1 under a screen point, -1 none.
    int32_t GetPortraitAt(const POINT& pt);
    // The message line: a string reference (-1 empties it) in a colour; its
    // sound plays on the member's voice channel when that is free.
    void ShowMessage(DWORD nStrRef, DWORD nColor);
    // As ShowMessage, but a given sound (empty: the string's own) plays.
    void ShowMessageWithSound(DWORD nStrRef, const CResourceName& sound, DWORD nColor);
    // Name, class, gold, statistics, weight and slot counts of panel 3.
    void RefreshMainPanel(BOOL bClearMessage);
    // Reads whether the selected member is controllable (1 when it cannot
    // be held).
    void UpdateControllable();
    // Whether the cursor item may go to a member: its origin member and that
    // member stand close together in one area.
    BOOL IsWithinGiveRange(int32_t nMember);
    // Replaces a text area's text with a talk-table string.
    void SetTextAreaText(uint32_t nPanel, uint32_t nControl, DWORD nStrRef);
    // The world screen's main panels and panel 3 become active or inactive
    // while the first pop-up opens and the last one closes. Not the base's
    // CGameScreen::EnableMainPanels (flag), which this screen never calls.
    void EnableMainPanels(BOOL bEnable);
    // The selected member's object id, -1 when there is none.
    int32_t GetSelectedMemberId();

    // ---- pop-up stack and message boxes (VtxScreenInventoryPopups.cpp) ----
    // The top pop-up, or null.
    CUILayoutPanel* GetTopPopup();
    void PushPopup(uint32_t nPanel);
    void PopPopup();
    void ShowPopup(uint32_t nPanel, BOOL bShow);
    void ActivatePopup(uint32_t nPanel, BOOL bActive);
    void InitPopup(CUILayoutPanel* pPanel);
    void RefreshPopup(uint32_t nPanel);
    // Done and Cancel of the top pop-up.
    void OnPopupConfirm();
    void OnPopupCancel();
    void IncreaseSplitCount();
    void DecreaseSplitCount();
    void SetOptionText(int32_t nIndex, DWORD nStrRef);
    DWORD GetOptionText(int32_t nIndex);
    void InitMessagePanel(CUILayoutPanel* pPanel);
    void RefreshMessageOptions(CUILayoutPanel* pPanel);
    BOOL IsOptionEnabled(int32_t nIndex);
    void OnOption(int32_t nIndex);
    // A key pressed while a pop-up is open (the pop-up's key table); true
    // when it clicked a control, which drops the tick's other keys.
    BOOL OnPopupKey(BYTE nKey);

    // ---- leaving and ground piles (VtxScreenInventoryLeave.cpp) ----
    // The ground pile at a member's feet, created when asked; -1 none.
    int32_t GetGroundPile(int32_t nMember, BOOL bCreate);
    // Queues one compaction for every pile fetched during this visit.
    void FlushGroundPiles();

    // ---- item information panel (VtxScreenInventoryInfo.cpp) ----
    void InitInfoPanel(CUILayoutPanel* pPanel);
    void RefreshInfoButtons();
    void SetAbilitiesButtonMode(int32_t nMode);
    void SetActionButtonMode(int32_t nMode);
    BOOL IsAbilitiesButtonEnabled();
    void OnAbilitiesButton();
    // The next occupied slot control in the browse order; the control
    // itself when it is the only one.
    int32_t SelectNextInfoItem(int32_t nControl, int32_t nDirection);
    // Panels 4, 5 and 6 (their controls' contents).
    void RefreshSplitPanel();
    void RefreshInfoPanel(BOOL bFull);
    void RefreshAbilityPanel();

    // ---- identifying, copying, using and talking (VtxScreenInventoryItemActions.cpp) ----
    BOOL IsActionButtonEnabled();
    void OnActionButton();
    // Message kind 3 (the identify question).
    BOOL IsIdentifyOptionEnabled(int32_t nIndex);
    void IdentifyBySpell();
    void IdentifyByScroll();
    void CopySpellScroll();
    void UseItemNow();
    void SetPendingSpellCheck(const CResourceName& spell);
    // Run by UpdateAsync: after a copy, tells whether the spell was learnt.
    void RunPendingSpellCheck();

    // ---- ability choice (VtxScreenInventoryAbilities.cpp) ----
    void InitAbilityPanel(CUILayoutPanel* pPanel);
    void ApplyAbilityChoice(CGameSprite* pMember);
    // Frees the held list and keeps the new one (may be null; owned).
    void SetAbilityList(CAbilityButtonList* pList);

    // ---- slots and item moves (VtxScreenInventoryItemMoves.cpp) ----
    // The creature slot of a slot control 0 to 43.
    // bDrawing (below): asked by the drawing step, which holds members and
    // piles through the drawing thread only and reads only piles the tick
    // has fetched.
    int32_t GetControlSlot(int32_t nControl, BOOL bDrawing = FALSE);
    // The item behind a slot control (member slot or ground entry); false
    // and empty outputs when there is none.
    BOOL GetControlItemInfo(int32_t nControl, CItem*& pItem, DWORD& nName, CResourceName& icon,
                            CResourceName& itemName, uint16_t& nCount, BOOL bDrawing = FALSE);
    // The item behind a slot control, with its stack count and icon when
    // asked; null when there is none.
    CItem* GetControlItem(int32_t nControl, uint16_t* pCount = nullptr, CResourceName* pIcon = nullptr);
    BOOL IsSlotUsable(int32_t nControl, BOOL bDrawing = FALSE);
    // The picture and tooltip of an empty slot control for a member of a
    // companion index (an empty picture: none).
    static void GetEmptySlotLook(int32_t nControl, int32_t nCompanion, CResourceName& picture, DWORD& tooltip);
    BOOL IsEquipmentSlotUsable(int32_t nControl, BOOL bDrawing = FALSE);
    int32_t GetSelectedCompanionIndex(BOOL bDrawing = FALSE);
    BOOL SwapWithSlot(int32_t nControl, BOOL bFeedback, uint16_t nCount);
    BOOL GiveCursorItemToMember(int32_t nMember, BOOL bFeedback);
    BOOL EquipCursorItem();
    int32_t ChooseSlotInRange(int32_t nFirst, int32_t nLast);
    int32_t ChooseTargetSlot(const int32_t* pControls, int32_t nPreferred, int32_t nFallback);
    // What a put-down or picked-up item's sound depends on (null: none).
    static CInventoryItemSound ReadItemSound(CItem* pItem, BOOL bPutDown);
    // The one sound an exchange plays: the put-down item's, else the
    // picked-up item's; empty when neither was there.
    static CString ChooseItemSound(const CInventoryItemSound& putDown, const CInventoryItemSound& pickedUp);
    // Plays ChooseItemSound through the interface sound.
    static void PlayItemSound(const CInventoryItemSound& putDown, const CInventoryItemSound& pickedUp);

    // ---- fields ----
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BYTE m_ctrlKey = 0;
    POINT m_lastMousePoint = {0, 0};
    CItem* m_pCursorItem = nullptr;          // owned
    int32_t m_cursorOriginMember = -1;
    int32_t m_cursorOriginControl = -1;
    int32_t m_groundOffset = 0;              // always even
    int32_t m_groundPileIds[kPartyMax] = {-1, -1, -1, -1, -1, -1};
    BYTE m_groundPileFetched[kPartyMax] = {};
    // The open pop-ups, the top one last; the panels belong to the panel
    // manager.
    CTypedPtrList<CPtrList, CUILayoutPanel*> m_popupStack{10};
    int32_t m_popupSlot = -1;
    int32_t m_splitAmount = -1;
    int32_t m_abilityChoice = 0;             // -1 none
    CAbilityButtonList* m_pAbilityList = nullptr;  // owned
    int32_t m_messageKind = MessageRestRefused;
    DWORD m_messageText = 0xFFFFFFFF;
    int32_t m_optionCount = 0;
    DWORD m_optionTexts[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int32_t m_abilitiesButtonMode = -1;
    int32_t m_actionButtonMode = -1;
    // Written on the tick, read by the slot buttons' drawing.
    std::atomic<int32_t> m_memberControllable{1};
    CResourceName m_pendingSpell;
    int32_t m_pendingSpellCountdown = 0;     // -1 idle
    int32_t m_clearMessageOnActivate = 0;
    BYTE m_pauseWarning = 0;
    uint8_t m_refreshMainPanel : 1 = 0;
    int32_t m_groundRefreshCount = 0;
};
