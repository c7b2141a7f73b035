// The rule tables: every 2DA table and IDS list of the game's rules, loaded
// once when the game-state object is built and only read afterwards (no lock
// guards them), and the rule lookups that turn classes, levels, abilities and
// other values into table keys and combine the cells by the game's rules.
//
// The tables are public members named by their resource names; other code
// reads their cells directly. A missing resource leaves its table empty, so
// every cell of it answers the table's default value (the empty text).
#pragma once

#include "app/C2daTable.h"
#include "script/CCompiledScript.h"
#include "resource/DkDataTypes.h"
#include "sound/DkSound.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CAIObjectType;
class CComputedStats;
class CGameSprite;
class CItem;

// The single classes of a class id in the order the rules list them
// (FIGHTER_MAGE_THIEF: fighter, mage, thief), ended by 0; an id outside 1..18
// has none.
const uint8_t* GetClassComponents(uint8_t classId);

class CRuleTables {
public:
    // Resource types of the two kinds of table.
    static constexpr uint16_t TableResourceType = 1012;
    static constexpr uint16_t IdsResourceType = 1008;

    // Loads every member by its resource name (Instant with its direct index
    // by id).
    CRuleTables();
    ~CRuleTables();
    CRuleTables(const CRuleTables&) = delete;
    CRuleTables& operator=(const CRuleTables&) = delete;

    // ---- Class, kit, race and alignment keys and their texts ----------------------------
    // A kit of 0x4000 asks for the plain class key; a school bit of a mage
    // gives the school's key.
    CString GetClassKey(uint8_t classId, uint16_t kit);
    CString GetRaceKey(uint8_t race);
    CString GetAlignmentKey(uint8_t alignment);
    // BAD_REPUTATION below 10, GOOD_REPUTATION from 10.
    CString GetReputationKey(uint16_t reputation);
    // BAD_POWER below 10, GOOD_POWER from 10.
    CString GetPowerKey(uint16_t reputation);
    // The class id of two single classes in either order; false (and the
    // output untouched) for a pair without a combination.
    bool GetMultiClass(uint8_t firstClass, uint8_t secondClass, uint8_t& classId);
    // Whether a mage of the school (kit) may be of the race; kit 0 asks
    // whether the race may be a mage at all.
    bool IsMageSchoolAllowed(uint16_t kit, uint8_t race);
    // The class's player-visible name for buttons and for the character
    // information; both set the MAGESCHOOL and FIGHTERTYPE tokens first.
    void GetClassLabel(uint8_t classId, uint16_t kit, CString& sText);
    void GetClassText(uint8_t classId, uint16_t kit, CString& sText);
    void GetRaceText(uint8_t race, CString& sText);
    // Always the empty text.
    void GetClassNameText(uint8_t classId, CString& sText);
    void GetAlignmentText(uint8_t alignment, CString& sText);
    void GetGenderText(uint8_t gender, CString& sText);

    // ---- Experience and levels ------------------------------------------------------------
    // Experience needed for a level under a class key (XPLevel, then the
    // lvl21pls step per level beyond 20); compared as unsigned, -1 never
    // reached.
    uint32_t GetExperienceForKeyLevel(const CString& sClassKey, uint8_t level);
    // The same for a single class id; 0 for any other id.
    uint32_t GetExperienceForLevel(uint8_t classId, uint8_t level);
    // Raises one class of the record as far as its experience allows.
    void RaiseClassLevel(uint8_t classId, uint8_t singleClass, uint8_t currentClass, uint8_t previousClass,
                         CComputedStats& stats);
    // Raises every class level of the creature that its experience allows;
    // levels are never lowered.
    void SetLevelsFromExperience(const CAIObjectType& type, CComputedStats& stats);
    // The xpcap cell of the current class's key; -1 for a class id of 0 or
    // above 18.
    int32_t GetExperienceCap(const CAIObjectType& type);

    // ---- THAC0, saving throws, backstab and lay on hands ----------------------------------
    int32_t GetClassThac0(uint8_t classId, uint8_t singleClass, const CComputedStats& stats);
    int32_t GetThac0(const CAIObjectType& type, const CComputedStats& stats);
    // sSaveName: DEATH, WANDS, POLY, BREATH or SPELL.
    int32_t GetClassSavingThrow(uint8_t classId, uint8_t singleClass, const CComputedStats& stats,
                                const CString& sSaveName);
    // 0 to 20, racial constitution bonus included.
    int32_t GetSavingThrow(const CAIObjectType& type, const CComputedStats& stats, int32_t constitution,
                           const CString& sSaveName);
    int32_t GetBackstabMultiplier(const CAIObjectType& type, const CComputedStats& stats);
    int32_t GetLayOnHandsAmount(const CAIObjectType& type, const CComputedStats& stats);

    // ---- Hit points -------------------------------------------------------------------------
    // One level's hit points; sides must not be 0.
    int32_t RollDice(int32_t sides, int32_t count, int32_t level, int32_t minimum, int32_t modifier);
    // Hit points of levels oldLevel + 1 to newLevel from a hit-dice table.
    int32_t RollLevelHitPoints(const C2daTable& table, int32_t oldLevel, int32_t newLevel, int32_t minimum,
                               int32_t divisor);
    int32_t GetClassHitPointGain(uint8_t classId, uint8_t singleClass, const CComputedStats& oldStats,
                                 const CComputedStats& newStats, int32_t minimum, int32_t divisor);
    // The HPCONBon cell of the class id's column and the MIN_ROLL cell.
    void GetConstitutionBonus(uint8_t classId, int32_t constitution, int32_t& bonus, int32_t& minimum);
    int32_t GetConHitPointBonus(const CAIObjectType& type, const CComputedStats& stats, int32_t constitution);
    // Rolled hit points gained between the records, without the
    // constitution bonus.
    int32_t GetHitPointGain(const CAIObjectType& type, const CComputedStats& oldStats,
                            const CComputedStats& newStats, int32_t constitution);
    int32_t RollDiceSum(int32_t sides, int32_t count, int32_t bonus, int32_t multiplier);

    // ---- Thief skills, proficiencies, lore and ability rules ---------------------------------
    // Skills in the order pick pockets, open locks, find traps, stealth.
    void GetThiefSkillModifiers(const CAIObjectType& type, const CComputedStats& stats, int32_t& pickPockets,
                                int32_t& openLocks, int32_t& findTraps, int32_t& stealth);
    // Adds the modifiers to the skills, clamped to 0..127.
    void ApplyThiefSkillModifiers(const CAIObjectType& type, const CComputedStats& stats, int8_t& pickPockets,
                                  int8_t& openLocks, int8_t& findTraps, int8_t& stealth);
    // Sets all four to 0; the first two arguments are ignored.
    void GetKitSkillModifiers(int32_t ignored1, int32_t ignored2, int8_t& pickPockets, int8_t& openLocks,
                              int8_t& findTraps, int8_t& stealth);
    void GetBardPickPockets(int32_t level, int32_t& value);
    void GetRangerStealth(int32_t level, int32_t& value);
    int32_t GetProficiencySlotsForLevels(uint8_t classId, int32_t oldLevel, int32_t newLevel);
    int32_t GetProficiencySlotGain(const CAIObjectType& type, const CComputedStats& oldStats,
                                   const CComputedStats& newStats);
    // 0 to 127.
    int32_t GetLore(const CAIObjectType& type, const CComputedStats& stats);
    int32_t GetLoreBonus(int32_t firstValue, int32_t secondValue);
    // MIN_STR, MIN_DEX, MIN_CON, MIN_INT, MIN_WIS, MIN_CHR of AbDCScRq and of
    // AbDCDsRq.
    void GetDualClassRequirements(uint8_t classId, uint16_t kit, int32_t& minStr, int32_t& minDex,
                                  int32_t& minCon, int32_t& minInt, int32_t& minWis, int32_t& minChr);
    void GetDualClassTargetRequirements(uint8_t classId, uint16_t kit, int32_t& minStr, int32_t& minDex,
                                        int32_t& minCon, int32_t& minInt, int32_t& minWis, int32_t& minChr);
    // The Alignmnt cell; non-zero allows.
    int32_t IsAlignmentAllowed(uint8_t classId, uint8_t alignment);
    // INTMOD columns 1 and 2 at the record's intelligence.
    int32_t GetIntelligenceModifier1(const CComputedStats& stats);
    int32_t GetIntelligenceModifier2(const CComputedStats& stats);
    // IntoxCON columns 0, 1, 2 at row constitution - 1.
    void GetIntoxicationValues(int32_t constitution, int32_t& increment, int32_t& secondValue, int32_t& maximum);

    // ---- Spell slots and spell lists ---------------------------------------------------------
    int32_t GetMaxPriestSpells(const CAIObjectType& type, const CComputedStats& stats, int32_t spellLevel,
                               int32_t& wisdomBonus);
    int32_t GetMaxMageSpells(const CAIObjectType& type, const CComputedStats& stats, uint16_t kit,
                             int32_t spellLevel);
    int32_t GetPriestSpellCount(int32_t spellLevel);
    int32_t GetMageSpellCount(int32_t spellLevel);
    // "SPPR%d%02d" and "SPWI%d%02d" of the level and index + 1.
    CResourceName GetPriestSpellResRef(int32_t spellLevel, int32_t index);
    CResourceName GetMageSpellResRef(int32_t spellLevel, int32_t index);

    // ---- Start, reputation, stores, sounds, descriptions ------------------------------------
    void GetStartArea(CResourceName& area, POINT& point);
    POINT GetStartPosition(int32_t partySlot);
    uint8_t GetStartingReputation(uint8_t alignment);
    // Always 0.
    int32_t GetStartingGold(CGameSprite* pSprite);
    // percentage = percentage x (REPMODST + CHRMODST) / 100, unsigned.
    void ApplyStorePriceModifiers(uint8_t charisma, uint16_t reputation, uint32_t& percentage);
    int32_t GetDonationFactor(int32_t amount);
    int32_t GetRaiseDeadCost(const CAIObjectType& type, const CComputedStats& stats);
    int32_t GetEncounterChance(uint16_t number);
    DWORD GetReputationTextRef(uint16_t row);
    DWORD GetCharacterSoundNumber(int32_t customSet, int32_t soundNumber, uint8_t gender);
    // The CSOUND entry; true when it carried the '!' mark (removed).
    bool GetCharacterSoundEntry(CString& sEntry, int32_t soundNumber);
    // kind 0..5: FIST, DAGGER, HAMMER, AXE, CLUB, BOW; 0 when not a number.
    int32_t GetWeaponKindAllowed(const CString& sRowName, int32_t kind);
    int32_t GetItemExclusion(CItem* pItem);
    DWORD GetTooltipRef(const CResourceName& name, int32_t number);
    void GetScriptDescription(const CString& sScriptName, CString& sTitle, CString& sDescription);
    CString GetStatDescription(int32_t statistic);
    CString GetMovieDescription(const CResourceName& movie);
    CString GetSpellDescription(const CResourceName& spell);
    CString GetSpellSoundEffect(const CResourceName& spell);
    // The string references a switch table picks by race, class and
    // reputation, one per column; a new list owned by the caller. The power
    // name is the first power cell that is not NONE (else empty).
    CList<int32_t, int32_t>* ResolveSwitchTable(const CResourceName& table, uint8_t race, uint8_t classId,
                                                uint16_t reputation, CResourceName& powerName);
    int32_t GetDefaultFour();

    // ---- Sound channel and reverb tables -----------------------------------------------------
    int32_t GetChannelReverbFlag(int32_t channel);
    float GetChannelReverbMix(int32_t channel, int32_t preset);
    // Fills the three reals (and the environment number when its name is
    // found) of row preset modulo the row count; returns that row.
    int32_t GetReverbPreset(CReverbPreset& preset, int32_t presetNumber);

    // ---- Key texts: class, school, race, alignment and reputation keys, and
    // the column and row names the lookups pass -------------------------------------------
    static const char* const MAGE;
    static const char* const FIGHTER;
    static const char* const CLERIC;
    static const char* const THIEF;
    static const char* const BARD;
    static const char* const PALADIN;
    static const char* const FIGHTER_MAGE;
    static const char* const FIGHTER_CLERIC;
    static const char* const FIGHTER_THIEF;
    static const char* const FIGHTER_MAGE_THIEF;
    static const char* const DRUID;
    static const char* const RANGER;
    static const char* const MAGE_THIEF;
    static const char* const CLERIC_MAGE;
    static const char* const CLERIC_THIEF;
    static const char* const FIGHTER_DRUID;
    static const char* const FIGHTER_MAGE_CLERIC;
    static const char* const CLERIC_RANGER;
    static const char* const ABJURER;
    static const char* const CONJURER;
    static const char* const DIVINER;
    static const char* const ENCHANTER;
    static const char* const ILLUSIONIST;
    static const char* const INVOKER;
    static const char* const NECROMANCER;
    static const char* const TRANSMUTER;
    static const char* const HUMAN;
    static const char* const ELF;
    static const char* const HALF_ELF;
    static const char* const DWARF;
    static const char* const HALFLING;
    static const char* const GNOME;
    static const char* const TIEFLING;
    static const char* const L_G;
    static const char* const L_N;
    static const char* const L_E;
    static const char* const N_G;
    static const char* const N_N;
    static const char* const N_E;
    static const char* const C_G;
    static const char* const C_N;
    static const char* const C_E;
    static const char* const GOOD_REPUTATION;
    static const char* const BAD_REPUTATION;
    static const char* const GOOD_POWER;
    static const char* const BAD_POWER;
    static const char* const DEATH;
    static const char* const WANDS;
    static const char* const POLY;
    static const char* const BREATH;
    static const char* const SPELL;
    static const char* const XPGAP;
    static const char* const VALUE;
    static const char* const SIDES;
    static const char* const ROLLS;
    static const char* const MODIFIER;
    static const char* const WARRIOR;
    static const char* const OTHER;
    static const char* const MIN_ROLL;
    static const char* const PICK_POCKETS;
    static const char* const OPEN_LOCKS;
    static const char* const FIND_TRAPS;
    static const char* const STEALTH;
    static const char* const FIRST_LEVEL;
    static const char* const RATE;
    static const char* const MIN_STR;
    static const char* const MIN_DEX;
    static const char* const MIN_CON;
    static const char* const MIN_INT;
    static const char* const MIN_WIS;
    static const char* const MIN_CHR;
    static const char* const PRIEST;
    static const char* const START_AREA;
    static const char* const START_XPOS;
    static const char* const START_YPOS;
    static const char* const MALE;
    static const char* const FEMALE;
    static const char* const CUSTOM_SET_FORMAT; // "CUSTOM%d"
    static const char* const FIST;
    static const char* const DAGGER;
    static const char* const HAMMER;
    static const char* const AXE;
    static const char* const CLUB;
    static const char* const BOW;
    static const char* const NONE;
    static const char* const TITLE;
    static const char* const DESCRIPTION;
    static const char* const CUSTOM;
    static const char* const SOUND_EFFECT;
    static const char* const SWITCH;
    static const char* const DEFAULT;
    static const char* const RACE;
    static const char* const CLASS;
    static const char* const REPUTATION;
    static const char* const MAGESCHOOL_TOKEN;
    static const char* const FIGHTERTYPE_TOKEN;
    static const char* const SCRIPT_TOKEN;

    // ---- The tables, in load order ---------------------------------------------------------
    C2daTable RModCHR;
    C2daTable RModRep;
    C2daTable Reputati;
    CIdsSymbolList NoDecode;
    C2daTable Profs;
    C2daTable ProfsMax;
    C2daTable SKillRac;
    C2daTable SkillDex;
    C2daTable SkillBrd;
    C2daTable SkillRng;
    C2daTable AbRaceRq;
    C2daTable AbRaceAd;
    C2daTable AbClasRq;
    C2daTable AbDCScRq;
    C2daTable AbDCDsRq;
    C2daTable SavePrs;
    C2daTable SaveWar;
    C2daTable SaveWiz;
    C2daTable SaveRog;
    C2daTable SaveCnDH;
    C2daTable SaveCnG;
    C2daTable HPWar;
    C2daTable HPWiz;
    C2daTable HPPrs;
    C2daTable HPRog;
    C2daTable HPCONBon;
    C2daTable StrtGold;
    C2daTable THAC0;
    C2daTable MxSplPrs;
    C2daTable MxSplPal;
    C2daTable MxSplRan;
    C2daTable MxSplWiz;
    C2daTable MxSplBrd;
    C2daTable MxSplWIS;
    C2daTable Backstab;
    C2daTable XPLevel;
    C2daTable LayHands;
    CIdsSymbolList Instant;
    C2daTable MONSUM01;
    C2daTable MONSUM02;
    C2daTable MONSUM03;
    C2daTable ANISUM01;
    C2daTable ANISUM02;
    C2daTable STRMOD;
    C2daTable STRMODEX;
    C2daTable INTOXMOD;
    C2daTable FATIGMOD;
    C2daTable EFFTEXT;
    C2daTable INTERACT;
    C2daTable SPELLS;
    C2daTable TOOLTIP;
    C2daTable STARTARE;
    C2daTable STARTPOS;
    C2daTable SPRKLCLR;
    C2daTable MONTHS;
    C2daTable YEARS;
    C2daTable DEXMOD;
    C2daTable PDIALOG;
    C2daTable CHARSND;
    C2daTable RNDTREAS;
    C2daTable RNDMAGIC;
    C2daTable RNDSCROL;
    C2daTable INTERDIA;
    C2daTable INTMOD;
    C2daTable DONARUMR;
    C2daTable CLASWEAP;
    C2daTable AREALINK;
    C2daTable CACHVALD;
    C2daTable ScrpDesc;
    C2daTable StatDesc;
    C2daTable MastArea;
    C2daTable MoviDesc;
    C2daTable SpelDesc;
    C2daTable BntyChnc;
    C2daTable NPCLevel;
    C2daTable Death;
    C2daTable Alignmnt;
    C2daTable REPMODST;
    C2daTable repstart;
    C2daTable xpcap;
    C2daTable WSPECIAL;
    C2daTable WSPATCK;
    C2daTable Lore;
    C2daTable LoreBon;
    C2daTable CHRMODST;
    C2daTable RaisDead;
    C2daTable HAPPY;
    C2daTable RepTxt;
    C2daTable Portrait;
    C2daTable IntoxCON;
    C2daTable CSOUND;
    C2daTable itemexcl;
    C2daTable mapname;
    C2daTable wisxpbon;
    C2daTable lvl21pls;
    C2daTable HPInit;
    C2daTable WMapLay;
    C2daTable SNDCHANN;
    C2daTable REVERB;
    CIdsSymbolList EAXENVIR;

private:
    // The (class id, single class) pairs a per-class rule works on: the
    // current class alone for a dual-classed creature whose left class does
    // not count again; fighter, mage and thief under per-class progress; the
    // components of the class id otherwise.
    struct CClassSet {
        int count = 0;
        uint8_t classId[3] = {};
        uint8_t single[3] = {};
    };
    static CClassSet GetRuleClasses(const CAIObjectType& type, const CComputedStats& stats);

    // Cell readers: a number as "%d" reads it (0 when the cell does not
    // begin with one), a real as "%f" reads it (0.0 likewise).
    static int32_t CellInt(const C2daTable& table, const CString& column, const CString& row);
    static int32_t CellInt(const C2daTable& table, int32_t column, int32_t row);
    static double CellReal(const C2daTable& table, int32_t column, int32_t row);
    static int32_t ParseInt(const CString& text);
    // A number as a key: "%d".
    static CString Key(int32_t value);
    // The talk-table text of a string reference (empty for -1 or without
    // talk tables).
    static CString FetchText(DWORD strRef);
};
