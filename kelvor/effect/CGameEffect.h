// effect/: effects and their opcodes.
//
// The effect system: the 48-byte effect record kept in items, spells,
// creatures and saved games, the effect object every opcode class derives
// from, the creature's effect lists and the per-tick step objects. Everything
// here runs on the game-tick thread and takes no lock.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "resource/DkDataTypes.h"
#include "sound/DkSound.h"

class CGameSprite;

// The stored form of an effect. In a file or message it is 48 bytes,
// little-endian, unpacked; it is read and written field by field, never as a
// native struct.
class CGameEffectRecord {
public:
    static constexpr uint32_t RECORD_SIZE = 48;

    uint16_t opcode = 0;         // 0..212, the key of the effect factory
    uint8_t target = 0;          // target kind
    uint8_t power = 0;           // level 0..9 of the carrying spell
    int32_t param1 = 0;
    int32_t param2 = 0;
    uint16_t timing = 0;         // low byte the timing mode; 0x100 dispellable
    int32_t duration = 0;        // seconds or ticks by mode; ticks left when stored in a list
    uint16_t probability = 0;    // takes hold when a roll of 0..99 is at most this
    uint8_t resource[8] = {};    // resource name, upper case, NUL-padded, no terminator
    int32_t diceCount = 0;       // dice classes: number of dice; others: maximum target level
    int32_t diceSides = 0;       // dice classes: sides of a die; others: minimum target level
    int32_t saveType = 0;        // saves that avoid the effect: 1 spell, 2 breath, 4 death, 8 wands, 16 polymorph
    int32_t saveBonus = 0;
    int32_t special = 0;         // opcode-specific; delay in ticks for timing mode 3
};

// Prepares a record that code builds for itself: sets the opcode, zeroes
// bytes 2 to 17 and 28 to 47, sets the probability to 100 and leaves the
// resource name as it is.
void InitEffectRecord(CGameEffectRecord& record, uint16_t opcode);
// The same, then sets the two parameters, the timing and the duration; the
// resource name is left as it is.
void InitEffectRecord(CGameEffectRecord& record, uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                      int32_t duration);
// Reads the 48-byte stored form (little-endian, field by field).
void ReadEffectRecord(const uint8_t* pData, CGameEffectRecord& record);
// Writes the 48-byte stored form at pData, the mirror of ReadEffectRecord.
void WriteEffectRecord(const CGameEffectRecord& record, uint8_t* pData);

// The base of every opcode class. Whoever holds the pointer owns the effect:
// the caller of the factory or of Copy, then the effect list that keeps it.
class CGameEffect {
public:
    // Timing modes (timing without the dispellable flag).
    enum TimingMode : uint16_t {
        TIMING_DURATION = 0,            // for duration seconds
        TIMING_PERMANENT = 1,
        TIMING_WHILE_EQUIPPED = 2,      // while its source lasts
        TIMING_DELAYED_DURATION = 3,
        TIMING_DELAYED_PERMANENT = 4,
        TIMING_DELAYED_EQUIPPED = 5,
        TIMING_DELAY_DURATION = 6,      // running delay of mode 3
        TIMING_DELAY_PERMANENT = 7,     // running delay of mode 4
        TIMING_DELAY_EQUIPPED = 8,      // running delay of mode 5
        TIMING_RUNNING = 0x1000,        // running for a time; duration is the end tick
    };
    static constexpr uint16_t TIMING_DISPELLABLE = 0x100;

    // The opcode numbers: the stored names for 0..153, the class names after
    // that. 61 and 176..185 have no class; 188..191 share one.
    enum Opcode : uint16_t {
        OPCODE_AC = 0,
        OPCODE_ATTACKNO = 1,
        OPCODE_AWAKEN = 2,
        OPCODE_BERSERK = 3,
        OPCODE_CALM = 4,
        OPCODE_CHARM = 5,
        OPCODE_CHR = 6,
        OPCODE_COLORCHANGE = 7,
        OPCODE_COLORGLOW_SOLID = 8,
        OPCODE_COLORGLOW_PULSE = 9,
        OPCODE_CON = 10,
        OPCODE_CUREPOISON = 11,
        OPCODE_DAMAGE = 12,
        OPCODE_DEATH = 13,
        OPCODE_DEFROST = 14,
        OPCODE_DEX = 15,
        OPCODE_HASTE = 16,
        OPCODE_HEAL = 17,
        OPCODE_HITPOINTS = 18,
        OPCODE_INT = 19,
        OPCODE_INVISIBLE = 20,
        OPCODE_LORE = 21,
        OPCODE_LUCK = 22,
        OPCODE_MORALE = 23,
        OPCODE_PANIC = 24,
        OPCODE_POISON = 25,
        OPCODE_REMOVECURSE = 26,
        OPCODE_RESISTACID = 27,
        OPCODE_RESISTCOLD = 28,
        OPCODE_RESISTELECTRICITY = 29,
        OPCODE_RESISTFIRE = 30,
        OPCODE_RESISTMAGIC = 31,
        OPCODE_RESURRECT = 32,
        OPCODE_SAVEVSDEATH = 33,
        OPCODE_SAVEVSWANDS = 34,
        OPCODE_SAVEVSPOLY = 35,
        OPCODE_SAVEVSBREATH = 36,
        OPCODE_SAVEVSSPELL = 37,
        OPCODE_SILENCE = 38,
        OPCODE_SLEEP = 39,
        OPCODE_SLOW = 40,
        OPCODE_SPARKLE = 41,
        OPCODE_SPELLMEMORIZATIONMAGE = 42,
        OPCODE_STONETOFLESH = 43,
        OPCODE_STR = 44,
        OPCODE_STUN = 45,
        OPCODE_UNSTUN = 46,
        OPCODE_VISIBLE = 47,
        OPCODE_VOCALIZE = 48,
        OPCODE_WIS = 49,
        OPCODE_SINGLECOLORPULSEALL = 50,
        OPCODE_COLORTINT_SOLID = 51,
        OPCODE_COLORLIGHT_SOLID = 52,
        OPCODE_ANIMATION_CHANGE = 53,
        OPCODE_THAC0 = 54,
        OPCODE_SLAY = 55,
        OPCODE_ALIGNMENTREVERSAL = 56,
        OPCODE_ALIGNMENTCHANGE = 57,
        OPCODE_DISPELEFFECTS = 58,
        OPCODE_SKILLSTEALTH = 59,
        OPCODE_CASTINGFAILURE = 60,
        OPCODE_SPELLMEMORIZATIONCLERIC = 62,
        OPCODE_INFRAVISION = 63,
        OPCODE_INFRAVISIONOFF = 64,
        OPCODE_BLUR = 65,
        OPCODE_TRANSLUCENT = 66,
        OPCODE_SUMMON = 67,
        OPCODE_UNSUMMON = 68,
        OPCODE_NONDETECTION = 69,
        OPCODE_ENDNONDETECTION = 70,
        OPCODE_SEXCHANGE = 71,
        OPCODE_AICHANGE = 72,
        OPCODE_DAMAGEMOD = 73,
        OPCODE_BLINDNESS = 74,
        OPCODE_CUREBLINDESS = 75,
        OPCODE_FEEBLEMINDEDNESS = 76,
        OPCODE_CUREFEEBLEMINDEDNESS = 77,
        OPCODE_DISEASE = 78,
        OPCODE_CUREDISEASE = 79,
        OPCODE_DEAFNESS = 80,
        OPCODE_CUREDEAFNESS = 81,
        OPCODE_SETAISCRIPT = 82,
        OPCODE_IMMUNITYTOPROJECTILE = 83,
        OPCODE_RESISTMAGICFIRE = 84,
        OPCODE_RESISTMAGICCOLD = 85,
        OPCODE_RESISTSLASHING = 86,
        OPCODE_RESISTCRUSHING = 87,
        OPCODE_RESISTPIERCING = 88,
        OPCODE_RESISTMISSILE = 89,
        OPCODE_SKILLLOCKPICKING = 90,
        OPCODE_SKILLTRAPS = 91,
        OPCODE_SKILLPICKPOCKET = 92,
        OPCODE_FATIGUE = 93,
        OPCODE_INTOXICATION = 94,
        OPCODE_SKILLTRACKING = 95,
        OPCODE_LEVEL = 96,
        OPCODE_STREXTRA = 97,
        OPCODE_REGENERATION = 98,
        OPCODE_DURATIONMOD = 99,
        OPCODE_PROTECTIONFROMCREATURE = 100,
        OPCODE_IMMUNITYTOEFFECT = 101,
        OPCODE_IMMUNITYTOSPELLLEVEL = 102,
        OPCODE_NAME = 103,
        OPCODE_XP = 104,
        OPCODE_GOLD = 105,
        OPCODE_MORALEBREAK = 106,
        OPCODE_PORTRAIT = 107,
        OPCODE_REPUTATION = 108,
        OPCODE_HOLD_CREATURE = 109,
        OPCODE_RETREAT_FROM = 110,
        OPCODE_CREATE_WEAPON = 111,
        OPCODE_DESTROY_WEAPON = 112,
        OPCODE_EQUIP_WEAPON = 113,
        OPCODE_DITHER = 114,
        OPCODE_DETECT_ALIGNMENT = 115,
        OPCODE_DISPEL_INVISIBLE = 116,
        OPCODE_SHOW_AREA = 117,
        OPCODE_SHOW_CREATURES = 118,
        OPCODE_MIRROR_IMAGE = 119,
        OPCODE_IMMUNITY_TO_WEAPON = 120,
        OPCODE_VISUAL_ANIMATION_EFFECT = 121,
        OPCODE_CREATE_ITEM = 122,
        OPCODE_DESTROY_ITEM = 123,
        OPCODE_TELEPORT = 124,
        OPCODE_KNOCK = 125,
        OPCODE_MOVEMENT_RATE = 126,
        OPCODE_RANDOM_SUMMON = 127,
        OPCODE_CONFUSION = 128,
        OPCODE_NON_CUMULATIVE_AID = 129,
        OPCODE_NON_CUMULATIVE_BLESS = 130,
        OPCODE_NON_CUMULATIVE_CHANT = 131,
        OPCODE_NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT = 132,
        OPCODE_NON_CUMULATIVE_LUCK = 133,
        OPCODE_PETRIFICATION = 134,
        OPCODE_POLYMORPH = 135,
        OPCODE_FORCE_VISIBLE = 136,
        OPCODE_NON_CUMULATIVE_CHANTBAD = 137,
        OPCODE_SETSEQUENCE = 138,
        OPCODE_DISPLAYSTRING = 139,
        OPCODE_CASTINGGLOW = 140,
        OPCODE_VISUALSPELLHIT = 141,
        OPCODE_PORTRAITICON = 142,
        OPCODE_REPLACE_ITEM = 143,
        OPCODE_DISABLE_BUTTON = 144,
        OPCODE_DISABLE_SPELLTYPE = 145,
        OPCODE_CAST_SPELL = 146,
        OPCODE_LEARN_SPELL = 147,
        OPCODE_CAST_SPELL_POINT = 148,
        OPCODE_IDENTIFY = 149,
        OPCODE_DETECTTRAPS = 150,
        OPCODE_REPLACESELF = 151,
        OPCODE_PLAYMOVIE = 152,
        OPCODE_SANCTUARY = 153,
        OPCODE_WEB_ENTANGLE = 154,
        OPCODE_MINOR_GLOBE = 155,
        OPCODE_SPELL_SHIELD = 156,
        OPCODE_WEB_HOLD = 157,
        OPCODE_GREASE = 158,
        OPCODE_MIRROR_IMAGE_COUNT = 159,
        OPCODE_REMOVE_SANCTUARY = 160,
        OPCODE_REMOVE_PANIC = 161,
        OPCODE_REMOVE_HOLD = 162,
        OPCODE_RESTORE_MOVEMENT_RATE = 163,
        OPCODE_REMOVE_INTOXICATION = 164,
        OPCODE_IMMOBILIZE = 165,
        OPCODE_MAGIC_RESISTANCE_BONUS = 166,
        OPCODE_SET_HIT_BONUS = 167,
        OPCODE_LEAVE_AREA = 168,
        OPCODE_IMMUNITY_TO_PORTRAIT_ICON = 169,
        OPCODE_HIT_OVERLAY = 170,
        OPCODE_ADD_INNATE_ABILITY = 171,
        OPCODE_REMOVE_INNATE_ABILITY = 172,
        OPCODE_POISON_RESISTANCE = 173,
        OPCODE_PLAY_SOUND = 174,
        OPCODE_HOLD_CREATURE_TYPE = 175,
        OPCODE_STATE_FLAGS = 186,
        OPCODE_SPELL_VISUAL = 187,
        OPCODE_SPELL_VISUAL_FLAGS_FIRST = 188,
        OPCODE_SPELL_VISUAL_FLAGS_LAST = 191,
        OPCODE_HIT_POINT_TRANSFER = 192,
        OPCODE_SCREEN_SHAKE = 193,
        OPCODE_SCREEN_FLASH = 194,
        OPCODE_SCREEN_TINT = 195,
        OPCODE_PROJECTILE_SPELL = 196,
        OPCODE_PLACEHOLDER197 = 197,
        OPCODE_PLACEHOLDER198 = 198,
        OPCODE_PLACEHOLDER199 = 199,
        OPCODE_PLACEHOLDER200 = 200,
        OPCODE_PROTECTION_SPELL = 201,
        OPCODE_INERT = 202,
        OPCODE_NON_CUMULATIVE_CURSE = 203,
        OPCODE_BLESS_CURSE_AURA = 204,
        OPCODE_CENTER_VIEW = 205,
        OPCODE_HIT_POINT_ARMOR_BONUS = 206,
        OPCODE_SPELL_VISUAL_MODE = 207,
        OPCODE_ANIMATION_COMBAT_BONUS = 208,
        OPCODE_HOSTILE_DOUBLE = 209,
        OPCODE_EVIL_BEAM = 210,
        OPCODE_RECURRING_TEXT = 211,
        OPCODE_SPEAK_WITH_DEAD_MARKER = 212,
    };

    static constexpr int OPCODE_COUNT = 213;         // opcodes 0..212
    static constexpr int OPCODE_NAME_COUNT = 172;    // names of opcodes 0..171
    static constexpr int NAME_COLOR_COUNT = 115;

    // From a record: copies the fourteen record fields (the resource name
    // put in order: bytes after the first NUL become NUL, letters upper
    // case), the source, source id and target point.
    CGameEffect(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint);
    // From values, in this order; the resource name is put in order as
    // above; the target point and target id stay unset.
    CGameEffect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, uint32_t duration,
                const POINT& source, int32_t sourceId, uint8_t target, uint16_t probability, uint8_t power,
                const CResourceName& resource, int32_t diceCount, int32_t diceSides, int32_t saveType,
                int32_t saveBonus, int32_t special);
    CGameEffect(const CGameEffect&) = delete;
    CGameEffect& operator=(const CGameEffect&) = delete;

    virtual ~CGameEffect() = default;                                              // 0
    // A new object of the same class with the same record fields, source,
    // source id and target point; the base version is an assertion failure.
    virtual CGameEffect* Copy();                                                   // 1
    // The opcode's work: 1 as a rule, 0 stops the rest of the list pass. The
    // base version is an assertion failure.
    virtual int32_t ApplyEffect(CGameSprite* target);                              // 2
    // The shared timing step; no class replaces it.
    virtual int32_t ProcessTiming(CGameSprite* target);                            // 3
    virtual void OnActivate(CGameSprite* /*target*/) {}                            // 4
    // Saving throw and magic resistance from the target's six roll bytes
    // (death, wands, polymorph, breath, spell, magic resistance): 1 the
    // effect goes on, 0 it was saved or resisted.
    virtual int32_t CheckSave(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                              uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll); // 5
    // 1 in the dice classes (opcodes 6, 12, 17, 18, 22 and 186 to 202); the
    // base answers by the opcode.
    virtual int32_t HasProperty();                                                 // 6
    virtual void OnActivateLate(CGameSprite* /*target*/) {}                        // 7

    // The effect factory: an object of the record's opcode class. A record
    // whose diceSides is -1 is changed to 0 in the caller's record itself.
    static CGameEffect* CreateEffect(CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                     const POINT& targetPoint);
    // True when the factory builds an object for the opcode (false for 61,
    // 176..185 and past 212).
    static bool HasOwnClass(uint16_t opcode);

    // A new record (owned by the caller) of the fourteen record fields,
    // duration as it now stands.
    CGameEffectRecord* GetRecord();
    // Equal opcode, param1, param2, timing, duration, source, sourceId,
    // target, probability and power.
    int32_t operator==(const CGameEffect& other) const;
    // As operator== but source and sourceId only when sameSource is set.
    int32_t Matches(const CGameEffect& other, int32_t sameSource) const;
    // Plays a sound resource at the target creature (channel 15, height 0).
    BOOL PlaySound(const CResourceName& name, CGameSprite* target);

    // The immunity test run once when a creature is handed the effect:
    // probability, saving throw (unless skipSave), immunities, level range;
    // starts the effect. 1 when it takes hold.
    int32_t CheckImmunity(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                          uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll, int32_t skipSave);
    // 1 when the running time or the delay has come.
    int32_t IsTimerDue();

    // The record's fields, in record order.
    uint16_t opcode;
    uint8_t target;
    uint8_t power;                 // opcode 12 may raise it, at most to 127
    int32_t param1;
    int32_t param2;
    uint16_t timing;               // the timing step rewrites the low byte, keeps 0x100
    uint32_t duration;             // after the first timing step an absolute game tick
    uint16_t probability;
    CResourceName resource;
    int32_t diceCount;
    int32_t diceSides;
    int32_t saveType;
    int32_t saveBonus;
    int32_t special;
    // The object's own members.
    POINT source = {-1, -1};       // area point the effect came from
    int32_t sourceId = -1;         // the object that caused the effect
    int32_t targetId = -1;         // the object the carrying spell was aimed at
    int32_t done = 0;              // finished: the holder deletes it
    int32_t permanentApplied = 0;  // the body changed base statistics in this pass
    CSoundObject sound;
    int32_t durationSeconds = 0;   // duration as it was at construction
    POINT targetPoint = {-1, -1};  // area point the effect was aimed at
    // For an effect kept in an immunity list: every effect of the same
    // opcode (and param2) matches it.
    int32_t matchOpcode = 0;
    int32_t matchOpcodeParam2 = 0;
    int32_t firstApply = 1;        // until the body has done its one-time work
    CResourceName sourceResource;  // the spell or item that produced the effect

    // The opcode name table (names of opcodes 0..171, the stored texts with
    // their padding); nothing looks anything up in it.
    static const CString opcodeNameTable[OPCODE_NAME_COUNT];
    // The colour of a creature's name in effect texts (COLORREF), by its
    // third base colour.
    static const DWORD nameColorTable[NAME_COLOR_COUNT];


protected:
    // The copy every class's Copy makes: a new T built by the record
    // constructor from GetRecord (timing and duration as they now stand), this
    // effect's source, source id and target point. The copy starts afresh:
    // firstApply 1, done 0, durationSeconds the current duration, no target
    // id, a silent sound; only a damage effect (opcode 12) keeps its
    // sourceResource. Classes with members of their own set those afterwards.
    template <class T>
    T* CopyAs()
    {
        CGameEffectRecord* pRecord = GetRecord();
        T* pCopy = new T(*pRecord, source, sourceId, targetPoint);
        delete pRecord;
        KeepOnCopy(*pCopy);
        return pCopy;
    }

private:
    // What a copy takes over beyond the record: the sourceResource of opcode 12.
    void KeepOnCopy(CGameEffect& copy) const;
};

// An owning list of effects in insertion order: removing an element or
// destroying the list deletes the effect. The positions are members so that
// a body running inside a pass can remove other elements safely.
class CEffectList : public CTypedPtrList<CPtrList, CGameEffect*> {
public:
    explicit CEffectList(int nBlockSize = 10) : CTypedPtrList<CPtrList, CGameEffect*>(nBlockSize) {}
    ~CEffectList() override;
    CEffectList(const CEffectList&) = delete;
    CEffectList& operator=(const CEffectList&) = delete;

    // Deletes every effect and empties the list.
    void Clear();
    // Runs every element's timing step; 1 when every step that ran answered
    // non-zero. Removes the finished elements.
    int32_t ProcessEffects(CGameSprite* target);
    // Removes and deletes the first element matching the effect (Matches
    // with sameSource 0); 1 when one was found. During a pass the current
    // element is only marked done (the pass removes it), and nextPosition
    // moves on past a removed element; the same holds for the two below.
    int32_t RemoveEffect(CGameEffect* effect);
    // Removes and deletes every element of the opcode (and of param2 unless
    // it is -1) except the one at keptPosition.
    void RemoveAllOfOpcode(uint16_t opcode, POSITION keptPosition, int32_t param2);
    // Removes and deletes every element (only the dispellable ones when
    // dispellableOnly is set) except the one at keptPosition; ends a running
    // pass after the current element.
    void RemoveAll(POSITION keptPosition, int32_t dispellableOnly);
    int32_t SetParam1OfOpcode(uint16_t opcode, int32_t value);
    int32_t AnyTimerDue();
    // 1 when an element is equal to the effect, or matches it by opcode (or
    // by opcode and param2) as its match flags allow.
    int32_t IsImmune(CGameEffect* effect);
    // The stored form: 48 bytes per element, each duration made relative to
    // the game clock (end tick minus the clock, signed). Answers the byte
    // size; a non-empty list stores a new buffer (owned by the caller) in
    // data, an empty one leaves data as it was.
    uint32_t Marshal(uint8_t** data);
    // Appends the effects of a stored form, the game clock added back to each
    // duration; stored screen tints (opcode 195) are dropped. A size that is
    // no multiple of 48 is damaged data: its whole records are read, the
    // rest ignored.
    void Unmarshal(const uint8_t* data, uint32_t size);

    POSITION nextPosition = nullptr;     // during a pass: the element the pass goes on with
    POSITION currentPosition = nullptr;  // during a pass: the element whose timing step runs
    int32_t permanentChanged = 0;        // the last pass saw an effect change base statistics

private:
    // Removes and deletes the element at here (pos: the position after it),
    // or marks it done when it is the current element of a running pass.
    void DiscardAt(POSITION here, POSITION pos);
};

// A piece of work an effect body leaves on a creature, run once per game
// tick from the creature's step list until it is done or asked to stop.
class CEffectStep {
public:
    // Step kinds, the key for stopping steps by kind.
    enum Kind : int16_t {
        KIND_COLOR_PULSE = 2,
        KIND_POISON = 3,
        KIND_DISEASE = 4,
        KIND_REGENERATION = 5,
        KIND_AURA = 6,
        KIND_EVIL_BEAM = 7,
        KIND_UNUSED = 8,
        KIND_RECURRING_TEXT = 9,
        KIND_TURN_ON_SOURCE = 10,
        KIND_HOSTILE_DOUBLE = 11,
    };

    CEffectStep() = default;
    CEffectStep(const CEffectStep&) = delete;
    CEffectStep& operator=(const CEffectStep&) = delete;

    virtual ~CEffectStep() = default;                                              // 0
    // One step of work after a number of elapsed game ticks; the result is
    // not used. The base version is an assertion failure.
    virtual int32_t Step(CGameSprite* target, int32_t elapsedTicks);               // 1

    int32_t done = 0;            // set by the step itself when its work is over
    int32_t stopRequested = 0;   // set from outside to end the step
    int16_t kind = 0;            // set by each concrete constructor
    int32_t sourceId = -1;       // source of the effect that created the step
};

// A creature's step objects in creation order (not owning: the creature's
// destructor deletes what is left).
class CEffectStepList : public CTypedPtrList<CPtrList, CEffectStep*> {
public:
    explicit CEffectStepList(int nBlockSize = 10) : CTypedPtrList<CPtrList, CEffectStep*>(nBlockSize) {}

    // Sets stopRequested on every step of the kind; deletes nothing.
    void StopAllOfKind(int16_t kind);
};

// Plays a sound resource at a creature for every machine: a sound message to
// the others, a temporary sound here.
void PlayEffectSoundAt(const CResourceName& name, CGameSprite* creature);
