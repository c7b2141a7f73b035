// worldscreen/: the world screen, split by topic into ZvVtxScreenWorld*.cpp,
// and its action buttons (ZvVtxButtonArray).
//
// The world screen: the screen of play. Each tick it advances the game clock
// and every loaded area, releases vacant areas, runs the story checks and the
// party's talk; it routes mouse and keys to its panels and the visible area,
// opens the pop-up panels of play (action menu, dialogue, container, party
// selection, message boxes, formation, console) and draws the area, the
// panels and the floating text.
//
// Threads: input and the per-tick update run on the timer thread without a
// lock. m_lock is held by Render (main thread, inside the game state's draw
// lock), by ReleaseArea on the timer thread, by the game's destruction and by
// the debug panel's control; the areas take their own locks inside it, never
// the reverse. The cursor's tooltip text and box are changed and read under
// the panel manager's lock.
#pragma once

#include "game/CGameDialog.h"
#include "screen/CGameScreen.h"
#include "area/CWeather.h"
#include "resource/DkDataTypes.h"
#include "frame/DkEngineScreen.h"
#include "sound/DkSound.h"
#include "video/DkVidFont.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>
#include <utility>
#include <vector>

class CAIObjectType;
class CGameArea;
class CGameSprite;
class CScriptTrigger;
class CUIControlTextArea;
class CUILayoutPanel;

// One spoken reaction of the reaction queue; a pause record has speaker -1.
class CReactionRecord {
public:
    int32_t m_delay = 0;                  // ticks to wait after the line started
    int32_t m_speaker = -1;               // object id; -1 a pause record
    int16_t m_soundIndex = -1;            // sound-set entry of the speaker, -1 none
    int32_t m_played = 0;                 // the line has been started
    CScriptTrigger* m_trigger = nullptr;  // raised on the speaker when the line starts; owned
    CResourceName m_soundName;            // the line's sound ("" when the entry is used)
};

typedef CTypedPtrList<CPtrList, CReactionRecord*> CReactionRecordList;

// The party-selection pop-up's state, which the message box shares for its
// texts.
class CPartySelectRecord {
public:
    static constexpr int MaxCandidates = 10;

    int32_t m_selectedId = -1;                 // selected candidate's object id, -1 none
    int32_t m_candidateIds[MaxCandidates] = {};
    int32_t m_candidateCount = -1;             // -1: the list is not built
    DWORD m_messageText = 0xFFFFFFFF;          // the message box's text reference
    DWORD m_buttonTexts[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

// The next dialogue with a door, container or region, filled by that object
// before it hands out the dialogue action: who speaks (a string reference),
// the object, where it stands, its selector, the dialogue, and two values
// (10 for a talk the player started, 15 for one the object started; and 5).
class CPendingDialogRecord {
public:
    DWORD m_speakerName = 0xFFFFFFFF;
    int32_t m_objectId = -1;
    POINT m_position = {-1, -1};
    CAIObjectType m_selector;
    CResourceName m_dialog;
    int32_t m_startKind = 0;
    int32_t m_value = 0;
};

// A talk-table entry fetched with its sound for the effect code.
class CTextRecord {
public:
    CString m_text;
    CSoundObject m_sound;
};

// The creators of the world screen's own controls, by their classes' names.
CUIControl* CreateUIControlButtonWorldDialogMore(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldContainerSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldContainerPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldContainerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlScrollBarWorldContainer(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldGameOverLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldGameOverQuit(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldPartyPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldPartyDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldPartyRemove(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldMessageBoxButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldFormation(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
CUIControl* CreateUIControlButtonWorldFormationDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
// The clock of shared panel 0, on a frame button.
CUIControl* CreateUIControlButtonWorldClock(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);

class CZvVtxScreenWorld : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    static constexpr int KeyCount = 92;

    // Pop-up panels of the world layout.
    enum : int32_t {
        PanelNone = -1,
        PanelActionMenu = 3,
        PanelDialog = 7,
        PanelContainer = 8,
        PanelPartySelectSession = 16,
        PanelGameOver = 17,
        PanelPartySelect = 24,
        PanelMessageBox1 = 25,
        PanelMessageBox2 = 26,
        PanelFormation = 27,
        PanelConsole = 5678,
    };

    // The key table and display mode 0.
    CZvVtxScreenWorld();
    // Empties the reaction queue (with each record's trigger).
    ~CZvVtxScreenWorld() override;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    // Resets the screen and loads "GUIWORLD".
    void OnGameStart() override;
    // Unloads every panel.
    void OnGameEnd() override;

    BOOL WantsCtrlKey() override { return 1; }
    // Only the low byte of the state is kept.
    void SetCtrlKey(BOOL bDown) override { m_ctrlDown = bDown & 0xFF; }
    BOOL GetCtrlKey() override { return m_ctrlDown; }
    BOOL WantsShiftKey() override { return 1; }
    void SetShiftKey(BOOL bDown) override { m_shiftDown = bDown; }
    BOOL GetShiftKey() override { return m_shiftDown; }
    BOOL WantsAltKey() override { return 1; }
    void SetAltKey(BOOL bDown) override { m_altDown = bDown; }
    BOOL WantsToggleKey() override { return 1; }
    void SetToggleKey(BOOL bToggled) override { m_toggleKeyDown = bToggled; }
    BOOL GetToggleKey() override { return m_toggleKeyDown; }
    BOOL GetAltKey() override { return m_altDown; }

    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDblClk(LONG x, LONG y) override;
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;

    SHORT GetKeyMapCount() override { return KeyCount; }
    CKeyInfo* GetKeyMap() override { return m_keyMap; }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    DWORD* GetKeyRepeatBuffer() override { return m_keyRepeat; }
    void OnKeysPressed(SHORT nKeys) override;

    // UpdateWorld with object scheduling on.
    void UpdateAsync() override;
    void Render() override;

    // The selection leader's party index, else the first party member that
    // can be read, else 0; stored as the selected member.
    int32_t GetSelectedMember() override;
    // Redraws the container pop-up's item buttons of that container.
    void InvalidateItemSlot(int32_t nContainerId, int32_t nItem) override;
    // The rest button: the confirmation or the refusal box.
    void RequestRest() override;
    // Closes the open pop-up (a dialogue survives the switch).
    void OnLeave() override;
    // The gold caption of the dialogue or container pop-up.
    void OnPartyGoldChanged() override;
    void GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) override {}
    void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) override {}

    // The world screen's own virtual operations: text during play.
    virtual void ShowCenteredText(const CString& sText, DWORD nColor, uint8_t bShort);
    virtual void ShowTextAtPoint(POINT pt, const CString& sText, DWORD nColor);
    virtual void ShowObjectText(int32_t nOwnerId, const CString& sText, DWORD nColor);
    // The line position of the new string, or null.
    virtual POSITION DisplayDialogTextDefault(const CString& sName, const CString& sText, int32_t nMarker,
                                              uint8_t nFlag);
    virtual POSITION DisplayDialogText(const CString& sName, const CString& sText, DWORD nNameColor,
                                       DWORD nTextColor, int32_t nMarker, uint8_t nFlag);
    // Whether the message text area is on screen: the dialogue panel is up
    // or a dialogue runs.
    BOOL IsMessageTextShown();
    // A line kept in the message log while the log is not on screen (the
    // log button shows it later); null without a game in progress, a log or
    // a text.
    POSITION KeepMessageLine(const CString& sName, const CString& sText, DWORD nNameColor, DWORD nTextColor);
    // A floating text in the visible area over an object (-1: the centre of
    // the view); nothing for an empty text.
    void AddFloatingText(const CString& sText, int32_t nOwnerId, DWORD nColor);

    // Class, pause, view, movies and the end of the game.
    void ScrollViewTo(int32_t x, int32_t y, int32_t nSpeed);
    // Returns 1.
    int32_t TogglePause(BOOL bPlayerPause, int32_t nIgnored1, int32_t nIgnored2, const CString& sReason);
    // Whether the movie was started here.
    BOOL PlayMovie(const CResourceName& cName, BOOL bFromHost, int32_t nValue1, int32_t nValue2);
    // Script action 186; whether the end-game sequence was started.
    BOOL EndGame();
    void OpenActionMenu(POINT pt);
    void CloseActionMenu();
    void OpenFormationPanel();
    void CloseFormationPanel();
    void SetPanelActiveByMode(int32_t nPanelId, int32_t nModeBit);
    BOOL IsPlayInputAllowed();
    // No caller; returns 1.
    int32_t SendPauseState();
    int32_t GetPopupPanel();
    void SetPopupPanel(int32_t nPanelId);
    void ClearPopupPanel();
    void ClosePopupPanel();
    // Every per-game field back to its constructed value (key table and
    // members kept); the constructor and each game start use it.
    void ResetPlayState();

    // One tick of play; the multiplayer screen runs it with 0.
    void UpdateWorld(BOOL bScheduleObjects);

private:
    // The steps of one tick; the first two answer whether the tick ends.
    BOOL PlayEndGameMovies(class CVtxGame& game);
    void ReturnToStartScreen(class CVtxGame& game);
    void OfferPartySelection(class CVtxGame& game);
    void UpdatePanelsByMode(class CVtxGame& game);
    void ApplyTimeJump(class CVtxGame& game, BOOL bScheduleObjects);
    void UpdateMembersOutsideAreas(class CVtxGame& game);
    void UpdateLoadedArea(class CVtxGame& game, CGameArea* pArea);
    void ReleaseVacantArea(class CVtxGame& game, CGameArea* pArea);
    void ApplyWantedViewRect(CGameArea* pArea);
    void UpdateBoredRemarks(class CVtxGame& game);
    void FollowViewTarget(class CVtxGame& game);
    void UpdateMessageLog();
    void RunStoryChecks(class CVtxGame& game);
    void RunDeathCountdown(class CVtxGame& game);
    void RunAutoPause(class CVtxGame& game);
    void UpdateGameOverPanel();
    void RunDeathCheck(class CVtxGame& game);
    void CountDownCutSceneLeave(class CVtxGame& game);
    // The draw's step after the area: every shown panel over the view (a
    // screen rectangle) is redrawn whole.
    void KeepPanelsOverView(const RECT& rView);

public:

    // Keyboard helpers (a key's index in m_keyBuffer).
    void UpdateScrollKeys(int32_t nKeyIndex);
    void RunKeyCommand(int32_t nKeyIndex);
    void HandleScreenshotKey(int32_t nKeyIndex);
    void OpenActionMenuAt(POINT pt);

    // Dialogue.
    int32_t StartDialog(CGameSprite* pGabber, CGameSprite* pOwner, uint8_t bAsk, uint8_t bSecond);
    void EndDialog(uint8_t bForce, int32_t nIgnored);
    void ChooseDialogResponse();
    // Hands a reply clicked in the dialogue text area to the dialogue (each
    // tick, before the dialogue's own step).
    void TakeChosenResponse();
    int32_t GetDialogPanelId();
    int32_t GetDialogTextPanelId();
    int32_t GetSessionDialogPanelId();
    int32_t GetDialogFocusPanelId();
    POSITION GetMessageTopPosition();
    void SetMessageTopPosition(POSITION pos);
    void RemoveMessageString(POSITION pos);
    void SetMessageLineValue(POSITION pos, int32_t nValue);
    // No caller.
    CUILayoutPanel* GetActiveDialogPanel();
    void FocusChatField();
    // The address of m_dialog, for the message layer's dialogue start.
    CGameDialog* GetDialog();
    // The host takes over a conversation led by a departed player.
    void TakeOverConversation();

    // Pop-up panels and services.
    void OpenContainerPanel();
    void CloseContainerPanel();
    int32_t StartStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer, const CResourceName& cStore,
                       uint8_t bAnnounce);
    int16_t EndStore();
    void OpenPartySelectPanel();
    void BuildPartySelectList();
    void RefreshPartySelectPanel();
    BOOL HasPartySelection();
    void OnPartySelectRemove();
    BOOL CanFinishPartySelect();
    void OnPartySelectDone();
    void OnPartySelectPortrait(int32_t nIndex);
    void ClosePartySelectPanel();
    // The candidate's object id, -1 none.
    int32_t GetPartySelectCandidate(int32_t nIndex);
    void RemovePartySelectCandidate(int32_t nId);
    void RemoveSelectedMember();
    void SetPartySelectPending();
    void ReturnToPartySelect();
    // 16 in a network session, else 24.
    int32_t GetPartySelectPanelId();
    // 24 + the button count.
    int32_t GetMessageBoxPanelId(int32_t nButtons);
    void OpenMessageBox(int32_t nButtons);
    void SetMessageBoxButton(int32_t nIndex, DWORD nStrRef);
    DWORD GetMessageBoxButton(int32_t nIndex);
    void OnMessageBoxButton(int32_t nButton);
    void CloseMessageBox();
    void SetRestRequest(int32_t nValue1, int32_t nValue2);
    void RestParty(int32_t nHours, uint8_t bFlag);
    void OpenConsolePanel();
    void CloseConsolePanel();
    void CloseGameOverPanel();
    // Script action 110 for every selected member; the location may be null.
    void MovePartyToArea(const CString& sAreaName, const char* szLocation);
    void RenderAreaSnapshot();
    void SetSelectedExperience(int32_t nValue);
    void AddPartyGold(int32_t nGold);
    void ShowScreenForCommand(int32_t nCommand);
    // (entries + 2) / 3 of a character's inventory.
    int32_t GetInventoryRows(int32_t nObjectId);
    int32_t GetInventoryPageHalf();
    void ResetChatLines();
    // Requests of the receiving side of the old message layer.
    void OpenWorldMapFor(int32_t nPlayerId, int32_t nValue);
    void SetWorldMapPending(int32_t nPlayerId, int32_t nValue);
    void SetPendingMovie(const CResourceName& cName);
    // A number of 9 or more clears the record.
    void SetPendingChapter(int32_t nChapter, const CResourceName& cTextName);
    void SetPendingTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3, const CString& sFirstName,
                              const CString& sSecondName);

    // Protagonist death, game over and party comments.
    int32_t CheckGameOver();
    void HandleProtagonistDeath();
    void UpdateProtagonistAlignment();
    void MakeAreaComment();
    void UpdateBanter();
    // The party's spoken reactions to a named event (a dead creature's
    // script name queues a controllable member's reaction to its fall).
    void ReactToEvent(const CString& sEventName);
    void PlayReactionQueue();

    // Save pause, area release and network steps.
    void BeginSavePause();
    void EndSavePause();
    // Gives play back after a save pause: what EndSavePause does once every
    // player has confirmed, and what a save whose session ended needs.
    void ResumeAfterSavePause();
    void PlayMovieForAll(const CResourceName& cName);
    // Writes a vacant area into the working save folder and frees it.
    void ReleaseArea(CGameArea* pArea);
    void QueryVacantAreas();
    int32_t GetChatControlId(CUILayoutPanel* pPanel);
    void MoveChatText(CUILayoutPanel* pFrom, CUILayoutPanel* pTo);
    int32_t CheckVoteSignal();

    // 0 suspends the view follow, 1 resumes it; the follow button's refresh.
    int32_t SuspendViewFollow(int32_t nResume);

    CCriticalSection m_lock;
    int32_t m_banterTicks = 0;              // ticks counted towards the next remark
    int32_t m_banterStarted = 0;            // the counter has been reset once
    int32_t m_quitToStartRequested = 0;     // the next tick returns to the start screen
    int32_t m_shiftDown = 0;
    int32_t m_altDown = 0;
    int32_t m_ctrlDown = 0;
    int32_t m_toggleKeyDown = 0;
    uint8_t m_paused = 0;                   // play paused by the world screen
    // The world screen is held: set while a chapter text, a movie sequence,
    // resting or a network save holds it (no save is allowed meanwhile).
    uint8_t m_resting = 0;
    uint8_t m_pauseShown = 0;               // the player's pause, its text shown
    int32_t m_pausedBeforePartySelect = 0;
    int32_t m_altPress = 0;                 // the left press came with Alt
    CCellFont m_font1;
    CCellFont m_font2;
    CKeyInfo m_keyMap[KeyCount];
    BYTE m_keyBuffer[KeyCount] = {};        // keys pressed this tick
    DWORD m_keyRepeat[KeyCount] = {};       // the frame's repeat state per key
    int32_t m_popupPanelId = PanelNone;
    CUIControlTextArea* m_messageText = nullptr;   // the message log's text area
    CUIControlTextArea* m_messageText2 = nullptr;  // refilled on activation when set
    CUIControl* m_dialogControl2 = nullptr;        // the dialogue panel's control 3 while it is shown
    CGameDialog m_dialog;
    POINT m_savedViewPos = {0, 0};          // view position when a dialogue starts
    CResourceName m_savedAreaName;
    RECT m_wantedViewRect = {0, 0, 1, 1};   // applied to the loaded areas while m_viewRectTicks > 0
    uint8_t m_viewRectTicks = 0;
    uint8_t m_containerByte = 0;            // set by the container code and the scroll keys
    CString m_spareText;                    // read by no code
    int32_t m_containerRow = 0;             // first row (3 items a row) of the container pop-up
    int32_t m_containerPartyRow = 0;
    uint8_t m_pauseMirrorSwitch = 0;        // always 0: resuming also clears the game's paused flag
    CWeather m_weather;
    int32_t m_followId = -1;                // creature the view follows
    int32_t m_savedFollowId = -1;           // kept while following is suspended
    int16_t m_dialogResponseIndex = -1;     // written by the dialogue, read by its Enter key
    int32_t m_dialogHoldFlag = -1;
    // The banter between two party members.
    int32_t m_banterSpeakerId = -1;
    int32_t m_banterPartnerId = -1;
    CString m_banterKind;                   // "i", "c", "s" or "*"
    int32_t m_banterStep = 0;
    int32_t m_banterForce = 0;
    int32_t m_banterReplyTick = 0;
    int32_t m_lastBanterSpeaker = -1;
    int32_t m_banterIndex = 0;
    uint8_t m_nightFallPending = 0;         // the next activation switches to night lighting
    uint8_t m_dayBreakPending = 0;          // the next activation switches to day lighting
    int32_t m_banterDelay = 0;
    uint32_t m_skipTicks = 0;               // ticks of a time jump, handed to every area once
    int32_t m_chatLinesShown = 0;           // chat-buffer lines already in the message text area
    CResourceName m_movieName;              // the movie PlayMovie is starting
    uint8_t m_dialogActive = 0;
    uint8_t m_dialogPartner = 0;            // the dialogue followed from another machine has its speaker here
    // Set while the dialogue panel is open for a dialogue or by the log-size
    // button: the dialogue text area highlights and takes clicks only then.
    uint8_t m_dialogPanelMode = 0;
    // The last travel order of MovePartyToArea (area name, point text).
    CString m_travelArea;
    CString m_travelLocation;
    // The response chosen in the dialogue text area (its string's data).
    int32_t m_chosenResponse = -1;
    uint8_t m_storeOpen = 0;                // the store was opened for this machine's character
    int32_t m_deathCheckPending = 0;        // the death movie started; game-over check due
    int32_t m_autoPauseId = -1;             // creature whose event pauses play next tick
    DWORD m_autoPauseText = 0xFFFFFFFF;     // the reason shown with that pause
    int32_t m_autoPauseColor = 0;           // written with the event, not used by the pause
    int32_t m_autoPauseSound = 0;           // the creature's speaker reference
    int32_t m_kept = 0;
    CPartySelectRecord m_partySelect;
    CPendingDialogRecord m_pendingDialog;
    // The rest request, and the session flag and pause state kept over a rest
    // and over a chapter text.
    uint8_t m_restRequest = 0;
    uint8_t m_restKeptSessionFlag = 0;
    uint8_t m_restKeptPaused = 0;
    int32_t m_restRequestValue1 = 0;
    uint8_t m_chapterKeptSessionFlag = 0;
    uint8_t m_chapterKeptPaused = 0;
    int32_t m_restRequestValue2 = 0;
    int32_t m_soundSetDelay = 0;            // the creatures' shared cry delay; the tick counts it down
    // While set, the creatures' ground markers are drawn as at GUI feedback
    // level 5 (every marker), whatever the option says; the game's
    // feedback-off flag still wins over it.
    uint8_t m_feedbackFlag = 0;
    // The dialogue-pending word; a talk order given by a click on a creature
    // clears it.
    int16_t m_dialogPending = 0;
    CReactionRecordList m_reactionQueue;    // played front first; owns its records
    int32_t m_partySelectDelay = 0;         // ticks in which the tick opens no party selection
    uint8_t m_endGamePending = 0;           // the next tick plays the end-game movies
    uint8_t m_firstRenderAfterActivate = 0; // the next draw loads the fog-of-war surfaces
    uint8_t m_partySelectPending = 0;       // the host wants the party-selection pop-up
    uint8_t m_messageLayerFlag = 0;         // written by the message layer
    int32_t m_messageLayerId = -1;
    // The scheduled party transition the message layer hands over.
    int32_t m_pendingTransitionValue1 = 0;
    int32_t m_pendingTransitionValue2 = 0;
    int16_t m_pendingTransitionValue3 = 0;
    CString m_pendingTransitionFirstName;
    CString m_pendingTransitionSecondName;
    // Requests of other machines kept until play is free again.
    int32_t m_pendingChapter = -1;          // -1: no chapter waits
    CResourceName m_pendingChapterText;
    CResourceName m_pendingMovie;           // empty: no movie waits
    uint8_t m_worldMapPending = 0;
    int32_t m_worldMapPlayerId = -1;        // the player the travel screen opens for
    int32_t m_worldMapValue = 0;            // the travel-source value
    CString m_keptText1;
    CString m_keptText2;
    int32_t m_keptId1 = 0;                  // the last one takes the tick count of a dialogue end
    int32_t m_keptId2 = 0;
    int32_t m_keptId3 = 0;
    int32_t m_areaCommentForce = 0;         // the next tick makes an area comment
    int32_t m_lastAreaCommenter = -1;
    // Ticks until the leave-cut-scene message; the end of a dialogue sets it
    // and the game refuses to save while it runs.
    int32_t m_cutSceneLeaveTicks = 0;
    int32_t m_forceSync = 0;                // always 0
    int32_t m_keptValue = 1;
    int32_t m_scrollBits = 0;               // keyboard scroll directions held
    int32_t m_gameOverInput = 0;            // mouse input taken while the area refuses input
    // The texts before the floating hit-point numbers, fetched when a game
    // starts.
    static constexpr DWORD kHitPointLossTextRef = 22036;
    static constexpr DWORD kHitPointGainTextRef = 28895;
    CTextRecord m_hitPointLossText;         // talk-table entry 22036
    CTextRecord m_hitPointGainText;         // talk-table entry 28895
    // ---- dialogue, save pause, area release and chat fields ----
    // The player chose a response in the running dialogue; its end message
    // carries it.
    uint8_t m_dialogResponseChosen = 0;
    // PlayMovieForAll holds play; the next tick of this screen (after the
    // movie) gives it back.
    uint8_t m_movieHoldPending = 0;
    // Vacant areas whose image could not be written: they stay loaded and
    // the next release tries again; each failure is logged once.
    std::vector<CResourceName> m_unwrittenAreas;
    // (end of dialogue fields)
    // ---- pop-up fields ----
    // Set while the debug console is up; its close step clears it.
    uint8_t m_consoleShown = 0;
    // (end of pop-up fields)
    // ---- story fields ----
    // (end of story fields)
    // ---- control and container fields ----
    // (end of control fields)
};

// The application's world screen; null before the application or the
// screen exists, and after they are gone.
CZvVtxScreenWorld* WorldScreen();
// True while the world screen holds play paused; false without one.
bool IsWorldPaused();
