// The dialogue token ("D"): in a network game only one player at a time may
// be in a conversation. The host keeps the token in the multiplayer settings
// and decides at once for itself; a client asks the host and polls for the
// answer. A grant that no conversation takes up in time is given back by the
// message queue's tick (EndDialogue).
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

constexpr int32_t kAnswerTicks = 5;      // ticks to take a filed answer
constexpr int32_t kTalkPermission = 2;   // the permission a checked request needs

CMultiplayerSettings* Settings()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? &pGame->m_multiplayerSettings : nullptr;
}

// Neither a world-screen pop-up nor a cut-scene mode holds play.
BOOL IsTalkPossible()
{
    return !CGameMessageLayer::IsWorldPopupOpen() && CGameMessageLayer::IsFreeOfCutScene();
}

void FreeToken(CMultiplayerSettings& settings)
{
    settings.dialogueOwnerActive = 0;
    settings.dialogueOwner = 0;
}

} // namespace

BOOL CGameMessageLayer::IsFreeOfCutScene()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return TRUE;
    return pGame->m_gameMode != CVtxGame::kGameModeDialog && pGame->m_gameMode != CVtxGame::kGameModeDialogLocked;
}

BOOL CGameMessageLayer::IsWorldPopupOpen()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_paused != 0;
}

BOOL CGameMessageLayer::IsPlayFree()
{
    return IsFreeOfCutScene() && !IsDialogueTokenHeld();
}

BOOL CGameMessageLayer::IsDialogueTokenHeld()
{
    CMultiplayerSettings* pSettings = Settings();
    return pSettings != nullptr && pSettings->dialogueOwnerActive != 0;
}

uint8_t CGameMessageLayer::RequestDialogue(uint8_t nFlag)
{
    CMultiplayerSettings* pSettings = Settings();
    if (!IsLayerSessionOpen() || pSettings == nullptr) {
        m_bDialogRequestPending = 0;
        return layer::kDialogueRefused;
    }
    if (IsHostMachine()) {
        if (!IsTalkPossible()) {
            m_bDialogRequestPending = 0;
            return layer::kDialogueRefused;
        }
        if (pSettings->dialogueOwnerActive == 1) {
            m_bDialogRequestPending = 0;
            return layer::kDialogueBusy;
        }
        pSettings->dialogueOwnerActive = 1;
        pSettings->dialogueOwner = LayerNetwork().GetLocalPlayerId();
        m_bDialogRequestPending = 1;
        m_nDialogReply = layer::kDialogueGranted;
        m_bDialogReplyReady = 1;
        m_nDialogReplyTicks = kAnswerTicks;
        return layer::kDialogueGranted;
    }
    const CString sHost = GetHostName();
    if (sHost.IsEmpty()) {
        m_bDialogRequestPending = 0;
        return layer::kDialogueRefused;
    }
    if (!m_bDialogRequestPending) {
        const BYTE payload[1] = {nFlag};
        SendToPlayer(sHost, layer::kDialogue, layer::kDialogueRequest, payload, sizeof(payload));
        m_bDialogRequestPending = 1;
        m_bDialogReplyReady = 0;
        m_nDialogReplyTicks = 0;
        return layer::kDialoguePending;
    }
    if (!m_bDialogReplyReady) {
        CNetwork& net = LayerNetwork();
        if (!net.IsSpecificMessageWaiting(sHost, layer::kDialogue, layer::kDialogueReply))
            return layer::kDialoguePending;
        DWORD nSize = 0;
        BYTE* pMessage = net.FetchSpecificMessage(sHost, layer::kDialogue, layer::kDialogueReply, nSize);
        if (pMessage == nullptr)
            return layer::kDialoguePending;
        OnDialogueReply(pMessage, nSize);
        net.FreeMessage(pMessage);
        // A reply too short to read files no answer: keep asking.
        if (!m_bDialogReplyReady)
            return layer::kDialoguePending;
    }
    const uint8_t nAnswer = m_nDialogReply;
    m_bDialogReplyReady = 0;
    m_nDialogReplyTicks = 0;
    m_bDialogRequestPending = 0;
    return nAnswer;
}

BOOL CGameMessageLayer::AnswerDialogueRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CMultiplayerSettings* pSettings = Settings();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pSettings == nullptr || nSize < kHeaderSize + 1)
        return FALSE;
    CString sName;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sName);
    const uint8_t nFlag = pMessage[kHeaderSize];
    uint8_t nAnswer = layer::kDialogueGranted;
    if (m_bInBlockingService || !IsTalkPossible() || pSettings->dialogueOwnerActive == 1)
        nAnswer = layer::kDialogueRefused;
    if (nFlag == 1 && pSettings->GetPermission(nSlot, kTalkPermission) == 0)
        nAnswer = layer::kDialogueBusy;
    if (nAnswer == layer::kDialogueGranted) {
        pSettings->dialogueOwnerActive = 1;
        pSettings->dialogueOwner = LayerNetwork().GetPlayerIdOfSlot(nSlot);
    }
    const BYTE payload[1] = {nAnswer};
    return SendToPlayer(sName, layer::kDialogue, layer::kDialogueReply, payload, sizeof(payload));
}

// Files the host's answer for RequestDialogue; a reply without its answer
// byte is not filed (0).
uint8_t CGameMessageLayer::OnDialogueReply(const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || nSize < kHeaderSize + 1)
        return 0;
    m_nDialogReply = pMessage[kHeaderSize];
    m_bDialogReplyReady = 1;
    m_nDialogReplyTicks = kAnswerTicks;
    return m_nDialogReply;
}

BOOL CGameMessageLayer::EndDialogue()
{
    if (!IsLayerSessionOpen())
        return FALSE;
    if (IsHostMachine()) {
        // The host frees the token only when it holds it itself.
        CMultiplayerSettings* pSettings = Settings();
        if (pSettings != nullptr && pSettings->dialogueOwner == LayerNetwork().GetLocalPlayerId())
            FreeToken(*pSettings);
    } else {
        const CString sHost = GetHostName();
        const BYTE payload[1] = {1};
        if (!sHost.IsEmpty())
            SendToPlayer(sHost, layer::kDialogue, layer::kDialogueEnded, payload, sizeof(payload));
    }
    m_bDialogRequestPending = 0;
    m_nDialogReply = 0;
    m_bDialogReplyReady = 0;
    m_nDialogReplyTicks = 0;
    return TRUE;
}

// A holder that has left has no slot: the host then ends its own dialogue
// state, which frees only a token the host itself holds.
BOOL CGameMessageLayer::RevokeDialogue()
{
    CMultiplayerSettings* pSettings = Settings();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pSettings == nullptr)
        return FALSE;
    const int nSlot = LayerNetwork().GetSlotOfPlayer(pSettings->dialogueOwner, FALSE);
    if (nSlot < 0) {
        EndDialogue();
        return TRUE;
    }
    CString sName;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sName);
    SendToPlayer(sName, layer::kDialogue, layer::kDialogueRevoked, nullptr, 0);
    return TRUE;
}

BOOL CGameMessageLayer::OnDialogueRevoked(int32_t nSlot, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot))
        return FALSE;
    if (IsFreeOfCutScene())
        EndDialogue();
    return TRUE;
}

BOOL CGameMessageLayer::OnDialogueEnded(int32_t nSlot, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    CMultiplayerSettings* pSettings = Settings();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pSettings == nullptr)
        return FALSE;
    if (pSettings->dialogueOwner == LayerNetwork().GetPlayerIdOfSlot(nSlot))
        FreeToken(*pSettings);
    return TRUE;
}
