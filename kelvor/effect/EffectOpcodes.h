// The opcode classes and the step classes of the effect system, grouped by
// topic; their bodies are in effect/opcodes/ (one file per topic) and
// effect/EffectSteps.cpp. Like the rest of the effect system they run on the
// game-tick thread and take no lock.
#pragma once

#include "effect/CGameEffect.h"

// ---------------------------------------------------------------------------
// Least classes

// Opcode 43, "STONETOFLESH". Least class: its body comes with the state
// opcodes; until then it does nothing and answers 1.
class CGameEffectStoneToFlesh : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 43;

    CGameEffectStoneToFlesh(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 134, "PETRIFICATION". Least class: its body comes with the
// movement opcodes; until then it does nothing and answers 1.
class CGameEffectPetrification : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 134;

    CGameEffectPetrification(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// ---------------------------------------------------------------------------
// Death and resurrection

// Opcode 13, "DEATH": the effect that kills its target creature; its second
// parameter says how the creature dies. Script actions, the debug console
// and killing blows hand it to a creature.
class CGameEffectDeath : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 13;

    // From a record, as the effect factory builds them.
    CGameEffectDeath(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    // From values, as the base builds them.
    CGameEffectDeath(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, uint32_t duration,
                     const POINT& source, int32_t sourceId, uint8_t target, uint16_t probability, uint8_t power,
                     const CResourceName& resource, int32_t diceCount, int32_t diceSides, int32_t saveType,
                     int32_t saveBonus, int32_t special);
    // The death effect of the script actions: opcode 13 with the given
    // second parameter, timing and duration 0, certain, from no source.
    static CGameEffectDeath* Make(int32_t param2);

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};
