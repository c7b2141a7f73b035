// The message layer's character exchange: the creatures of the party's
// character slots are fetched from the players who control them and sent to
// the others. No session is ever opened, so there is nobody to ask; the
// messages themselves come with the message layer's character work.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

BOOL CGameMessageLayer::SendCharacterDemand(int16_t /*nCharacter*/, int32_t /*nPlayerSlot*/)
{
    return IsLayerSessionOpen();
}

void CGameMessageLayer::DemandCharacters(BYTE /*bAll*/, int32_t /*nCharacter*/, BYTE /*bShowProgress*/) {}

void CGameMessageLayer::SendCharacters(BYTE /*bAll*/, int32_t /*nCharacter*/, BYTE /*bShowProgress*/) {}
