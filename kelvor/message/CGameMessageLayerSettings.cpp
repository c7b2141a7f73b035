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

BOOL CGameMessageLayer::SendPlayerReadyRequest(uint32_t /*nPlayerId*/, BYTE /*nReady*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendCharacterReadyRequest(int32_t /*nCharacter*/, BYTE /*nReady*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendCharacterControllerRequest(const CString& /*sPlayerName*/, int32_t /*nCharacter*/,
                                                       BYTE /*nBroadcast*/, BYTE /*nTransfer*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendImportCharactersRequest(BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendSessionFlagARequest(BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendCharacterStatusRequest(int16_t /*nCharacter*/, BYTE /*nStatus*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendRestrictStoresRequest(BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendSessionFlagB(BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendSessionFlagC(BYTE /*nValue*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendMemoryLevel(uint32_t /*nMemoryLevel*/, uint32_t /*nMemoryAccess*/)
{
    return IsLayerSessionOpen();
}
