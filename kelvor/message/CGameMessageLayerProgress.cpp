#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"

// The session test; the "B","A" message itself comes with the layer's
// progress work, so a send in a session is only counted.
BOOL CGameMessageLayer::SendProgress(int32_t /*nProgress*/, int32_t /*nTotal*/)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    CSingleLock lock(&m_departedLock, TRUE);
    ++m_nProgressSends;
    return TRUE;
}
