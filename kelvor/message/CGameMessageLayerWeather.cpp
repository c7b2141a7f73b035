// The message layer's weather word. No session is ever opened, so there is
// nobody to send it to; the sending itself comes with the message layer's
// session work.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

BOOL CGameMessageLayer::SendWeather(uint16_t /*nPackedState*/)
{
    return IsLayerSessionOpen();
}
