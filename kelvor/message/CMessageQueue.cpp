#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "message/CGameMessageLayer.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"

namespace {

// Transport flags of a message to every other player.
constexpr DWORD kSendToAll = 0x100;
constexpr DWORD kSendGuaranteed = 0x200;

// The registry's game-thread lookup of a message's target.
BOOL TargetExists(int32_t nTargetId)
{
    CGameObject* pObject = nullptr;
    return g_pObjectRegistry != nullptr &&
           g_pObjectRegistry->GetShareFast(nTargetId, &pObject) == CGameObjectRegistry::kDone;
}

} // namespace

CMessageQueue::~CMessageQueue()
{
    RemoveAll();
}

int16_t CMessageQueue::AddMessage(CMessage* message, uint8_t queueOnly)
{
    const int16_t nKind = message->GetCommType();
    if (nKind == 1)
        return QueueLocal(message);
    if (nKind < 2 || nKind > 5)
        return -1;   // unknown: the message stays the caller's
    if (queueOnly == 1) {
        Queue(message);
        return 1;
    }
    // (run here, send to the others) by kind 2 to 5.
    static constexpr uint8_t kRunLocally[] = {1, 0, 1, 0};
    static constexpr uint8_t kSendAlways[] = {0, 0, 1, 1};
    return SendMessage(message, kRunLocally[nKind - 2], kSendAlways[nKind - 2]);
}

int16_t CMessageQueue::QueueLocal(CMessage* message)
{
    if (message->m_targetId == -1 || !TargetExists(message->m_targetId)) {
        delete message;
        return -1;
    }
    const int32_t nTargetId = message->m_targetId;
    Queue(message);
    g_pObjectRegistry->ReleaseShareFast(nTargetId);
    return 0;
}

int16_t CMessageQueue::SendMessage(CMessage* message, uint8_t runLocally, uint8_t sendAlways)
{
    const int32_t nTargetId = message->m_targetId;
    const BOOL bFound = TargetExists(nTargetId);
    if (sendAlways == 1 && g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive()) {
        uint8_t* pData = nullptr;
        uint32_t nSize = 0;
        message->MarshalMessage(&pData, &nSize);
        if (nSize != 0)
            g_pDravek->m_network.SendSpecificMessage(CString(), kSendToAll | kSendGuaranteed,
                                                     message->GetMsgType(), message->GetMsgSubType(), pData, nSize);
        delete[] pData;
    }
    if (runLocally == 1)
        Queue(message);
    else
        delete message;
    if (bFound)
        g_pObjectRegistry->ReleaseShareFast(nTargetId);
    return 0;
}

int16_t CMessageQueue::Queue(CMessage* message)
{
    if (m_bRunAtOnce) {
        message->Run();
        delete message;
    } else {
        m_list.AddTail(message);
    }
    return 0;
}

void CMessageQueue::RunMessages()
{
    // A message queued by a run is appended and runs in this same pass.
    while (!m_list.IsEmpty()) {
        CMessage* message = m_list.RemoveHead();
        message->Run();
        delete message;
    }
    RunDialogTokenStep();
}

// An answer about the dialogue token that nobody took: after its ticks have
// run out the conversation is ended.
void CMessageQueue::RunDialogTokenStep()
{
    if (g_pKelvorDravek == nullptr)
        return;
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    if (pLayer->m_bDialogRequestPending != 1 || pLayer->m_bDialogReplyReady != 1)
        return;
    if (--pLayer->m_nDialogReplyTicks < 0)
        pLayer->EndDialogue();
}

void CMessageQueue::RemoveAll()
{
    while (!m_list.IsEmpty())
        delete m_list.RemoveHead();
}

// The per-tick network duties: the host's party set-up when a player joined
// or the set-up was requested, and the leave request and end of session
// that the transport raised from its own thread (acted on here, so that the
// game is only torn down on the tick thread).
void CMessageQueue::UpdateSession()
{
    if (g_pKelvorDravek == nullptr)
        return;
    CKelvorDravek* pApp = g_pKelvorDravek;
    CVtxGame* pGame = pApp->m_pVtxGame;
    if (pGame != nullptr) {
        if (pApp->m_network.IsHost())
            UpdateHostSetup(pApp, pGame);
        m_bLastPartySetupFlag = pGame->m_multiplayerSettings.optionB;
    }
    CGameMessageLayer* pLayer = pApp->GetMessageLayer();
    if (pLayer->m_bSessionLeft.exchange(0) == 1)
        pApp->m_network.LeaveSession(TRUE);
    if (pLayer->m_bSessionClosing.load() == 1) {
        EndClosedSession(pApp, pGame);
        pLayer->m_bSessionClosing.store(0);
    }
}

// The set-up is due when a player joined at a time the game may be saved,
// or while the second session flag is raised.
void CMessageQueue::UpdateHostSetup(CKelvorDravek* pApp, CVtxGame* pGame)
{
    CMultiplayerSettings& settings = pGame->m_multiplayerSettings;
    const BOOL bJoined = pGame->m_startPendingFlag.load() == 1;
    DWORD dwReason = 0;
    const BOOL bDue = (bJoined && pGame->CanSaveGame(dwReason, FALSE, FALSE)) || settings.optionB == 1;
    if (!bDue)
        return;
    CEngineScreen* pCurrent = pApp->GetCurrentScreen();
    CVtxScreenMultiPlayer* pMulti = pApp->m_pScreenMultiPlayer;
    const BOOL bKeepScreen = pCurrent != nullptr &&
                             (pCurrent == pApp->m_pScreenLoad || pCurrent == pApp->m_pScreenCreateChar ||
                              pCurrent == pApp->m_pScreenConnection || (pCurrent == pMulti && pMulti->m_entryMode == 1));
    if (!bKeepScreen && pMulti != nullptr) {
        pGame->UpdateSettingsAreaName();
        pGame->areaPointer = 4;
        pMulti->m_entryMode = 1;
        pMulti->InitMode(1);
        pApp->SelectEngine(pMulti);
        settings.SetSessionFlagB(1);
    }
    CGameMessageLayer* pLayer = pApp->GetMessageLayer();
    if (bJoined) {
        pLayer->SendMultiplayerSettings(CString());
        pLayer->DemandCharacters(1, 0, 0);
    } else if (m_bLastPartySetupFlag == 0 && settings.optionB == 1) {
        pLayer->DemandCharacters(1, 0, 0);
    }
    pGame->m_startPendingFlag.store(0);
}

void CMessageQueue::EndClosedSession(CKelvorDravek* pApp, CVtxGame* pGame)
{
    if (pGame != nullptr && pGame->m_gameInProgress.load() != 0) {
        CVtxScreenStart* pStart = pApp->m_pScreenStart;
        if (pStart != nullptr) {
            pStart->m_menuMode = 0;
            pApp->SelectEngine(pStart);
            pStart->ShowStartPanels();
        }
        if (pApp->m_network.IsSessionActive() && pApp->m_network.IsHost())
            pGame->SaveGame(FALSE, FALSE, FALSE);
        pGame->DestroyGame(TRUE, FALSE);
    }
    if (pApp->m_network.IsSessionActive())
        pApp->m_network.LeaveSession(TRUE);
}

// Messages of the persistent "C" letters are kept when a window is reset;
// nothing of the old layer is.
BOOL CMessageQueue::IsPersistentMessage(const BYTE* data, DWORD /*size*/)
{
    if (data == nullptr || data[0] != 0xFF || data[1] != 'C')
        return FALSE;
    static constexpr char kPersistent[] = "ABFIMSbcnost167";
    for (const char* p = kPersistent; *p != 0; ++p)
        if (data[2] == static_cast<BYTE>(*p))
            return TRUE;
    return FALSE;
}
