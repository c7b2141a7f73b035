// The character animation type: the animation of a character drawn from its
// parts.
#include "animation/zvanimation.h"

// Least body: keeps the stance; the sequences it changes come with the
// character's cells.
void CGameAnimationTypeZorvanthelCharacter::SetCombatStance(uint8_t nStance)
{
    m_combatStance = nStance;
}

uint8_t CGameAnimationTypeZorvanthelCharacter::IsInCombatStance()
{
    return m_combatStance;
}
