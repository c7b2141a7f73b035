// The creature's appearance: the colour set-up its animation is built with,
// the look of its base state, the item and colour values of the base block,
// and the large portrait's sequence.
#include "creature/ObjCreature.h"

#include "app/KvUtil.h"

// Least body: an empty set-up until the creature's colour list is read.
void CGameSprite::GetColorSetup(CColorSetup& setup)
{
    setup.Init(nullptr);
}

// Least body: the base state's look is not put on the animation yet.
void CGameSprite::ApplyBaseStateLook() {}

// Least body: the portrait's sequence is not chosen yet; it reports a change
// at every check (the portraits simply redraw on their ticks).
BOOL CGameSprite::UpdatePortrait()
{
    return TRUE;
}
