// The message layer's rest requests and orders. No session is ever opened,
// so there is nobody to ask or to order; the sending itself comes with the
// message layer's session work.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

BOOL CGameMessageLayer::RequestRest(int32_t /*nAmount*/, uint8_t /*bFromStore*/)
{
    return IsLayerSessionOpen();
}

BOOL CGameMessageLayer::SendRest(uint8_t /*nDream*/, int32_t /*nAmount*/, uint8_t /*bFromStore*/)
{
    return IsLayerSessionOpen();
}
