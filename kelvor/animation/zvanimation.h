// The character animation type: the animation of a character drawn from its
// parts. The class is declared here.
#pragma once

#include "animation/ObjAnimation.h"

#include <cstdint>

// The animation class of the animation ids whose top four bits are 0xE: a
// character drawn from its parts, with a stance of its own. Least form: only
// the stance is kept; the parts, their cells and their drawing come with the
// animation types.
class CGameAnimationTypeZorvanthelCharacter : public CGameAnimationType {
public:
    // Stances: relaxed, ready to fight.
    static constexpr uint8_t STANCE_RELAXED = 0;
    static constexpr uint8_t STANCE_READY = 1;

    CGameAnimationTypeZorvanthelCharacter() = default;
    // Least form of the factory's constructor: keeps the id and faces the
    // given way; the colour bytes are not used.
    CGameAnimationTypeZorvanthelCharacter(uint16_t animationId, BYTE* colorBytes, uint16_t facing);

    // 31: the facings from 9 on are drawn mirrored while Sprite Mirror is on.
    BOOL IsMirrored() override;

    // 76
    virtual void SetCombatStance(uint8_t nStance);
    // 77: the stance in effect.
    virtual uint8_t IsInCombatStance();

    // The walking and running speed scales, given as decimal text (the
    // debug console's setwalkscale and setrunscale).
    void SetWalkScale(const CString& sScale);
    void SetRunScale(const CString& sScale);

    int16_t m_currentDirection = 0;
    uint8_t m_combatStance = STANCE_RELAXED;
    float m_walkScale = 1.0f;
    float m_runScale = 1.0f;
};
