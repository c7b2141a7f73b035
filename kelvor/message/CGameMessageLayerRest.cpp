// Rest ("T"): resting is the host's decision in a network game. A client
// asks the host ("T","A"); the host rests when play is free, or keeps the
// request, and its resting orders every client to rest with the dream it
// chose ("T","B").
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

constexpr DWORD kRequestSize = 5;   // amount, from-store flag
constexpr DWORD kOrderSize = 6;     // dream, amount, from-store flag

} // namespace

BOOL CGameMessageLayer::RequestRest(int32_t nAmount, uint8_t bFromStore)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    BYTE payload[kRequestSize];
    layer::PutU32(payload, static_cast<uint32_t>(nAmount));
    payload[4] = bFromStore;
    return SendToHost(layer::kRest, layer::kRestRequest, payload, sizeof payload);
}

BOOL CGameMessageLayer::OnRestRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine() || nSize < kHeaderSize + kRequestSize)
        return FALSE;
    const int32_t nAmount = static_cast<int32_t>(layer::GetU32(pMessage + kHeaderSize));
    const uint8_t bFromStore = pMessage[kHeaderSize + 4];
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return TRUE;
    if (IsFreeOfSequence())
        pWorld->RestParty(nAmount, bFromStore);
    else
        pWorld->SetRestRequest(nAmount, bFromStore);
    return TRUE;
}

BOOL CGameMessageLayer::SendRest(uint8_t nDream, int32_t nAmount, uint8_t bFromStore)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    BYTE payload[kOrderSize];
    payload[0] = nDream;
    layer::PutU32(payload + 1, static_cast<uint32_t>(nAmount));
    payload[5] = bFromStore;
    return SendToAll(layer::kRest, layer::kRestOrder, payload, sizeof payload);
}

// Only the host orders a rest. The guard keeps the game's rest from asking
// the host again.
BOOL CGameMessageLayer::OnRest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || nSize < kHeaderSize + kOrderSize)
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const uint8_t nDream = p[0];
    const int32_t nAmount = static_cast<int32_t>(layer::GetU32(p + 1));
    const uint8_t bFromStore = p[5];
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return TRUE;
    m_bApplyingRest = 1;
    pGame->RestParty(nDream, nAmount, bFromStore);
    m_bApplyingRest = 0;
    return TRUE;
}
