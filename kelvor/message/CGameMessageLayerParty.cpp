// The message layer's party arrangement. No session is ever opened, so there
// is nobody to send it to; the message itself comes with the message layer's
// session work.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

BOOL CGameMessageLayer::BroadcastPartyArrangement()
{
    return IsLayerSessionOpen();
}
