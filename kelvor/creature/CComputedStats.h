// The computed statistics record of a creature (CComputedStats) that every
// rule, script and effect reads, with its immunity and protection lists and
// its spell-level information.
//
// Every creature holds three computed records: m_derivedStats (in force),
// m_bonusStats (the modifiers one pass over the effects collects) and
// m_previousStats (a snapshot effects read while the first is rebuilt). They
// belong to the creature and are used on the thread that runs it.
#pragma once

#include "mfc/Afx.h"

#include "resource/DkDataTypes.h"

#include "effect/CGameEffect.h"
#include "creature/ccoloreffects.h"

#include <cstdint>

class CAIObjectType;
class CGameSprite;

// One memorisation-information entry of a spell level, as the creature file
// stores it (16 bytes, read and written field by field).
class CMemorizationInfo {
public:
    static constexpr int32_t SIZE = 16;

    uint16_t m_level = 0;                  // spell level; the file counts from 0, a default entry from 1
    uint16_t m_memorizable = 0;            // number of spells that can be memorised
    uint16_t m_memorizableAfterEffects = 0; // the same after effects
    uint16_t m_type = 0;                   // 0 priest, 1 mage, 2 innate
    uint32_t m_firstMemorized = 0;         // index of the level's first memorised spell
    uint32_t m_memorizedCount = 0;         // number of memorised spells
};

// One weapon-immunity entry: the creature is immune to weapons it matches.
// The same 14-byte layout describes the weapon it is matched against.
class CWeaponImmunityEntry {
public:
    static constexpr int32_t SIZE = 14;

    uint16_t m_key = 0;   // weapon (item) type the entry applies to; 0 any
    uint32_t m_flags = 0; // wanted values of the weapon flag bits in the mask
    uint32_t m_mask = 0;  // which of the bits 0x2, 0x10, 0x40, 0x100, 0x200 must agree
    uint32_t m_level = 0; // highest weapon level (enchantment) covered
};

// Projectile type numbers held as pointer-sized values; the list owns nothing.
using CStatPtrList = CPtrList;

// Owned weapon-immunity entries.
class CStatEntryList : public CTypedPtrList<CPtrList, CWeaponImmunityEntry*> {
public:
    CStatEntryList() = default;
    ~CStatEntryList() override;

    // Frees every entry and empties the list.
    void Clear();
    // 1 when any entry matches the weapon, else 0.
    BOOL MatchesAny(const CWeaponImmunityEntry& weapon) const;
};

// Owned object selectors of the creatures this one is protected from.
class CObjectSelectorList : public CTypedPtrList<CPtrList, CAIObjectType*> {
public:
    CObjectSelectorList() = default;
    ~CObjectSelectorList() override;

    // Frees every selector (and its name) and empties the list.
    void Clear();
    // 1 when any selector of the list matches the given one (no extra
    // match flags), else 0.
    BOOL MatchesAny(const CAIObjectType& selector) const;
};

// The computed statistics of a creature. The scalar fields come first, in
// the order of their marshalled image (the first 150 bytes of the record,
// fields on 2-byte boundaries with one padding byte after
// m_resistDamageBit21); the trailing comments give each field's offset in
// that image. The image is written and read field by field.
class CComputedStats {
public:
    static constexpr int32_t SCALAR_IMAGE_SIZE = 150;
    static constexpr int32_t MAGE_LEVELS = 9;
    static constexpr int32_t PRIEST_LEVELS = 6;
    static constexpr int32_t SPELL_LEVELS = 10; // spell-level immunities 0..9
    static constexpr int32_t DISABLED_BUTTONS = 6;
    static constexpr int32_t DISABLED_SPELL_TYPES = 3;
    static constexpr int32_t LIST_BLOCK_SIZE = 10;
    // Highest statistic id GetStat knows; higher ids read 0.
    static constexpr int32_t LAST_STAT = 79;

    // State bits of m_stateFlags; a dead creature keeps only DEAD_KEEP_MASK.
    static constexpr uint32_t STATE_DEAD = 0x800;
    static constexpr uint32_t DEAD_KEEP_MASK = 0xAC0;

    // Class ids (the rule tables' row keys); any other id means no class.
    enum : uint8_t {
        CLASS_NONE = 0,
        CLASS_MAGE = 1,
        CLASS_FIGHTER = 2,
        CLASS_CLERIC = 3,
        CLASS_THIEF = 4,
        CLASS_BARD = 5,
        CLASS_PALADIN = 6,
        CLASS_FIGHTER_MAGE = 7,
        CLASS_FIGHTER_CLERIC = 8,
        CLASS_FIGHTER_THIEF = 9,
        CLASS_FIGHTER_MAGE_THIEF = 10,
        CLASS_DRUID = 11,
        CLASS_RANGER = 12,
        CLASS_MAGE_THIEF = 13,
        CLASS_CLERIC_MAGE = 14,
        CLASS_CLERIC_THIEF = 15,
        CLASS_FIGHTER_DRUID = 16,
        CLASS_FIGHTER_MAGE_CLERIC = 17,
        CLASS_CLERIC_RANGER = 18,
    };

    // Builds the containers and leaves the record cleared (level tables at
    // their defaults, flag arrays 0).
    CComputedStats();
    // Builds the containers and reloads from the arguments (see Reload).
    CComputedStats(const uint8_t* pBaseStats, CMemorizationInfo* const* ppMageInfo,
                   CMemorizationInfo* const* ppPriestInfo);
    // Destroys the containers; the owning ones free their elements.
    ~CComputedStats();

    // Refills the record from a creature's base-statistics block (the 776
    // bytes of creature-file offsets 8..783; creature-file offset 8 at index
    // 0) and from 9 mage and 6 priest memorisation-info pointers (either
    // array, and each pointer, may be null).
    void Reload(const uint8_t* pBaseStats, CMemorizationInfo* const* ppMageInfo,
                CMemorizationInfo* const* ppPriestInfo);
    // Every scalar 0, containers emptied, level tables at their defaults,
    // the movement blocks 0; the flag arrays are left as they are.
    void Clear();
    // A copy of other; owned elements are copied, never shared.
    CComputedStats& operator=(const CComputedStats& other);
    // Adds the modifiers of other (the bonus record), then ApplyLimits.
    CComputedStats& operator+=(const CComputedStats& other);
    // Clamps the fields that have limits.
    void ApplyLimits();
    // Statistic id 1..79 (signed fields sign-extended); other ids 0.
    int32_t GetStat(int16_t nId) const;
    // Allocates the 150-byte scalar image (the caller frees it) and fills it.
    void MarshalScalars(uint8_t*& pBuffer, int32_t& nSize) const;
    // Reads the scalars back from a 150-byte image, except
    // m_perClassProgress, m_experienceMage and m_experienceThief.
    void UnmarshalScalars(const uint8_t* pImage);

    // ---- Class levels and experience. Class ids count by their low 8 bits.
    // The level byte of one component of a class combination.
    uint8_t GetClassLevel(uint8_t nClassId, uint8_t nComponentId) const;
    void SetClassLevel(uint8_t nClassId, uint8_t nComponentId, uint8_t nValue);
    // The experience pool of one component.
    uint32_t* GetExperiencePtr(uint8_t nComponentId);
    // The experience that counts for one component.
    uint32_t GetClassExperience(uint8_t nClassId, uint8_t nComponentId, uint8_t nClassA, uint8_t nClassB);
    uint8_t GetAverageLevel(uint8_t nClassId) const;
    uint8_t GetHighestLevel(uint8_t nClassId) const;
    uint8_t GetFighterLevel(uint8_t nClassId) const;
    uint8_t GetMageLevel(uint8_t nClassId) const;
    uint8_t GetThiefLevel(uint8_t nClassId) const;
    uint8_t GetPriestLevel(uint8_t nClassId) const;
    // The levels at which priest and wizard spells are cast.
    uint8_t GetPriestCasterLevel(uint8_t nClassId) const;
    uint8_t GetWizardCasterLevel(uint8_t nClassId) const;

    // ---- Scalar fields -----------------------------------------------------
    uint32_t m_stateFlags = 0;         // 0
    uint16_t m_maxHitPoints = 0;       // 4
    int16_t m_armorClass = 0;          // 6
    // Armour-class modifiers by the attack's damage kind.
    int16_t m_acCrushingMod = 0;       // 8
    int16_t m_acMissileMod = 0;        // 10
    int16_t m_acPiercingMod = 0;       // 12
    int16_t m_acSlashingMod = 0;       // 14
    int8_t m_thac0 = 0;                // 16
    uint8_t m_numberOfAttacks = 0;     // 17: 6 and up stand for half attacks
    int8_t m_saveVsDeath = 0;          // 18
    int8_t m_saveVsWands = 0;          // 19
    int8_t m_saveVsPoly = 0;           // 20
    int8_t m_saveVsBreath = 0;         // 21
    int8_t m_saveVsSpell = 0;          // 22
    // Resistances, percent.
    int8_t m_resistFire = 0;           // 23
    int8_t m_resistCold = 0;           // 24
    int8_t m_resistElectricity = 0;    // 25
    int8_t m_resistAcid = 0;           // 26
    int8_t m_resistMagic = 0;          // 27
    int8_t m_resistMagicFire = 0;      // 28
    int8_t m_resistMagicCold = 0;      // 29
    int8_t m_resistSlashing = 0;       // 30
    int8_t m_resistCrushing = 0;       // 31
    int8_t m_resistPiercing = 0;       // 32
    int8_t m_resistMissile = 0;        // 33
    int8_t m_lore = 0;                 // 34
    int8_t m_lockPicking = 0;          // 35
    int8_t m_stealth = 0;              // 36
    int8_t m_findTraps = 0;            // 37
    int8_t m_pickPockets = 0;          // 38
    int8_t m_fatigue = 0;              // 39
    int8_t m_intoxication = 0;         // 40
    int8_t m_luck = 0;                 // 41
    int8_t m_tracking = 0;             // 42
    // Levels of the first, second and third class; with m_perClassProgress
    // the fighter, mage and thief levels.
    uint8_t m_level1 = 0;              // 43
    uint8_t m_level2 = 0;              // 44
    uint8_t m_level3 = 0;              // 45
    uint8_t m_sex = 0;                 // 46
    int8_t m_strength = 0;             // 47
    int8_t m_strengthExtra = 0;        // 48
    int8_t m_intelligence = 0;         // 49
    int8_t m_wisdom = 0;               // 50
    int8_t m_dexterity = 0;            // 51
    int8_t m_constitution = 0;         // 52
    int8_t m_charisma = 0;             // 53
    uint32_t m_xpValue = 0;            // 54
    // The experience pool; with m_perClassProgress the fighter pool.
    uint32_t m_experience = 0;         // 58
    uint32_t m_gold = 0;               // 62
    uint32_t m_moraleBreak = 0;        // 66
    uint32_t m_moraleRecoveryTime = 0; // 70: in units of 15 ticks
    uint16_t m_reputation = 0;         // 74
    uint8_t m_hatedRace = 0;           // 76
    int8_t m_damageBonus = 0;          // 77
    // Percent chance that casting a wizard or priest spell fails.
    uint8_t m_spellFailureMage = 0;    // 78
    uint8_t m_spellFailurePriest = 0;  // 79
    // Percent applied to the duration of wizard and priest spell effects;
    // 100 leaves them unchanged.
    uint8_t m_spellDurationModMage = 100;   // 80
    uint8_t m_spellDurationModPriest = 100; // 81
    int16_t m_turnUndeadLevel = 0;     // 82
    int16_t m_backstabMultiplier = 0;  // 84
    int16_t m_layOnHandsAmount = 0;    // 86
    // 32-bit flags set to 1 by state effects.
    uint32_t m_held = 0;               // 88
    uint32_t m_polymorphed = 0;        // 92
    uint32_t m_spareFlag = 0;          // 96: nothing sets it
    uint32_t m_overlaySanctry = 0;     // 100
    uint32_t m_sanctuary = 0;          // 104
    uint32_t m_overlayWebEnt = 0;      // 108
    uint32_t m_overlayMinorGlobe = 0;  // 112
    uint32_t m_overlayShield = 0;      // 116
    uint32_t m_overlayGrease = 0;      // 120
    uint32_t m_stateFlag70 = 0;        // 124
    uint8_t m_translucency = 0;        // 128: 0 opaque
    uint8_t m_encumbrance = 0;         // 129: 0, 1 or 2
    uint8_t m_missileThac0Bonus = 0;   // 130
    int8_t m_resistMagicDamage = 0;    // 131
    int8_t m_resistDamageBit21 = 0;    // 132 (133 is padding)
    uint32_t m_animationFormBonus = 0; // 134
    // 1 when the creature keeps fighter, mage and thief progress apart.
    uint32_t m_perClassProgress = 0;   // 138
    uint32_t m_experienceMage = 0;     // 142
    uint32_t m_experienceThief = 0;    // 146

    // ---- Containers ------------------------------------------------------------
    CStatPtrList m_projectileImmunities;   // projectile type numbers
    CEffectList m_effectImmunities;        // effects the creature is immune to
    CObjectSelectorList m_protectionSelectors;
    uint32_t m_spellLevelImmunities[SPELL_LEVELS] = {}; // 1: immune to spells of that level
    CStatEntryList m_weaponImmunities;
    CColorRangeList m_colorRanges;
    CColorEffectList m_colorEffects;

    // ---- Spell-level information (mage levels 1..9, priest levels 1..6) ----
    CMemorizationInfo m_mageLevelInfo[MAGE_LEVELS];
    CMemorizationInfo m_priestLevelInfo[PRIEST_LEVELS];

    // ---- Flag arrays -------------------------------------------------------------
    uint32_t m_disabledButtons[DISABLED_BUTTONS] = {};         // 1: action button 0..5 disabled
    uint32_t m_disabledSpellTypes[DISABLED_SPELL_TYPES] = {};  // 1: wizard, priest, innate casting disabled

    // ---- Movement blocks and regeneration ---------------------------------------
    // Set to 1 by state effects; while either block is set the creature
    // cannot move. Not statistics that scripts read, and not part of the
    // scalar image.
    uint32_t m_webHeld = 0;      // held in a web (its overlay stops the walk too)
    uint32_t m_immobilized = 0;  // held in place by any other effect
    // 1: hit points come back at the fast pace of the constitution table.
    uint32_t m_fastRegeneration = 0;

private:
    // Empties the seven containers (freeing owned elements) and the
    // spell-level immunities.
    void ClearContainers();
};
