// The opcode classes and the step classes of the effect system, grouped by
// topic; their bodies are in effect/opcodes/ (one file per topic) and
// effect/EffectSteps.cpp. Like the rest of the effect system they run on the
// game-tick thread and take no lock.
#pragma once

#include "effect/CGameEffect.h"

// ---------------------------------------------------------------------------
// Death and resurrection

// Opcode 13, "DEATH": the effect that kills its target creature; its second
// parameter says how the creature dies. Script actions, the debug console
// and killing blows hand it to a creature. It tells the killer and the
// onlookers through triggers, keeps the story variables of the protagonist
// and the companions, ends the creature's timed effects and steps, and turns
// it into a corpse.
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
    // 0 when the creature died (the rest of the pass leaves the corpse
    // alone), 1 when there was nothing to do; always done.
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    // The triggers: 75 to the killer, 37 from it, 74 to every onlooker.
    void OnActivate(CGameSprite* target) override;                                 // 4
    void OnActivateLate(CGameSprite* target) override;                             // 7
};

// Opcode 32, "RESURRECT": brings a dead creature back with one hit point; a
// party member left outside every area is put back beside the protagonist.
// The healing opcode builds and applies one directly.
class CGameEffectResurrect : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 32;
    // Beyond this squared distance in search-map cells a revived party member
    // is put next to the protagonist instead of near its own cell.
    static constexpr int32_t FAR_CELL_DISTANCE_SQUARED = 2700;

    CGameEffectResurrect(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffectResurrect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, uint32_t duration,
                         const POINT& source, int32_t sourceId, uint8_t target, uint16_t probability, uint8_t power,
                         const CResourceName& resource, int32_t diceCount, int32_t diceSides, int32_t saveType,
                         int32_t saveBonus, int32_t special);
    // A resurrection of timing and duration 0, certain, from the source id.
    static CGameEffectResurrect* Make(int32_t sourceId);

    CGameEffect* Copy() override;                                                  // 1
    // 0 only when a party member outside every area cannot be put back (the
    // protagonist cannot be had); done is then left for the next pass.
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};
