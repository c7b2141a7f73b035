// Starting the session's game, joining a game in progress and the party
// set-up request of the multiplayer session screen.
//
// Done ends the party set-up: the host builds the party, saves it as the
// game "default", serves that save and the world map to every client, loads
// it and waits for every client to report its load; a client fetches both
// from the host, loads them and reports back. A client that joins a session
// whose game already runs fetches the six character slots from the host
// before it marks itself ready.
//
// Everything here blocks the frame's timer thread in polling loops that mark
// a frame due and sleep, so that the main thread keeps drawing the progress
// display or the wait message. OnDone holds no panel-manager lock at all;
// the join download runs under the lock UpdateAsync holds and gives it up
// only while it waits for its wait message to be drawn.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "game/CVtxGamePartyTravel.h"
#include "game/LoadingScreen.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMultiplayerSettings.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstdlib>

namespace mpstart {

// Progress units of the start: a client loads (large + base + base), the
// host also saves and serves (base + large more).
constexpr DWORD kBaseStep = 5000000;
constexpr DWORD kLargeStep = 25000000;
constexpr DWORD kClientTotal = kLargeStep + kBaseStep + kBaseStep;
constexpr DWORD kHostTotal = kClientTotal + kBaseStep + kLargeStep;
// The progress display's kind for the start of a network game.
constexpr DWORD kStartDisplayKind = 2;

constexpr int kServingPasses = 100;
constexpr DWORD kJoinReplyMs = 5000;
constexpr int kJoinAttempts = 3;
constexpr DWORD kDrainPauseMs = 200;
constexpr DWORD kLoadedFrameWaitMs = 50;
constexpr int kTravelNumbers = 5;

constexpr const char* kGameName = "default";
constexpr const char* kSavedGameResource = "VESHARN";
constexpr DWORD kSavedGameType = 1013;
constexpr const char* kWorldMapResource = "WORLDMAP";
constexpr DWORD kWorldMapType = 1015;

// The signals of the start: the host has saved, a client has loaded, every
// client has loaded.
constexpr uint8_t kGameSaved = 0x40;
constexpr uint8_t kGameLoaded = 0x41;
constexpr uint8_t kPlayBegins = 0x42;

constexpr int32_t kNoText = -1;


CGameMessageLayer& Layer()
{
    return *g_pKelvorDravek->GetMessageLayer();
}

CProgressStatus& Status()
{
    return g_pDravek->m_progressStatus;
}

void SendOwnProgress()
{
    g_pKelvorDravek->SendProgress();
}

int CountPlayers()
{
    int nPlayers = 0;
    for (int nSlot = 0; nSlot < CGameMessageLayer::kPlayerSlots; ++nSlot)
        if (LayerNetwork().GetPlayerIdOfSlot(nSlot) != 0)
            ++nPlayers;
    return nPlayers;
}

// Answers one waiting resource demand ("S","A"); FALSE when none waits.
BOOL ServeOneDemand()
{
    int32_t nSlot = -1;
    DWORD nSize = 0;
    BYTE* pMessage = Layer().FetchMessageFromAnyPlayer(layer::kResources, layer::kResourceDemand, nSlot, nSize);
    if (pMessage == nullptr)
        return FALSE;
    Layer().SendDemandedResource(nSlot, pMessage, nSize);
    LayerNetwork().FreeMessage(pMessage);
    return TRUE;
}

void SetPointerShown(CDisplayMode* pMode, BOOL bShown)
{
    if (pMode != nullptr)
        pMode->m_pointerEnabled.store(bShown);
}

// Back on the start menu after the session was lost, without a game.
void ReturnToStartScreen(CGameScreen& screen, CVtxGame& game)
{
    CVtxScreenStart* pStart = g_pKelvorDravek->m_pScreenStart;
    DK_ASSERT(pStart != nullptr);
    pStart->SetMenuMode(0);
    screen.SelectScreen(pStart);
    pStart->ShowStartPanels();
    if (game.m_gameInProgress.load() != 0)
        game.DestroyGame(FALSE, FALSE);
}

// Before it loads, the host answers the clients' demands for the saved game
// and the world map: two from each client, within the serving passes. With
// other players present the remaining passes are slept out too, so that a
// slow client still finds the host serving; a host alone goes on at once.
void ServeClientsBeforeLoad()
{
    CProgressStatus& status = Status();
    status.m_value3 = static_cast<DWORD>(-1);
    status.m_byte1 = 1;
    int nPlayers = CountPlayers();
    int nPasses = kServingPasses;
    int nServed = 0;
    while (nPasses > 0 && nServed < 2 * nPlayers - 2) {
        if (ServeOneDemand())
            ++nServed;
        partytravel::Pass();
        --nPasses;
        nPlayers = CountPlayers();
    }
    for (; nPlayers > 1 && nPasses > 0; --nPasses)
        partytravel::Pass();
}

// The host waits for every client's load signal, bounded by the client
// time-out, which the progress display counts down; once it has passed, the
// clients that have not signalled are removed one by one.
void WaitForClientsLoaded()
{
    CGameMessageLayer& layer = Layer();
    CProgressStatus& status = Status();
    status.m_waitByte = 1;
    status.m_value4 = layer.m_clientTimeout;
    const DWORD dwStart = GetTickCount();
    status.m_progress = status.m_total;
    SendOwnProgress();
    while (!layer.CheckSignal(layer::kSignalKindHost, kGameLoaded)) {
        const DWORD dwElapsed = GetTickCount() - dwStart;
        uint32_t nLeft = 0;
        if (dwElapsed >= layer.m_clientTimeout * 1000)
            layer.KickPlayersWithoutSignal(layer::kSignalKindHost, kGameLoaded);
        else
            nLeft = layer.m_clientTimeout - dwElapsed / 1000;
        if (nLeft != status.m_value4) {
            status.m_value4 = nLeft;
            SendOwnProgress();
        }
        partytravel::ApplyProgressRecords();
        ServeOneDemand();
        partytravel::Pass();
    }
    status.m_waitByte = 0;
}

// The host's part of the start.
void StartAsHost(CVtxScreenMultiPlayer& screen, CVtxGame& game)
{
    CMultiplayerSettings& settings = *game.GetMultiplayerSettings();
    game.BuildPartyFromCharacterSlots();
    const uint8_t nAcceptNewPlayers = settings.acceptNewPlayers;
    settings.SetSessionFlagA(0, FALSE);
    settings.SetSessionFlagB(0);
    game.PlacePartyInStartArea(TRUE, 0);
    for (CGameArea* pArea : game.m_areaSlots)
        if (pArea != nullptr)
            pArea->RefreshObjectLists();

    // The game's own save would fetch the characters and wait for the
    // clients; here the screen does both itself.
    screen.m_saving = 1;
    game.SaveGame(FALSE, TRUE, FALSE);
    screen.m_saving = 0;

    screen.m_manager.EndKeyboardCapture();
    Layer().SendSignal(layer::kSignalKindClient, kGameSaved);
    ServeClientsBeforeLoad();

    Status().m_byte1 = 0;
    g_pKelvorDravek->m_cProgressDisplay.Reset();
    game.DestroyGame(FALSE, FALSE);
    game.LoadGame(FALSE, TRUE);

    CProgressStatus& status = Status();
    status.m_progress = status.m_total - 1;
    loadingscreen::WaitForDrawnFrameWithoutEngine(kLoadedFrameWaitMs, FALSE);
    WaitForClientsLoaded();
    Layer().SendSignal(layer::kSignalKindClient, kPlayBegins);
    settings.SetSessionFlagA(nAcceptNewPlayers, FALSE);
}

BOOL DemandStartResources()
{
    return Layer().DemandResourceFromServer(kSavedGameResource, kSavedGameType, 1, 1, 0) &&
           Layer().DemandResourceFromServer(kWorldMapResource, kWorldMapType, 1, 1, 0);
}

// A client's part of the start: the host's save and world map replace
// whatever the multiplayer save folder held. A failed demand leaves the
// session.
void StartAsClient(CVtxScreenMultiPlayer& screen, CVtxGame& game)
{
    screen.m_manager.EndKeyboardCapture();
    if (game.m_gameInProgress.load() != 0)
        game.DestroyGame(FALSE, FALSE);
    const CString sFolder = game.GetMultiplayerSaveFolder();
    CDimm& dimm = g_pDravek->m_dimm;
    const BOOL bEmptied = dimm.DeleteFolderFiles(sFolder);
    DK_ASSERT(bEmptied);
    dimm.m_keyTable.Reload();

    CProgressStatus& status = Status();
    status.m_value3 = static_cast<DWORD>(-1);
    status.m_byte1 = 1;
    Layer().WaitForSignal(layer::kSignalKindClient, kGameSaved);
    const BOOL bFetched = DemandStartResources();
    status.m_byte1 = 0;
    g_pKelvorDravek->m_cProgressDisplay.Reset();
    if (!bFetched) {
        LayerNetwork().LeaveSession(TRUE);
        dimm.RemoveIndexedFolder(sFolder, TRUE);
        return;
    }
    game.LoadGame(FALSE, TRUE);
    status.m_progress = status.m_total - 1;
    loadingscreen::WaitForDrawnFrameWithoutEngine(kLoadedFrameWaitMs, FALSE);
    SendOwnProgress();
    dimm.RemoveIndexedFolder(sFolder, TRUE);
    Layer().SendSignal(layer::kSignalKindHost, kGameLoaded);
    status.m_progress = status.m_total;
    while (!Layer().CheckSignal(layer::kSignalKindClient, kPlayBegins)) {
        partytravel::ApplyProgressRecords();
        partytravel::Pass();
    }
}

// Both sides: the progress display closes and play begins on the world
// screen, or, with the session gone, the start menu comes back.
void FinishStart(CVtxScreenMultiPlayer& screen, CVtxGame& game)
{
    if (IsLayerSessionOpen()) {
        partytravel::ApplyProgressRecords();
        g_pDravek->m_frameDue.store(1);
        Sleep(kDrainPauseMs);
    }
    loadingscreen::WaitForDrawnFrameWithoutEngine(partytravel::kFrameWaitMs, FALSE);
    Status().m_waitByte = 0;
    g_pKelvorDravek->DrawProgress(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255);
    screen.m_bStartingGame = 0;
    if (!IsLayerSessionOpen()) {
        ReturnToStartScreen(screen, game);
        return;
    }
    screen.SelectScreen(g_pKelvorDravek->m_pScreenWorld);
    game.SelectCharacter(game.GetCharacterId(0), 0);
    game.UpdateActionBarForSelection();
}

// One character slot's data from the host: a request, then up to the reply
// time of servicing and polling. 1 answered, 0 no answer in time, -1 the
// session closed.
int FetchCharacterSlot(int16_t nSlot)
{
    CNetwork& net = LayerNetwork();
    const int32_t nHostSlot = net.GetHostSlot();
    Layer().DemandCharacterRecord(nSlot, 0, nHostSlot);
    const DWORD dwStart = GetTickCount();
    const CString sHost = CGameMessageLayer::GetHostName();
    for (DWORD dwNow = dwStart; dwNow - dwStart < kJoinReplyMs && dwNow >= dwStart; dwNow = GetTickCount()) {
        Layer().ServiceBlockingRequests();
        partytravel::Pass();
        if (!IsLayerSessionOpen())
            return -1;
        if (!sHost.IsEmpty() && net.IsSpecificMessageWaiting(sHost, layer::kCharacters, layer::kCharacterRecordAnswer)) {
            DWORD nSize = 0;
            BYTE* pAnswer = net.FetchSpecificMessage(sHost, layer::kCharacters, layer::kCharacterRecordAnswer, nSize);
            if (pAnswer != nullptr) {
                Layer().ReceiveCharacterRecord(nHostSlot, pAnswer, nSize);
                net.FreeMessage(pAnswer);
                return 1;
            }
        }
    }
    return 0;
}

// Every character slot, each asked for up to the join attempts; FALSE when
// the session closed or a slot stayed unanswered (the session is then left).
BOOL FetchAllCharacterSlots()
{
    for (int16_t nSlot = 0; nSlot < CVtxScreenMultiPlayer::kSlotCount; ++nSlot) {
        int nFailures = 0;
        for (;;) {
            const int nResult = FetchCharacterSlot(nSlot);
            if (nResult < 0)
                return FALSE;
            if (nResult > 0)
                break;
            if (++nFailures >= kJoinAttempts) {
                LayerNetwork().LeaveSession(TRUE);
                return FALSE;
            }
        }
    }
    return TRUE;
}

} // namespace mpstart

void CVtxScreenMultiPlayer::OnDone()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && g_pKelvorDravek->GetMessageLayer() != nullptr);
    if (pGame == nullptr || !CanStart())
        return;
    if (m_entryMode == 2) {
        SelectScreen(g_pKelvorDravek->m_pScreenWorld);
        return;
    }
    DK_ASSERT(m_entryMode == 1);
    if (m_entryMode != 1)
        return;

    pGame->m_currentSaveName = mpstart::kGameName;
    pGame->m_travelNumber = static_cast<uint8_t>(rand() % mpstart::kTravelNumbers);
    loadingscreen::WaitForDrawnFrameWithoutEngine(partytravel::kFrameWaitMs, FALSE);
    // The role is taken once: a session lost on the way does not turn the
    // host into a client.
    const BOOL bHost = IsHost();
    const DWORD nTotal = bHost ? mpstart::kHostTotal : mpstart::kClientTotal;
    m_bStartingGame = 1;
    g_pKelvorDravek->DrawProgress(1, mpstart::kStartDisplayKind, 0, 0, 0, 0, 0, 0, 0, 0, 255);
    CProgressStatus& status = mpstart::Status();
    status.m_progress = 0;
    status.m_total = nTotal;

    if (bHost)
        mpstart::StartAsHost(*this, *pGame);
    else
        mpstart::StartAsClient(*this, *pGame);
    mpstart::FinishStart(*this, *pGame);
}

void CVtxScreenMultiPlayer::RequestPartySetup()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    if (IsHost()) {
        pGame->UpdateSettingsAreaName();
        pGame->GetMultiplayerSettings()->SetSessionFlagB(1);
    } else {
        g_pKelvorDravek->GetMessageLayer()->SendSessionFlagBRequest(1);
    }
}

// Runs inside UpdateAsync with the panel manager's lock held once; the lock
// is given up only while the wait message is drawn, so that the screen is not
// redrawn during the per-slot waits.
BOOL CVtxScreenMultiPlayer::DownloadParty()
{
    CVtxGame* pGame = g_pKelvorDravek->m_pVtxGame;
    DK_ASSERT(pGame != nullptr);
    CMultiplayerSettings& settings = *pGame->GetMultiplayerSettings();
    settings.joinedFlag = 0;
    m_popupKind = PopupWait;
    m_popupMessage = mpstart::kNoText;
    ShowPopupPanel(WaitPanel);

    mpstart::SetPointerShown(m_videoMode, FALSE);
    m_manager.m_critSect.Unlock();
    loadingscreen::WaitForDrawnFrameWithoutEngine(partytravel::kFrameWaitMs, FALSE);
    m_manager.m_critSect.Lock();

    const BOOL bFetched = mpstart::FetchAllCharacterSlots();
    HidePopupPanel();
    mpstart::SetPointerShown(m_videoMode, TRUE);
    if (!bFetched) {
        mpstart::ReturnToStartScreen(*this, *pGame);
        return FALSE;
    }
    AppendMainChatNotice(mpstart::kNoText);
    settings.SetPlayerReady(LayerNetwork().GetLocalPlayerId(), TRUE, TRUE);
    return TRUE;
}
