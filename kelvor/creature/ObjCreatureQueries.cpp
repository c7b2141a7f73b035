// Questions about the creature and its surroundings: its name, the light it
// stands in, its chances and its money.
#include "creature/ObjCreature.h"

BOOL CGameSprite::IsDarkLight(COLORREF light, COLORREF tint)
{
    return GetRValue(light) * GetRValue(tint) / 255 <= 100 && GetGValue(light) * GetGValue(tint) / 255 <= 100 &&
           GetBValue(light) * GetBValue(tint) / 255 <= 200;
}
