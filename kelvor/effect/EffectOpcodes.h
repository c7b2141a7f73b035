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

// Opcode 43, "STONETOFLESH". For now it does nothing and answers 1.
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

// (end of state opcodes)

// ---------------------------------------------------------------------------
// Colour opcodes

// (end of colour opcodes)

// ---------------------------------------------------------------------------
// Spell visuals

// (end of spell visuals)

// ---------------------------------------------------------------------------
// Conditions and cures

// The condition opcodes set their state bit in the computed state word
// while they last; a permanent one (timing mode 1) also writes the base
// record, including its penalties, and ends. The cures clear their bit in
// both words and delete the effects that set it from both lists; they leave
// the permanent penalties of a condition alone. None has members of its own.

// Opcode 46, "UNSTUN": ends being stunned and held; deletes the STUN and
// HOLD_CREATURE effects. The held state bit stays until the next evaluation.
class CGameEffectUnstun : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_UNSTUN;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 47, "VISIBLE": ends invisibility unless the creature had
// nondetection at its last evaluation.
class CGameEffectVisible : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_VISIBLE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 48, "VOCALIZE": ends silence.
class CGameEffectVocalize : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_VOCALIZE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 63, "INFRAVISION".
class CGameEffectInfravision : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INFRAVISION;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 64, "INFRAVISIONOFF".
class CGameEffectInfravisionOff : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INFRAVISIONOFF;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 69, "NONDETECTION": detection does not find the creature.
class CGameEffectNonDetection : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NONDETECTION;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 70, "ENDNONDETECTION".
class CGameEffectEndNonDetection : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ENDNONDETECTION;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 74, "BLINDNESS": THAC0 and armour class 4 points worse.
class CGameEffectBlindness : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_BLINDNESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 75, "CUREBLINDESS".
class CGameEffectCureBlindess : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CUREBLINDESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 76, "FEEBLEMINDEDNESS": intelligence 3.
class CGameEffectFeeblemindedness : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_FEEBLEMINDEDNESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 77, "CUREFEEBLEMINDEDNESS".
class CGameEffectCureFeeblemindedness : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CUREFEEBLEMINDEDNESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 78, "DISEASE": sets the diseased bit. The low 16 bits of param2
// choose the kind: 0 to 3 hand the creature a disease step (kind 4) that
// takes hit points as the poison modes 0 (param1 in all), 0 (param1 percent
// of the current hit points in all), 2 (param1 a second) and 3 (one every
// param1 + 1 seconds) do, and end; 4 to 9 lower strength, dexterity,
// constitution, intelligence, wisdom or charisma by the low byte of param1
// while the effect lasts.
class CGameEffectDisease : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISEASE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 79, "CUREDISEASE": also stops the disease steps.
class CGameEffectCureDisease : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CUREDISEASE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 80, "DEAFNESS": 50 more percent of spell failure, mage and priest;
// it has no permanent form and always stays.
class CGameEffectDeafness : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DEAFNESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 81, "CUREDEAFNESS".
class CGameEffectCureDeafness : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CUREDEAFNESS;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 109, "HOLD_CREATURE": holds a living creature whose selector byte
// named by param2 (2 allegiance, 3 general, 4 race, 5 class, 6 specific,
// 7 gender, 8 alignment) equals the low byte of param1 (0 holds any). On
// its first application a permanent hold empties the creature's action
// queue; any other hands the creature an end of the hold (opcode 162) for
// the hold's end tick. It never ends by itself.
class CGameEffectHoldCreature : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HOLD_CREATURE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 116, "DISPEL_INVISIBLE": as VISIBLE.
class CGameEffectDispelInvisible : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISPEL_INVISIBLE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 136, "FORCE_VISIBLE": ends invisibility whatever the creature's
// nondetection.
class CGameEffectForceVisible : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_FORCE_VISIBLE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// (end of conditions)

// ---------------------------------------------------------------------------
// Protection states and cures

// (end of protection states)

// ---------------------------------------------------------------------------
// Regeneration

// Opcode 98, "REGENERATION": heals the creature at intervals, by param2:
// 0 its whole maximum every second, 1 param1 percent of the maximum every
// second, 2 param1 every second, 3 one point every param1 seconds (the
// maximum is the base record's). While its source lasts (timing mode 2, an
// equipped item) the effect counts the time itself and hands the creature a
// HEAL (opcode 17) at each interval while it is below the maximum of its
// saved statistics; any other effect hands the work to a regeneration step
// (kind 5) on its first application and idles until its time ends. It never
// ends by itself.
class CGameEffectRegeneration : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REGENERATION;

    // A new object, from the factory or a copy, starts its counting afresh.
    CGameEffectRegeneration(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2

    // Used only while the source lasts; 0 for a param2 outside 0..3.
    int32_t amount = 0;          // hit points per heal
    int32_t interval = 0;        // ticks between heals
    uint32_t nextHealTime = 0;   // game tick of the next heal
};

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
