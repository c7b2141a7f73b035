// The message layer's game-time sends: only the host moves the clock of a
// network game, and every other machine follows the host's time.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

namespace {

constexpr BYTE kGameTimeType = 'X';
constexpr BYTE kHostTimeSubtype = 'A';
constexpr BYTE kAdvanceRequestSubtype = 'B';
constexpr DWORD kToEveryPlayer = 0x100;
constexpr DWORD kUncompressed = 0x200;

void PutU32(BYTE* p, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(n >> (8 * i));
}

} // namespace

BOOL CGameMessageLayer::SendGameTime(uint32_t nGameTime, BYTE bJumped)
{
    if (!IsLayerSessionOpen() || !g_pDravek->m_network.IsHost())
        return FALSE;
    BYTE payload[5];
    PutU32(payload, nGameTime);
    payload[4] = bJumped;
    g_pDravek->m_network.SendSpecificMessage(CString(), kToEveryPlayer | kUncompressed, kGameTimeType,
                                             kHostTimeSubtype, payload, sizeof(payload));
    return TRUE;
}

BOOL CGameMessageLayer::RequestAdvanceTime(uint32_t nTicks)
{
    if (!IsLayerSessionOpen() || g_pDravek->m_network.IsHost())
        return FALSE;
    CString sHost;
    g_pDravek->m_network.GetPlayerNameOfSlot(g_pDravek->m_network.GetHostSlot(), sHost);
    if (sHost.IsEmpty())
        return FALSE;
    BYTE payload[4];
    PutU32(payload, nTicks);
    g_pDravek->m_network.SendSpecificMessage(sHost, kUncompressed, kGameTimeType, kAdvanceRequestSubtype, payload,
                                             sizeof(payload));
    return TRUE;
}
