// Pause ("Q"): a client asks the host to pause or to resume; the host
// decides and pauses or resumes its own world screen; the host's state, when
// sent, is copied by every client. Pausing itself is the world screen's.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

constexpr int32_t kPausePermission = 4;

BOOL MayPause(int32_t nSlot)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->m_multiplayerSettings.GetPermission(nSlot, kPausePermission) != 0;
}

} // namespace

BOOL CGameMessageLayer::RequestPause(BYTE nReason, BYTE nState)
{
    const BYTE payload[2] = {nReason, nState};
    return SendClientRequest(layer::kPause, layer::kPauseRequest, payload, sizeof(payload));
}

// Whether or not the request is carried out, it is answered with true.
BOOL CGameMessageLayer::OnPauseRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint8_t nReason = 0;
    uint8_t nState = 0;
    if (!reader.ReadU8(nReason) || !reader.ReadU8(nState))
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr || !IsFreeOfCutScene() || IsDialogueTokenHeld() || !MayPause(nSlot))
        return TRUE;
    // A paused host whose rest or movie sequence runs keeps its pause; a
    // request for the state play is in already changes nothing.
    if ((pWorld->m_paused != 0 && IsSequenceRunning()) || pWorld->m_paused == nState)
        return TRUE;
    pWorld->TogglePause(nReason, 1, static_cast<int32_t>(LayerNetwork().GetPlayerIdOfSlot(nSlot)), CString());
    return TRUE;
}

BOOL CGameMessageLayer::SendPauseState(BYTE bSequenceClear, BYTE nState, uint32_t nPlayerId)
{
    BYTE payload[6] = {bSequenceClear, nState};
    layer::PutU32(payload + 2, nPlayerId);
    return SendHostOrder(layer::kPause, layer::kPauseState, payload, sizeof(payload));
}

BOOL CGameMessageLayer::OnPauseState(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsOrderFromHost(nSlot))
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint8_t bSequenceClear = 0;
    uint8_t nState = 0;
    uint32_t nPlayerId = 0;
    if (!reader.ReadU8(bSequenceClear) || !reader.ReadU8(nState) || !reader.ReadU32(nPlayerId))
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return TRUE;
    // The toggle below flips the flag: from the opposite of the received
    // state it lands on that state.
    if (pWorld->m_paused == nState)
        pWorld->m_paused = nState != 0 ? 0 : 1;
    pWorld->TogglePause(0, 0, static_cast<int32_t>(nPlayerId), CString());
    return TRUE;
}
