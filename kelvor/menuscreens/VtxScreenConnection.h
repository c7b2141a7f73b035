// The network connection screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. The player chooses a network protocol and
// its settings, then hosts a new session or joins one, before the party
// set-up of the multiplayer screen. Everything it does with the network goes
// through the application's transport (CNetwork).
//
// Sources: the screen, its popup stack, message popups, keys, per-tick update
// and drawing in VtxScreenConnection.cpp; the protocol and connection
// settings, the settings-file keys and the session lists in
// VtxScreenConnectionSettings.cpp; hosting, joining, the deferred network
// steps and the lobby launches in VtxScreenConnectionHost.cpp; the control
// classes in VtxScreenConnectionControls.cpp. Its layout is "GUICONN".
//
// Threads: input, controls and UpdateAsync run on the frame's timer thread;
// Render on the main thread. Popups and the message fields change under the
// panel manager's lock (m_manager.m_critSect). No code waits for a drawn
// frame while it holds that lock, at any depth. The deferred-step fields are
// a one-way handshake between the two threads and are atomics.
#pragma once

#include "screen/CGameScreen.h"
#include "screen/CPopupStack.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CNetwork;

class CVtxScreenConnection : public CGameScreen {
public:
    static constexpr const char* kLayoutName = "GUICONN";
    static constexpr int kKeyCount = 90;

    // Panels of "GUICONN".
    enum : uint32_t {
        MainPanel = 0,
        ProtocolPanel = 1,
        ModemPanel = 3,
        SerialPanel = 4,
        AddressPanel = 5,
        CreatePanel = 6,
        PasswordPanel = 7,
        PlayerNamePanel = 8,
        SessionListPanel = 11,
        PhonePanel = 12,
        WaitPanel = 19,
        NoticePanel = 20,
        LobbyHostPanel = 21,
        ConfirmPanel = 22,
    };
    // Protocol choices (the digit of "Last Protocol Used").
    enum : int32_t { ProtocolNone = 0, ProtocolIpx = 1, ProtocolTcpIp = 2, ProtocolModem = 3, ProtocolSerial = 4 };
    // Why the message popup is shown.
    enum : int32_t {
        ReasonWrongPassword = 0,
        ReasonJoinFailed = 1,
        ReasonPlayerFailed = 2,
        ReasonDialling = 3,
        ReasonConnecting = 4,
        ReasonStartup = 5,
        ReasonNoTcpIp = 6,
        ReasonConfirmJoin = 7,
        ReasonBadAddress = 8,
    };
    // Deferred network steps.
    enum : uint8_t { StepHostLoad = 0, StepHostNew = 1, StepJoin = 2 };
    // Kinds of the settings-bound text entries: the [Multiplayer] key each
    // reads. Kind 1 (the session password) is never bound to the file.
    enum : int32_t {
        SettingSessionName = 0,
        SettingSessionPassword = 1,
        SettingPlayerName = 2,
        SettingTcpIpAddress = 3,
        SettingPhoneNumber = 4,
    };
    // Labels of the layout's own controls, in the order they first appear in
    // "GUICONN", for the control factory.
    enum : int32_t {
        LabelProtocol = 1,
        LabelBack,
        LabelCreate,
        LabelJoin,
        LabelProtocolChoice,
        LabelDone,
        LabelCancel,
        LabelSettings,
        LabelModems,
        LabelPort,
        LabelBaud,
        LabelAddressEntry,      // settings-bound, kind 3
        LabelAddressSessions,
        LabelSessionNameEntry,  // settings-bound, kind 0
        LabelPlayerNameEntry,   // settings-bound, kind 2
        LabelPlainEntry,        // the password entries of panels 6 and 7
        LabelNewGame,
        LabelLoadGame,
        LabelSessions,
        LabelPhoneEntry,        // settings-bound, kind 4
        LabelMessage,
        LabelLobbyHost,
    };
    // Talk-table references of the labels that carry a text.
    static constexpr int32_t kBackText = 4196;
    static constexpr int32_t kDoneText = 28641;
    static constexpr int32_t kNewGameText = 2593;
    static constexpr int32_t kLoadGameText = 2592;
    // Texts are read from the settings file into this many characters.
    static constexpr int kSettingLength = 128;
    // A session list refreshes at most this often (milliseconds).
    static constexpr DWORD kRefreshInterval = 5000;

    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    // Four decimal numbers 0..255 separated by dots, blanks and a sign
    // allowed before each number, nothing after the fourth.
    static BOOL IsValidIpAddress(const CString& sText);

    CVtxScreenConnection();
    ~CVtxScreenConnection() override;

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

    // ---- The screen (VtxScreenConnection.cpp) -----------------------------------
    // Called before switching here; lobby is 1 when a game lobby has already
    // made the session.
    void PrepareEntry(int32_t nLobby);
    void SetReleasePending(int32_t nFlag);
    CUILayoutPanel* GetTopPopup();
    void OpenPopup(uint32_t nPanel);
    void ClosePopup();
    void InitPopup(uint32_t nPanel);
    void UpdatePopup(uint32_t nPanel);
    BOOL IsDoneEnabled();
    // The accepting and the cancelling key or button of the top popup.
    void OnDone();
    void OnCancel();
    void OnMessageButtonClick(int32_t nIndex);
    void InitMessagePanel(uint32_t nPanel);
    void SetButtonStrref(int32_t nIndex, int32_t nStrref);
    int32_t GetButtonStrref(int32_t nIndex);
    // Empties a panel's text area and shows the text of a reference in it.
    void SetCaption(uint32_t nPanel, uint32_t nControl, int32_t nStrref);
    // Opens a notice (panel 20, one button labelled Done) for the reason.
    // The caller holds the panel manager's lock.
    void ShowNotice(int32_t nReason);
    // Opens the wait popup (panel 19) for the reason and hides the pointer
    // under the lock, then, without the lock, waits until the frame showing
    // it has been drawn. The caller must not hold the lock.
    void ShowWaitAndWaitForFrame(int32_t nReason);
    // Shows or hides the pointer of the screen's display mode.
    void SetPointerShown(BOOL bShown);
    // The transport of the application.
    static CNetwork& Network();

    // ---- Protocol and connection settings (VtxScreenConnectionSettings.cpp) ----
    void UpdateMainPanel();
    void OnBack();
    void InitProtocolPanel();
    void UpdateProtocolPanel();
    BOOL HasProtocolSettings();
    void OnProtocolSettings();
    void InitModemPanel();
    void UpdateModemPanel();
    void InitSerialPanel();
    void UpdateSerialPanel();
    void InitAddressPanel();
    void UpdateAddressPanel();
    void SelectAddressPanelSession(int32_t nValue);
    void InitSessionPanel();
    void UpdateSessionPanel();
    void SelectSessionListSession(int32_t nValue);
    void InitPhonePanel();
    void UpdatePhonePanel();
    void EnumerateSessions(BOOL bAsync);
    void FillSessionList(uint32_t nPanel, uint32_t nControl);
    void RestoreLastProtocol();
    // Done of the protocol, modem, serial, address, session list and phone
    // popups.
    void OnProtocolDone();
    void OnModemDone();
    void OnSerialDone();
    void OnAddressDone();
    void OnSessionListDone();
    void OnPhoneDone();
    // Control actions.
    void OnProtocolChoice(int32_t nChoice);
    void OnModemClicked(int32_t nValue);
    void OnPortChosen(int32_t nPort);
    void OnBaudChosen(int32_t nRate);
    // The transport's provider kind of a protocol choice (0 for none), and
    // the choice of a provider kind.
    static int32_t ProviderKindOf(int32_t nProtocol);
    static int32_t ProtocolOfKind(int32_t nKind);
    // "Serial Port" and "Serial Baud" handed to the transport, each falling
    // back to 1 and 38400 when refused; then kept in the screen's fields.
    void ApplyStoredSerialSettings();
    // Chooses the modem "Modem Selected" names, when it is not empty.
    void ApplyStoredModem();
    // Chooses every provider entry of the kind and writes the choice's digit.
    BOOL ChooseProviderOfKind(int32_t nKind, int32_t nProtocol);
    // [Multiplayer] of the settings file.
    static CString ReadSetting(LPCSTR szKey);
    static int32_t ReadSettingInt(LPCSTR szKey, int32_t nDefault);
    static void WriteSetting(LPCSTR szKey, const CString& sValue);
    static void WriteSettingInt(LPCSTR szKey, int32_t nValue);
    // The key of a settings-bound entry's kind (null for the password,
    // which is never stored).
    static LPCSTR SettingKeyOf(int32_t nKind);
    // The trimmed text of a panel's entry (empty when it does not exist).
    CString GetEntryText(uint32_t nPanel, uint32_t nControl, BOOL bTrim);

    // ---- Hosting and joining (VtxScreenConnectionHost.cpp) ------------------------
    void InitCreatePanel();
    void UpdateCreatePanel();
    void HostNewGame();
    void HostLoadGame();
    // Shared by the two: reads the creation popup and prepares the transport
    // for hosting; FALSE when the connection cannot be set up.
    BOOL PrepareHosting();
    // Steps 2 and 3 of becoming the host (settings, new game or load screen);
    // bMusic adds the song of step 4.
    void BecomeHost(uint8_t nKind, BOOL bMusic);
    void ScheduleStep(uint8_t nKind, uint8_t nPhase);
    void RunDeferredStep(uint8_t nKind, uint8_t nPhase);
    void StartJoin();
    void JoinSelectedSession();
    void InitPasswordPanel();
    void UpdatePasswordPanel();
    void OnPasswordDone();
    void InitPlayerNamePanel();
    void UpdatePlayerNamePanel();
    void OnPlayerNameDone();
    BOOL ChooseTcpIpForLobby();
    void StartLobbyHost();
    void StartLobbyJoin();
    void ResumeFromLobby();
    void InitLobbyHostPanel();
    void LobbyHostNewGame();
    void LobbyHostLoadGame();
    void LobbyHostCancel();
    void OnLobbyHostButton(uint32_t nControl);
    // Hand-over to the load screen (mode 1), the multiplayer screen (mode 1)
    // and the start screen (menu mode first).
    void ShowLoadScreen();
    void ShowMultiPlayerScreen();
    void ShowStartScreen(int32_t nMenuMode);
    // Waits the given time in 500 ms steps, the music kept streaming.
    static void WaitWithMusic(int32_t nSteps);

    // ---- Members, in order -----------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    int32_t m_ctrlKey = 0;
    int32_t m_shiftKey = 0;
    int32_t m_toggleKey = 0;
    // The open popup panels, the top one last.
    CPopupStack m_popupStack{m_manager, MainPanel};
    int32_t m_protocol = ProtocolNone;
    int32_t m_serialPort = 1;
    int32_t m_baudRate = 38400;
    int32_t m_modemIndex = -1;
    int32_t m_sessionIndex = -1;
    GUID m_sessionGuid = {};
    DWORD m_lastRefreshTick = 0;
    int32_t m_startupCountdown = -1;
    int32_t m_activatedOnce = 0;
    std::atomic<uint8_t> m_releasePending{0};
    std::atomic<uint8_t> m_stepArmed{0};
    std::atomic<uint8_t> m_exclusiveModeWanted{0};
    std::atomic<uint8_t> m_stepPending{0};
    std::atomic<uint8_t> m_stepKind{0};
    std::atomic<uint8_t> m_stepPhase{0};
    uint8_t m_lobbyResume = 0;
    int32_t m_messageReason = 0;
    int32_t m_messageStrref = -1;
    int32_t m_messageButtonCount = 0;
    int32_t m_buttonStrrefs[2] = {-1, -1};
    int32_t m_inputEnabled = 0;
    uint8_t m_asyncEnumStarted = 0;
};

// ---- The screen's controls (VtxScreenConnectionControls.cpp) -----------------------
// Built by the control factory for "GUICONN" through
// CVtxScreenConnection::CreateLayoutControl; each reaches the connection
// screen through the application object (its absence is an assertion
// failure).

// Panel 0, control 0: opens the protocol popup; its label names the chosen
// provider (set by UpdateMainPanel).
class CUIControlButtonConnectionProtocol : public CUIControlPushButton {
public:
    CUIControlButtonConnectionProtocol(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0: back to the start screen.
class CUIControlButtonConnectionBack : public CUIControlPushButton {
public:
    CUIControlButtonConnectionBack(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 2: opens the session creation popup.
class CUIControlButtonConnectionCreate : public CUIControlPushButton {
public:
    CUIControlButtonConnectionCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 0, control 3: asks to join.
class CUIControlButtonConnectionJoin : public CUIControlPushButton {
public:
    CUIControlButtonConnectionJoin(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The Done button of a popup: the screen's OnDone.
class CUIControlButtonConnectionDone : public CUIControlPushButton {
public:
    CUIControlButtonConnectionDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The Cancel button of a popup: the screen's OnCancel.
class CUIControlButtonConnectionCancel : public CUIControlPushButton {
public:
    CUIControlButtonConnectionCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 1, controls 0..3: the protocol toggles (frame 0 selected, 2 not).
class CUIControlButtonConnectionProtocolChoice : public CUIControlToggleButton {
public:
    CUIControlButtonConnectionProtocolChoice(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 1, control 9: opens the chosen protocol's settings popup.
class CUIControlButtonConnectionSettings : public CUIControlPushButton {
public:
    CUIControlButtonConnectionSettings(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 4, controls 0..3: the serial ports ("COM%d"; frame 2 selected, 0 not).
class CUIControlButtonConnectionPort : public CUIControlToggleButton {
public:
    CUIControlButtonConnectionPort(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    // The port of the control id (1..4); 0 for another id (an assertion).
    static int32_t PortOf(uint32_t nControl);
};

// Panel 4, controls 4..11: the serial rates ("%d"; frame 2 selected, 0 not).
class CUIControlButtonConnectionBaud : public CUIControlToggleButton {
public:
    CUIControlButtonConnectionBaud(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    // The rate of the control id; 0 for another id (an assertion).
    static int32_t RateOf(uint32_t nControl);
};

// Panel 6: hosts a new game.
class CUIControlButtonConnectionNewGame : public CUIControlPushButton {
public:
    CUIControlButtonConnectionNewGame(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 6: hosts a saved game.
class CUIControlButtonConnectionLoadGame : public CUIControlPushButton {
public:
    CUIControlButtonConnectionLoadGame(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panels 20 and 22, controls 1 and 2: message button id - 1.
class CUIControlButtonConnectionMessage : public CUIControlPushButton {
public:
    CUIControlButtonConnectionMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 21, controls 1..3: the lobby host popup's buttons.
class CUIControlButtonConnectionLobbyHost : public CUIControlPushButton {
public:
    CUIControlButtonConnectionLobbyHost(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 3, control 2: the modem list; a line click chooses a modem.
class CUIControlTextAreaConnectionModems : public CUIControlTextArea {
public:
    CUIControlTextAreaConnectionModems(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// Panel 5, control 6: the sessions found at the address; a line click
// chooses a session.
class CUIControlTextAreaConnectionAddressSessions : public CUIControlTextArea {
public:
    CUIControlTextAreaConnectionAddressSessions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// Panel 11, control 1: the session list; a line click chooses a session.
class CUIControlTextAreaConnectionSessions : public CUIControlTextArea {
public:
    CUIControlTextAreaConnectionSessions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// A plain entry: after each key, its popup refreshes.
class CUIControlTextEntryConnection : public CUIControlTextEntry {
public:
    CUIControlTextEntryConnection(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnKeyDown(uint16_t nKey) override;
};

// An entry bound to a [Multiplayer] key: it starts with the stored value;
// after each key (on panel 5 dropping the chosen session first), its popup
// refreshes.
class CUIControlTextEntryConnectionSetting : public CUIControlTextEntry {
public:
    CUIControlTextEntryConnectionSetting(CUILayoutPanel* pPanel, const uint8_t* pRecord, int32_t nKind);
    void OnKeyDown(uint16_t nKey) override;

    int32_t m_nKind;
};
