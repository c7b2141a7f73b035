// The death opcode (13, "DEATH"): kills the target creature. Its param2 says
// how the creature dies. Runs on the game-tick thread like every effect.
//
// Least form: the class exists so that code which builds a death effect for
// itself (script actions, the console) makes an object of the right class and
// copies keep it; the dying itself (triggers, story variables, inventory,
// the dying sequence) comes with the effects' own work.
#pragma once

#include "effect/CGameEffect.h"

class CGameEffectDeath : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 13;

    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    // Marks the creature dead and ends the effect; 0, so that no later effect
    // of the same pass reaches the corpse.
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};
