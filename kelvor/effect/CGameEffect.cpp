#include "effect/CGameEffect.h"

CEffectList::~CEffectList()
{
    Clear();
}

void CEffectList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}
