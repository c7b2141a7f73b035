// The creature's colour-range and colour-effect lists. Their copying,
// marshalling and applying to the animation come with the creature's
// colour code; the lists own their entries and free them here.
#include "creature/ccoloreffects.h"

CColorRangeList::~CColorRangeList()
{
    Clear();
}

void CColorRangeList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

CColorEffectList::~CColorEffectList()
{
    Clear();
}

void CColorEffectList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}
