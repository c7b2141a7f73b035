// The multiplayer session screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. The players of a session see the party's
// six character slots, who controls each, who is ready, the session's
// permissions and options and the session chat; from it the host starts (or
// resumes) the game for everybody. Mode 1 is the party set-up, mode 2 runs
// over play (the world keeps updating underneath).
//
// Sources: the screen, its modes, popup stack, message popups, keys and
// per-tick update in VtxScreenMultiPlayer.cpp; the party-slot rows of panel 0
// in VtxScreenMultiPlayerSlots.cpp; the character summary (panel 8) in
// VtxScreenMultiPlayerSummary.cpp; the permissions and options panels (1, 2)
// and the character-slot actions and player choice (3, 4) in
// VtxScreenMultiPlayerPanels.cpp; starting the session's game, joining a
// running game and the party set-up request in VtxScreenMultiPlayerStart.cpp;
// the control classes in VtxScreenMultiPlayerControls.cpp. Its layout is
// "GUIMP".
//
// Threads: everything but Render runs on the frame's timer thread. Popups
// and the popup fields change under the panel manager's lock
// (m_manager.m_critSect). No code waits for a drawn frame while it holds
// that lock, at any depth; OnDone holds no lock while it saves and loads.
#pragma once

#include "screen/CGameScreen.h"
#include "screen/CPopupStack.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CAIObjectType;
class CComputedStats;
class CGameSprite;

class CVtxScreenMultiPlayer : public CGameScreen {
public:
    static constexpr const char* kLayoutName = "GUIMP";
    static constexpr int kKeyCount = 90;
    static constexpr int kSlotCount = 6;

    // Panels of "GUIMP".
    enum : uint32_t {
        MainPanel = 0,
        PermissionsPanel = 1,
        OptionsPanel = 2,
        SlotActionsPanel = 3,
        PlayerChoicePanel = 4,
        NoticePanel = 5,
        WaitPanel = 6,
        ConfirmPanel = 7,
        SummaryPanel = 8,
    };
    // Controls of panel 0.
    enum : uint32_t {
        ReadyToggle = 0,           // 0..5
        PortraitButton = 6,        // 6..11
        PlayerButton = 12,         // 12..17
        CharacterButton = 18,      // 18..23
        MainChatDisplay = 25,
        MainChatEntry = 27,
        DoneButton = 28,
        PermissionsButton = 29,
        OptionsButton = 30,
        LeaveButton = 31,
        PartySetupButton = 43,
    };
    static constexpr uint32_t kPlayerCaption = 0x1000001E;     // + row
    static constexpr uint32_t kCharacterCaption = 0x10000024;  // + row
    // Controls of panel 1.
    enum : uint32_t {
        KickButton = 0,            // 0..5
        FlagAToggle = 61,
        PermissionsChatDisplay = 72,
        PermissionsChatEntry = 74,
    };
    static constexpr uint32_t kPermissionNameCaption = 0x10000005;   // + player slot
    // Controls of panel 2.
    enum : uint32_t { ImportChoiceAll = 2, ImportChoiceTwo = 3, ImportChoiceOne = 4, OptionsTextArea = 14,
                      RestrictStoresToggle = 18 };
    // Controls of panels 3 to 8.
    enum : uint32_t { CreateButton = 0, DeleteButton = 3, MessageTextArea = 0, SummaryArea1 = 2, SummaryArea2 = 3 };
    // What the message popup's first button does.
    enum : int32_t { PopupNotice = 0, PopupWait = 1, PopupPartySetup = 2, PopupKick = 3, PopupLeave = 4 };
    // Labels of the layout's own controls, in the order they first appear in
    // "GUIMP", for the control factory.
    enum : int32_t {
        LabelReady = 1,
        LabelPortrait,
        LabelPlayer,
        LabelCharacter,
        LabelChatEntry,
        LabelDone,
        LabelPermissions,
        LabelOptions,
        LabelLeave,
        LabelPartySetup,
        LabelKick,
        LabelPermission,
        LabelFlagA,
        LabelAccept,
        LabelCancel,
        LabelImport,
        LabelRestrictStores,
        LabelCreate,
        LabelDelete,
        LabelChoosePlayer,
        LabelMessage,
        LabelSummaryDone,
    };
    // Talk-table references.
    static constexpr int32_t kDoneText = 28641;
    static constexpr int32_t kCancelText = 4196;
    static constexpr int32_t kThiefHeading = 4220;
    static constexpr int32_t kValueHeading = 4227;

    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);

    CVtxScreenMultiPlayer();
    ~CVtxScreenMultiPlayer() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    void OnGameStart() override {}
    void OnGameEnd() override {}
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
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
    void OnLeave() override;
    void GetHandOver(CString& sText, int32_t& nValue) override;
    void ReceiveHandOver(const CString& sText, int32_t nValue) override;

    // ---- The screen (VtxScreenMultiPlayer.cpp) -------------------------------------
    // Prepares the screen for entry mode 1 or 2 before it is shown; callers
    // store the mode in m_entryMode first.
    void InitMode(int32_t nMode);
    // Empties the chat displays (the application's ResetChat).
    void ClearChatDisplays();
    CUILayoutPanel* GetTopPopupPanel();
    // The top popup, or panel 0.
    CUILayoutPanel* GetActivePanel();
    using CGameScreen::ShowPopupPanel;
    void ShowPopupPanel(uint32_t nPanel);
    void HidePopupPanel();
    void OnPopupDone();
    void OnPopupCancel();
    // What Done and Cancel leave to be done once the message popups are
    // answered: the permissions and options popups write the options, and
    // every popup but the waiting one closes.
    void ClosePopupPanel(uint32_t nPanel);
    void OnPopupButton(int32_t nIndex);
    void SetPopupButton(int32_t nIndex, int32_t nStrref);
    int32_t GetPopupButton(int32_t nIndex);
    void RefreshPanelContent(uint32_t nPanel);
    void RefreshPanelControls(uint32_t nPanel);
    // The main panel's chat display takes the lines it has not shown yet and
    // scrolls to the bottom; run whenever the main panel is active again.
    void CatchUpMainChat();
    void RefreshMessagePanel(uint32_t nPanel);
    void TransferChatEntry(CUILayoutPanel* pFrom, CUILayoutPanel* pTo);
    void SetTextAreaFromString(uint32_t nPanel, uint32_t nControl, int32_t nStrref);
    void OnEscape();
    void ShowLeaveConfirmation();
    void LeaveToStartScreen();
    // The chat entry of a panel (27 on panel 0, 74 on panel 1), else null.
    static CUIControlTextEntry* GetChatEntry(CUILayoutPanel* pPanel);
    // Helpers without a caller: a tooltip reference on one control and on a
    // range of a panel's controls; the keyboard to the active panel's chat
    // entry; "%s %s" of a reference's text and a row of 1..19 plus signs.
    void SetTooltips(uint32_t nPanel, uint32_t nControl, uint32_t nFirst, uint32_t nLast, int32_t nStrref);
    void FocusChatEntry();
    void AppendRatingLine(CUIControlTextArea* pArea, int32_t nStrref, int32_t nPlusSigns);
    // Appends one line with the text of a reference to panel 0's chat
    // display 25 (empty label, the display's default colours).
    void AppendMainChatNotice(int32_t nStrref);

    // ---- Party-slot rows of panel 0 (VtxScreenMultiPlayerSlots.cpp) ------------------
    void GetSlotButtonStates(int32_t nSlot, BOOL& bReadyEnabled, BOOL& bPlayerEnabled, BOOL& bCharacterEnabled);
    void RefreshSlotButtons();
    void RefreshCharacterRow(CUILayoutPanel* pPanel, int32_t nSlot);
    void RefreshMainPanel();
    BOOL CanStart();
    BOOL CanShowSummary(int32_t nSlot);
    void ShowSummary(int32_t nSlot);
    BOOL CanRequestPartySetup();
    void OnPartySetupButton();
    // Terms shared by the rows and the panels: the local player's slot (-1
    // when none), whether it holds permission 6 (bSlotless: a player without
    // a slot reads the default permissions), the host flag, and the settings'
    // joined flag and session flags B and C.
    static int32_t GetLocalSlot();
    static BOOL IsLeader(BOOL bSlotless);
    static BOOL IsHost();
    static BOOL IsSessionOpen();
    static BOOL GetJoinedFlag();
    static BOOL GetFlagB();
    static BOOL GetFlagC();

    // ---- Character summary (VtxScreenMultiPlayerSummary.cpp) -----------------------------
    void RefreshSummaryPanel(CUILayoutPanel* pPanel);
    void DisplayClassLines(CUIControlTextArea* pArea, CGameSprite* pCreature);
    void DisplayClassLevelLine(CUIControlTextArea* pArea, CAIObjectType& cSelector, uint32_t nFlags,
                               CComputedStats& cStats, uint8_t nFirst, uint8_t nSecond, uint8_t nClass,
                               uint32_t nKitValue);

    // ---- Permissions, options, slot actions, player choice (VtxScreenMultiPlayerPanels.cpp)
    void RefreshPermissionsPanel();
    void RefreshPermissionsRow(CUILayoutPanel* pPanel, int32_t nPlayerSlot);
    void SetPermissionToggle(CUILayoutPanel* pPanel, uint32_t nControl, BOOL bEnabled, BOOL bSelected);
    void RefreshOptionsPanel();
    void ShowKickConfirmation(int32_t nPlayerSlot);
    void KickPlayer(int32_t nPlayerSlot);
    // A permission toggle's click: its permission and player slot from its
    // id; the new value is the opposite of its shown state.
    void OnPermissionToggle(uint32_t nControl, BOOL bSelected);
    // The permission a toggle id stands for (-1 outside the ranges) and its
    // player slot.
    static int32_t PermissionOfToggle(uint32_t nControl, int32_t& nPlayerSlot);
    void OnImportChoice(CUILayoutPanel* pPanel, uint32_t nControl);
    void OnRestrictStores(CUILayoutPanel* pPanel, uint32_t nControl);
    // The options panel's handler without a caller (ids 11, 12, 13, 17).
    void OnOptionsHelp(CUILayoutPanel* pPanel, uint32_t nControl);
    void RefreshCharacterSlotPanel();
    void RefreshPlayerChoicePanel();
    void CreateCharacter();
    void DeleteCharacter();
    void ChoosePlayer(int32_t nPlayerSlot);
    // Waits, servicing the host's settings messages, while the selected
    // slot's controller is the local slot and its status is nStatus (or the
    // session closes).
    void WaitForSlotStatusChange(int32_t nSlot, uint8_t nStatus);

    // ---- Starting and joining the game (VtxScreenMultiPlayerStart.cpp) --------------------
    void OnDone();
    void RequestPartySetup();
    // The join download of a game in progress (UpdateAsync step 6); FALSE
    // when it was aborted (the tick ends).
    BOOL DownloadParty();

    // ---- Members, in order -----------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    int32_t m_ctrlKey = 0;
    int32_t m_shiftKey = 0;
    int32_t m_toggleKey = 0;
    // The open popup panels, the top one last.
    CPopupStack m_popupStack{m_manager, MainPanel};
    int32_t m_selectedSlot = -1;
    // The entry mode (1 or 2) the screen was last prepared for.
    int32_t m_entryMode = 0;
    int32_t m_mainChatCount = 0;
    int32_t m_permissionsChatCount = 0;
    int32_t m_popupKind = PopupNotice;
    int32_t m_popupMessage = -1;
    int32_t m_popupButtonCount = 0;
    int32_t m_popupButtons[3] = {-1, -1, -1};
    int32_t m_playerToRemove = 0;
    int32_t m_summarySlot = 0;
    // 1 while the screen starts the game for every player.
    uint8_t m_bStartingGame = 0;
    int32_t m_lastFlagC = 0;
    // Set while this screen saves the game itself; the game's save then
    // leaves the characters and the waiting for the other players to it.
    uint8_t m_saving = 0;
    // Set by the character generation screen when it returns here from a
    // session slot's character, made or given up.
    uint8_t m_reEntry = 0;
};

// ---- The screen's controls (VtxScreenMultiPlayerControls.cpp) ----------------------
// Built by the control factory for "GUIMP" through
// CVtxScreenMultiPlayer::CreateLayoutControl; each click reaches the screen
// through the application object (its absence is an assertion failure).

// Panel 0, controls 6..11: the row's small portrait; opens the summary.
class CUIControlButtonMultiPlayerPortrait : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    // Stores a new name and redraws; nothing when unchanged.
    void SetPortrait(const CString& sName);

    CString m_sPortrait;
};

// Panel 0, controls 12..17: the row's player; opens the player choice.
class CUIControlButtonMultiPlayerPlayer : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerPlayer(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, controls 18..23: the row's character; opens the slot actions.
class CUIControlButtonMultiPlayerCharacter : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerCharacter(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 28: starts or resumes the game.
class CUIControlButtonMultiPlayerDone : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 29: opens the permissions panel.
class CUIControlButtonMultiPlayerPermissions : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerPermissions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 31: asks whether to leave the session.
class CUIControlButtonMultiPlayerLeave : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerLeave(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 30: opens the options panel.
class CUIControlButtonMultiPlayerOptions : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 43: calls every player back to party set-up.
class CUIControlButtonMultiPlayerPartySetup : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerPartySetup(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 1, controls 0..5: asks whether to remove that player.
class CUIControlButtonMultiPlayerKick : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerKick(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 3, control 0: creates a character in the selected slot.
class CUIControlButtonMultiPlayerCreate : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 3, control 3: deletes the character in the selected slot.
class CUIControlButtonMultiPlayerDelete : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 4, controls 0..5: gives the selected slot to that player.
class CUIControlButtonMultiPlayerChoosePlayer : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerChoosePlayer(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panels 5 and 7, controls 1..3: message button id - 1.
class CUIControlButtonMultiPlayerMessage : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The Done buttons of the popups: OnPopupDone.
class CUIControlButtonMultiPlayerAccept : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The cancel buttons of the popups: OnPopupCancel.
class CUIControlButtonMultiPlayerCancel : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 8: Done of the summary.
class CUIControlButtonMultiPlayerSummaryDone : public CUIControlPushButton {
public:
    CUIControlButtonMultiPlayerSummaryDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, controls 0..5: the row's ready toggle; no sound of its own.
class CUIControlButtonMultiPlayerReady : public CUIControlToggleButton {
public:
    CUIControlButtonMultiPlayerReady(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A toggle that draws its selected state also while inactive: the frame
// for (active, selected) chosen before drawing as a push button.
class CUIControlButtonMultiPlayerStateToggle : public CUIControlToggleButton {
public:
    CUIControlButtonMultiPlayerStateToggle(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint16_t nPressed,
                                           uint16_t nDisabled, uint16_t nSelected, uint16_t nUnselected,
                                           uint16_t nDisabledSelected);
    void Render(BOOL bForce) override;

    uint16_t m_nDisabledSelectedFrame;
};

// Panel 1, controls 13..60: a permission of a player.
class CUIControlButtonMultiPlayerPermission : public CUIControlButtonMultiPlayerStateToggle {
public:
    CUIControlButtonMultiPlayerPermission(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 1, control 61: session flag A.
class CUIControlButtonMultiPlayerFlagA : public CUIControlButtonMultiPlayerStateToggle {
public:
    CUIControlButtonMultiPlayerFlagA(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 2, controls 2..4: the character-import choice.
class CUIControlButtonMultiPlayerImport : public CUIControlButtonMultiPlayerStateToggle {
public:
    CUIControlButtonMultiPlayerImport(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 2, control 18: restrict stores.
class CUIControlButtonMultiPlayerRestrictStores : public CUIControlButtonMultiPlayerStateToggle {
public:
    CUIControlButtonMultiPlayerRestrictStores(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The chat entry of the session screen (panel 0 control 27, panel 1 control
// 74) and of the world map's panel 1 (control 7): Enter sends the line as a
// chat line and empties the entry.
class CUIControlEditMultiPlayerChat : public CUIControlTextEntry {
public:
    CUIControlEditMultiPlayerChat(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlEditMultiPlayerChat() override;
    void OnTextEntered(CString sText) override;
};
