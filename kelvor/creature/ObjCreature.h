// creature/: creatures, computed statistics, floating text and colour effects.
//
// The creature: CGameSprite, the class of every creature in the game world
// (party members, companions, monsters, the creatures of scripts and spawn
// points), with the small records it owns: its spell list entries, its
// equipment record and the holders through which creators demand creature
// and exported-character resources.
//
// Threads: everything runs on the game-tick thread (thread index 0) except
// the render, the markers, the portrait frame, the map dot and the locator
// arrow, which the main thread calls inside the area's render (the area's
// list lock held, the creature held shared with thread index 1) and which
// only read game state. The path-search request (m_pathRequest) and the two
// request lists of the game are read and changed only under the game's
// search-request lock, since the path-search thread shares them.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "resource/DkDataTypes.h"
#include "sound/DkSound.h"
#include "resource/DkTlkTbl.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"

#include "script/CAIObjectType.h"
#include "object/CGameAIBase.h"
#include "effect/CGameEffect.h"
#include "game/CGameStatsSprite.h"
#include "object/CTargetMarker.h"
#include "animation/ObjAnimation.h"
#include "worldscreen/ZvVtxButtonArray.h"

#include <cstdint>

class CCreResource;
class CChrResource;
class CCompiledScript;
class CDisplayMode;
class CGameArea;
class CGameEffect;
class CGameSprite;
class CItem;
class CParticleCloud;
class CProjectile;
class CScriptAction;
class CSearchRequest;
class CSpell;
class CSpellVisualCell;
class CColorSetup;
struct DDSURFACEDESC;

// ---- Creature file records ------------------------------------------------------------

// A known spell: the creature file's 12-byte known-spell entry.
class CKnownSpell {
public:
    CResourceName m_resRef;
    // Level counted from 0.
    uint16_t m_level = 0;
    // 0 priest, 1 mage, 2 innate ability.
    uint16_t m_type = 0;
};

// A memorised copy of a known spell: the creature file's 12-byte
// memorised-spell entry. Flag bit 0: ready to cast; bit 1: kept off the
// action bar's spell lists (the ability is disabled). Only the low 16 bits
// are used.
class CMemorizedSpell {
public:
    enum : uint32_t { FLAG_READY = 0x1, FLAG_DISABLED = 0x2 };

    CResourceName m_resRef;
    uint32_t m_flags = 0;
};

// ---- Equipment --------------------------------------------------------------------------

// The creature's 47 owned item slots with their fixed roles, the weapon in
// use and the creature that owns the record.
class CGameSpriteEquipment {
public:
    enum : uint8_t {
        NUM_SLOTS = 47,
        // 0..9 worn equipment.
        SLOT_FIRST_WORN = 0,
        SLOT_LAST_WORN = 9,
        // The default weapon, made when the item tables are read.
        SLOT_DEFAULT_WEAPON = 10,
        // 11..16 the quiver.
        SLOT_FIRST_QUIVER = 11,
        SLOT_LAST_QUIVER = 16,
        // 17..21 the quick items.
        SLOT_FIRST_QUICK_ITEM = 17,
        SLOT_LAST_QUICK_ITEM = 21,
        // 22..41 the inventory.
        SLOT_FIRST_INVENTORY = 22,
        SLOT_LAST_INVENTORY = 41,
        // A weapon here takes the place of all four weapon slots.
        SLOT_OVERRIDE_WEAPON = 42,
        // 43..46 the weapon slots, one per quick weapon button.
        SLOT_FIRST_WEAPON = 43,
        SLOT_LAST_WEAPON = 46,
    };
    // The creature file's item-slot table: 48 entries (46 slot positions, the
    // selected weapon and its ability); an empty position holds 0xFFFF, a
    // selected default weapon 1000. An item-table entry is 20 bytes.
    enum : uint32_t {
        SLOT_TABLE_ENTRIES = 48,
        SLOT_TABLE_SIZE = 96,
        SLOT_TABLE_SELECTED_WEAPON = 46,
        SLOT_TABLE_SELECTED_ABILITY = 47,
        SLOT_TABLE_EMPTY = 0xFFFF,
        SLOT_TABLE_DEFAULT_WEAPON = 1000,
        ITEM_ENTRY_SIZE = 20,
    };

    // All slots empty, the default weapon slot selected with ability 0.
    CGameSpriteEquipment() = default;
    // Clear without unequipping.
    ~CGameSpriteEquipment();

    CGameSpriteEquipment(const CGameSpriteEquipment&) = delete;
    CGameSpriteEquipment& operator=(const CGameSpriteEquipment&) = delete;

    // With bUnequip, first unequips the selected weapon and the worn items
    // from the owner; then deletes every item; slot 10 selected, ability 0.
    void Clear(BOOL bUnequip);
    // Fills the slots from the creature file's item-slot table (changed in
    // place) and item table, equips the worn items and the selected weapon
    // and makes the default weapon.
    void ReadItemTables(uint16_t* pSlotTable, const BYTE* pItemTable, uint32_t nItemCount, CGameSprite* pCreature);
    // Builds the two tables for the creature file writer; the item table is
    // a new array owned by the caller, null when no item is written.
    void WriteItemTables(uint16_t* pSlotTable, BYTE** ppItemTable, uint32_t* pItemCount);

    // The default weapons' item names, by companion index + 1 (the first
    // for any creature that is no companion).
    static const char* const DEFAULT_WEAPONS[9];

    CItem* m_items[NUM_SLOTS] = {};
    uint8_t m_selectedWeapon = SLOT_DEFAULT_WEAPON;
    uint16_t m_selectedAbility = 0;
    CGameSprite* m_owner = nullptr;

private:
    // Puts a new default weapon for the companion index in slot 10.
    CItem* MakeDefaultWeapon(int32_t nCompanion);
    void ReadSelection(const uint16_t* pSlotTable);
    void EquipSelectedWeapon(CGameSprite* pCreature);
};

// ---- Resource holders ---------------------------------------------------------------------

// Holder of one creature resource (type 1009) for a creature's creator:
// construct it from the name, pass Demand and GetDataSize to the creature's
// constructor, then Release.
class CCreatureResourceHolder {
public:
    CCreatureResourceHolder() = default;
    // Takes the resource object of the name and requests it.
    explicit CCreatureResourceHolder(const CResourceName& name);
    // Cancels the request and gives the resource object back.
    ~CCreatureResourceHolder();

    CCreatureResourceHolder(const CCreatureResourceHolder&) = delete;
    CCreatureResourceHolder& operator=(const CCreatureResourceHolder&) = delete;

    // The creature file, or null without a resource or with a wrong signature.
    BYTE* Demand();
    // The data size; 0 without a resource or when the demand fails.
    uint32_t GetDataSize();
    // Releases one demand.
    void Release();

    // 1 while the holder has requested the resource.
    BOOL m_requested = FALSE;
    CCreResource* m_pResource = nullptr;
    CResourceName m_name;
};

// Holder of one exported-character resource (type 1016, "CHR V1.0"), used by
// the exported-character reader: construct it from the name, Demand or
// GetDataSize, then Release each demand.
class CChrResourceHolder {
public:
    CChrResourceHolder() = default;
    // Takes the resource object of the name and requests it.
    explicit CChrResourceHolder(const CResourceName& name);
    // Cancels the request and gives the resource object back.
    ~CChrResourceHolder();

    CChrResourceHolder(const CChrResourceHolder&) = delete;
    CChrResourceHolder& operator=(const CChrResourceHolder&) = delete;

    // The data, or null without a resource or without valid data.
    BYTE* Demand();
    // The data size; 0 without a resource or without valid data.
    uint32_t GetDataSize();
    // Drops one demand when there is a resource.
    void Release();

    BOOL m_requested = FALSE;
    CChrResource* m_pResource = nullptr;
    CResourceName m_name;
};

// ---- Creature ---------------------------------------------------------------------------

// Stamped when a creature joins the party: a value that joining turns from 0
// into -1, and the game time of the first join.
class CJoinTimer {
public:
    int32_t m_value = 0;
    uint32_t m_time = 0;
};


// One of the six state overlays ("Sanctry", "WebEntD", "MinorGlb",
// "SpShield", "GreaseD", "WebEntD").
struct CGameSpriteStateOverlay {
    uint8_t m_shown = 0;
    CCellImage m_image;
};

// What the creature targets: an object id (-1 none) and a point (x -1 none).
struct CGameSpriteTarget {
    int32_t m_id = -1;
    POINT m_point = {-1, -1};
};

class CGameSprite : public CGameAIBase {
public:
    // ---- Constants ----

    // The creature file "CRE V1.2": the 8-byte signature, the 776-byte base
    // block kept in m_baseStats, the 104-byte footer, then the tables.
    enum : uint32_t {
        FILE_SIGNATURE_SIZE = 8,
        BASE_STATS_SIZE = 776,
        FILE_FOOTER_SIZE = 104,
        FILE_HEADER_SIZE = 888,
        KNOWN_SPELL_ENTRY_SIZE = 12,
        MEMORIZATION_ENTRY_SIZE = 16,
        MEMORIZED_SPELL_ENTRY_SIZE = 12,
        EFFECT_ENTRY_SIZE = 48,
        ATTACHED_EFFECT_ENTRY_SIZE = 36,
        PARTY_RECORD_SIZE = 360,
        AREA_ACTOR_SIZE = 272,
    };
    // Creature-file offsets of the fields that the creature reads or writes
    // in m_baseStats (m_baseStats[0] is file offset BASE_STATS_OFFSET).
    enum : uint32_t {
        BASE_STATS_OFFSET = 0x008,
        OFS_NAME = 0x008,
        OFS_SECOND_NAME = 0x00C,
        OFS_FLAGS = 0x010,
        OFS_XP_VALUE = 0x014,
        OFS_EXPERIENCE = 0x018,
        OFS_GOLD = 0x01C,
        OFS_STATE_FLAGS = 0x020,
        OFS_HIT_POINTS = 0x024,
        OFS_MAX_HIT_POINTS = 0x026,
        OFS_ANIMATION_ID = 0x028,
        OFS_COLORS = 0x02C,
        OFS_SMALL_PORTRAIT = 0x034,
        OFS_LARGE_PORTRAIT = 0x03C,
        OFS_REPUTATION = 0x044,
        // Armour class: the natural value and the one in use.
        OFS_ARMOR_CLASS = 0x046,
        OFS_ARMOR_CLASS_EFFECTIVE = 0x048,
        // Five save bytes (death, wands, polymorph, breath, spell), then
        // eleven signed resistance bytes (fire to missile), as the computed
        // statistics order them.
        OFS_SAVE_VS_DEATH = 0x054,
        OFS_RESIST_FIRE = 0x059,
        OFS_PROFICIENCY_POINTS = 0x064,
        // Five skill bytes: lore, lock picking, stealth, find traps, pick
        // pockets.
        OFS_LORE = 0x066,
        OFS_FATIGUE = 0x06B,
        OFS_INTOXICATION = 0x06C,
        OFS_LUCK = 0x06D,
        OFS_PROFICIENCIES = 0x06E,
        OFS_SOUND_SET = 0x0A4,
        // The three class-level bytes.
        OFS_LEVEL1 = 0x234,
        OFS_LEVEL2 = 0x235,
        OFS_LEVEL3 = 0x236,
        OFS_SEX = 0x237,
        // The ability scores: strength with its percentage, then
        // intelligence, wisdom, dexterity, constitution, charisma.
        OFS_STRENGTH = 0x238,
        OFS_STRENGTH_EXTRA = 0x239,
        OFS_INTELLIGENCE = 0x23A,
        OFS_CHARISMA = 0x23E,
        OFS_MORALE = 0x23F,
        OFS_MORALE_BREAK = 0x240,
        OFS_SCRIPT_LEVEL0 = 0x248,
        OFS_SCRIPT_LEVEL4 = 0x250,
        OFS_SCRIPT_LEVEL5 = 0x258,
        OFS_SCRIPT_LEVEL6 = 0x260,
        OFS_SCRIPT_LEVEL7 = 0x268,
        OFS_INSIDE_TRIGGER = 0x288,
        OFS_WARD_GROUPS = 0x28C,
        OFS_ATTACHED_EFFECTS_OFFSET = 0x294,
        OFS_ATTACHED_EFFECTS_SIZE = 0x298,
        OFS_EXPERIENCE_MAGE = 0x29C,
        OFS_EXPERIENCE_THIEF = 0x2A0,
        // The death variable: a 32-character name, NUL-padded, counted in
        // "KAPUTZ" when the creature dies (creature flag bits 0x20, 0x40).
        OFS_DEATH_VARIABLE = 0x2A4,
        // Four signed bytes: the increments of the "GOOD", "LAW", "LADY" and
        // "MURDER" variables when the creature dies (creature flag bits
        // 0x400, 0x800, 0x1000 and 0x2000 apply them).
        OFS_ALIGNMENT_MODIFIERS = 0x2C4,
        // The ten signed 16-bit counters of GetCounter and SetCounter, kept
        // in the base record so that they are saved with the creature.
        OFS_COUNTERS = 0x2C8,
        OFS_ANIMATION_SIZE = 0x2DD,
        OFS_COLOR_COUNT = 0x2DF,
        OFS_ANIMATION_FLAGS = 0x2E0,
        OFS_COLOR_VALUES = 0x2E4,
        OFS_COLOR_LEADS = 0x2F2,
        OFS_COLOR_ENTRIES = 0x2F5,
    };
    // Spell lists: m_knownSpells 0..5 priest levels 1..6, 6..14 mage levels
    // 1..9, 15 innate abilities.
    enum : uint8_t {
        NUM_PRIEST_LEVELS = 6,
        NUM_MAGE_LEVELS = 9,
        NUM_KNOWN_SPELL_LISTS = 16,
        KNOWN_LIST_FIRST_MAGE = 6,
        KNOWN_LIST_INNATE = 15,
    };
    enum : uint8_t {
        SOUND_SET_SIZE = 100,
        NUM_LOCAL_VALUES = 24,
        NUM_QUICK_WEAPONS = 4,
        NUM_QUICK_SPELLS = 3,
        NUM_QUICK_ITEMS = 5,
        NUM_STATE_OVERLAYS = 6,
        MAX_ATTACHED_EFFECTS = 10,
        NUM_COUNTERS = 10,
    };

    // ---- Construction ----

    // Builds the creature from a whole creature file and the creator's
    // placement values, registers it and reads the file.
    CGameSprite(const BYTE* pData, uint32_t nSize, uint16_t nSpawnedFlag = 0, uint32_t nExpiryTime = 0xFFFFFFFF,
                uint16_t nWanderRange = 0, uint16_t nHomeRange = 0, uint32_t nScheduleHours = 0x7FFFFFFF,
                int32_t nHomeX = -1, int32_t nHomeY = -1, uint16_t nFacing = 0);

    CGameSprite(const CGameSprite&) = delete;
    CGameSprite& operator=(const CGameSprite&) = delete;

    // Builds a creature from a whole creature file and the creator's
    // placement values (in the constructor's order, with its defaults) and
    // registers it; null when the file is refused or the registry refuses the
    // creature (the creature is then deleted here, never inside its
    // constructor).
    static CGameSprite* Create(const BYTE* pData, uint32_t nSize, uint16_t nSpawnedFlag = 0,
                               uint32_t nExpiryTime = 0xFFFFFFFF, uint16_t nWanderRange = 0, uint16_t nHomeRange = 0,
                               uint32_t nScheduleHours = 0x7FFFFFFF, int32_t nHomeX = -1, int32_t nHomeY = -1,
                               uint16_t nFacing = 0);

    // ---- Virtual operations, in slot order ----

    ~CGameSprite() override;                                                           // 0
    void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType) override; // 2
    void Update() override;                                                            // 3
    int32_t GetTargetId() override;                                                    // 5
    POINT& GetPosition(POINT& out) override;                                           // 6
    BOOL CanSaveGame(DWORD& strRef) override;                                          // 9
    BOOL SkipTime(int32_t ticks) override;                                             // 10
    void DebugDump(const CString& text, BOOL onScreen) override;                       // 11
    BOOL IsOver(const POINT& point) override;                                          // 12
    BOOL IsInRect(const RECT& rect) override;                                          // 13
    BOOL IsPlaced() override;                                                          // 14
    void OnClicked(const POINT& point) override;                                       // 15
    void OnClickedThrough(const POINT& point) override;                                // 16
    void RemoveFromArea() override;                                                    // 17
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;        // 18
    BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter) override;                // 19
    void SetCursor(int32_t restTicks) override;                                        // 21
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override;             // 24
    void ClearQueuedActions() override;                                                // 25
    int16_t ShowFloatingText() override;                                               // 26
    void SetTarget(CGameObject* object) override;                                      // 29
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override;    // 32
    void ClearActions(BOOL flag) override;                                             // 33
    int16_t ExecuteAction() override;                                                  // 35
    void AIUpdate() override;                                                          // 37
    void SetCurrentAction(const CScriptAction& action) override;                       // 38
    void SetScript(int16_t level, CCompiledScript* script) override;                   // 39
    const uint8_t* GetTerrainTable() override;                                         // 41
    const uint8_t* GetVisibleTerrainTable() override;                                  // 42
    void ProcessPendingTriggers() override;                                            // 45
    void OnAutoPauseEvent(uint32_t eventBit) override;                                 // 46
    // Drops the path and asks for a search to one point, after a random delay
    // when bDelayed.
    virtual void WalkToPoint(const POINT& point, BOOL bDelayed);                       // 47
    // Copies the selector into m_typeAI, and into m_baseTypeAI and
    // m_startTypeAI when asked.
    virtual void SetSelectors(const CAIObjectType& selector, BOOL bAlsoBase, BOOL bAlsoStart); // 48
    // Copies m_baseTypeAI's general kind into m_typeAI and m_startTypeAI.
    virtual void CopyGeneralKind();                                                    // 49
    // m_typeAI = m_startTypeAI; m_baseTypeAI = m_startTypeAI but with its own
    // general kind.
    virtual void ResetSelectors();                                                     // 50
    // 51: an operation of the creature AI (see the AI block below).

    // ---- Creature file ----

    // Fills the creature from a whole creature file; facing is the direction
    // the animation is built with. False when the data breaks a size or
    // range limit of the format (nothing is built from it).
    BOOL ReadCreatureResource(const BYTE* pData, uint32_t nSize, uint16_t nFacing);
    // The creature file's animation type, replacing any the creature had;
    // part of reading the file, so that every creator gives one.
    void BuildAnimation(uint16_t nFacing);
    // The reading steps after the base block; each checks its table against
    // the data and takes its bytes off the remaining size (false: refused).
    void ReadFileSelectors(const BYTE* pData);
    BOOL ReadKnownSpells(const BYTE* pData, uint32_t nSize, int64_t& nRemaining);
    BOOL ReadMemorization(const BYTE* pData, uint32_t nSize, int64_t& nRemaining);
    BOOL ReadItems(const BYTE* pData, uint32_t nSize, int64_t& nRemaining);
    BOOL ReadQuickWeapons();
    // Snaps the direction to the nearest of 0, 4, 8, 12 when the animation
    // type is drawn in four directions; BuildAnimation calls it.
    void ApplyDirectionKind(uint16_t nFacing);
    // The footer's selector bytes, script name and dialogue.
    void WriteFileFooter(BYTE* pOut);
    // Allocates and fills a buffer with the creature's file (freed by the
    // caller with delete[]); gives its size and the current direction. With
    // bWithEffects the effect table is written; without it the item of slot
    // 42 is first taken out of the creature.
    void WriteCreatureResource(BYTE** ppData, uint32_t* pSize, int16_t* pFacing, BOOL bWithEffects);

    // ---- Area ----

    // AddToArea for a creature taking over another creature's place (the
    // message layer's character replacement): the list position is taken
    // over, nothing is queued.
    void PlaceInArea(CGameArea* pArea, int32_t x, int32_t y, int32_t nHeight, uint8_t nListType, POSITION listPosition,
                     uint8_t nInfravisionCounted);
    // RemoveFromArea for the character replacement.
    void LeaveAreaForReplacement();
    // Builds a creature through Create with the placement values of an
    // area's 272-byte actor entry (spawned flag, expiry in seconds, ranges,
    // hour schedule, home point, facing); null when the file is refused or
    // the registry refuses the creature.
    static CGameSprite* CreateForAreaActor(const BYTE* pData, uint32_t nSize, const BYTE* pEntry);
    // Applies the area loader's 272-byte actor entry (talk count, dialogue,
    // scripts).
    void ApplyAreaActorEntry(const BYTE* pEntry);
    // Builds the record that announces the creature's arrival in an area to
    // the message layer; the buffer (delete[]) is the caller's.
    void BuildAreaAnnouncement(BYTE** ppBuffer, uint32_t* pSize);
    // A party member as joining, leaving and the time jump see it: m_inParty
    // set, or held in the game's party or character slots.
    BOOL IsPartyCreature();
    // Present by schedule and active and drawn: only then does the creature
    // touch the search map and the area's creature-id list.
    BOOL IsPresentBySchedule() const;
    // The records joining keeps in step, once m_pArea and the position are
    // set (AddToArea and PlaceInArea).
    void EnterAreaRecords();
    // The records leaving undoes, while m_pArea is still set; TRUE for a
    // party member (RemoveFromArea and LeaveAreaForReplacement).
    BOOL LeaveAreaRecords();
    // Takes the creature out of the registry, waiting while another thread
    // holds it shared; TRUE when the caller may delete it.
    BOOL UnregisterForDeletion();
    // Whether the current frame at the creature's foot point meets the view
    // of m_pArea, and whether a party member sees the creature's fog cell.
    BOOL IsOnScreen();
    BOOL IsCellSeenByParty();
    // The steps of the time jump (SkipTime) for t elapsed ticks: morale's
    // drift towards neutral, the intoxication that wears off, landing and
    // facing, the actions that survive, and a non-party creature's return
    // home or a dead one's removal (FALSE: removed and deleted).
    static uint8_t GetMoraleAfterJump(uint8_t nMorale, uint32_t nRecoveryTime, uint8_t nAllegiance, uint32_t nTicks);
    void RecoverOverJump(uint32_t nTicks);
    void SettleAfterJump();
    void KeepOnlyLastingActions();
    BOOL ReturnHomeAfterJump(uint32_t nTicks);
    // Allocates and fills the 272-byte actor entry of an area's saved state
    // (delete[] by the caller), first clamping the creature's position to
    // within 100 pixels of the area. The creature file it carries comes back
    // through ppCreatureData (delete[] by the caller): the entry's 32-bit
    // buffer field cannot hold a pointer and stays 0.
    void WriteAreaActor(BYTE** ppEntry, BYTE** ppCreatureData);
    // Throws away everything read from a creature file; the reader passes 1
    // (unequip the worn items first), the destructor 0.
    void ClearCreatureData(BOOL bUnequip);

    // ---- Party record ----

    // Fills the 360-byte party record of a party member, or of one of the
    // saved game's global creatures (membership is not required); bTransfer
    // for the message layer's character transfer. The creature file the
    // record refers to comes back through ppCreatureData (delete[] by the
    // caller); the record's 32-bit creature-file field stays 0.
    void WritePartyRecord(BYTE* pRecord, BOOL bTransfer, BYTE** ppCreatureData);
    // Restores a party member from its record (a stored most-powerful-kill
    // reference of 0 is rewritten as -1 in the record); bPlace also loads its
    // area and puts it there; bProgress counts an area load on the progress
    // display.
    void ReadPartyRecord(BYTE* pRecord, BOOL bPlace, BOOL bProgress);
    // The record's name text, for a creature without a name reference.
    void ReadRecordName(const BYTE* pRecord);
    // The object list a placed creature goes into: the back list (drawn
    // first) when it is dead and its animation lies as a body, else the
    // sorted list.
    uint8_t GetPlacementList();

    // ---- Construction helpers ----
    // The construction steps that take their values from the creature file
    // (scripts, name, sequence, hit points, portrait, protection states);
    // Create runs them once the file is read and the creature registered.
    void CompleteConstruction();
    // Puts the rule tables' constitution hit-point bonus into both maximum
    // hit points in place of the one they hold.
    void ApplyConHitPointBonus();

    // Installs the scripts named in the base statistics.
    void LoadScripts();
    // m_name = the talk-table text of the name reference.
    void LoadName();
    // Fetches sound-set entries 18 and 26..31 into m_soundSetEntries.
    void PreloadSoundSetEntries();
    // Party index + 8 for a party member, 14 for any other creature.
    uint8_t GetSoundChannel();
    // The damage display: the hit overlay of the kind; with "Memory Level"
    // 1 a particle cloud for kind 9, at any other level nothing for 6..9.
    void ShowDamageEffect(int32_t nUnused, uint16_t nValue, int16_t nKind);
    // 1 when an action 111 comes before the first queued action that is not
    // an instant one.
    BOOL IsAction111Queued();

    // ---- Per-tick update ----

    // One turning step towards m_desiredDirection.
    void UpdateTurn();
    // One step of a scripted orbit or straight move.
    void StepOrbitMove();

private:
    // The countdowns, expiry and schedule while the clock runs; FALSE when
    // the creature has left its area.
    BOOL UpdateWhileClockRuns();
    // The pointer highlight.
    void UpdateHover();
    // The rest of the tick while the game runs, or off the visible area.
    void UpdateFull();
    // The rest of the tick while the game is paused in the visible area.
    void UpdatePaused();
    // One step of a tossed creature's rise and fall.
    void UpdateToss();
    // Keeps the area's count of creatures seeing in the dark.
    void UpdateInfravisionCount();
    BOOL SeesInDarkHere();

public:

    // ---- Walking ----

    // Takes ownership of the request and hands it to the path-search thread
    // now or after a random delay; switches to sequence 8.
    void RequestPathSearch(CSearchRequest* pRequest, BOOL bRetry, BOOL bFresh);
    // Withdraws m_pathRequest.
    void CancelPathSearch();
    // Replaces the walking path, taking ownership of the array of cell keys.
    void SetPath(int32_t* pPath, int16_t nLength);
    // Frees the walking path.
    void ClearPath();
    // The per-tick walking step: takes over a finished search while there is
    // no path, then walks the path.
    void FollowPath();

private:
    // The walking step without a path: counts a request's start delay down,
    // queues it, or takes its result over.
    void TakeOverSearch();
    // Hands a finished search's path to the creature by message; the lock
    // is the search lock, held on entry.
    void TakeOverPath(CSingleLock& lock);
    // The walking step along the path.
    void WalkPath();
    // At a waypoint: aims at the next cell, or ends the walk (answers FALSE).
    BOOL StartNextCell();
    // After a blocked step: a new search after a random delay.
    void SearchAgainWhenBlocked();
    // A party member's sight follows it into each new 32-pixel square.
    void MarkSightWhenMoved();

public:

    // ---- Presence ----

    // Refreshes m_visibleCountdown when a party member sees the creature.
    void CheckSeenByParty();
    // The schedule step of the per-tick update: the creature is present only
    // in the hours of m_scheduleHours, and neither vanishes nor returns while
    // the party sees it.
    void UpdateSchedule();
    // The schedule step of the time jump: the same hours, without the seen
    // rules.
    void UpdateScheduleForJump();
    // Whether the game time's hour is one of m_scheduleHours.
    BOOL IsScheduledHour();
    // The schedule's vanishing and returning; bTimeJump for the time jump's
    // variant.
    void VanishFromMap(BOOL bTimeJump);
    void ReturnToMap(BOOL bTimeJump);
    // Moves the creature to the area's back list; 1 when moved or not
    // needed, 0 when already there or the move had to wait.
    BOOL MoveToBackList();
    // Moves the creature to the sorted list; results as MoveToBackList.
    BOOL MoveToFrontList();

    // ---- Sequence step ----

    // One step of the current animation sequence while the game runs
    // (walking, the scripted move, fidgets, conjuring, dying).
    void StepSequence();
    // The step while the game is paused: only a few sequences play on.
    void StepSequencePaused();

    // ---- Sound set ----

    // Plays one entry of a sound kind 1..45; nExtra travels with the message
    // and is ignored; nIndex (-1 choose) picks a fixed entry of kinds 31, 32.
    void PlaySoundSetEntry(uint8_t nKind, int32_t nExtra, BOOL bSetTalkTicks, BOOL bForce, int32_t nIndex);
    // The index the kind would play (the selection counters advance); plays
    // nothing.
    uint8_t PickSoundSetIndex(uint8_t nKind);
    // The number of usable entries from nStart, at most nMax.
    int16_t CountSoundSetEntries(int16_t nStart, int16_t nMax);
    // Whether the creature may play a sound-set entry now.
    BOOL CanSpeak(BOOL bDeathCry);
    // Plays entry nIndex (0..99).
    void SpeakSoundSetIndex(int32_t nIndex);
    // The length of entry nIndex in 33 ms units, at most 300; plays nothing.
    int32_t GetSoundSetEntryLength(int32_t nIndex);
    // Gives the creature's own sound objects their channels.
    void AssignSoundChannels();
    // A party member's voice set in place of the talk-table sound of entry
    // nIndex: the entry takes the voice-set sound and loses its text, unless
    // the suffix is conditional and the key table lacks that sound.
    void ApplyVoiceSet(int32_t nIndex, CTalkEntry& entry);

private:
    // The creature file's string reference of entry nIndex (0..99).
    DWORD GetSoundSetRef(int32_t nIndex);
    // Entry nIndex fetched from the talk table; false (the entry empty) when
    // the reference is 0 or the talk table cannot give it.
    BOOL FetchSoundSetEntry(int32_t nIndex, CTalkEntry& entry);
    // A random usable entry of start..start+count-1 fetched into entry; its
    // index, or -1 when there is none.
    int32_t FetchRandomSoundSetEntry(int16_t nStart, int16_t nCount, CTalkEntry& entry);
    // The selection rotation of kinds 1 and 20: the cached entry of 26..31
    // or the fetched one of 35..38 it gives (null: nothing), with its index.
    CTalkEntry* NextSelectionEntry(uint8_t nKind, CTalkEntry& fetched, int32_t& nIndex);
    // Whether a frequency option lets kind 20 or 22 play this time.
    static BOOL PassesSoundFrequency(int32_t nOption, BOOL bForce);
    // The attack cry's two delays; true when the cry may play (and starts
    // the delays).
    BOOL TakeAttackCryTurn();
    // Kind 35 is heard only near the centre of the visible area's view.
    BOOL IsNearViewCentre();
    // The channel of a chosen entry by its kind's rule: 0 the creature's
    // channel owned by its area; 1 and 2 the same without an area for a party
    // member, channel 14 (1) or 6 (2) owned by the area for anyone else.
    void SetSoundSetChannel(CSoundObject& sound, uint8_t nRule);
    // Plays the chosen entry as the creature's speech; the talk ticks are set
    // when a sound started and bSetTalkTicks asks for them.
    void PlayChosenSoundSetEntry(CTalkEntry& entry, uint8_t nKind, BOOL bSetTalkTicks);
    void SetTalkTicksFrom(CSoundObject& sound);

public:

    // ---- Facing and sequence ----

    // The direction 0..15 from the creature to a point; its own position
    // gives the direction it is turning to.
    int16_t GetDirectionTo(const POINT& point);
    // The direction 0..15 from one area point to another (vertical distances
    // count 4/3); nSamePoint when the two are equal. The spawn point turns
    // its group's formation by it.
    static int16_t DirectionFromTo(const POINT& from, const POINT& to, int16_t nSamePoint);
    // Orders a turn towards a point, or to a direction.
    void TurnTowards(const POINT& point);
    void TurnTo(int16_t nDirection);
    // Faces the direction at once.
    void SetDirection(int16_t nDirection);
    // Restarts the blur trail one movement step behind the creature.
    void ResetBlurTrail();
    // Switches the animation sequence.
    void SetSequence(int16_t nSequence);
    // Starts a scripted orbit (arc above 0) or straight slide.
    void StartOrbitMove(uint8_t nArc, int8_t nSense, int16_t nRadius);

private:
    // The attack sequence the selected weapon ability's weights choose.
    int16_t ChooseAttackSequence();
    // Plays the animation's sound for switching to a sequence.
    void PlaySequenceSound(int16_t nSequence);

public:

    // ---- Selection and overhead text ----

    void Select();
    void Unselect();
    // Shows the name (and a party member's hit points) over the creature.
    void ShowOverheadText(int32_t nUnused);

    // ---- Markers, portrait frame, map dot, locator ----

    // The colour of the creature's marker, portrait frame and map dot.
    COLORREF GetMarkerColor();
    // Draws m_marker under the creature and m_targetMarker at the target.
    void RenderMarkers(CDisplayMode* pMode, int32_t nSurface);
    // Draws the portrait and its frame at a screen point.
    void RenderPortraitFrame(const POINT& point, BOOL bPressed, BOOL bHighlighted, BOOL bDialogue);
    // Draws the creature's dot on the area map.
    void RenderMapDot(const DDSURFACEDESC& desc, const RECT& rClip, const POINT& ptArea);
    // Draws the arrow that points to a party member outside the view.
    BOOL RenderLocator(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface);
    // Ticks the party portrait is still redrawn after the creature stopped
    // talking (the selection marker's update keeps it).
    uint8_t m_portraitRefreshTicks = 0;

    // ---- Hit overlay ----

    // Starts, replaces or re-times the hit overlay (mode 0..5).
    void SetHitOverlay(uint8_t nMode, uint8_t nKind, uint8_t nExtraTicks);
    // The per-tick overlay step; also ends finished attached visual effects.
    void UpdateOverlays();
    // Draws the hit overlay.
    void RenderHitOverlay(CDisplayMode* pMode, int32_t nSurface);
    // Draws any cell image at the creature as the hit overlay is drawn.
    void RenderImageAtFeet(CDisplayMode* pMode, int32_t nSurface, CCellImage* pImage, DWORD dwFlags, BOOL bFlip,
                           BOOL bRaised);
    // Throws chunks (variant 0, 1 or 2).
    void Burst(uint8_t nVariant);

    // ---- Equipment ----

    // The launcher item a ranged ability needs, or null.
    CItem* GetLauncherItem(const BYTE* pAbility);
    // The slot (10 or 43..46) of the launcher that ability nAbility of the
    // item in nSlot needs, or -1.
    int32_t GetLauncherSlot(int32_t nSlot, int32_t nAbility);
    // With an item: whether it is the launcher the ability asks for; without
    // one, whether such a launcher is carried.
    BOOL HasLauncher(const BYTE* pAbility, CItem* pItem);
    // Equip or unequip every worn item, the selected weapon and its launcher;
    // bLookOnly leaves the equipping effects alone.
    void EquipAll(BOOL bLookOnly);
    void UnequipAll(BOOL bLookOnly);
    // Equips the item of slot 0..10 with its effects.
    void EquipSlot(int32_t nSlot);
    // Unequips the item of a slot (see the slot rules).
    void UnequipSlot(int32_t nSlot);
    // The slot holding a launcher of kind 1..3 (10 or 43..46), or -1.
    int32_t FindLauncherSlot(uint16_t nKind);
    // The item in the selected weapon slot, or null.
    CItem* SelectedWeapon();
    // The launcher the selected weapon's selected ability needs, or null.
    CItem* GetSelectedLauncher();

    // ---- Buttons and quick slots ----

    // Fill a button for a memorised spell, or for an item ability; only the
    // fields they name change (nothing when the spell or ability cannot be
    // used), so callers pass the empty record or the button to refresh.
    void GetQuickSpellButton(const CResourceName& spell, CActionButtonRecord& record);
    void GetQuickItemButton(int32_t nSlot, int32_t nAbility, CActionButtonRecord& record);
    // The button of the shown weapon (m_shownWeaponSlot and ability).
    void GetSelectedWeaponButton(CActionButtonRecord& record);
    // Selects quick weapon button n, or the default weapon for a negative n.
    void SelectQuickWeapon(int32_t n);
    // For a party member: adds nChange to the count of the first quick
    // weapon and item button and of every quick spell button whose key is
    // the key, empties each one it changed that is left at 0 or less (each
    // one it changed with bForceEmpty), and has the action bar show it.
    void UpdateQuickSlots(const CAbilityKey& key, int32_t nChange, BOOL bForceEmpty);
    // The button's name and tooltip from its item's current name.
    void RefreshQuickItemSlot(int32_t n);
    void RefreshQuickWeaponSlot(int32_t n);
    // Empties the quick spell buttons of the name (or containing it) of a
    // creature selected alone.
    void RemoveQuickSpell(const CString& sName, BOOL bSubstring);
    // The fields an item ability's button takes from the item: icon, names,
    // key, tooltip, count and the launcher as second picture.
    void FillItemAbilityButton(CItem* pItem, int32_t nSlot, int32_t nAbility, const BYTE* pAbility,
                               CActionButtonRecord& record);
    // The "TOOLTIP" table's string reference for an item's ability, or the
    // item's name when the table gives none.
    DWORD GetItemAbilityTooltip(CItem* pItem, int32_t nAbility);
    // The index of the spell ability the creature casts (the last whose
    // minimum caster level it reaches, stopping at the first it does not),
    // with its record; -1 and null when even the first is out of reach.
    int32_t ChooseSpellAbility(CSpell& spell, const BYTE*& pAbility);

    // ---- Known and memorised spells ----

    CKnownSpell* GetKnownPriestSpell(int32_t nLevel, int32_t n);
    CKnownSpell* GetKnownMageSpell(int32_t nLevel, int32_t n);
    CKnownSpell* GetKnownInnateAbility(int32_t nLevel, int32_t n);
    CMemorizedSpell* GetMemorizedPriestSpell(int32_t nLevel, int32_t n);
    CMemorizedSpell* GetMemorizedMageSpell(int32_t nLevel, int32_t n);
    CMemorizedSpell* GetMemorizedInnateAbility(int32_t nLevel, int32_t n);
    int32_t FindKnownPriestSpell(const CResourceName& name, int32_t nLevel);
    int32_t FindKnownMageSpell(const CResourceName& name, int32_t nLevel);
    int32_t FindKnownInnateAbility(const CResourceName& name, int32_t nLevel);
    BOOL AddKnownPriestSpell(const CResourceName& name, int32_t nLevel);
    BOOL AddKnownMageSpell(const CResourceName& name, int32_t nLevel);
    BOOL AddKnownInnateAbility(const CResourceName& name, int32_t nLevel);
    BOOL RemoveKnownPriestSpell(const CResourceName& name, int32_t nLevel);
    BOOL RemoveKnownMageSpell(const CResourceName& name, int32_t nLevel);
    BOOL RemoveKnownInnateAbility(const CResourceName& name, int32_t nLevel);
    BOOL MemorizePriestSpell(int32_t nLevel, int32_t n, int32_t& nIndex);
    BOOL MemorizeMageSpell(int32_t nLevel, int32_t n, int32_t& nIndex);
    BOOL MemorizeInnateAbility(int32_t nLevel, int32_t n, int32_t& nIndex);
    BOOL UnmemorizePriestSpell(int32_t nLevel, int32_t n);
    BOOL UnmemorizeMageSpell(int32_t nLevel, int32_t n);
    BOOL UnmemorizeInnateAbility(int32_t nLevel, int32_t n);
    void SetPriestMemorizationCount(int32_t nLevel, uint16_t nCount);
    void SetMageMemorizationCount(int32_t nLevel, uint16_t nCount);
    void SetInnateMemorizationCount(int32_t nLevel, uint16_t nCount);
    // Grant and withdraw one use of an innate ability.
    void AddInnateAbility(const CResourceName& name, BOOL bShowFeedback);
    void RemoveInnateAbility(const CResourceName& name);
    // Class-derived values of the statistics recomputation.
    int16_t GetTurnUndeadLevel();
    int16_t GetBackstabMultiplier();
    int16_t GetLayOnHandsAmount();
    // The steps the three operations of each family share.
    int32_t FindSpellInList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name);
    BOOL AddSpellToList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name, int32_t nLevel,
                        uint16_t nType);
    BOOL RemoveSpellFromList(CTypedPtrList<CPtrList, CKnownSpell*>& list, const CResourceName& name);
    CKnownSpell* GetSpellListEntry(CTypedPtrList<CPtrList, CKnownSpell*>& list, int32_t n);
    BOOL MemorizeFromList(CTypedPtrList<CPtrList, CKnownSpell*>& known,
                          CTypedPtrList<CPtrList, CMemorizedSpell*>& memorized, CMemorizationInfo* pInfo,
                          uint16_t nLimit, int32_t n, int32_t& nIndex);
    BOOL UnmemorizeFromList(CTypedPtrList<CPtrList, CMemorizedSpell*>& memorized, CMemorizationInfo* pInfo, int32_t n);
    void SetMemorizationCount(CMemorizationInfo*& pInfo, int32_t nLevel, uint16_t nCount, uint16_t nType);
    // Used by the character screens.
    void ForgetAllPriestSpells();

    // ---- Ability button lists ----

    // A new list (the caller frees the records and the list) of the buttons
    // of a category (3 items, 2 spells, 4 innate abilities).
    CAbilityButtonList* BuildAbilityButtonList(int16_t nCategory, BOOL bFirstOnly);
    // A new list of the buttons of the item in a slot offered at a location
    // (1 weapon buttons); nAbility -1 for every ability.
    CAbilityButtonList* BuildItemAbilityButtonList(int32_t nSlot, int16_t nLocation, int32_t nAbility);

    // ---- Casting and item-use selection ----

    // Applies the pending button's target kind; 0 for kinds 5 and 6.
    BOOL BeginTargeting();
    void UseQuickSpell(int32_t n, BOOL bPrepareOnly);
    void UseQuickItem(int32_t n, BOOL bPrepareOnly);
    void CastSpellButton(CActionButtonRecord record, BOOL bPrepareOnly);
    void UseItemButton(CActionButtonRecord record, BOOL bPrepareOnly);
    // Casting from a key binding.
    void CastSpellByResRef(const CResourceName& spell);
    // Makes an ability aimed at the caster its current action at once,
    // emptying the queue but keeping the pending spell name.
    void GiveOrderAtOnce(const CScriptAction& action);

    // ---- Level and weapon statistics ----

    // The attribute, class and level rules after the effects; ends with
    // RecalculateWeaponStats and answers its result.
    BOOL RecalculateLevelStats();
    // THAC0, damage bonus and attacks for the selected weapon; false when
    // no weapon ability is selected.
    BOOL RecalculateWeaponStats();
    // The six proficiency bytes, recomputed for the character screens.
    void RecomputeProficiencies();

    // ---- Morale and fatigue ----

    // 0 in cut-scene mode or while bit 0 of the current action's last
    // integer is set.
    BOOL IsInterruptible();
    // 1 while the creature's nerve holds.
    BOOL UpdateMorale();
    // Brings fatigue in line with the fatigue points (one per 18000 ticks)
    // since m_restTime.
    void UpdateFatigue();
    // Queues the tired line (sound-set kind 8) for the creature.
    void SayTired();

    // ---- Appearance ----

    void GetColorSetup(CColorSetup& setup);
    void ApplyBaseStateLook();
    // 1 when the large portrait's sequence or frame changed.
    BOOL UpdatePortrait();
    void SetItemColor(uint16_t nColor);
    void SetItemColorFlag(uint32_t nFlag);
    void SetColorValue(uint8_t nSlot, uint16_t nValue);
    void SetColorFlag(uint8_t nSlot, uint32_t nFlag);

    // ---- Attached visual effects ----

    // Takes ownership of the visual and attaches it; the index used.
    int32_t AttachVisualEffect(CSpellVisualCell* pVisual);
    // Asks the visuals of a group (255 every one) to finish.
    void EndAttachedVisualEffects(int32_t nGroup);
    // The 36-byte records of the attached visuals (delete[] by the caller);
    // the byte count, 0 with no buffer when none is attached.
    uint32_t MarshalAttachedVisualEffects(BYTE** ppBuffer);
    void UnmarshalAttachedVisualEffects(const BYTE* pRecords, uint32_t nByteCount);
    // Hides one marked visual, searching from a random place.
    void EndOneMarkedVisual();

    // ---- Item queries and quick weapons ----

    int32_t FindItemSlot(const CResourceName& name, int32_t n);
    int32_t FindItemSlotFromEnd(const CResourceName& name, int32_t n);
    int32_t FindItemWithDialog(const CResourceName& dialog, DWORD* pNameRef);
    int32_t GetTotalItemWeight();
    void CountInventoryItems(int32_t& nCount, int32_t& nCapacity);
    int32_t GetQuickWeaponSlotCount();
    void GetQuickWeaponButton(int32_t nIndex, CActionButtonRecord& record);
    void ApplyItemAbilityEffects(CProjectile* pProjectile, CItem* pItem, int32_t nAbility, const POINT& ptTarget);
    // The effects of one ability of the item, each delivered by its target
    // byte (1 the creature, 2 the projectile, 3 the party, 4 every object of
    // the area, 5 the same without the party).
    void DeliverAbilityEffects(CProjectile* pProjectile, CItem* pItem, int32_t nAbility, const POINT& ptTarget);
    void ResolveAttackKind(uint8_t& nKind);

    // ---- Spells, scripts and selectors ----

    // Disables the memorised class-restricted innate abilities the start
    // selector's class may not use and enables every other one.
    void UpdateInnateUsability();
    // Called by the character screens after editing a character; empty.
    void OnStatsEdited(CComputedStats& /*stats*/) {}
    // A cleric or druid learns the priest spells of each level it has slots
    // for and knows nothing of yet.
    void LearnClassPriestSpells();
    // Removes n memorised copies of a level (0-based), spent ones first.
    void RemoveMemorizedMageSpells(int32_t nLevel, int32_t n);
    void RemoveMemorizedPriestSpells(int32_t nLevel, int32_t n);

    // ---- Queries and object operations ----

    const CString& GetName();
    // The talk-table name reference, or -2 - the character slot.
    int32_t GetNameStrref();
    void DisplaySpeech(int32_t nSpeaker, int32_t nText, COLORREF nameColor, COLORREF textColor);
    void PlayTargetSelectionSound(CGameSprite* pOther);
    bool IsInDarkness();
    // Whether a light colour under a tint counts as dark: red and green at
    // most 100 and blue at most 200 after the tint (per component, / 255).
    static BOOL IsDarkLight(COLORREF light, COLORREF tint);
    int32_t GetSearchChance();
    void SetWalkingSound();
    // The experience field of the creature's class, or null.
    uint32_t* GetExperiencePtr();
    // The creature's money, kept twice: in its base record and in its active
    // computed statistics. The setter writes both.
    uint32_t GetGold();
    void SetGold(uint32_t nGold);
    void SetModalState(uint8_t nState);
    BOOL IsDeathExempt() { return m_deathExempt; }
    BOOL IsTravelPending();
    CComputedStats& GetDerivedStats() { return m_derivedStats; }
    CGameAnimation& GetAnimation() { return m_animation; }

    // ---- Creature AI ----

    // Per-tick AI pass, action runner and executor.
    void RunScripts();
    // The AI's step at the end of joining an area.
    void EnterAreaStep();
    int32_t RunInstantActions();
    // next: the queue node after action (null none).
    void SetDestinationMarker(const CScriptAction& action, POSITION next);
    void UpdateDestinationMarker(const CScriptAction& action, POSITION next);
    void UpdateEnemyInSight();
    // The walking step toward the current waypoint for the move scale now in
    // force ((0, 0) on the waypoint itself).
    void RecomputeStepVector();
    void RunActionStep(int32_t unused);
    void UpdateModalState();
    void QueueReputationRemark();

    // State-change pass and effect intake.
    BOOL ProcessStateChanges();
    CGameObject* FindActionTarget();
    void CancelDialogueAction();
    int32_t AcceptsEffect(CGameEffect* effect);
    int32_t UpdateTimedEffectObjects(int32_t elapsed);
    int32_t ApplyEffects();
    int32_t HasDueEffects();

    // Ten signed 16-bit counters that scripts read and change; an index
    // outside 0..9 reads 0 and writes nothing.
    int16_t GetCounter(int32_t index);
    void SetCounter(int32_t index, int32_t value);
    // Values of the base record that the status triggers compare: current
    // hit points (creature-file offset 0x24), the value at 0x44 and the
    // morale byte at 0x23F.
    int16_t GetBaseHitPoints();
    uint16_t GetBaseReputation();
    uint8_t GetBaseMorale();

    // Queries, special values, death globals.
    BOOL IsControllable(int32_t unused);
    BOOL IsAlive();
    void SetDeathGlobals();
    void PlaySoundResource(const CResourceName& sound);
    void ShowEventFeedback(int16_t code, int16_t value, int16_t flag, int16_t value2, DWORD strRef);
    // A party creature's one-line status text in the dialogue panel, when
    // the game's feedback options include the kind (32 an invisible spell
    // target, 64 after a cast or an item use).
    void ShowStatusFeedback(int32_t kind);
    // A floating text of a string reference over the creature.
    void ShowFloatingFeedback(int32_t value, DWORD strRef, int32_t flag, COLORREF color);
    void UpdateClassInnateAbilities();
    int32_t HasMemorisedSpell(const CResourceName& spell);
    int32_t CheckWeaponSwitchable();

    // Movement. The action handlers below answer the action result: -1
    // done, -2 failed, -3 stopped, 1 running and interruptible, other values
    // running.
    int16_t MoveToPoint();
    // One walking step toward point (the delayed path request is slot 47).
    int16_t WalkToPoint(const POINT& point);
    int16_t MoveToObject(CGameObject* target);
    int16_t SaveLocation();
    int16_t ReturnToSavedLocation();
    void DiscardPendingTravel();
    void ClearWaypoints();
    // Stops n cells short of the end of path; reached is set when the path
    // is too short.
    POINT& ShortenPath(POINT& out, int32_t*& path, int16_t& length, int16_t n, uint8_t& reached);
    int16_t JumpToPoint(int32_t x, int32_t y, BOOL sendUpdate);
    int16_t JumpToActionPoint();
    int16_t FaceDirection();
    int16_t FaceObject();
    int16_t BlackOutAreaView();
    int16_t RunAwayFrom(CGameObject* target);
    int16_t FollowAtOffset(CGameObject* target);
    int16_t RandomWalk();
    int16_t GuardPoint();
    int16_t ProtectObject(CGameObject* target);
    int16_t LeadLine();
    int16_t FollowInLine();
    int16_t RandomArcMove();
    int16_t ArcMoveToPoint();
    int16_t MoveByOffset();
    int16_t WaitForArrivalSignal();

    // Combat.
    int16_t Attack(CGameObject* target);
    int16_t AttackNearest();
    int16_t AttackStep(CGameSprite* target);
    int16_t AttackOneOfKind(CGameObject* target);
    BOOL RollToHit(CGameSprite* target, CItem* weapon, int32_t ability, BOOL& critical);
    CGameEffect* CreateDamageEffect(CItem* weapon, CItem* ammunition, int32_t ability, BOOL critical,
                                    uint8_t targetRace);
    int32_t GetWeaponProficiency(CItem* item);
    int16_t Berserk();

    // Spell casting and item use. ability: an ability record of the spell.
    int16_t CastSpell(CGameObject* target);
    int16_t CastSpellAtPoint();
    int16_t UseItem(CGameObject* target);
    int16_t UseItemAtPoint();
    void StartCastingGlow(CSpell* spell, const BYTE* ability, const POINT& point, CGameObject* target);
    void PlayCastingSound(CSpell* spell, const BYTE* ability);
    int32_t IsInSpellRange(CSpell* spell, const POINT& point);

    // Animation-sequence actions.
    int16_t RunPatternSequence();
    int16_t PlaySequence4Once();
    int16_t PlaySequence6ForTicks();
    int16_t PlayGivenSequenceOnce(int16_t sequence);
    int16_t PlaySequenceOnce();
    int16_t PlaySequenceForSeconds();
    int16_t PlaySequenceWhileVariable();
    BOOL IsOneShotSequenceDone();

    // Area travel.
    int16_t TravelToArea();
    void SnapshotFortressParty();
    int16_t LeaveArea();
    // Handler of the two walk-out actions: leaves the party, stops listening,
    // walks out of the visible part of the area and then goes.
    int16_t WalkOutOfArea();
    int16_t TravelByWorldMap();
    int16_t UseDoor();

    // Dialogue.
    int16_t InitiateDialog(CGameObject* target);
    int16_t RequestDialog(CGameObject* target);
    int16_t ForceDialog(CGameObject* target);
    int16_t ForceAltDialog(CGameObject* target);
    int16_t SetDialogAction();

    // Weapon choice and items.
    void SelectWeaponAbility(uint8_t slot, uint8_t ability, uint8_t feedback, uint8_t revert);
    int16_t DropItemSlot(int16_t slot);
    // onlyKept: drop only the items a party member keeps.
    int16_t DropInventory(uint8_t onlyKept);
    int16_t SelectWeaponAction();
    int16_t DropItemAction();
    int16_t GiveItem(CGameSprite* target);
    int16_t TakePartyItems();
    int16_t OpenContainer();
    int16_t SelectBestMeleeWeapon();
    int16_t SelectRangedWeapon();
    int16_t SelectLauncherFor(CItem* ammunition);
    // The bookkeeping after one use of an item ability in a slot: a spent
    // item is removed, replaced or kept as its depletion kind says. 0: the
    // ability may be used again, 1: it may not.
    int32_t CheckItemUse(int16_t slot, int16_t ability);
    int16_t PickPockets(CGameSprite* victim);
    int16_t RemoveTraps(CGameObject* target);
    int16_t PickLock(CGameObject* target);
    int16_t ForceOpen(CGameObject* target);

    // Party membership and allegiance.
    int16_t JoinParty();
    int16_t LeaveParty();
    void CompleteJoinParty();
    int16_t BecomeHostile();
    int16_t ShoutToNearby();
    int16_t Panic();

    // Other actions.
    int16_t Hide();
    int16_t RestAction();
    int16_t ChangeColorAction();
    int16_t StartStoreAction(CGameSprite* target);
    int16_t CountKillStatAction();
    int16_t ShowHitOverlayAction(CGameSprite* target);
    int16_t AddToVariableOnce();

    // Proficiency slots 0..5 and the caster level.
    int32_t GetProficiencyPoints();
    void SetProficiencyPoints(int32_t value);
    int32_t GetProficiency(int32_t slot);
    void SetProficiency(int32_t slot, int32_t level);
    int32_t GetSavedProficiency(int32_t slot);
    void SetSavedProficiency(int32_t slot, int32_t level);
    void SwapProficiency(int32_t slot);
    void SwapAllProficiencies();
    void CommitProficiency(int32_t slot);
    void CommitAllProficiencies();
    int32_t GetCasterLevel(CSpell* spell);

    // Spell memory.
    void ForgetAllMageSpells();
    void ForgetAllInnateAbilities();
    void RestoreMageSpells();
    void RestorePriestSpells();
    void RestoreInnateAbilities();
    void UnmemorizeAllMageSpells();
    void UnmemorizeAllPriestSpells();
    void UnmemorizeAllInnateAbilities();
    int16_t ExpendMemorizedSpell(const CString& spell);
    int16_t ExpendSpellAction();

    // ---- Members, in declaration order ----

    // The creature resource the creature was built from (set by its creator).
    CResourceName m_resRef;
    // Placement values of the creator.
    uint16_t m_spawnedFlag = 0;
    uint32_t m_expiryTime = 0xFFFFFFFF;
    uint16_t m_wanderRange = 0;
    uint16_t m_homeRange = 0;
    POINT m_homePoint = {-1, -1};
    // Bit n: present during hour n of the game day.
    uint32_t m_scheduleHours = 0x7FFFFFFF;
    // The creature file's base block (file offsets 0x008..0x30F); aligned so
    // that GetExperiencePtr can answer a 32-bit field inside it.
    alignas(4) uint8_t m_baseStats[BASE_STATS_SIZE] = {};
    // Owned spell entries and memorisation-info entries (null none).
    CTypedPtrList<CPtrList, CKnownSpell*> m_knownSpells[NUM_KNOWN_SPELL_LISTS];
    CMemorizationInfo* m_memorizationPriest[NUM_PRIEST_LEVELS] = {};
    CMemorizationInfo* m_memorizationMage[NUM_MAGE_LEVELS] = {};
    CMemorizationInfo* m_memorizationInnate = nullptr;
    CTypedPtrList<CPtrList, CMemorizedSpell*> m_memorizedPriest[NUM_PRIEST_LEVELS];
    CTypedPtrList<CPtrList, CMemorizedSpell*> m_memorizedMage[NUM_MAGE_LEVELS];
    CTypedPtrList<CPtrList, CMemorizedSpell*> m_memorizedInnate;
    CGameSpriteEquipment m_equipment;
    // Active, previous and per-pass derived statistics.
    CComputedStats m_derivedStats;
    CComputedStats m_previousStats;
    CComputedStats m_bonusStats;
    // Quick slot buttons.
    CActionButtonRecord m_quickWeapons[NUM_QUICK_WEAPONS];
    CActionButtonRecord m_quickSpells[NUM_QUICK_SPELLS];
    CActionButtonRecord m_quickItems[NUM_QUICK_ITEMS];
    CString m_name;
    // The area's party-member count seen at the previous tick.
    uint8_t m_lastAreaPartyCount = 0;
    CGameStatsSprite m_stats;
    // The area of a party member that stands in no area.
    CResourceName m_savedAreaName;
    uint8_t m_inParty = 0;
    uint8_t m_modalState = 0;
    // The two general sound objects; the walking sound goes to the one that
    // m_generalSoundIndex picks.
    CSoundObject m_generalSounds[2];
    uint8_t m_generalSoundIndex = 0;
    // Turning and sequence sounds.
    CSoundObject m_turnSounds[2];
    uint8_t m_turnSoundIndex = 0;
    // The spell-school aura and the casting sound of the casting actions.
    CSoundObject m_auraSound;
    CSoundObject m_castingSound;
    // Speech of sound-set entries.
    CSoundObject m_speechSound;
    // Played when a state overlay is switched.
    CSoundObject m_overlaySound;
    // Times talked to.
    int32_t m_talkCount = 0;
    // The script name of level 2.
    CResourceName m_specificScript;
    // Values compared by script triggers.
    int32_t m_localValues[NUM_LOCAL_VALUES] = {};
    int16_t m_mood = 0;
    // A flag byte that an effect sets to 1.
    uint8_t m_effectMarked = 0;
    // The last object that talked with the creature.
    CAIObjectType m_lastTalker;
    int32_t m_orderTargetId = -1;
    // Present by schedule, AI active, drawn: the creature counts as present
    // only while all three are set.
    BOOL m_scheduleActive = FALSE;
    BOOL m_aiActive = TRUE;
    BOOL m_renderActive = TRUE;
    BOOL m_selected = FALSE;
    // The creature's element in the selection group's list (null outside it).
    POSITION m_selectionPosition = nullptr;
    // The creature is the object under the pointer.
    BOOL m_hovered = FALSE;
    // Counted in the area's infravision counter.
    uint8_t m_infravisionCounted = 0;
    // Terrain cost tables (index: search-map terrain 0..15; 0xFF impassable).
    uint8_t m_terrainTable[16] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 0xFF, 5, 0xFF, 0xFF, 0xFF, 5};
    uint8_t m_sightTerrainTable[16] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
    uint8_t m_flyTerrainTable[16] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
    // Owns the animation type built from the animation id.
    CGameAnimation m_animation;
    // Hit overlay: ticks it still lasts (0 none), the arrival sound of mode 5,
    // its image and the palette built beside it, its kind (priority), draw
    // flags, and the creature's frame rectangle and hot spot when it was set.
    uint8_t m_hitOverlayTicks = 0;
    BOOL m_arrivalSoundPending = FALSE;
    CCellImage m_hitOverlay;
    CColorPalette m_hitOverlayPalette;
    uint8_t m_hitOverlayKind = 0;
    uint32_t m_hitOverlayFlags = 0;
    RECT m_overlayFrameRect = {0, 0, 0, 0};
    POINT m_overlayFrameCenter = {0, 0};
    // The animation, toss, turning and walking steps run only while set.
    BOOL m_animationRunning = FALSE;
    // A tossed creature's upward speed (pixels per tick) and bounces left.
    int32_t m_tossSpeed = 0;
    uint8_t m_tossBounces = 3;
    uint8_t m_mirrorImageCount = 0;
    uint8_t m_blurred = 0;
    uint8_t m_invisible = 0;
    CGameSpriteStateOverlay m_stateOverlays[NUM_STATE_OVERLAYS];
    // Scripted move: steps to make and made, radius (or length), sense (0
    // straight), start angle in radians.
    double m_orbitStepCount = 0.0;
    double m_orbitStepsDone = 1.0;
    int16_t m_orbitRadius = 0;
    int8_t m_orbitSense = 0;
    // 1 once a party member's sight is marked at m_lastSightPoint.
    uint8_t m_sightMarked = 1;
    double m_orbitStartAngle = 0.0;
    // The current animation sequence, as the animation type accepted it.
    int16_t m_sequence = -1;
    // Walking: the position in 1/1024 pixel (y stretched by 4/3), the step
    // per tick, the cell centre walked to, the blur-trail start and orbit
    // centre, the point where a party member's sight was last marked.
    POINT m_exactPos = {0, 0};
    POINT m_moveStep = {0, 0};
    POINT m_waypoint = {0, 0};
    POINT m_motionAnchor = {0, 0};
    POINT m_lastSightPoint = {0, 0};
    // Turning: the half-turn pause and the sense of the next step (+1, -1).
    int16_t m_turnPause = 0;
    int16_t m_turnStep = 0;
    // Facing 0..15: the one being turned to, and the current one.
    int16_t m_desiredDirection = 0;
    int16_t m_direction = 0;
    // Width of the creature's field of view: a cone kind 0..7, or 8 for
    // every direction.
    int16_t m_visionCone = 8;
    // The owned walking path: an array of cell keys x + (319 - y) * 320.
    int32_t* m_path = nullptr;
    int16_t m_pathLength = 0;
    // Queued waypoint records (owned) and their parallel list.
    CPtrList m_waypointRecords;
    CPtrList m_waypointList;
    // The index of the next key of m_path.
    int16_t m_pathIndex = 0;
    BOOL m_walkBackwards = FALSE;
    BOOL m_turningInPlace = FALSE;
    BOOL m_pathSearchFailed = FALSE;
    // The owned pending search request (guarded by the search-request lock).
    CSearchRequest* m_pathRequest = nullptr;
    // Hit flash of the portrait and the pulse colour (0x00BBGGRR).
    int16_t m_portraitFlash = 0;
    int16_t m_hitPulseTicks = 0;
    uint32_t m_hitPulseColor = 0x1E1EFF;
    BOOL m_hitFlagged = FALSE;
    // The small portrait.
    CBitmapImage m_portraitBitmap;
    // The next path found leads a group move with this value; the creature
    // to tell when the path is found (-1 none).
    BOOL m_leadsGroupMove = FALSE;
    int32_t m_groupMoveValue = 0;
    int32_t m_pathNotifyId = -1;
    CTypedPtrList<CPtrList, CParticleCloud*> m_particleClouds;
    // List moves asked for while the list position was still queued.
    int16_t m_pendingFrontMoves = 0;
    int16_t m_pendingBackMoves = 0;
    // Owned effects of the equipped items, and of the creature (read from
    // and written to the creature file).
    CEffectList m_equippedEffects;
    CEffectList m_effects;
    // Owned per-tick objects that effects add; each tick each runs once and
    // is deleted when done.
    CEffectStepList m_effectTimers;
    // The pending formation destination, (-1, -1) when none.
    POINT m_destination = {-1, -1};
    int16_t m_orderTimer = 0;
    BOOL m_formationPending = FALSE;
    // The kept selector (effects change it; its general kind survives a
    // reset) and the selector read from the creature file.
    CAIObjectType m_baseTypeAI;
    CAIObjectType m_startTypeAI;
    BOOL m_damageSequenceDone = FALSE;
    BOOL m_effectsDirty = FALSE;
    BOOL m_colorRangesChanged = FALSE;
    BOOL m_colorEffectsChanged = FALSE;
    BOOL m_removePending = FALSE;
    // The ground markers under the creature and at its target.
    CTargetMarker m_marker;
    CTargetMarker m_targetMarker;
    CGameSpriteTarget m_target;
    // The weapon that the selected-weapon button shows.
    uint8_t m_shownWeaponSlot = 0;
    uint8_t m_shownWeaponAbility = 0;
    // The spell or item ability last chosen.
    CActionButtonRecord m_pendingButton;
    CResourceName m_dialog;
    // The dialogue used while in the party.
    CResourceName m_partyDialog;
    // The three presence flags: the creature takes part in the area's object
    // queries only while all three are set (the area's first-visit check
    // clears the third to hide a character).
    uint32_t m_presenceFlags[3] = {1, 1, 1};
    BOOL IsPresent() const { return m_presenceFlags[0] != 0 && m_presenceFlags[1] != 0 && m_presenceFlags[2] != 0; }
    // Kept by the game (a party member or former one): not written with
    // its area.
    uint8_t m_keptByGame = 0;
    // Set when the creature joins the party; its next AI update consumes it.
    uint8_t m_aiNotify = 0;
    // The pointer the creature asks for while it leads (empty: the input
    // mode's own).
    CResourceName m_cursorResRef;
    // Ability points not yet spent; the saved game keeps the protagonist's.
    int32_t m_unallocatedPoints = 0;
    // Text and sound of sound-set indices 0..99.
    CTalkEntry m_soundSetEntries[SOUND_SET_SIZE];
    // Selection sound rotation over 26..31, selections since the last
    // annoyed entry, the next annoyed entry of 35..38.
    int16_t m_selectionSoundRotation = 0;
    int16_t m_selectionCount = 0;
    int16_t m_annoyedIndex = 0;
    int32_t m_hitPointMark = 0x7FFF;
    BOOL m_outOfControl = FALSE;
    // In a session: 1 once the creature is handed to the machine that
    // controls it (the remote object array sets it when control changes).
    uint8_t m_controlFlag = 0;
    BOOL m_clearActionsOnRemove = TRUE;
    // Ticks the creature waits for a talker.
    int32_t m_talkerWaitTicks = 0;
    // Ticks left of the sound-set entry being spoken.
    int32_t m_talkTicks = 0;
    // 1 after the first update placed the creature on a free point.
    uint8_t m_placed = 1;
    // Portrait-icon numbers shown on the creature's portrait.
    CPtrList m_portraitIcons;
    // The state icons ("STATES").
    CCellImage m_statesImage;
    // Game time from which fatigue is counted.
    uint32_t m_restTime = 0;
    int16_t m_attackCryDelay = 0;
    // The constitution hit-point bonus now in the maximum hit points.
    int32_t m_conHitPointBonus = 0;
    BOOL m_levelStatsPending = TRUE;
    BOOL m_levelUpReady = FALSE;
    uint8_t m_speechEnabled = 1;
    // Set with m_mood by the mood message; cleared when the AI has reacted.
    uint8_t m_moodChanged = 0;
    int32_t m_controlLockCount = 0;
    CResourceName m_voiceSet;
    // Ticks during which the action buttons return to their previous mode.
    int32_t m_buttonRestoreTicks = 0;
    // Fade-out at the end of the dying sequence.
    int32_t m_deathFadeDelay = 0;
    BOOL m_deathFadeDone = TRUE;
    int32_t m_deathFadeLevel = 0;
    BOOL m_deathExempt = FALSE;
    // The large portrait and its expression timers (-1 a sequence plays out).
    CCellImage m_portraitImage;
    int32_t m_portraitBaseTimer = 0;
    int32_t m_portraitAltTimer = 0;
    BOOL m_alwaysVisible = FALSE;
    // Level of the spell being cast.
    int16_t m_castLevel = 0;
    // Counter and number of the spell last chosen.
    int32_t m_castCounter = 0;
    int32_t m_castSpellId = 0;
    // The target the player picked for a thrower this creature keeps: 0
    // none, -1 waiting for a pick, else the picked creature's id + 1.
    int32_t m_pickedTarget = 0;
    // Owned attached visual effects, their number and the number marked.
    CSpellVisualCell* m_attachedEffects[MAX_ATTACHED_EFFECTS] = {};
    uint8_t m_attachedEffectCount = 0;
    uint8_t m_attachedEffectsMarked = 0;
    // Where the creature stood when it last entered a trigger region.
    POINT m_lastTriggerPoint = {-1, -1};
    // Where the creature stood when an area burst last fired at it; a burst
    // fires again between its scheduled bursts only once it has moved away.
    POINT m_lastNotedPosition = {-1, -1};
    // The trigger region the creature stands in (-1 none), and the
    // protection states of attached visual effect groups 0, 1, 2, 3, 4, 7:
    // group 0 a pool of hit points that absorbs damage and group 7 one worn
    // down without reducing it (both read and written as signed 16-bit),
    // groups 1 and 2 shields that only show on a hit, group 3 the charges
    // that return each hit to nearby enemies, group 4 the shield under which
    // an attacker failing a save vs spell at -4 does no harm.
    int32_t m_insideTrigger = -1;
    uint16_t m_wardGroup0 = 0;
    uint8_t m_wardGroup1 = 0;
    uint8_t m_wardGroup2 = 0;
    uint8_t m_wardGroup3 = 0;
    uint8_t m_wardGroup4 = 0;
    uint16_t m_wardGroup7 = 0;
    // The light colour is applied when drawn.
    BOOL m_lit = TRUE;

    // ---- Creature AI members ----

    // AI pass: dialogue hold (like m_orderTimer), the one script pass left
    // after death, listening to a speaker, the action id last announced.
    int16_t m_dialogueHoldTicks = 0;
    int32_t m_deadScriptPass = 0;
    int32_t m_listenSpeakerId = 0;
    uint8_t m_listenCancel = 0;
    int16_t m_announcedActionId = 0;
    int32_t m_enemyInSight = 0;
    int32_t m_forcedStateActive = 0;
    // The move scale kept while cut-scene mode lasts.
    uint8_t m_savedMoveScale = 0;
    int32_t m_moveScaleSaved = 0;

    // Action runner: casting counter (-1 idle) and its flags, attack round
    // step (-1 new round, -2 none), steps run with action 0.
    int16_t m_castTicks = -1;
    int32_t m_castCounting = 0;
    int32_t m_castStarted = 0;
    int32_t m_castInterrupted = 0;
    int16_t m_attackStep = -2;
    int32_t m_idleActionTicks = 0;
    POINT m_savedLocation = {0, 0};
    int16_t m_savedDirection = 0;
    // Behaviour bits of the AI: BEHAVIOUR_NOT_INTERRUPTIBLE (action 86) holds
    // back pending interruptions, 0x800 stops idle remarks, bits 24..30
    // steer random walks. Not the creature file's flag word: that word gives
    // 0x800 and 0x80000000 other meanings.
    static constexpr uint32_t BEHAVIOUR_NOT_INTERRUPTIBLE = 0x80000000;
    uint32_t m_behaviourFlags = 0;

    // State-change pass: re-entry guard, calls deferred while a pass ran,
    // forced evaluation, game time of the last regeneration.
    int32_t m_stateChangesIdle = 1;
    int16_t m_deferredStateChanges = 0;
    int32_t m_forceStateEvaluation = 0;
    uint32_t m_lastRegeneration = 0;
    int32_t m_animationChanged = 0;
    int32_t m_effectsApplied = 0;
    int32_t m_canMove = 0;

    // Hiding.
    int32_t m_hideRounds = 0;
    int32_t m_hiddenFlag = 0;
    int32_t m_hideRetryTicks = 0;

    // Following an object.
    int16_t m_followTicks = 0;
    int32_t m_followRequested = 0;

    // Attack round: timing row, strike of this round, halved total shown,
    // reach widened by a cell, ticks chased out of reach.
    int16_t m_attackRow = 0;
    uint8_t m_strikeArmed = 0;
    uint8_t m_halfStrike = 0;
    int32_t m_useInReach = 0;
    int16_t m_chaseTicks = 0;

    // Once-flags holding back the encumbered and overloaded lines.
    int32_t m_encumberedLineShown = 0;
    int32_t m_overloadedLineShown = 0;
    // Reputation remark.
    int16_t m_reputation = 0;
    uint8_t m_remarkDue = 0;

    // Casting and item use. Owned: the spell and the projectile.
    CSpell* m_castSpell = nullptr;
    CProjectile* m_castProjectile = nullptr;
    int16_t m_castingTime = 0;
    // Not owned.
    CItem* m_useItem = nullptr;
    int16_t m_useItemSlot = 0;
    int16_t m_useAbilityIndex = 0;
    // The kind ShowStatusFeedback was last asked for, -1 none. A record for
    // the tests only: the game itself never reads it.
    int32_t m_lastStatusFeedback = -1;

    // Sequence actions.
    int16_t m_oneShotSequence = -1;
    int32_t m_sequenceActionStarted = 0;
    int32_t m_sequenceEnded = 0;
    int16_t m_holdTicks = 0;
    int32_t m_shortPath = 0;
    int16_t m_fleeTicks = 0;

    // Travel: the travel region last sent to (-1 none).
    int32_t m_travelRegionId = 0;
    // Line movement: line-up asked for, its value, the member waiting for
    // this creature's start (-1 none).
    int32_t m_lineupPending = 0;
    int32_t m_lineupValue = 0;
    int32_t m_nextInLine = 0;

    // Second dialogue and the target of the last action that used it.
    CResourceName m_altDialogResRef;
    CAIObjectType m_altDialogPartner;

    // Party membership.
    int32_t m_fadeInDone = 0;
    CJoinTimer m_joinTimer;
    uint32_t m_leftBehindTime = 0;
    int32_t m_arrivalSignal = 0;
    int32_t m_weaponChoiceBlocked = 0;
    uint8_t m_leavingArea = 0;
    uint32_t m_partyTimeMark = 0;
    int16_t m_secondActionId = 0;

    // Effects: the direction to the last damage source, the death time, the
    // six save rolls (1..20 for death, wands, polymorph, breath, spell;
    // 0..99), visual-state refresh, character animation, the restart of the
    // animation timing. The protections that damage wears down are the ward
    // groups above.
    int16_t m_lastHitDirection = 0;
    // The selector of the object that last hit the creature; NOTHING until a
    // hit records one.
    CAIObjectType m_lastHitter = CAIObjectType::NOTHING;
    uint32_t m_deathTime = 0;
    uint8_t m_saveRolls[6] = {};
    int32_t m_visualRefresh = 0;
    BOOL m_isCharacter = FALSE;
    int32_t m_actionTimer = 0;
    int32_t m_voiceCountdown = 0;
    // The entry PlaySoundSetEntry or SpeakSoundSetIndex was last asked for,
    // spoken or not; -1 none. A record for the tests only: the game itself
    // never reads it.
    int32_t m_lastSoundSetEntry = -1;
    int32_t m_lastInjuryHitPoints = 0;
    uint8_t m_sequenceRestart = 0;
    uint8_t m_sequenceCounters[2] = {};
};
