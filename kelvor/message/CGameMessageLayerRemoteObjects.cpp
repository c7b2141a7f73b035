#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"

// The session tests; the "N" messages come with the layer's remote-object
// work.
BOOL CGameMessageLayer::SendNewObject(int32_t /*nObjectId*/, BYTE /*nObjectType*/, const BYTE* /*pData*/,
                                      DWORD /*nSize*/)
{
    if (!IsLayerSessionOpen() || m_bCreatingRemoteObject)
        return FALSE;
    return TRUE;
}

BOOL CGameMessageLayer::AnnounceObjectRemoval(int32_t /*nObjectId*/)
{
    if (!IsLayerSessionOpen() || m_bRemovingObject)
        return FALSE;
    return TRUE;
}

BOOL CGameMessageLayer::GiveControl(uint32_t /*nNewController*/, int32_t /*nObjectId*/)
{
    return IsLayerSessionOpen() && g_pDravek->m_network.IsHost();
}
