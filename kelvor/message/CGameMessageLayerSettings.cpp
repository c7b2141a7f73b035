#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"

// The session tests; the "K" messages come with the layer's settings work,
// so a send in a session is only counted.
BOOL CGameMessageLayer::SendMultiplayerSettings(const CString& /*sPlayerName*/)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    CSingleLock lock(&m_departedLock, TRUE);
    ++m_nSettingsSends;
    return TRUE;
}

BOOL CGameMessageLayer::SendPermissionRequest(const CString& /*sPlayerName*/, int32_t /*nPermission*/,
                                              BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}
