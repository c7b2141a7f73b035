// The opcode classes and the step classes of the effect system, grouped by
// topic; their bodies are in effect/opcodes/ (one file per topic) and
// effect/EffectSteps.cpp. Like the rest of the effect system they run on the
// game-tick thread and take no lock.
#pragma once

#include "effect/CGameEffect.h"

class CComputedStats;

// ---------------------------------------------------------------------------
// Statistic changes

// One statistic as the statistic rule changes it: its field in the
// creature's base record (creature-file offset, width, sign), the same field
// in the computed statistics (one of the three member pointers is set) and
// the range a limited value is brought into.
struct CStatChangeField {
    uint32_t fileOffset;
    uint8_t width;                               // 1 or 2 bytes
    bool isSigned;
    int32_t minimum;
    int32_t maximum;
    int8_t CComputedStats::*computedI8 = nullptr;
    uint8_t CComputedStats::*computedU8 = nullptr;
    int16_t CComputedStats::*computedI16 = nullptr;
};

// The statistic rule. param2 chooses the mode; an effect whose timing mode
// (without the dispellable bit) is 1 changes the base record once, sets done
// and permanentApplied and so makes the evaluation run again; any other
// timing changes the statistics of the current pass and clears done, so
// the effect stays and changes them again at the next evaluation.
enum StatChangeMode : int32_t {
    STAT_CHANGE_ADD = 0,       // the low byte of param1, signed
    STAT_CHANGE_SET = 1,       // the low byte of param1: unsigned permanent, signed otherwise
    STAT_CHANGE_PERCENT = 2,   // the base value times param1 (signed 16 bits) / 100
};

// 1 when the effect's timing mode is the permanent one.
int32_t IsPermanentStatChange(const CGameEffect& effect);
// The value brought into the field's range.
int32_t LimitStatValue(const CStatChangeField& field, int64_t value);
// The base-record field, read with its width and sign.
int32_t GetBaseStat(const CGameSprite& creature, const CStatChangeField& field);
// Stores the value in the base-record field, limited to the field's range.
void SetBaseStat(CGameSprite& creature, const CStatChangeField& field, int64_t value);
// The computed field, read with its sign.
int32_t GetComputedStat(const CComputedStats& stats, const CStatChangeField& field);
// Stores the value in the computed field's own width, without a limit.
void PutComputedStat(CComputedStats& stats, const CStatChangeField& field, int32_t value);

// The three modes of the rule. Add answers 1 when it changed the base record
// (the caller then shows the feedback of a permanent rise or fall).
int32_t StatChangeAdd(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field);
void StatChangeSet(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field);
void StatChangePercent(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field);
// The rule by the effect's param2: 1 when a permanent add was made, 0
// otherwise; an unknown mode is a data error and changes nothing.
int32_t ApplyStatChange(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field);
// Adds the roll of diceCount dice of diceSides faces to param1 when this is
// the effect's first application and param1 is 0; each die is shifted by
// the luck of the target's last evaluation and stays within its faces.
void RollStatChangeDice(CGameEffect& effect, CGameSprite& target);

// The spoken line and floating text of a permanent rise or fall of an
// ability: the talk-table line of the target's script name and the category
// floats over the target in the visible area, goes to the message panel when
// the world screen has one, and its sound plays on the target's channel.
void ShowCompanionFeedback(CGameSprite* target, int32_t category);

// Opcode 0, "AC": param1 improves the armour class param2 names (0 the
// armour class, 1, 2, 4 and 8 the crushing, missile, piercing and slashing
// modifiers); 16 makes param1 the armour class when that is better.
class CGameEffectAC : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_AC;
    CGameEffectAC(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 1, "ATTACKNO": the attacks per round by the statistic rule; the
// counts 0..5 and the half-attack codes 6..10 are ranges a change never
// leaves.
class CGameEffectAttackNo : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ATTACKNO;
    CGameEffectAttackNo(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 6, "CHR": charisma by the statistic rule, with dice.
class CGameEffectChr : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CHR;
    CGameEffectChr(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcode 10, "CON": constitution by the statistic rule.
class CGameEffectCon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CON;
    CGameEffectCon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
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
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DAMAGE;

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
// and killing blows hand it to a creature. It tells the killer and the
// onlookers through triggers, keeps the story variables of the protagonist
// and the companions, ends the creature's timed effects and steps, and turns
// it into a corpse.
class CGameEffectDeath : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DEATH;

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
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESURRECT;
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

// ---------------------------------------------------------------------------
// Healing, hit points and poison

// Opcode 17, "HEAL": restores the current hit points of the base record,
// measured against the maximum of the saved statistics. The low 16 bits of
// param2 are the mode (0 add param1, 1 set to param1, 2 add param1 % of the
// maximum, 4 heal fully); a high half of exactly 1 raises a dead creature
// first. A dice class: the dice are added to param1 on the first
// application.
class CGameEffectHeal : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HEAL;

    enum Mode : uint16_t {
        MODE_ADD = 0,
        MODE_SET = 1,
        MODE_PERCENT = 2,
        MODE_NONE = 3,
        MODE_FULL = 4,
    };
    static constexpr uint16_t FLAG_RAISE_DEAD = 1;   // the high half of param2

    CGameEffectHeal(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2

private:
    // The resurrection effect (opcode 32) built by the factory, applied at
    // once and deleted.
    void RaiseFirst(CGameSprite* target);
    // The gain floated over a player character on the world screen.
    void ShowGain(CGameSprite* target, int32_t gained);
};

// Opcode 18, "HITPOINTS": the maximum hit points. param2 is the mode (0 add,
// 1 and 4 set to the low byte of param1, 2 percentage of the permanent
// maximum with the rise healed, 3 add to the maximum only, 5 percentage
// without healing); a permanent effect changes the base record once, any
// other timing the active maximum at every evaluation. A dice class.
class CGameEffectHitPoints : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HITPOINTS;

    enum Mode : int32_t {
        MODE_ADD = 0,
        MODE_SET = 1,
        MODE_PERCENT_HEALING = 2,
        MODE_ADD_MAXIMUM = 3,
        MODE_SET_TOO = 4,
        MODE_PERCENT = 5,
    };

    CGameEffectHitPoints(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    void OnActivate(CGameSprite* /*target*/) override {}                           // 4
};

// Opcode 25, "POISON": hands the creature a poison step (step kind 3) that
// takes its hit points second by second until the effect's end tick, and
// sets the poisoned state bit at once. The low 16 bits of param2 choose how
// param1 is read: 0 hit points in all, 1 percent of the current hit points
// in all, 2 hit points per second, 3 one hit point every param1 + 1 seconds.
class CGameEffectPoison : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_POISON;

    CGameEffectPoison(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// ---------------------------------------------------------------------------
// Ability, save, resistance, lore, luck, morale and mage-slot statistics

// (end of ability)

// ---------------------------------------------------------------------------
// Wisdom, THAC0, skills, resistances and other statistics

// (end of wisdom)

// ---------------------------------------------------------------------------
// Level, experience and gold

// (end of level)

// ---------------------------------------------------------------------------
// State opcodes

// The state opcodes set or clear bits of the creature's state word: in the
// derived statistics for a temporary effect, which sets them again at every
// evaluation while it lasts, and in the base record as well for a permanent
// one (timing mode 1 without the dispellable bit).

// Opcode 2, "AWAKEN": ends at once and changes nothing.
class CGameEffectAwaken : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_AWAKEN;

    CGameEffectAwaken(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 3, "BERSERK": the berserk bit (0x2), on party members only; on any
// other creature it waits in its list and changes nothing.
class CGameEffectBerserk : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_BERSERK;

    CGameEffectBerserk(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                       const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 4, "CALM": clears the berserk bit in both state words and removes
// every berserk effect from both lists; ends at once.
class CGameEffectCalm : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CALM;

    CGameEffectCalm(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 5, "CHARM": moves the creature to another side by the allegiance
// of its selectors and sets the charmed bit (0x2000). param1 is the general
// kind that may be charmed (0 any), param2 the charm kind 0..3: 0 and 1
// make the creature an ally (7, or 254 when the charmer is hostile), 2 and
// 3 a neutral one (5); 1 and 3 leave a creature outside the party the
// charmer's enemy once the charm ends.
//
// The side is chosen once, at the first application, and kept for the
// effect's life in diceCount (the allegiance, -1 before the first
// application) and diceSides (1 when creature and charmer were both party
// members). The immunity test reads the record's two values as a level range
// first; OnActivate then clears them.
class CGameEffectCharm : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CHARM;

    CGameEffectCharm(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    // Sets diceCount and diceSides to -1: no side chosen yet.
    void OnActivate(CGameSprite* target) override;                                 // 4
};

// Opcode 11, "CUREPOISON": removes the poison effects, their steps and the
// poison portrait icon, and clears the poisoned bit (0x4000) in both state
// words; ends at once.
class CGameEffectCurePoison : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CUREPOISON;

    CGameEffectCurePoison(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 14, "DEFROST": a frozen creature (active bit 0x40) thaws with one
// hit point and its general kind back. Only the active bit is cleared, so a
// creature frozen for good freezes again at its next evaluation.
class CGameEffectDefrost : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DEFROST;

    CGameEffectDefrost(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                       const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 16, "HASTE": ends at once and changes nothing.
class CGameEffectHaste : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HASTE;

    CGameEffectHaste(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 20, "INVISIBLE": turns on the shimmering display and, by param2,
// the invisible bit (0x2000000): 0 sets the bit (for good when permanent),
// 1 keeps only the display while the effect lasts, any other value ends the
// effect after the display.
class CGameEffectInvisible : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INVISIBLE;

    CGameEffectInvisible(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 24, "PANIC": the panic bit (0x4) and a morale break of 20, so that
// the morale check always finds the creature broken; the creature is out of
// its player's control.
class CGameEffectPanic : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PANIC;

    CGameEffectPanic(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 38, "SILENCE": the silenced bit (0x1000).
class CGameEffectSilence : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SILENCE;

    CGameEffectSilence(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                       const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 39, "SLEEP": the asleep bit (0x20) and the held flag while the
// effect lasts; a dead creature is left alone. At its first application a
// timed sleep hands the creature what belongs to its time: the end of the
// hold when the sleep ends (opcode 162), a glow and a sleep marker visual;
// the creature drops its queued actions and lies down (sequence 8).
class CGameEffectSleep : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SLEEP;

    CGameEffectSleep(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 40, "SLOW": ends at once and changes nothing.
class CGameEffectSlow : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SLOW;

    CGameEffectSlow(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 43, "STONETOFLESH": a creature turned to stone (bit 0x80 in
// either state word) gets its file's colours back and lives again with one
// hit point; a creature with creature flag 0x800 is given the dialogue
// "MULTIJ". Ends at once.
class CGameEffectStoneToFlesh : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_STONETOFLESH;

    CGameEffectStoneToFlesh(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 45, "STUN": the stunned bit (0x8).
class CGameEffectStun : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_STUN;

    CGameEffectStun(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 65, "BLUR": the blurred bit (0x20000000) and the ghost images
// drawn around the creature (visual state kind 0).
class CGameEffectBlur : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_BLUR;

    CGameEffectBlur(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 186: sets (param1 1) or clears (param1 -1) the bits of param2 in
// the state word. A timed effect changes the derived word at every
// evaluation while it lasts; a permanent one changes the base word once (a
// set also the derived word) and ends, without asking for a new
// evaluation. Any other param1 changes nothing.
class CGameEffectStateFlags : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_STATE_FLAGS;

    enum : int32_t { MODE_SET = 1, MODE_CLEAR = -1 };   // param1

    CGameEffectStateFlags(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcodes 197 to 200: reserved numbers whose effects end at once and change
// nothing.
class CGameEffectPlaceholder197 : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLACEHOLDER197;

    CGameEffectPlaceholder197(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

class CGameEffectPlaceholder198 : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLACEHOLDER198;

    CGameEffectPlaceholder198(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

class CGameEffectPlaceholder199 : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLACEHOLDER199;

    CGameEffectPlaceholder199(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

class CGameEffectPlaceholder200 : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLACEHOLDER200;

    CGameEffectPlaceholder200(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// (end of state opcodes)

// ---------------------------------------------------------------------------
// Colour opcodes

// (end of colour opcodes)

// ---------------------------------------------------------------------------
// Spell visuals

// (end of spell visuals)

// ---------------------------------------------------------------------------
// Conditions and cures

// (end of conditions)

// ---------------------------------------------------------------------------
// Protection states and cures

// (end of protection states)

// ---------------------------------------------------------------------------
// Regeneration

// (end of regeneration)

// ---------------------------------------------------------------------------
// Immunities, protections and dispelling; weapon immunity and plain setters

// (end of immunities)

// ---------------------------------------------------------------------------
// Confusion, petrification, teleport and movement

// Opcode 134, "PETRIFICATION". For now it does nothing and answers 1.
class CGameEffectPetrification : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PETRIFICATION;

    CGameEffectPetrification(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// (end of confusion)

// ---------------------------------------------------------------------------
// Step objects
//
// The work an effect body leaves on its target creature: each class's Step
// runs from the creature's step list (UpdateTimedEffectObjects) once per
// game tick while the clock runs, or once with the whole gap when the
// creature catches up on a long absence, so every step that counts time
// takes large elapsed tick counts. Steps are created, run, stopped and
// deleted only on the game tick and take no lock; they are never saved.

// Kind 2: fades the creature's colour effect toward a target colour over
// `length` calls. Mode 0 falls from the start colour, modes 1 and 2 rise;
// the mode byte is also the colour-effect kind handed to the animation.
class CEffectStepColorPulse : public CEffectStep {
public:
    // One colour channel: its goal, its value now and its change per call
    // (8-bit, the value changes modulo 256).
    struct Channel {
        uint8_t target = 0;
        uint8_t current = 255;
        int8_t delta = 0;
    };

    CEffectStepColorPulse() { kind = KIND_COLOR_PULSE; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1

    // The three current values as a COLORREF (0x00BBGGRR).
    uint32_t CurrentColor() const;

    int16_t tick = 0;          // Step calls so far
    int16_t length = 0;        // calls the pulse lasts; 0 is taken as 1
    int32_t clearAtEnd = 0;    // clear the creature's colour effects at the end
    Channel red;
    Channel green;
    Channel blue;
    uint8_t mode = 0;

private:
    void MoveChannels();
};

// The layout the poison, disease and regeneration steps share. Which
// members a kind reads is told on each class.
class CEffectStepCounter : public CEffectStep {
public:
    // Ticks from the game clock until an effect's absolute end tick, as the
    // signed 32-bit difference: a step made from an effect that runs for
    // more than 32767 ticks must not start already over.
    static int32_t TicksUntil(uint32_t endTick);

    int16_t mode = 0;          // poison and disease: 0, 2 or 3
    int16_t amount = -1;       // mode 0: the step ends once this is 0 or less
    int16_t damage = 1;        // mode 2: hit points per second; regeneration: hit points per heal
    int16_t interval = 1;      // mode 3: a loss every interval + 1 seconds; regeneration: calls between heals
    int32_t remaining = 0;     // ticks left (32-bit: long effects keep their whole time)
    int16_t tickCount = 0;     // ticks toward the next whole second (0..14)
    int16_t secondCount = 0;   // mode 3: seconds toward the next loss; regeneration: its call counter
};

// Kind 3: takes hit points second by second (damage kind 0x200000) and keeps
// the creature's poisoned state bit set.
class CEffectStepPoison : public CEffectStepCounter {
public:
    CEffectStepPoison() { kind = KIND_POISON; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1
};

// Kind 4: the poison's work with the diseased state bit; a call that reaches
// the losses counts its ticks twice, so a disease runs out after about
// fifteen sixteenths of its time.
class CEffectStepDisease : public CEffectStepCounter {
public:
    CEffectStepDisease() { kind = KIND_DISEASE; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1
};

// Kind 5: heals `damage` hit points every `interval` + 1 calls while the
// creature is below its maximum. It counts calls, so a catch-up call heals
// at most once.
class CEffectStepRegeneration : public CEffectStepCounter {
public:
    CEffectStepRegeneration() { kind = KIND_REGENERATION; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1
};

// Flashes the creature in fading grey with a hit overlay and a sound, then
// leaves it dark grey. Nothing creates it yet; it has a fire and a shock
// variant. It takes the kind no opcode makes, which a dispel stops.
class CEffectStepFlash : public CEffectStep {
public:
    enum Variant : uint8_t { VARIANT_FIRE = 0, VARIANT_SHOCK = 1 };

    // startGrey is the grey (all three channels) of the first flash.
    CEffectStepFlash(Variant variant, uint8_t startGrey);

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1
    // Sound "FIRE", hit overlay kind 1.
    int32_t StepFire(CGameSprite* target, int32_t elapsedTicks);
    // Sound "ELEC2", hit overlay kind 2.
    int32_t StepShock(CGameSprite* target, int32_t elapsedTicks);

    Variant variant;
    int16_t flashes = 0;       // flashes left; 4..9 after the first call
    int16_t tick = 0;          // Step calls so far
    uint8_t grey;
    uint8_t greyStep = 0;      // how much darker each flash gets

private:
    int32_t Flash(CGameSprite* target, const char* sound, uint8_t overlayKind);
};
