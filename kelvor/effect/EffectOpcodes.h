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
// Damage

// Opcode 12, "DAMAGE": one hit on a creature. It works out the amount (dice,
// spell and area boosts, half after a saved throw), lets the creature's
// protections absorb, turn or return it, applies the resistance of its kind
// and the difficulty, changes the hit points by its mode and hands over the
// creature's death. A damage effect works exactly once.
class CGameEffectDamage : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = 12;

    // Damage kinds, param2 & 0xFFFF0000.
    enum : int32_t {
        KIND_CRUSHING = 0,
        KIND_ACID = 0x10000,
        KIND_COLD = 0x20000,
        KIND_ELECTRICITY = 0x40000,
        KIND_FIRE = 0x80000,
        KIND_PIERCING = 0x100000,
        KIND_POISON = 0x200000,
        KIND_MAGIC = 0x400000,
        KIND_MISSILE = 0x800000,
        KIND_SLASHING = 0x1000000,
        KIND_MAGIC_FIRE = 0x2000000,
        KIND_MAGIC_COLD = 0x4000000,
        KIND_UNNAMED = 0x8000000,
        // The magic kinds, exempt from the attacker's save.
        KIND_MAGIC_MASK = 0x6400000,
    };
    // Modes, param2 & 0xFFFF; any other value changes no hit points.
    enum : int32_t { MODE_SUBTRACT = 0, MODE_SET = 1, MODE_PERCENT_OF_CURRENT = 2, MODE_PERCENT_OF_MAXIMUM = 4 };
    // The mark of a target that saved: the hit lands at half.
    static constexpr uint8_t TARGET_SAVED = 255;

    CGameEffectDamage(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffectDamage(int32_t param1, int32_t param2, uint16_t timing, uint32_t duration, const POINT& source,
                      int32_t sourceId, uint8_t target, uint16_t probability, uint8_t power,
                      const CResourceName& resource, int32_t diceCount, int32_t diceSides, int32_t saveType,
                      int32_t saveBonus, int32_t special)
        : CGameEffect(OPCODE, param1, param2, timing, duration, source, sourceId, target, probability, power,
                      resource, diceCount, diceSides, saveType, saveBonus, special)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    // Raises the hit triggers 32 and 2 naming the source.
    void OnActivate(CGameSprite* target) override;                                 // 4
    // A mirror image takes the hit (0); a saved throw halves the hit (1,
    // target marked 255) unless resource is "NEG"; else the base answer.
    int32_t CheckSave(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                      uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll) override; // 5
    int32_t HasProperty() override { return 1; }                                   // 6
    // The short effect text, at "Effect Text Level" bit 8 without bit 2.
    void OnActivateLate(CGameSprite* target) override;                             // 7
    // The detailed effect text with the amount, at "Effect Text Level" bit 2.
    virtual void ShowDamageText(CGameSprite* target);                              // 8

    // The spell and area boosts the source gives the hit: sets boostMaxRoll,
    // boostBonus and boostDoubled from the source (all off when the source
    // cannot be read).
    void BoostFromSourceSpell();
    // Plays the hit sound of the kind for the creature's armour ("resdata");
    // the name played, empty when there is none.
    CResourceName PlayHitSound(int32_t kind, CGameSprite* target);

    // "HIT_0" + group + armour letter; empty for a kind without hit sounds
    // or an armour outside 0..10.
    static CResourceName HitSoundName(int32_t kind, int32_t armor);
    // The hit visual of a physical kind by special, else by the loss.
    static int16_t HitVisualKind(int32_t special, int32_t lost);
    // The resistance of the kind in the creature's saved statistics (0 for
    // a kind without one).
    static int32_t ResistanceOf(int32_t kind, CGameSprite* target);
    static BOOL IsPhysicalKind(int32_t kind);

    // The DEATH effect a hit hands over: opcode 13 with the given param2,
    // from this effect's source and source id, certain, everything else 0.
    CGameEffect* MakeDeath(int32_t param2OfDeath) const;

    // Set by BoostFromSourceSpell.
    int32_t boostMaxRoll = 0;   // every die rolls its maximum
    int32_t boostBonus = 0;     // added to the amount
    int32_t boostDoubled = 0;   // the returned hits are doubled

protected:
    // Gives the creature its death through the timed list, without a
    // saving throw.
    virtual void HandOverDeath(CGameSprite* target, CGameEffect* death);

private:
    int32_t RollDice(CGameSprite* target);
    int32_t SourceFailsAttackerSave(CGameSprite* target);
    void ShowShieldVisual(CGameSprite* target, int16_t direction);
    int32_t ReturnHitToEnemies(CGameSprite* target, int16_t direction);
    void PlayPainCry(CGameSprite* target);
    void ShowHoverText(CGameSprite* target);
    void ShowHitVisual(int32_t kind, CGameSprite* target, int16_t direction, int32_t lost);
    void ShowDamageNumber(CGameSprite* target, int32_t lost);
    void PlayLowHealthCries(CGameSprite* target, int32_t oldHitPoints, int32_t newHitPoints);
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
