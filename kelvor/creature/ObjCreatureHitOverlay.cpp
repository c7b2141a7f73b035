// The creature's hit overlays: the flash shown over it when it is struck,
// and their countdown each tick.
#include "creature/ObjCreature.h"

// Least body: stands for the overlays' countdown; there are none to count.
void CGameSprite::UpdateOverlays() {}

// Least body: stands for starting a hit overlay; none is shown.
void CGameSprite::SetHitOverlay(uint8_t /*nMode*/, uint8_t /*nKind*/, uint8_t /*nExtraTicks*/) {}
