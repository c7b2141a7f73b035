#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "message/CGameMessageLayer.h"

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

void CMessageQueue::UpdateSession()
{
    // Stands in until the session service comes: only counts its calls.
    ++m_nServiceCount;
}

BOOL CMessageQueue::IsPersistentMessage(const BYTE* /*data*/, DWORD /*size*/)
{
    // Stands in until the message classes come: no letter is kept yet.
    return FALSE;
}
