// The opcode classes and the step classes of the effect system, grouped by
// topic; their bodies are in effect/opcodes/ (one file per topic) and
// effect/EffectSteps.cpp. Like the rest of the effect system they run on the
// game-tick thread and take no lock.
#pragma once

#include "effect/CGameEffect.h"

#include "app/KvUtil.h"
#include "script/CScriptAction.h"

class CComputedStats;
class CItem;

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

// The statistics below follow the statistic rule with their own ranges:
// ability scores 1..25 (a permanent add is announced like constitution's),
// saving throws 0..20 (an add lowers the save, which makes it better),
// elemental resistances and lore 0..100, luck -20..20.

// Opcode 15, "DEX": dexterity.
class CGameEffectDex : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DEX;
    CGameEffectDex(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 19, "INT": intelligence.
class CGameEffectInt : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INT;
    CGameEffectInt(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 21, "LORE": lore.
class CGameEffectLore : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_LORE;
    CGameEffectLore(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 22, "LUCK": luck, with dice. Luck effects do not add up: the first
// one an evaluation reaches marks the active state and acts, every later one
// ends at once (a permanent one leaves the mark in the base state, so every
// later luck effect on the creature ends without acting).
class CGameEffectLuck : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_LUCK;
    CGameEffectLuck(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcode 23, "MORALE": the base morale (0..20) whatever the timing; it is
// not a computed statistic, so the effect ends without asking for another
// evaluation.
class CGameEffectMorale : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MORALE;
    CGameEffectMorale(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 27, "RESISTACID": acid resistance.
class CGameEffectResistAcid : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTACID;
    CGameEffectResistAcid(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 28, "RESISTCOLD": cold resistance.
class CGameEffectResistCold : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTCOLD;
    CGameEffectResistCold(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 29, "RESISTELECTRICITY": electricity resistance.
class CGameEffectResistElectricity : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTELECTRICITY;
    CGameEffectResistElectricity(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                 const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 30, "RESISTFIRE": fire resistance.
class CGameEffectResistFire : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTFIRE;
    CGameEffectResistFire(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 31, "RESISTMAGIC": the resistance to damage of the magic kind
// (not the magic resistance of the saving throw). It has no base value, so
// it never changes anything for good: whatever the timing it works on the
// current evaluation and stays.
class CGameEffectResistMagic : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTMAGIC;
    CGameEffectResistMagic(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 33, "SAVEVSDEATH": the save against death.
class CGameEffectSaveVsDeath : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SAVEVSDEATH;
    CGameEffectSaveVsDeath(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 34, "SAVEVSWANDS": the save against wands.
class CGameEffectSaveVsWands : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SAVEVSWANDS;
    CGameEffectSaveVsWands(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 35, "SAVEVSPOLY": the save against polymorph.
class CGameEffectSaveVsPoly : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SAVEVSPOLY;
    CGameEffectSaveVsPoly(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 36, "SAVEVSBREATH": the save against breath.
class CGameEffectSaveVsBreath : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SAVEVSBREATH;
    CGameEffectSaveVsBreath(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 37, "SAVEVSSPELL": the save against spells.
class CGameEffectSaveVsSpell : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SAVEVSSPELL;
    CGameEffectSaveVsSpell(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 42, "SPELLMEMORIZATIONMAGE": more wizard spell slots in the
// active level table, whatever the timing. param2 0 doubles the slots of the
// levels 1..param1; otherwise param2 is a mask of levels (bit 0 level 1)
// each of which, when it has slots, gains param1. It stays: every
// evaluation rebuilds the table first.
class CGameEffectSpellMemorizationMage : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELLMEMORIZATIONMAGE;
    CGameEffectSpellMemorizationMage(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 44, "STR": strength.
class CGameEffectStr : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_STR;
    CGameEffectStr(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Wisdom, THAC0, skills, resistances and other statistics

// The statistics below change by the statistic rule with bounds of their
// own. A permanent result is bounded as a whole number and then stored in
// its base field (a field without an upper bound keeps the low bits); a
// permanent set reads the low byte of param1 with the sign of the base
// field, a temporary one signed. A temporary add goes unbounded into the
// bonus record. The four classes that set a value while they last never end
// themselves: the reload resets their values and they write them again at
// every evaluation.

// Opcode 49, "WIS": wisdom by the statistic rule; a permanent add is
// announced (category 3 for a rise or no change, 60 for a fall).
class CGameEffectWis : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_WIS;
    CGameEffectWis(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 54, "THAC0": the to-hit number, 1..25; an add subtracts, so a
// positive param1 makes the creature hit more easily.
class CGameEffectTHAC0 : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_THAC0;
    CGameEffectTHAC0(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 59, "SKILLSTEALTH": the stealth skill, without bounds.
class CGameEffectSkillStealth : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SKILLSTEALTH;
    CGameEffectSkillStealth(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 60, "CASTINGFAILURE": while it lasts, the chance that a mage
// (param2 0) or priest (param2 1) spell fails is the low byte of param1.
class CGameEffectCastingFailure : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CASTINGFAILURE;
    CGameEffectCastingFailure(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 62, "SPELLMEMORIZATIONCLERIC": more priest spell slots while it
// lasts. param2 is a mask of levels 1..6 whose slots (where there are any)
// grow by param1; param2 0 doubles the slots of levels 1..param1.
class CGameEffectSpellMemorizationCleric : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELLMEMORIZATIONCLERIC;
    CGameEffectSpellMemorizationCleric(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                       const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 73, "DAMAGEMOD": while it lasts, the damage bonus is the low byte
// of param1, signed, within -20..20.
class CGameEffectDamageMod : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DAMAGEMOD;
    CGameEffectDamageMod(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 84, "RESISTMAGICFIRE": magical fire resistance, 0..100.
class CGameEffectResistMagicFire : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTMAGICFIRE;
    CGameEffectResistMagicFire(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 85, "RESISTMAGICCOLD": magical cold resistance, 0..100.
class CGameEffectResistMagicCold : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTMAGICCOLD;
    CGameEffectResistMagicCold(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 86, "RESISTSLASHING": slashing resistance, 0..100.
class CGameEffectResistSlashing : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTSLASHING;
    CGameEffectResistSlashing(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 87, "RESISTCRUSHING": crushing resistance, 0..100.
class CGameEffectResistCrushing : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTCRUSHING;
    CGameEffectResistCrushing(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 88, "RESISTPIERCING": piercing resistance, 0..100.
class CGameEffectResistPiercing : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTPIERCING;
    CGameEffectResistPiercing(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 89, "RESISTMISSILE": missile resistance, 0..100.
class CGameEffectResistMissile : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESISTMISSILE;
    CGameEffectResistMissile(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 90, "SKILLLOCKPICKING": the lock-picking skill, at least 0.
class CGameEffectSkillLockPicking : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SKILLLOCKPICKING;
    CGameEffectSkillLockPicking(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 91, "SKILLTRAPS": the trap-finding skill, at least 0.
class CGameEffectSkillTraps : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SKILLTRAPS;
    CGameEffectSkillTraps(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 92, "SKILLPICKPOCKET": the pickpocket skill, at least 0.
class CGameEffectSkillPickPocket : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SKILLPICKPOCKET;
    CGameEffectSkillPickPocket(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 93, "FATIGUE": fatigue, 0..100.
class CGameEffectFatigue : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_FATIGUE;
    CGameEffectFatigue(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 94, "INTOXICATION": intoxication, 0..100.
class CGameEffectIntoxication : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INTOXICATION;
    CGameEffectIntoxication(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 95, "SKILLTRACKING": the tracking skill, at least 0.
class CGameEffectSkillTracking : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SKILLTRACKING;
    CGameEffectSkillTracking(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 97, "STREXTRA": the percentile bonus of strength, 0..100.
class CGameEffectStrExtra : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_STREXTRA;
    CGameEffectStrExtra(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 99, "DURATIONMOD": while it lasts, the percentage applied to the
// durations of mage (param2 0) or priest (param2 1) spells is the low byte
// of param1.
class CGameEffectDurationMod : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DURATIONMOD;
    CGameEffectDurationMod(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 106, "MORALEBREAK": the morale at which the creature breaks, at
// least 0; a set reads its low byte unsigned, a temporary add 16 bits.
class CGameEffectMoraleBreak : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MORALEBREAK;
    CGameEffectMoraleBreak(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 108, "REPUTATION": reputation, at least 0; adds and percentages
// read 16 bits of param1, a set its low byte unsigned.
class CGameEffectReputation : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REPUTATION;
    CGameEffectReputation(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Level, experience and gold

// The three follow the modes of the statistic rule with a twist each.

// Opcode 96, "LEVEL": the first class level, 0..100. An add that would take
// the base level below 0 kills the creature (a DEATH effect, whatever the
// timing) and leaves the base level at 0.
class CGameEffectLevel : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_LEVEL;
    CGameEffectLevel(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 104, "XP": the experience of the creature's class. The protagonist
// gains the wisdom bonus of "wisxpbon" on top of an add. Experience never
// goes below 0.
class CGameEffectXP : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_XP;
    CGameEffectXP(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                  const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 105, "GOLD": the creature's gold, or the party's when the creature
// is a party member (then whatever the timing, and the effect ends). Gold
// never goes below 0.
class CGameEffectGold : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_GOLD;
    CGameEffectGold(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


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


// ---------------------------------------------------------------------------
// Colour opcodes

// The colour opcodes. The range and colour-effect opcodes work again at
// every evaluation while they last: each adds its entry to the computed
// statistics (which every evaluation empties) and calls the animation again.
// Their colours come in param1 as 0xBBGGRR00; shifted right arithmetically
// they give the COLORREF 0x00BBGGRR (a negative param1 keeps its top byte,
// which the animation ignores). The creature must have an animation type.

// Opcode 7, "COLORCHANGE": the palette colour (param1 low byte) of one
// colour range (param2 low byte).
class CGameEffectColorChange : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_COLORCHANGE;
    CGameEffectColorChange(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 8, "COLORGLOW_SOLID": a steady glow on the range of param2's low
// byte.
class CGameEffectColorGlowSolid : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_COLORGLOW_SOLID;
    CGameEffectColorGlowSolid(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 9, "COLORGLOW_PULSE": a glow on the range of param2's low byte
// that pulses with the period in param2's bits 16..23.
class CGameEffectColorGlowPulse : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_COLORGLOW_PULSE;
    CGameEffectColorGlowPulse(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 50, "SINGLECOLORPULSEALL": hands the creature a colour-pulse step
// (step kind 2) that rises over the whole creature toward param1's colour
// for param2 >> 16 calls, then clears the colour effects; the effect ends at
// once.
class CGameEffectSingleColorPulseAll : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SINGLECOLORPULSEALL;
    CGameEffectSingleColorPulseAll(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 51, "COLORTINT_SOLID": a steady tint on the range of param2's low
// byte.
class CGameEffectColorTintSolid : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_COLORTINT_SOLID;
    CGameEffectColorTintSolid(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 52, "COLORLIGHT_SOLID": a steady light on the range of param2's low
// byte.
class CGameEffectColorLightSolid : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_COLORLIGHT_SOLID;
    CGameEffectColorLightSolid(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Spell visuals

// Opcode 187: shows the effect's cell animation on the target, attached to
// it (param2 bit 0x1: a cell of two layers) or, with bit 0x2, placed in its
// area at a random point of its frame. Works once and ends; the visual lives
// on by itself and, unless the effect is permanent, ends when the effect
// would have expired.
class CGameEffectSpellVisual : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELL_VISUAL;

    CGameEffectSpellVisual(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                  // 6
};

// Opcodes 188 to 191, one class for all four (each effect keeps its own
// opcode): the cell animation as opcode 187 shows it, with the options of
// param2: 0x1 a random point of the frame, 0x10 wall occlusion, 0x100 a
// visual with after-images, 0x1000 attached, 0x30000 the object list (three:
// a cell of two layers), 0x300000 the colour mode (cell flags 1, 2, 8 or
// 0x40; mode 1 makes param1 the transparency and the low byte of diceSides
// the fade step, the others tint with param1 when it is not 0).
class CGameEffectSpellVisualFlags : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST;
    static constexpr uint16_t OPCODE_LAST = CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST;

    static constexpr int32_t RANDOM_OFFSET = 0x1;
    static constexpr int32_t WALL_OCCLUSION = 0x10;
    static constexpr int32_t AFTER_IMAGES = 0x100;
    static constexpr int32_t ATTACHED = 0x1000;
    static constexpr int32_t LIST_SHIFT = 16;
    static constexpr int32_t COLOUR_MODE_SHIFT = 20;
    // The list bits' value that means a cell of two layers.
    static constexpr int32_t TWO_LAYERS = 3;
    // The colour mode in which param1 is the transparency.
    static constexpr int32_t COLOUR_MODE_TRANSLUCENT = 1;

    CGameEffectSpellVisualFlags(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                  // 6
};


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


// ---------------------------------------------------------------------------
// Protection states and cures

// Opcode 153, "SANCTUARY": the sanctuary flag, the gold glow on the 28
// colour ranges and the "Sanctry" overlay, while it lasts.
class CGameEffectSanctuary : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SANCTUARY;

    CGameEffectSanctuary(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 154: the web-entangle flag and its overlay; ends the grease state.
class CGameEffectWebEntangle : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_WEB_ENTANGLE;

    CGameEffectWebEntangle(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 155: the minor-globe flag and its overlay.
class CGameEffectMinorGlobe : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MINOR_GLOBE;

    CGameEffectMinorGlobe(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 156: the spell-shield flag and its overlay; ends on the dead.
class CGameEffectSpellShield : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELL_SHIELD;

    CGameEffectSpellShield(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 157: held in a web (m_webHeld and the held state bit).
class CGameEffectWebHold : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_WEB_HOLD;

    CGameEffectWebHold(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                       const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 158: the grease flag and its overlay; ends the web-entangle state.
class CGameEffectGrease : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_GREASE;

    CGameEffectGrease(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 160: ends every sanctuary effect and the flag, then itself.
class CGameEffectRemoveSanctuary : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVE_SANCTUARY;

    CGameEffectRemoveSanctuary(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 161: ends panic and its portrait icon effects, then itself.
class CGameEffectRemovePanic : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVE_PANIC;

    CGameEffectRemovePanic(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 162: ends the held state and the hold effects, then itself.
class CGameEffectRemoveHold : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVE_HOLD;

    CGameEffectRemoveHold(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 164: ends intoxication and its effects, then itself.
class CGameEffectRemoveIntoxication : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVE_INTOXICATION;

    CGameEffectRemoveIntoxication(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                  const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 165: the creature cannot act while it lasts (m_immobilized).
class CGameEffectImmobilize : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMOBILIZE;

    CGameEffectImmobilize(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 175: holds the creature while the field of its own selector that
// param2 picks (2 allegiance .. 8 alignment) equals param1 (0: any value).
class CGameEffectHoldCreatureType : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HOLD_CREATURE_TYPE;

    CGameEffectHoldCreatureType(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    void OnActivateLate(CGameSprite* target) override;                             // 7
};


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


// ---------------------------------------------------------------------------
// Immunities, protections and dispelling; weapon immunity and plain setters

// The classes below fill the immunity and protection lists of the computed
// statistics, or write one computed value. The evaluation rebuilds the
// computed statistics (and empties those lists) each time, so none of them
// ends itself: each stays in its list and writes again at every evaluation
// for as long as it lasts. DISPELEFFECTS is the exception and acts once.

// Opcode 58, "DISPELEFFECTS": removes every other timed effect and the
// dispellable equipped ones, stops the colour, aura, beam and source-turning
// steps, finishes the attached visuals outside groups 8 and 10, and has the
// creature's colours set up afresh.
class CGameEffectDispelEffects : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISPELEFFECTS;

    CGameEffectDispelEffects(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 66, "TRANSLUCENT": the translucency is the low byte of param1.
class CGameEffectTranslucent : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_TRANSLUCENT;

    CGameEffectTranslucent(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 83, "IMMUNITYTOPROJECTILE": projectiles of type param2 deliver no
// effects to the creature.
class CGameEffectImmunityToProjectile : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMUNITYTOPROJECTILE;

    CGameEffectImmunityToProjectile(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 100, "PROTECTIONFROMCREATURE": searchers that fit a selector pass
// the creature over. param2 2..8 names the selector byte (allegiance,
// general, race, class, specific, gender, alignment) that gets the low byte
// of param1; any other param2 leaves the selector empty, and the empty
// selector fits every searcher.
class CGameEffectProtectionFromCreature : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PROTECTIONFROMCREATURE;

    CGameEffectProtectionFromCreature(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 101, "IMMUNITYTOEFFECT": every arriving effect of opcode param2 is
// refused. An opcode the factory builds nothing for adds no entry.
class CGameEffectImmunityToEffect : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMUNITYTOEFFECT;

    CGameEffectImmunityToEffect(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 102, "IMMUNITYTOSPELLLEVEL": effects of spell level param1 (0..9)
// are refused; other values change nothing.
class CGameEffectImmunityToSpellLevel : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL;

    CGameEffectImmunityToSpellLevel(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 120, "IMMUNITY_TO_WEAPON": adds the weapon-immunity entry of the
// row param2 (0..11) names; param2 0 covers weapons of enchantment up to
// param1, the others weapons with or without one item flag. Any other
// param2 adds nothing.
class CGameEffectImmunityToWeapon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMUNITY_TO_WEAPON;
    static constexpr int32_t ROW_COUNT = 12;

    CGameEffectImmunityToWeapon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 166: the magic resistance; param2 0 adds the low byte of param1
// (wrapping in the signed byte), 1 sets it, other values change nothing.
class CGameEffectMagicResistanceBonus : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MAGIC_RESISTANCE_BONUS;

    CGameEffectMagicResistanceBonus(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 167: the to-hit bonus is the low byte of param1.
class CGameEffectSetHitBonus : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SET_HIT_BONUS;

    CGameEffectSetHitBonus(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 169: immunity to one portrait icon, an entry refusing the
// PORTRAITICON effects whose param2 equals this effect's param2.
class CGameEffectImmunityToPortraitIcon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IMMUNITY_TO_PORTRAIT_ICON;

    CGameEffectImmunityToPortraitIcon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 173: the poison resistance (percent) is the low byte of param1.
class CGameEffectPoisonResistance : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_POISON_RESISTANCE;

    CGameEffectPoisonResistance(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Confusion, petrification, teleport and movement

// Opcode 124, "TELEPORT": the creature jumps to the effect's target point.
class CGameEffectTeleport : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_TELEPORT;

    CGameEffectTeleport(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 125, "KNOCK": ends at once.
class CGameEffectKnock : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_KNOCK;

    CGameEffectKnock(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 126, "MOVEMENT_RATE": holds the current movement scale at the low
// byte of param1 while it lasts.
class CGameEffectMovementRate : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MOVEMENT_RATE;

    CGameEffectMovementRate(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 128, "CONFUSION": the confused state bit, with a yellow glow and a
// floating text at its first application.
class CGameEffectConfusion : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CONFUSION;

    CGameEffectConfusion(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 134, "PETRIFICATION": turns the creature to stone; the protagonist
// falls instead. Answers 0, so the rest of the list pass waits.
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

// Opcode 150, "DETECTTRAPS": ends at once.
class CGameEffectDetectTraps : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DETECTTRAPS;

    CGameEffectDetectTraps(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 163: puts a slowed movement scale back and ends the movement-rate
// effects; a creature faster than its own scale keeps its speed.
class CGameEffectRestoreMovementRate : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RESTORE_MOVEMENT_RATE;

    CGameEffectRestoreMovementRate(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Summoning, random summons and creature replacement

// Opcode 67, "SUMMON": the target is the summoner. Makes one creature from
// `resource` on the open square nearest to targetPoint, hands it the
// summoner's side and, unless the effect is permanent, an UNSUMMON due when
// this effect would end. Ends when the creature stands in the area, and also
// when nothing could ever be made (a dead summoner, no area, no creature
// resource); a creature that cannot be built or held is tried again at the
// next pass.
class CGameEffectSummon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SUMMON;

    CGameEffectSummon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 68, "UNSUMMON": the target leaves its area at its next update
// unless it has joined the party. Ends at once.
class CGameEffectUnsummon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_UNSUMMON;

    CGameEffectUnsummon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 127, "RANDOM_SUMMON": the target is the summoner. param2 picks a
// summoning table (and whether the summoner's side is turned round); one
// creature name is drawn from it, and creatures of that name are made until
// their experience has used up the budget in param1 (at least one). The
// loop stops early at a creature that cannot be made or held, or one worth
// no experience.
class CGameEffectRandomSummon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RANDOM_SUMMON;

    CGameEffectRandomSummon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 151, "REPLACESELF": a creature from `resource` takes the target's
// place; a target outside the party leaves its area. Tried again at the next
// pass while the creature cannot be built or held.
class CGameEffectReplaceSelf : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REPLACESELF;

    CGameEffectReplaceSelf(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 168: the target leaves its area at its next update, party members
// too. Never ends by itself; the creature's removal takes it away.
class CGameEffectLeaveArea : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_LEAVE_AREA;

    CGameEffectLeaveArea(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CProjectile;

// Gives the summoning visual of a random summon the colour of its param2:
// the plain variants of the animal tables (3 and 4) colour range 0 of a
// cell visual; every other variant, and a visual without cells, keeps its
// own colour.
void ColourSummoningVisual(CProjectile* visual, int32_t param2);


// ---------------------------------------------------------------------------
// Shape, sex, mirror images, name and portrait


// Opcode 53, "ANIMATION_CHANGE": gives the creature the animation of the
// low 16 bits of param1. A permanent change writes param1 into the base
// record and ends; a lasting one stays and builds its animation again at
// every evaluation (the evaluation first rebuilds from the base id).
class CGameEffectAnimationChange : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ANIMATION_CHANGE;
    // Both constructors start without colours: an empty set-up and a null
    // pointer. Code that builds the effect itself may fill colorSetup and
    // point colorSetupPtr at it.
    using CGameEffect::CGameEffect;
    // The copy has colours only when this effect has, and then its pointer
    // points at its own set-up.
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2

    CColorSetup colorSetup;
    CColorSetup* colorSetupPtr = nullptr;   // null or &colorSetup
};

// Opcode 71, "SEXCHANGE": param2 0 swaps the sex of the animation (bit 0x10
// of the base animation id) and the gender 1 <-> 2 of the selectors; param2 1
// sets gender param1 (1 clears the bit, 2 sets it). A permanent change also
// writes the base id and the kept selector and ends; a lasting one works
// again on the restored selectors at every evaluation.
class CGameEffectSexChange : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SEXCHANGE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 103, "NAME": the name's string reference becomes param1; ends.
class CGameEffectName : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NAME;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 107, "PORTRAIT": with param2 0 the portrait becomes the resource;
// ends either way.
class CGameEffectPortrait : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PORTRAIT;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 119, "MIRROR_IMAGE": hands the creature an image count (opcode 159)
// of level / 3 + 2 images, at most 8, with this effect's timing; ends.
class CGameEffectMirrorImage : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MIRROR_IMAGE;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 159: param1 images are left. Sets the mirror-image state and shows
// the count; stays while images are left, ends at 0 or on a dead creature.
// The damage opcode lowers param1 as images take hits.
class CGameEffectMirrorImageCount : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_MIRROR_IMAGE_COUNT;
    using CGameEffect::CGameEffect;
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Allegiance, alignment and behaviour

// What follows changes a creature's selector bytes (allegiance, kind,
// class, alignment) or turns it on its enemy. Each body writes the
// creature's own selector and m_baseTypeAI; what it writes into
// m_startTypeAI is what survives the reset at the start of every
// evaluation, so a permanent change ends the effect and a temporary one
// writes itself again at each evaluation.

// Opcode 55: kills the creature when one of its selector bytes (param2 2..8:
// allegiance, general, race, class, specific, gender, alignment) equals
// param1, or any creature when param1 is 0.
class CGameEffectSlay : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SLAY;

    CGameEffectSlay(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 56: good and evil, law and chaos change places.
class CGameEffectAlignmentReversal : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ALIGNMENTREVERSAL;

    CGameEffectAlignmentReversal(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                 const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    // 0xHL with H and L in 1..3 gives 0x(4-H)(4-L); any other value gives 0.
    static uint8_t ReverseAlignment(uint8_t alignment);

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 57: the alignment becomes the low byte of param2; a permanent
// change shows the creature's own line about it.
class CGameEffectAlignmentChange : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ALIGNMENTCHANGE;

    CGameEffectAlignmentChange(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 72: selector byte param2 (0 allegiance, 1 general, 2 race, 3 class,
// 4 specific, 5 gender, 6 alignment) becomes the low byte of param1.
class CGameEffectAIChange : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_AICHANGE;

    CGameEffectAIChange(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 82: the creature turns hostile and goes after the effect's source
// until the effect's time is up or the source is dead (the work is a
// CEffectStepTurnOnSource); ends after its first application.
class CGameEffectSetAIScript : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SETAISCRIPT;

    CGameEffectSetAIScript(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 110: unless the creature is of the kind param1/param2 names, the
// source gives it an action: param2 7 a random walk, 8 a long random walk,
// otherwise running away from the source.
class CGameEffectRetreatFrom : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RETREAT_FROM;

    CGameEffectRetreatFrom(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Weapons, area view, detection and the inert classes

// Takes the item out of one inventory slot (nothing for an empty slot or a
// slot outside the 47): it is unequipped when its effects are on the
// creature, handed to the game's disposable list, and the best melee weapon
// is chosen when it was the selected one.
// The creature code uses it too.
void DestroyItemInSlot(CGameSprite* creature, int32_t slot);
// Whether the item in the slot has its equipping effects on the creature:
// worn, the weapon in use, or the launcher that weapon shoots from. Only
// such an item is unequipped when it goes: unequipping a copy from the
// backpack would take the effects of an equal item still worn.
bool IsEquippedSlot(CGameSprite& creature, int32_t slot);
// An item taken out of play: the game deletes it at the end of the tick
// (it may still be drawn or read this tick), or at once without a game.
void DisposeItem(CItem* item);

// Opcode 111: kept for the opcode table; it ends at once and does nothing.
class CGameEffectCreateWeapon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CREATE_WEAPON;

    CGameEffectCreateWeapon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 112: destroys the first item of the resource name the creature
// carries; the selected weapon gives way to the fist.
class CGameEffectDestroyWeapon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DESTROY_WEAPON;

    CGameEffectDestroyWeapon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 113: does nothing and stays until its timing ends it.
class CGameEffectEquipWeapon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_EQUIP_WEAPON;

    CGameEffectEquipWeapon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 114: does nothing and stays until its timing ends it.
class CGameEffectDither : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DITHER;

    CGameEffectDither(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                      const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 115: a creature of the alignment group in param2 (0 evil, 1 neutral,
// 2 good) flashes in the group's colour and sounds the group's sound.
class CGameEffectDetectAlignment : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DETECT_ALIGNMENT;

    CGameEffectDetectAlignment(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 117: uncovers the whole map of the area on screen, whichever area
// the creature stands in.
class CGameEffectShowArea : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SHOW_AREA;

    CGameEffectShowArea(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 118: does nothing and stays until its timing ends it.
class CGameEffectShowCreatures : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SHOW_CREATURES;

    CGameEffectShowCreatures(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Item opcodes


// The item bodies below end in the pass that applies them (REPLACE_ITEM
// tries again while no item object can be made). CREATE_ITEM and
// REPLACE_ITEM leave a DESTROY_ITEM (opcode 123) on the creature's timed
// list, delayed until the creating effect would end, so that a timed item
// goes away with its effect; a permanent one leaves none.

// Opcode 26, "REMOVECURSE": param2 1 ends the recurring texts (opcode 211
// and the steps of kind 9) and touches no item; any other value moves every
// cursed item (item flag 0x10) out of its slot into the backpack (dropped at
// the creature's feet when that is full) and chooses the best melee weapon
// again when the weapon in use was among them.
class CGameEffectRemoveCurse : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVECURSE;

    CGameEffectRemoveCurse(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 122, "CREATE_ITEM": a new item of the resource name in the first
// free backpack slot (22..41 for a party member, 17..42 for any other
// creature). A name the key table does not list makes nothing.
class CGameEffectCreateItem : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CREATE_ITEM;

    CGameEffectCreateItem(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 123, "DESTROY_ITEM": destroys the carried item of the resource name
// in the lowest slot (only that one) and has the creature re-evaluate.
class CGameEffectDestroyItem : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DESTROY_ITEM;

    CGameEffectDestroyItem(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 143, "REPLACE_ITEM": a new item of the resource name in slot param1
// (0..46), the item that was there destroyed, the slot equipped.
class CGameEffectReplaceItem : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REPLACE_ITEM;

    CGameEffectReplaceItem(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 149, "IDENTIFY": ends at once and changes nothing.
class CGameEffectIdentify : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_IDENTIFY;

    CGameEffectIdentify(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Polymorph

// Opcode 135: gives the creature the body of the creature resource named by
// `resource` (animation, armour classes, strength, dexterity, constitution
// and attacks) while it keeps its own mind; mage and priest casting and four
// action buttons are locked. The form is built and thrown away at every
// evaluation, since the evaluation rebuilds the statistics each time. An
// empty resource ends every polymorph of the creature.
class CGameEffectPolymorph : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_POLYMORPH;

    CGameEffectPolymorph(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Spell casting, learning and locks

// Opcode 144, "DISABLE_BUTTON": one kind of action button (param2, 0..5)
// is disabled while the effect lasts; the flag is set again at every
// evaluation, since the derived statistics start each one cleared.
class CGameEffectDisableButton : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISABLE_BUTTON;

    CGameEffectDisableButton(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 145, "DISABLE_SPELLTYPE": the creature cannot use mage (0), priest
// (1) or innate (2) spells while the effect lasts; the quick spell buttons of
// that kind are emptied at every evaluation.
class CGameEffectDisableSpellType : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISABLE_SPELLTYPE;

    CGameEffectDisableSpellType(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 146, "CAST_SPELL": the source creature casts the spell at the
// target, at a caster level no lower than the spell's first ability asks.
// Ends at once.
class CGameEffectCastSpell : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CAST_SPELL;

    CGameEffectCastSpell(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 147, "LEARN_SPELL": adds the spell to the known mage (param2 0),
// priest (1) or innate (2) list at the level its name carries. Ends at once.
class CGameEffectLearnSpell : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_LEARN_SPELL;

    CGameEffectLearnSpell(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 148, "CAST_SPELL_POINT": as CAST_SPELL, aimed at the effect's
// target point. Ends at once.
class CGameEffectCastSpellPoint : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CAST_SPELL_POINT;

    CGameEffectCastSpellPoint(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 171: grants one memorised use of an innate ability that the
// resources know. Ends at once.
class CGameEffectAddInnateAbility : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ADD_INNATE_ABILITY;

    CGameEffectAddInnateAbility(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 172: takes one use of an innate ability away. Ends at once.
class CGameEffectRemoveInnateAbility : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_REMOVE_INNATE_ABILITY;

    CGameEffectRemoveInnateAbility(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Sparkle

// Opcode 41: sparkle emitters on the creature, or flying from it toward the
// caster's point; param2's low half picks the shape, param1 the colour set
// (or, with a cell resource, the sparks per tick). Ends at once.
class CGameEffectSparkle : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPARKLE;

    CGameEffectSparkle(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Visual, text, sound and movie opcodes

// Opcode 121: does nothing and stays for its duration.
class CGameEffectVisualAnimationEffect : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_VISUAL_ANIMATION_EFFECT;

    CGameEffectVisualAnimationEffect(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 138: plays animation sequence param2 (low byte); it waits while
// the creature's saved statistics say it is dead.
class CGameEffectSetSequence : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SETSEQUENCE;

    CGameEffectSetSequence(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 139: shows talk-table string param1 (-1 none) with the creature's
// name in its name colour, when the effect texts allow it; ends at once.
class CGameEffectDisplayString : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_DISPLAYSTRING;

    CGameEffectDisplayString(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 140: the glow of spell school param2 (9..16) around the creature,
// shown in the area the player looks at for the ticks the effect has left
// (as a byte); ends at once.
class CGameEffectCastingGlow : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CASTINGGLOW;

    CGameEffectCastingGlow(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 141: the spell-hit visual param2 picks, on the creature in its
// area; ends at once. Values without a visual show nothing.
class CGameEffectVisualSpellHit : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_VISUALSPELLHIT;

    CGameEffectVisualSpellHit(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                              const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 142: ends at once and changes nothing.
class CGameEffectPortraitIcon : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PORTRAITICON;

    CGameEffectPortraitIcon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                            const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 152: plays the movie resource when the key table lists it (param2
// goes to the projector); ends at once.
class CGameEffectPlayMovie : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLAYMOVIE;

    CGameEffectPlayMovie(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 170: the hit overlay param2 picks (1..9), renewed at every
// evaluation while the effect lasts.
class CGameEffectHitOverlay : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HIT_OVERLAY;

    CGameEffectHitOverlay(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 174: plays the sound resource at the creature; ends at once.
class CGameEffectPlaySound : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PLAY_SOUND;

    CGameEffectPlaySound(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Non-cumulative bonuses and the curse

// Bonuses of blessing-type spells that do not stack: however many effects of
// one kind a creature holds, the first in list order acts once per statistics
// pass. Each kind keeps a guard bit of the active state word, which the pass
// starts clear (the active statistics are rebuilt from the base record).
// AID (guard 0x8000000): to-hit, damage and saves by param1, and a hit-point
// bonus of 8 per point fixed at its first application (kept in param2, so a
// reloaded effect keeps it) with a one-time heal of that much on a wounded
// creature. BLESS (guard 0x800000): to-hit, damage and saves by param1, the
// base morale raised by param1 at every pass (kept within 0..20) unless the
// creature's allegiance is 2, and a glow for the seconds left plus 2 on its
// first application. LUCK (guard 0x4000000): luck by param1. CHANT and
// CHANTBAD end at once; DRAW_UPON_HOLY_MIGHT stays and changes nothing.
class CGameEffectNonCumulativeAid : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_AID;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CGameEffectNonCumulativeBless : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_BLESS;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CGameEffectNonCumulativeChant : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_CHANT;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CGameEffectNonCumulativeDrawUponHolyMight : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CGameEffectNonCumulativeLuck : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_LUCK;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

class CGameEffectNonCumulativeChantBad : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_CHANTBAD;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// The mirror of the bless: once per statistics pass (guard bit 0x10 of the
// active state word) THAC0 and the five saves worsen and the damage bonus
// falls by the low byte of param1, all on 8-bit values that wrap. It stays
// for its duration.
class CGameEffectNonCumulativeCurse : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_NON_CUMULATIVE_CURSE;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};


// ---------------------------------------------------------------------------
// Protection spell states

// Opcode 201: one of seventeen spell states chosen by param2. The state may
// set a ward value of the creature, hand it follow-up effects whose strength
// grows with the caster's level for the state's spell, and attaches a
// looping visual of group param2; the ward value and the visual end
// together. States 3 and 16 fizzle while their ward is still up.
class CGameEffectProtectionSpell : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PROTECTION_SPELL;

    CGameEffectProtectionSpell(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                  // 6
};


// ---------------------------------------------------------------------------
// Hit point transfer

// Opcode 192: moves hit points between the caster (sourceId) and the target
// by the low 16 bits of param2: 0 the caster gives, 1 the caster drains, 2
// the two swap, 3 the target gains and the caster loses a percentage of
// their maxima. Dice are added to param1. Three spells are weakened, or lost
// to a saving throw, where the caster stands in one of the magic-altering
// area groups. The other side's loss goes out as a queued damage effect;
// the change shows as floating text. Works once and ends.
class CGameEffectHitPointTransfer : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HIT_POINT_TRANSFER;

    enum Mode : int32_t { MODE_GIVE = 0, MODE_DRAIN = 1, MODE_SWAP = 2, MODE_PERCENT = 3 };
    // The damage kind of what the other side loses.
    static constexpr int32_t DAMAGE_KIND = 0x400000;

    CGameEffectHitPointTransfer(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    // 0 when the caster cannot be read (nothing done); 1 otherwise.
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                  // 6
};


// ---------------------------------------------------------------------------
// Screen shake, flash and tint

// Opcode 193: shakes the view of the visible area by param1 at the
// target's position. Ends at once; the shake lives on by itself.
class CGameEffectScreenShake : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SCREEN_SHAKE;

    CGameEffectScreenShake(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcode 194: flashes the view in the colour param1. Ends at once.
class CGameEffectScreenFlash : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SCREEN_FLASH;

    CGameEffectScreenFlash(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                           const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcode 195: tints the visible area toward the colour param1 and back, or
// (param2 200) turns the running tint back. One tint runs at a time. Ends
// at once.
class CGameEffectScreenTint : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SCREEN_TINT;

    CGameEffectScreenTint(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};


// ---------------------------------------------------------------------------
// Projectile spell

// Opcode 196: launches one of three spell projectiles from the source at
// the target, loaded with the effects it delivers (param2 0: an acid glow,
// tint and visual with damage spread over time, the number of hits growing
// with the target's caster level; 1: a lightning hit of random dice; 2: the
// raising visual, which also flies at the dead). Works once and ends.
class CGameEffectProjectileSpell : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_PROJECTILE_SPELL;

    enum Kind : int32_t { KIND_ACID = 0, KIND_LIGHTNING = 1, KIND_RAISING = 2 };
    static constexpr uint16_t ACID_PROJECTILE = 220;
    static constexpr uint16_t LIGHTNING_PROJECTILE = 224;
    // Ticks between the acid's hits.
    static constexpr uint32_t ACID_HIT_INTERVAL = 75;

    CGameEffectProjectileSpell(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                  // 6
};


// ---------------------------------------------------------------------------
// Blessing and curse aura

// Makes its target the centre of a pulsing aura: the first application
// starts an aura step (kind 6) for the time the effect has left; the effect
// then stays in the list until its time ends and does nothing more.
class CGameEffectBlessCurseAura : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_BLESS_CURSE_AURA;
    using CGameEffect::CGameEffect;

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Kind 6: at its first call and then every period + 1 calls, hands every
// object within `radius` of the holder (the holder too) a six-second bless
// (opcode 130), or the curse (opcode 203) when the object is the holder's
// enemy, each carrying `param1`. It counts down `remaining` by the elapsed
// ticks and ends once that is used up; a holder in no area keeps counting
// but hands out nothing.
class CEffectStepAura : public CEffectStep {
public:
    CEffectStepAura() { kind = KIND_AURA; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1

    uint16_t countdown = 0;    // calls left before the next pulse
    uint16_t radius = 720;     // reach of a pulse, in area units
    uint16_t period = 75;      // countdown's value after a pulse
    int32_t remaining = 0;     // game ticks of life left
    int32_t param1 = 0;        // the amount every pulse effect carries
};


// ---------------------------------------------------------------------------
// Evil-seeking beam

// Opcode 210: starts a beam step (kind 7) on the creature once and stays in
// the list, doing nothing more, until its own time is up.
class CGameEffectEvilBeam : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_EVIL_BEAM;

    CGameEffectEvilBeam(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                        const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Kind 7: every `period` + 1 calls finds the evil objects in a band 120 wide
// reaching `length` ahead of the holder, hands each a copy of the purple
// glow and, to a creature not yet glowing so, a visual. The holder carries
// the beam's state bit while the step lives. Runs on the game tick like
// every step and takes no lock of its own.
class CEffectStepEvilBeam : public CEffectStep {
public:
    static constexpr int DIRECTION_COUNT = 16;
    // 1000 times the unit step of each facing (one per 22.5 degrees; 0 down
    // the screen, 4 left, 8 up, 12 right).
    static constexpr int16_t directionX[DIRECTION_COUNT] = {0,    -383, -707, -924, -1000, -924, -707, -383,
                                                            0,    383,  707,  924,  1000,  924,  707,  383};
    static constexpr int16_t directionY[DIRECTION_COUNT] = {1000, 924,  707,  383,  0,   -383, -707, -924,
                                                            -1000, -924, -707, -383, 0,  383,  707,  924};
    static constexpr uint32_t STATE_BEAM = 0x1000000;
    static constexpr uint16_t DEFAULT_LENGTH = 4320;
    static constexpr uint16_t DEFAULT_PERIOD = 75;

    // The band's four corners for a holder at a point and height facing a
    // direction: the near left and right edge, then the far ones.
    struct Band {
        POINT points[4];
        RECT bounds;
    };

    CEffectStepEvilBeam() { kind = KIND_EVIL_BEAM; }
    ~CEffectStepEvilBeam() override;                                               // 0

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;              // 1
    // Builds the glow the pulses hand out (once, by the creating effect).
    void PrepareGlow(CGameSprite* holder);
    Band BuildBand(const POINT& at, int32_t height, int16_t facing) const;

    uint16_t countdown = 0;                // calls left before the next pulse
    uint16_t length = DEFAULT_LENGTH;      // how far the band reaches
    uint16_t period = DEFAULT_PERIOD;      // countdown after a pulse
    int32_t remaining = 0;                 // ticks of life left
    CGameEffect* glow = nullptr;           // owned; the pulses hand out copies

private:
    void Pulse(CGameSprite* holder);
};


// ---------------------------------------------------------------------------
// Hostile double

// The double's step keeps its two orders by value.

// Opcode 209: conjures a hostile double of the target that steps out of it,
// stalks and strikes it, then returns into it and vanishes; the work is done
// by a step on the target. A target with a character animation (or 0xE041)
// only fizzles. The effect ends after its first pass in every case.
class CGameEffectHostileDouble : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HOSTILE_DOUBLE;

    CGameEffectHostileDouble(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Kind 11: the double's life on its holder. Emerging (phase 255 with
// lifetime left), stalking (phase is the strike reach in squared cells),
// returning (phase 255, lifetime spent). The destructor lets the double go.
class CEffectStepHostileDouble : public CEffectStep {
public:
    static constexpr uint16_t EMERGE_CALLS = 45;
    static constexpr uint8_t NO_REACH = 255;

    CEffectStepHostileDouble() { kind = KIND_HOSTILE_DOUBLE; }
    ~CEffectStepHostileDouble() override;                                          // 0

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;             // 1

    // One-time set-up on the holder: the strike, the orders and the double.
    void Init(CGameSprite* holder);

    // The angle (degrees) the stalking doubles wander by; one for the whole
    // program, shared by every double.
    static int32_t wanderAngle;

    int16_t speed = 0;          // stalking: move scale; returning: countdown drop per call
    uint16_t countdown = 0;     // emerging: calls left; stalking: calls to a strike; returning: approach
    uint16_t period = 75;       // calls between two strikes
    int32_t lifetime = 0;       // game ticks of stalking left
    CGameEffect* damageEffect = nullptr;   // owned; the holder gets copies
    int32_t doubleId = -1;
    CScriptAction approachAction;
    CScriptAction strikeAction;
    uint8_t phase = NO_REACH;
};


// ---------------------------------------------------------------------------
// Hit point and armour bonus

// Opcode 206: raises the maximum hit points by a rolled amount (healed once
// when the effect starts) and improves the armour class by 1, or by 2 with
// an amount from the caster level. Only the first such effect in a pass
// acts. From two spells the source's area can give the target a save
// against the whole effect, halve the amount or cut it to 1.
class CGameEffectHitPointArmorBonus : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_HIT_POINT_ARMOR_BONUS;
    // The flag bits; they live only in the object, never in the record.
    static constexpr uint32_t FLAG_RESISTED = 0x1;         // saved against: ends at once
    static constexpr uint32_t FLAG_AREA_CHECK_DONE = 0x2;  // the source's area was looked at
    static constexpr uint32_t STATE_ACTED = 0x40000000;    // one such effect acted this pass

    CGameEffectHitPointArmorBonus(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                  const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2

    uint32_t flags = 0;

private:
    // False when the target saved against the area's check (the effect is
    // over then).
    bool CheckSourceArea(CGameSprite* target);
    void FixAmount(CGameSprite* target);
    void PlayWarning();
};


// ---------------------------------------------------------------------------
// Scene, markers and recurring text

// The six classes below add no members: their record and the timing step
// are all they keep. Like every effect, they run on the game tick only.

// Opcode 202: does nothing; the effect goes after its first pass. A dice
// class, so the immunity test never reads its dice as a level range.
class CGameEffectInert : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_INERT;

    CGameEffectInert(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                     const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
    int32_t HasProperty() override { return 1; }                                   // 6
};

// Opcode 205: once, outside cut scenes and only on a creature, scrolls the
// view so that the point 45 units (the animation's centre height) above the
// creature's feet is in the middle of the visible area's viewport. param1's
// low 16 bits (signed) are the scroll speed, 0 jumping at once; param2 0
// suspends the view's following of a creature, anything else restores it.
class CGameEffectCenterView : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_CENTER_VIEW;

    CGameEffectCenterView(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                          const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 207: once, enters (param2 0) or leaves (any other param2) the
// spell-visual mode for the visible area, the target as its owner; a
// non-zero param1 holds the music paused while the mode is on.
class CGameEffectSpellVisualMode : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPELL_VISUAL_MODE;

    CGameEffectSpellVisualMode(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 208: while the creature lives, raises the derived flag that gives
// one animation better attacks and damage (m_animationFormBonus); the first
// pass after its death ends the effect.
class CGameEffectAnimationCombatBonus : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_ANIMATION_COMBAT_BONUS;

    CGameEffectAnimationCombatBonus(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                    const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 211: on its first application hands the creature a recurring-text
// step (kind 9), which outlives the effect; the effect itself stays until
// its time ends.
class CGameEffectRecurringText : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_RECURRING_TEXT;

    CGameEffectRecurringText(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                             const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Opcode 212: does nothing while it lasts. Its end, however the effect goes
// (its time runs out, it is removed, its creature is deleted), sets the
// global "Speak_with_Dead" back to 0; nothing is done while no live game
// holds the variables.
class CGameEffectSpeakWithDeadMarker : public CGameEffect {
public:
    static constexpr uint16_t OPCODE = CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER;

    CGameEffectSpeakWithDeadMarker(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                   const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    ~CGameEffectSpeakWithDeadMarker() override;                                    // 0

    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

// Kind 9: every 76 calls, the first call included, the holder plays
// sequence 4 and shows a fixed talk-table text over its head in green. It
// counts calls, not ticks, so a catch-up call shows the text once. It never
// ends by itself: only a stop request or the holder's deletion ends it (its
// holder's death does not). Runs on the game tick only, like every step.
class CEffectStepRecurringText : public CEffectStep {
public:
    CEffectStepRecurringText() { kind = KIND_RECURRING_TEXT; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1

    uint16_t countdown = 0;      // calls left before the next showing
};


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

// Kind 10: every tick puts an attack on the source at the head of the
// creature's action queue; once `remaining` runs out or the source is dead
// the creature's actions and path are dropped. The creature stays hostile.
class CEffectStepTurnOnSource : public CEffectStep {
public:
    CEffectStepTurnOnSource() { kind = KIND_TURN_ON_SOURCE; }

    int32_t Step(CGameSprite* target, int32_t elapsedTicks) override;   // 1

    int32_t remaining = 0;     // ticks left
};
