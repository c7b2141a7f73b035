// Party selection ("R"): every machine of a network game returns to the
// party-selection pop-up together. A client with permission 6 asks the
// host; the host returns to it (or keeps the request while play is not
// free) and tells every client to.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

constexpr BYTE kOrderMark = 1;   // the order's one byte, not read

} // namespace

BOOL CGameMessageLayer::RequestPartySelect()
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    return SendToHost(layer::kPartySelect, layer::kPartySelectRequest, nullptr, 0);
}

BOOL CGameMessageLayer::OnPartySelectRequest(int32_t nSlot, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    if (!IsLayerSessionOpen() || !IsHostMachine() || !HasSettingsPermission(nSlot))
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return TRUE;
    if (IsFreeOfSequence())
        pWorld->ReturnToPartySelect();
    else
        pWorld->SetPartySelectPending();
    return TRUE;
}

BOOL CGameMessageLayer::SendPartySelect()
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    const BYTE payload[1] = {kOrderMark};
    return SendToAll(layer::kPartySelect, layer::kPartySelectOrder, payload, sizeof payload);
}

// Only the host orders it. The world screen keeps its pause state to go
// back to, as the host's does.
BOOL CGameMessageLayer::OnPartySelect(int32_t nSlot, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot))
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return TRUE;
    layer::ShowScreen(pWorld);
    pWorld->m_pausedBeforePartySelect = pWorld->m_paused;
    pWorld->OpenPartySelectPanel();
    return TRUE;
}
