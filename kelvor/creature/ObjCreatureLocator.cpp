// The party member's locator: the marker at the view's edge that points to
// a member outside the view.
#include "creature/ObjCreature.h"

// Least body: the locator's drawing comes with the creature's drawing; no
// marker is drawn yet.
BOOL CGameSprite::RenderLocator(CGameArea* /*pArea*/, CDisplayMode* /*pMode*/, int32_t /*nSurface*/)
{
    return FALSE;
}
