// Loading progress: every machine broadcasts its own progress record, and
// applies the others' to their players' part of the progress record.
#include "message/CGameMessageLayer.h"

#include "frame/Dravek.h"
#include "message/CGameMessageLayerSession.h"

namespace {

constexpr DWORD kProgressPayload = 18;

} // namespace

BOOL CGameMessageLayer::SendProgress(uint32_t nProgress, uint32_t nTotal, BYTE nStatus, uint32_t nStatusValue,
                                     BYTE bWaiting, uint32_t nSecondsLeft)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    BYTE payload[kProgressPayload];
    layer::PutU32(payload, nProgress);
    layer::PutU32(payload + 4, nTotal);
    payload[8] = nStatus;
    layer::PutU32(payload + 9, nStatusValue);
    payload[13] = bWaiting;
    layer::PutU32(payload + 14, nSecondsLeft);
    SendToAll(layer::kProgress, layer::kProgressReport, payload, sizeof(payload));
    CSingleLock lock(&m_departedLock, TRUE);
    ++m_nProgressSends;
    return TRUE;
}

// Works without a session (the waiting loops hand it what they fetched).
// A record of another size, or from a slot outside 0..5, is refused.
BOOL CGameMessageLayer::ApplyProgress(int16_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (g_pDravek == nullptr || nSlot < 0 || nSlot >= kPlayerSlots || !HasPayloadSize(nSize, kProgressPayload))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    CProgressStatus& status = g_pDravek->m_progressStatus;
    status.SetPlayerProgress(nSlot, layer::GetU32(p));
    status.SetPlayerTotal(nSlot, layer::GetU32(p + 4));
    status.SetPlayerState(nSlot, p[8]);
    status.SetPlayerValue(nSlot, layer::GetU32(p + 9));
    if (nSlot == LayerNetwork().GetHostSlot()) {
        status.m_waitByte = p[13];
        status.m_value4 = p[14];   // the low byte of the seconds left
    }
    return TRUE;
}
