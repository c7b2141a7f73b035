// The character animation type: the animation of a character drawn from its
// parts.
#include "animation/zvanimation.h"

#include <cstdlib>

// Least body: the id and the facing; the cells come with the character's
// data.
CGameAnimationTypeZorvanthelCharacter::CGameAnimationTypeZorvanthelCharacter(uint16_t animationId,
                                                                             BYTE* /*colorBytes*/, uint16_t facing)
    : m_currentDirection(static_cast<int16_t>(facing))
{
    m_animationId = animationId;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsMirrored()
{
    return g_bSpriteMirror.load() != 0 && m_currentDirection >= 9;
}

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

// Least bodies: keep the scale; writing it to the animation settings file
// comes with the character's cells.
void CGameAnimationTypeZorvanthelCharacter::SetWalkScale(const CString& sScale)
{
    m_walkScale = std::strtof(static_cast<LPCSTR>(sScale), nullptr);
}

void CGameAnimationTypeZorvanthelCharacter::SetRunScale(const CString& sScale)
{
    m_runScale = std::strtof(static_cast<LPCSTR>(sScale), nullptr);
}
