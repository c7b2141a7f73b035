#include "message/CGameMessageLayer.h"

#include "frame/Dravek.h"
#include "message/CGameMessageLayerSession.h"

void CGameMessageLayer::ReadClientTimeout()
{
    const CString sIni = g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString(".\\Vesharn.ini");
    const uint32_t nValue =
        static_cast<uint32_t>(GetPrivateProfileIntA("Multiplayer", "Client Timeout", kDefaultClientTimeout, sIni));
    // Valid time-outs are 31 to 9999 seconds.
    m_clientTimeout = nValue <= 30 || nValue > 9999 ? kDefaultClientTimeout : nValue;
}

// Least body: no session is ever opened, so no host can be reached; the
// signal service comes with the message layer's session work.
BOOL CGameMessageLayer::SendSignal(uint8_t /*nKind*/, uint8_t /*nCode*/)
{
    return IsLayerSessionOpen();
}
