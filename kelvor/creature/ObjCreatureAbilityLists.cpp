// The creature's ability button lists: the buttons of the spells, innate
// abilities and usable items it offers, and those of one item's abilities.
#include "creature/ObjCreature.h"

#include "screen/ZvVtxButtonArray.h"

// Least body: no button is listed yet; a new, empty list.
CAbilityButtonList* CGameSprite::BuildAbilityButtonList(int16_t /*nCategory*/, BOOL /*bFirstOnly*/)
{
    return new CAbilityButtonList;
}

// Least body: no button is listed yet; a new, empty list.
CAbilityButtonList* CGameSprite::BuildItemAbilityButtonList(int32_t /*nSlot*/, int16_t /*nLocation*/,
                                                            int32_t /*nAbility*/)
{
    return new CAbilityButtonList;
}
