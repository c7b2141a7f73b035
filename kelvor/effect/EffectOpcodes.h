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
    static constexpr uint16_t OPCODE = 0;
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
    static constexpr uint16_t OPCODE = 1;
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
    static constexpr uint16_t OPCODE = 6;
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
    static constexpr uint16_t OPCODE = 10;
    CGameEffectCon(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
        : CGameEffect(record, source, sourceId, targetPoint)
    {
    }
    CGameEffect* Copy() override;                                                  // 1
    int32_t ApplyEffect(CGameSprite* target) override;                             // 2
};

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
