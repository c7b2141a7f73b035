#include "projectile/NewSpellEffects.h"

void CGameScreenTint::Reverse()
{
    m_reversed = 1;
}
