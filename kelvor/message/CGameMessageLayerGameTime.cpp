// The message layer's game time ("X"): only the host moves the clock of a
// network game, and every other machine follows the host's time. A client
// that would jump the clock asks the host to; the host jumps and tells
// everybody its new time.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// A client's clock this many ticks off the host's, either way, is left
// alone unless the host jumped.
constexpr uint32_t kTolerance = 5;

} // namespace

BOOL CGameMessageLayer::SendGameTime(uint32_t nGameTime, BYTE bJumped)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    BYTE payload[5];
    layer::PutU32(payload, nGameTime);
    payload[4] = bJumped;
    return SendToAll(layer::kGameTime, layer::kGameTimeHost, payload, sizeof(payload));
}

BOOL CGameMessageLayer::RequestAdvanceTime(uint32_t nTicks)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    BYTE payload[4];
    layer::PutU32(payload, nTicks);
    return SendToHost(layer::kGameTime, layer::kGameTimeAdvance, payload, sizeof(payload));
}

// The comparisons wrap as 32-bit tick counts do: a host time below the
// tolerance is always taken.
BOOL CGameMessageLayer::OnGameTime(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot) || pGame == nullptr)
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint32_t nHostTime = 0;
    uint8_t bJumped = 0;
    if (!reader.ReadU32(nHostTime) || !reader.ReadU8(bJumped))
        return FALSE;
    CTimerWorld& clock = pGame->m_clock;
    const uint32_t nLocalTime = clock.m_gameTime;
    if (bJumped == 1 || nLocalTime < nHostTime - kTolerance || nLocalTime > nHostTime + kTolerance) {
        clock.m_gameTime = nHostTime;
        clock.ApplyTimeOfDay();
    }
    // The host showed its own jump the same way.
    if (bJumped == 1 && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->m_skipTicks = nHostTime - nLocalTime;
    return TRUE;
}

// The clock's own skip with notice: it moves the time on and tells every
// client with the jump flag.
BOOL CGameMessageLayer::OnAdvanceTimeRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || !IsHostMachine() || pGame == nullptr)
        return FALSE;
    CMessageReader reader(pMessage, nSize);
    uint32_t nTicks = 0;
    if (!reader.ReadU32(nTicks))
        return FALSE;
    pGame->m_clock.AddTime(nTicks, TRUE);
    return TRUE;
}
