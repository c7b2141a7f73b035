// The connection screen's hosting and joining: the creation popup, the
// deferred network steps around the display switch, the join by provider,
// the password and player-name popups, the lobby launches and the hand-over
// to the load, multiplayer and start screens.
//
// Locks: the panel manager's lock is taken only around popup and message
// changes (and the few transport settings beside them). It is never held
// while a frame is waited for, while a wait loop sleeps, while a game is
// started or while another screen is selected; the blocking session calls
// (join, local player) run without it.
#include "menuscreens/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "sound/AudioMixer.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

// The hosting and joining helpers of the connection screen.
namespace connhost {

// The session's six character slots, all given to the host's player slot 0.
constexpr int32_t kCharacterSlots = 6;
constexpr int32_t kSessionPlayers = 6;
// Music: none at once before hosting; song 12 after the current one once
// hosting is done.
constexpr int kNoSong = -1;
constexpr int kSongAtOnce = 1;
constexpr int kHostSong = 12;
constexpr int kSongAfterCurrent = 2;
// The waits of a deferred join: ten steps of 500 ms, once or twice.
constexpr int32_t kJoinWaitSteps = 10;
constexpr DWORD kWaitStepMs = 500;
// The controls of the popups of this part.
constexpr uint32_t kSessionNameEntry = 0;
constexpr uint32_t kPlayerNameEntry = 1;
constexpr uint32_t kPasswordEntry = 4;
constexpr uint32_t kNewGameButton = 10;
constexpr uint32_t kLoadGameButton = 11;
constexpr uint32_t kCreateCaption = 13;
constexpr uint32_t kPasswordDone = 1;
constexpr uint32_t kJoinPasswordEntry = 2;
constexpr uint32_t kPlayerList = 3;
constexpr uint32_t kJoinNameEntry = 5;
constexpr uint32_t kPlayerNameDone = 7;
constexpr uint32_t kLobbyCaption = 4;
constexpr uint32_t kLobbyNewGame = 1;
constexpr uint32_t kLobbyLoadGame = 2;
constexpr uint32_t kLobbyCancel = 3;
// The transport's reason of a local player refused for want of a connection
// (or a general failure).
constexpr int kPlayerNoConnection = 3;

CMultiplayerSettings& HostSettings()
{
    CMultiplayerSettings* pSettings = RequiredGame().GetMultiplayerSettings();
    DK_ASSERT(pSettings != nullptr);
    return *pSettings;
}

// The kind of the transport's chosen provider (CNetwork::PROVIDER_...), 0
// when none is chosen.
int32_t ChosenProviderKind(CNetwork& net)
{
    int nKind = 0;
    if (net.providerSelected)
        net.GetServiceProviderType(net.selectedProvider, nKind);
    return nKind;
}

// A control of a panel as a T; a missing panel or control is an assertion.
template <class T>
T* RequireControl(CVtxScreenConnection& screen, uint32_t nPanel, uint32_t nControl)
{
    CUILayoutPanel* pPanel = screen.m_manager.GetPanel(nPanel);
    T* pControl = pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nControl)) : nullptr;
    DK_ASSERT(pControl != nullptr);
    return pControl;
}

void EnableButton(CVtxScreenConnection& screen, uint32_t nPanel, uint32_t nControl, BOOL bEnabled)
{
    if (auto* pButton = RequireControl<CUIControlPushButton>(screen, nPanel, nControl))
        pButton->SetEnabled(bEnabled);
}

void CaptureEntry(CVtxScreenConnection& screen, uint32_t nPanel, uint32_t nControl)
{
    if (auto* pEntry = RequireControl<CUIControlTextEntry>(screen, nPanel, nControl))
        screen.m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
}

// The local player creation after a create that made this machine the host;
// FALSE (with the session left) when it failed.
BOOL CreateHostPlayer(CVtxScreenConnection& screen, CNetwork& net)
{
    int nError = 0;
    if (net.CreateLocalPlayer(nError))
        return TRUE;
    screen.m_releasePending = 1;
    net.LeaveSession(TRUE);
    return FALSE;
}

// Becoming the host from the creation popup: it closes, then the settings,
// the game and the music.
void FinishHosting(CVtxScreenConnection& screen, uint8_t nKind)
{
    {
        CSingleLock lock(&screen.m_manager.m_critSect, TRUE);
        screen.ClosePopup();
    }
    screen.BecomeHost(nKind, TRUE);
}

// New Game and Load Game of the creation popup.
void StartHosting(CVtxScreenConnection& screen, uint8_t nKind)
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(kNoSong, kSongAtOnce);
    // The game's multiplayer settings must exist (asserted).
    HostSettings();
    if (!screen.PrepareHosting())
        return;
    CNetwork& net = CVtxScreenConnection::Network();
    const int32_t nProvider = ChosenProviderKind(net);
    // These providers block in the session calls: the step runs after the
    // display has left exclusive mode.
    if (nProvider == CNetwork::PROVIDER_MODEM || nProvider == CNetwork::PROVIDER_TCPIP) {
        screen.ScheduleStep(nKind, 1);
        return;
    }
    if (!net.HostSession()) {
        screen.m_releasePending = 1;
        return;
    }
    if (CreateHostPlayer(screen, net))
        FinishHosting(screen, nKind);
}

// A join went through: the player-name popup opens (above the password
// popup's place, which closes first when bClosePassword). A lobby-supplied
// player name is accepted at once.
void OpenPlayerNamePopup(CVtxScreenConnection& screen, BOOL bClosePassword)
{
    CKelvorDravek& app = App();
    BOOL bLobbyName = FALSE;
    {
        CSingleLock lock(&screen.m_manager.m_critSect, TRUE);
        if (bClosePassword)
            screen.ClosePopup();
        screen.OpenPopup(CVtxScreenConnection::PlayerNamePanel);
        const CString sLobbyName = app.GetLobbyPlayerName();
        if (app.m_bStartFlag && !sLobbyName.IsEmpty()) {
            if (auto* pEntry = RequireControl<CUIControlTextEntry>(screen, CVtxScreenConnection::PlayerNamePanel,
                                                                   kJoinNameEntry))
                pEntry->SetText(sLobbyName);
            bLobbyName = TRUE;
        }
    }
    if (!bLobbyName)
        return;
    screen.OnDone();
    CSingleLock lock(&screen.m_manager.m_critSect, TRUE);
    app.m_bStartFlag = 0;
}

// The notice of a refused join: a wrong password or another failure.
void ShowJoinRefused(CVtxScreenConnection& screen, int nError)
{
    CSingleLock lock(&screen.m_manager.m_critSect, TRUE);
    screen.ShowNotice(nError == CNetwork::JOIN_BAD_PASSWORD ? CVtxScreenConnection::ReasonWrongPassword
                                                             : CVtxScreenConnection::ReasonJoinFailed);
}

// A failed join from a chosen session: the asynchronous listing ends
// (TCP/IP), the transport forgets the session when bUnselect, the
// connection object goes at the next frame, and the notice.
void FailJoin(CVtxScreenConnection& screen, CNetwork& net, int nError, BOOL bUnselect)
{
    if (ChosenProviderKind(net) == CNetwork::PROVIDER_TCPIP)
        net.StopSessionEnumeration();
    if (bUnselect)
        net.UnselectSession();
    screen.m_sessionIndex = -1;
    screen.m_releasePending = 1;
    ShowJoinRefused(screen, nError);
}

// The players already in the joined session, one line each.
void FillPlayerList(CVtxScreenConnection& screen, CNetwork& net)
{
    auto* pList = RequireControl<CUIControlTextArea>(screen, CVtxScreenConnection::PlayerNamePanel, kPlayerList);
    if (pList == nullptr)
        return;
    pList->RemoveAll();
    net.CheckSessionStatus(FALSE);
    const int32_t nSlots = net.maxPlayers < CNetwork::MAX_PLAYERS ? net.maxPlayers : CNetwork::MAX_PLAYERS;
    for (int32_t nSlot = 0; nSlot < nSlots; ++nSlot) {
        if (net.GetRawPlayerId(nSlot) == 0)
            continue;
        CString sName;
        net.GetRawPlayerName(nSlot, sName);
        pList->AddString(CString(), sName, pList->m_rgbLabel, pList->m_rgbText, -1, FALSE);
    }
    pList->SetTopLine(pList->GetLinePosition(0));
}

} // namespace connhost

// ---- The creation popup (6) ----------------------------------------------------------

void CVtxScreenConnection::InitCreatePanel()
{
    auto* pEntry = connhost::RequireControl<CUIControlTextEntry>(*this, CreatePanel, connhost::kSessionNameEntry);
    if (pEntry == nullptr)
        return;
    CKelvorDravek& app = App();
    const CString sLobbyName = app.GetLobbySessionName();
    if (app.m_bStartFlag && !sLobbyName.IsEmpty())
        pEntry->SetText(sLobbyName);
    m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
    SetCaption(CreatePanel, connhost::kCreateCaption, -1);
}

void CVtxScreenConnection::UpdateCreatePanel()
{
    const BOOL bEnabled = IsDoneEnabled();
    connhost::EnableButton(*this, CreatePanel, connhost::kNewGameButton, bEnabled);
    connhost::EnableButton(*this, CreatePanel, connhost::kLoadGameButton, bEnabled);
}

void CVtxScreenConnection::HostNewGame()
{
    connhost::StartHosting(*this, StepHostNew);
}

void CVtxScreenConnection::HostLoadGame()
{
    connhost::StartHosting(*this, StepHostLoad);
}

// The names are stored for the next time; the password is a secret and
// goes only to the transport, for this session.
BOOL CVtxScreenConnection::PrepareHosting()
{
    const CString sSessionName = GetEntryText(CreatePanel, connhost::kSessionNameEntry, TRUE);
    const CString sPassword = GetEntryText(CreatePanel, connhost::kPasswordEntry, TRUE);
    const CString sPlayerName = GetEntryText(CreatePanel, connhost::kPlayerNameEntry, TRUE);
    WriteSetting(SettingKeyOf(SettingPlayerName), sPlayerName);
    WriteSetting(SettingKeyOf(SettingSessionName), sSessionName);

    CNetwork& net = Network();
    if (!net.connectionReady)
        net.SelectServiceProvider(TRUE);
    if (!net.connectionReady)
        return FALSE;
    net.newSessionName = sSessionName;
    net.sessionNameSet = 1;
    if (!sPassword.IsEmpty()) {
        net.password = sPassword;
        net.usePassword = 1;
    } else {
        net.usePassword = 0;
    }
    net.SetMaxPlayers(connhost::kSessionPlayers);
    net.SetSessionOptions(TRUE);
    net.localPlayerName = sPlayerName;
    net.wantLocalPlayer = 1;
    return TRUE;
}

void CVtxScreenConnection::BecomeHost(uint8_t nKind, BOOL bMusic)
{
    CVtxGame& game = RequiredGame();
    CMultiplayerSettings& settings = connhost::HostSettings();
    settings.InitializeSettings();
    for (int32_t nSlot = 0; nSlot < connhost::kCharacterSlots; ++nSlot)
        settings.SetCharacterControlledByPlayer(nSlot, 0, TRUE, FALSE);
    settings.SetPlayerReady(Network().GetLocalPlayerId(), TRUE, TRUE);
    if (nKind == StepHostNew) {
        game.NewGame(TRUE, FALSE);
        CResourceName cArea;
        POINT ptArea = {0, 0};
        game.m_ruleTables.GetStartArea(cArea, ptArea);
        const POINT ptStart = game.m_ruleTables.GetStartPosition(0);
        settings.SetAreaName(cArea.GetString(), ptStart.x, ptStart.y);
        game.ReadMultiplayerOptions();
        ShowMultiPlayerScreen();
        settings.SetSessionFlagB(1);
    } else {
        ShowLoadScreen();
        game.ReadMultiplayerOptions();
        settings.SetSessionFlagC(0);
        settings.SetSessionFlagB(1);
    }
    if (bMusic && g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(connhost::kHostSong, connhost::kSongAfterCurrent);
}

// ---- The deferred network steps ----------------------------------------------------------

// The drawing thread reads these: the display state first, then the
// pending mark; it arms the step only after switching the display.
void CVtxScreenConnection::ScheduleStep(uint8_t nKind, uint8_t nPhase)
{
    m_stepArmed.store(0);
    m_exclusiveModeWanted.store(nPhase == 2 ? 1 : 0);
    m_stepPending.store(1);
    m_stepKind.store(nKind);
    m_stepPhase.store(nPhase);
}

void CVtxScreenConnection::RunDeferredStep(uint8_t nKind, uint8_t nPhase)
{
    CNetwork& net = Network();
    const int32_t nProvider = connhost::ChosenProviderKind(net);
    if (nKind == StepHostLoad || nKind == StepHostNew) {
        if (nPhase == 1) {
            if (nProvider == CNetwork::PROVIDER_TCPIP && net.connectionReady)
                net.EnumerateSessions(FALSE, FALSE);
            if (!net.HostSession())
                m_releasePending = 1;
            ScheduleStep(nKind, 2);
        } else if (nPhase == 2) {
            // A failed create left this machine outside any session.
            if (net.IsHost() && connhost::CreateHostPlayer(*this, net))
                connhost::FinishHosting(*this, nKind);
        }
        return;
    }
    DK_ASSERT(nKind == StepJoin);
    if (nKind != StepJoin)
        return;
    if (nPhase == 1) {
        if (nProvider == CNetwork::PROVIDER_TCPIP) {
            EnumerateSessions(TRUE);
            WaitWithMusic(connhost::kJoinWaitSteps);
            EnumerateSessions(TRUE);
            if (net.sessionCount == 0) {
                WaitWithMusic(connhost::kJoinWaitSteps);
                EnumerateSessions(TRUE);
            }
        } else {
            EnumerateSessions(FALSE);
        }
        ScheduleStep(StepJoin, 2);
        return;
    }
    if (nPhase != 2)
        return;
    // Nothing found: choosing session 0 would be refused and the join would
    // go to whatever session the transport chose before. It fails instead,
    // as a refused join does.
    if (net.sessionCount <= 0) {
        {
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            SetPointerShown(TRUE);
            if (GetTopPopup() != nullptr)
                ClosePopup();
        }
        connhost::FailJoin(*this, net, CNetwork::JOIN_FAILED, TRUE);
        return;
    }
    m_sessionIndex = 0;
    JoinSelectedSession();
}

// Each step keeps the music streaming before it sleeps.
void CVtxScreenConnection::WaitWithMusic(int32_t nSteps)
{
    for (int32_t i = 0; i < nSteps; ++i) {
        ServiceFrameMusic();
        Sleep(connhost::kWaitStepMs);
    }
}

// ---- Joining -------------------------------------------------------------------------------

void CVtxScreenConnection::StartJoin()
{
    CNetwork& net = Network();
    DK_ASSERT(net.providerSelected);
    switch (connhost::ChosenProviderKind(net)) {
    case CNetwork::PROVIDER_IPX: {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        OpenPopup(SessionListPanel);
        return;
    }
    case CNetwork::PROVIDER_TCPIP: {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        OpenPopup(AddressPanel);
        return;
    }
    case CNetwork::PROVIDER_MODEM: {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        OpenPopup(PhonePanel);
        return;
    }
    case CNetwork::PROVIDER_SERIAL:
        if (!net.connectionReady)
            net.SelectServiceProvider(TRUE);
        if (!net.connectionReady)
            return;
        EnumerateSessions(FALSE);
        m_sessionIndex = 0;
        JoinSelectedSession();
        return;
    default:
        DK_ASSERT(FALSE);
    }
}

// Called without the panel manager's lock: a lobby-supplied player name
// goes on through OnDone to a new game.
void CVtxScreenConnection::JoinSelectedSession()
{
    DK_ASSERT(m_sessionIndex != -1);
    CNetwork& net = Network();
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        net.SelectSession(m_sessionIndex);
        SetPointerShown(TRUE);
        if (GetTopPopup() != nullptr)
            ClosePopup();
        if (net.SelectedSessionNeedsPassword()) {
            OpenPopup(PasswordPanel);
            return;
        }
    }
    net.usePassword = 0;
    int nError = 0;
    if (!net.JoinSession(nError)) {
        connhost::FailJoin(*this, net, nError, FALSE);
        return;
    }
    m_sessionIndex = -1;
    connhost::OpenPlayerNamePopup(*this, FALSE);
}

// ---- The password popup (7) ------------------------------------------------------------------

void CVtxScreenConnection::InitPasswordPanel()
{
    connhost::CaptureEntry(*this, PasswordPanel, connhost::kJoinPasswordEntry);
}

void CVtxScreenConnection::UpdatePasswordPanel()
{
    connhost::EnableButton(*this, PasswordPanel, connhost::kPasswordDone, IsDoneEnabled());
}

// The typed password is used for this attempt only and never stored. A
// refused one leaves the popup (and the chosen session) for another try.
void CVtxScreenConnection::OnPasswordDone()
{
    CNetwork& net = Network();
    const CString sPassword = GetEntryText(PasswordPanel, connhost::kJoinPasswordEntry, TRUE);
    if (!sPassword.IsEmpty()) {
        net.password = sPassword;
        net.usePassword = 1;
    } else {
        net.usePassword = 0;
    }
    int nError = 0;
    const BOOL bJoined = net.JoinSession(nError);
    m_sessionIndex = -1;
    if (!bJoined) {
        connhost::ShowJoinRefused(*this, nError);
        return;
    }
    connhost::OpenPlayerNamePopup(*this, TRUE);
}

// ---- The player-name popup (8) -----------------------------------------------------------------

void CVtxScreenConnection::InitPlayerNamePanel()
{
    connhost::FillPlayerList(*this, Network());
    connhost::CaptureEntry(*this, PlayerNamePanel, connhost::kJoinNameEntry);
}

void CVtxScreenConnection::UpdatePlayerNamePanel()
{
    connhost::EnableButton(*this, PlayerNamePanel, connhost::kPlayerNameDone, IsDoneEnabled());
}

void CVtxScreenConnection::OnPlayerNameDone()
{
    const CString sName = GetEntryText(PlayerNamePanel, connhost::kJoinNameEntry, TRUE);
    WriteSetting(SettingKeyOf(SettingPlayerName), sName);
    CNetwork& net = Network();
    net.RefreshPlayers(FALSE);
    net.localPlayerName = sName;
    net.wantLocalPlayer = 1;
    int nError = 0;
    if (!net.CreateLocalPlayer(nError)) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ShowNotice(nError == connhost::kPlayerNoConnection ? ReasonJoinFailed : ReasonPlayerFailed);
        return;
    }
    CMultiplayerSettings& settings = connhost::HostSettings();
    settings.InitializeSettings();
    settings.joinedFlag = 1;
    settings.SetPlayerReady(net.GetLocalPlayerId(), FALSE, TRUE);
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    RequiredGame().NewGame(TRUE, FALSE);
    ShowMultiPlayerScreen();
}

// ---- The lobby launches ------------------------------------------------------------------------

BOOL CVtxScreenConnection::ChooseTcpIpForLobby()
{
    CNetwork& net = Network();
    for (int32_t i = 0; i < net.providerCount; ++i) {
        int nKind = 0;
        if (net.GetServiceProviderType(i, nKind) && nKind == CNetwork::PROVIDER_TCPIP) {
            net.SetServiceProviderIndex(i);
            m_protocol = ProtocolTcpIp;
            WriteSettingInt("Last Protocol Used", ProtocolTcpIp);
            return TRUE;
        }
    }
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    ShowNotice(ReasonNoTcpIp);
    return FALSE;
}

void CVtxScreenConnection::StartLobbyHost()
{
    if (ChooseTcpIpForLobby()) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        OpenPopup(CreatePanel);
    }
    App().m_bStartFlag = 0;
    m_inputEnabled = 1;
}

void CVtxScreenConnection::StartLobbyJoin()
{
    CKelvorDravek& app = App();
    if (!ChooseTcpIpForLobby()) {
        app.m_bStartFlag = 0;
        m_inputEnabled = 1;
        return;
    }
    app.m_bStartFlag = 0;
    CString sAddress = app.GetLobbyAddress();
    sAddress.TrimLeft();
    sAddress.TrimRight();
    ShowWaitAndWaitForFrame(ReasonConnecting);
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        CNetwork& net = Network();
        EnumerateSessions(TRUE);
        net.ipAddress = sAddress;
        net.SelectServiceProvider(TRUE);
        WriteSetting(SettingKeyOf(SettingTcpIpAddress), sAddress);
        ScheduleStep(StepJoin, 1);
    }
    m_inputEnabled = 1;
}

// The lobby made the session: the host waits for players on popup 21, a
// client goes on to the multiplayer screen.
void CVtxScreenConnection::ResumeFromLobby()
{
    if (Network().IsHost()) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        OpenPopup(LobbyHostPanel);
        m_inputEnabled = 1;
    } else {
        ShowWaitAndWaitForFrame(ReasonConnecting);
        CMultiplayerSettings& settings = connhost::HostSettings();
        settings.InitializeSettings();
        settings.joinedFlag = 1;
        settings.SetPlayerReady(Network().GetLocalPlayerId(), FALSE, TRUE);
        {
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            ClosePopup();
        }
        RequiredGame().NewGame(TRUE, FALSE);
        ShowMultiPlayerScreen();
    }
    App().m_bStartFlag = 0;
}

// ---- The lobby host popup (21) -------------------------------------------------------------------

void CVtxScreenConnection::InitLobbyHostPanel()
{
    SetCaption(LobbyHostPanel, connhost::kLobbyCaption, -1);
}

void CVtxScreenConnection::LobbyHostNewGame()
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    BecomeHost(StepHostNew, FALSE);
}

void CVtxScreenConnection::LobbyHostLoadGame()
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    BecomeHost(StepHostLoad, FALSE);
}

void CVtxScreenConnection::LobbyHostCancel()
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    Network().LeaveSession(TRUE);
    ShowStartScreen(0);
}

void CVtxScreenConnection::OnLobbyHostButton(uint32_t nControl)
{
    switch (nControl) {
    case connhost::kLobbyNewGame:
        LobbyHostNewGame();
        return;
    case connhost::kLobbyLoadGame:
        LobbyHostLoadGame();
        return;
    case connhost::kLobbyCancel:
        LobbyHostCancel();
        return;
    default:
        return;
    }
}

// ---- Hand-over to the other screens --------------------------------------------------------------

void CVtxScreenConnection::ShowLoadScreen()
{
    CVtxScreenLoad* pLoad = App().m_pScreenLoad;
    DK_ASSERT(pLoad != nullptr);
    if (pLoad == nullptr)
        return;
    pLoad->SetMode(1);
    SelectScreen(pLoad);
}

void CVtxScreenConnection::ShowMultiPlayerScreen()
{
    CVtxScreenMultiPlayer* pMulti = App().m_pScreenMultiPlayer;
    DK_ASSERT(pMulti != nullptr);
    if (pMulti == nullptr)
        return;
    pMulti->m_entryMode = 1;
    pMulti->InitMode(1);
    SelectScreen(pMulti);
}

void CVtxScreenConnection::ShowStartScreen(int32_t nMenuMode)
{
    CVtxScreenStart* pStart = App().m_pScreenStart;
    DK_ASSERT(pStart != nullptr);
    if (pStart == nullptr)
        return;
    pStart->SetMenuMode(nMenuMode);
    SelectScreen(pStart);
}
