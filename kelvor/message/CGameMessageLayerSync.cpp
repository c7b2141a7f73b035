// The synchronisation point ("W"): a script action that does not finish
// until every machine has reached it. The host meets the clients with host
// signal "V"; a client that reaches the point first asks the host for that
// exchange and waits for the host's release. The script action and the
// host's world screen work on the four flags; this file sends and takes the
// two messages.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

namespace {

constexpr uint8_t kNoRequester = 255;

} // namespace

BOOL CGameMessageLayer::RequestSync()
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    return SendToHost(layer::kSync, layer::kSyncRequest, nullptr, 0);
}

// A second request during a running exchange starts it again, and its
// sender becomes the one released.
BOOL CGameMessageLayer::OnSyncRequest(int32_t nSlot, const BYTE* /*pMessage*/, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine() || nSize < kHeaderSize || nSlot < 0 || nSlot >= kPlayerSlots)
        return FALSE;
    m_syncRequester = static_cast<uint8_t>(nSlot);
    m_bSyncRequested = 0;
    m_bSyncRunning = 1;
    m_bSyncComplete = 0;
    SendHostSignal(layer::kSyncSignal);
    return TRUE;
}

BOOL CGameMessageLayer::SendSyncRelease()
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CString sName;
    if (m_syncRequester != kNoRequester)
        LayerNetwork().GetPlayerNameOfSlot(m_syncRequester, sName);
    if (sName.IsEmpty())
        return FALSE;
    SendToPlayer(sName, layer::kSync, layer::kSyncRelease, nullptr, 0);
    m_bSyncRunning = 0;
    m_bSyncComplete = 0;
    m_syncRequester = kNoRequester;
    return TRUE;
}

BOOL CGameMessageLayer::OnSyncRelease(int32_t nSlot, const BYTE* /*pMessage*/, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || nSize < kHeaderSize)
        return FALSE;
    m_bSyncReleased = 1;
    return TRUE;
}
