// The spawn rules of one area, read from the area's INI text: named events,
// each a list of critter entries that say which creature files to create,
// under which conditions, how many and where. Timed events fire from the
// area's per-tick update; the "enter" and "exit" events fire once when the
// area is loaded into play or left by the party.
//
// Threads: the game tick only. The list is built by the area load and owned
// by the area; the timers and the sequence positions are not saved.
#pragma once

#include "mfc/Afx.h"
#include "script/CAIObjectType.h"

#include <cstdint>
#include <optional>
#include <vector>

class CGameArea;
class CGameVariable;
class CIniFile;
class CIniSection;

// A script variable written SCOPE::NAME in the rules. A variable that does
// not exist reads 0 and takes no writes.
class CSpawnVariableRef {
public:
    CSpawnVariableRef(const CString& sScope, const CString& sName);

    // The reference a value names: "SCOPE::NAME"; without "::" the scope
    // "GLOBAL" and the whole value as the name when globalWithoutScope,
    // else none.
    static std::optional<CSpawnVariableRef> Parse(const CString& sValue, BOOL globalWithoutScope);

    int32_t GetValue() const;
    void SetValue(int32_t value) const;
    // A point packed into the value: x in bits 16 to 31, y in bits 0 to 15.
    POINT GetPoint() const;
    void SetPoint(POINT point) const;

    CString scope;
    CString name;

private:
    CGameVariable* Find() const;
};

// One candidate spawn point in world pixels, with the facing the creature
// gets there.
struct CSpawnPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t facing = 0;
};

// The candidate points of a critter entry: "[x,y]" or "[x,y:facing]" items.
class CSpawnPointList {
public:
    // Replaces the list by the points of the text; answers their number. An
    // item whose separator between x and y is missing, first or last is
    // skipped; a point without a facing faces 0.
    int32_t Parse(const CString& sText);
    void Clear() { points.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(points.size()); }

    std::vector<CSpawnPoint> points;
};

// One critter entry: the creatures one section makes when its event fires.
class CCritterSpawn {
public:
    // Option bits of `flags`.
    enum : uint32_t {
        COUNT_VAR = 0x1,
        COUNT_LIMIT_VAR = 0x2,
        COUNT_AREA_RECT = 0x4,
        COUNT_AREA_CIRCLE = 0x8,
        CREATE_QTY_VAR = 0x10,
        CREATE_QTY_ABSENT = 0x40,
        GOOD_MOD = 0x400,
        LAW_MOD = 0x800,
        LADY_MOD = 0x1000,
        MURDER_MOD = 0x2000,
        DEATH_SCRIPTNAME = 0x4000,
        DEATH_FACTION = 0x8000,
        DEATH_TEAM = 0x10000,
        IGNORE_CAN_SEE = 0x40000,
        CHECK_BY_VIEW_PORT = 0x80000,
        FIND_SAFEST_POINT = 0x200000,
        INC_SPAWN_POINT_INDEX = 0x400000,
        HOLD_SELECTED_POINT = 0x800000,
        DO_NOT_SPAWN = 0x1000000,
        TIME_OF_DAY = 0x2000000,
        AUTO_BUDDY = 0x4000000,
    };
    // How the spawn point is chosen.
    enum : int32_t { SELECT_RANDOM = 0, SELECT_SEQUENTIAL = 1, SELECT_INDEXED = 2, SELECT_EXPLICIT = 3 };
    static constexpr int AiFieldCount = 9;
    static constexpr int ScriptCount = 7;
    static constexpr int ModifierCount = 4;

    explicit CCritterSpawn(CIniSection& section);

    // Reads the section; `valid` is set only when every required key was
    // usable.
    void Read(CIniSection& section);
    // Makes the entry's creatures: their number, or -1 when no spawn point
    // was acceptable.
    int32_t Spawn(CGameArea& area);
    // Chooses the selected point: 1 when a point was acceptable.
    BOOL SelectSpawnPoint(CGameArea& area);
    int32_t NextPointIndex();
    static BOOL IsPointSeen(CGameArea& area, const CSpawnPoint& point);
    static BOOL IsPointInView(CGameArea& area, const CSpawnPoint& point);
    static BOOL IsPointHidden(CGameArea& area, const CSpawnPoint& point);

    CString sectionName;
    uint32_t flags = 0;
    int32_t valid = 0;
    int32_t detailLevel = 0;
    CAIObjectType countSelector;
    int32_t countLimit = 1;
    int32_t countArea[4] = {};
    std::optional<CSpawnVariableRef> countVar;
    std::optional<CSpawnVariableRef> countLimitVar;
    CStringArray creFiles;
    int32_t createQty = 0;
    std::optional<CSpawnVariableRef> createQtyVar;
    CString scriptName;
    // ai_ea, ai_general, ai_race, ai_class, ai_gender, ai_specifics,
    // ai_alignment, ai_faction, ai_team.
    uint8_t aiFields[AiFieldCount] = {};
    // script_override, script_area, script_specifics, script_class,
    // script_race, script_general, script_default (script levels 0, 1, 2,
    // 4, 5, 6, 7).
    CString scripts[ScriptCount];
    CStringArray dialogs;
    // good, law, lady, murder.
    int32_t modifiers[ModifierCount] = {};
    CSpawnPointList points;
    CSpawnPoint selectedPoint;
    int32_t pointSelect = SELECT_RANDOM;
    std::optional<CSpawnVariableRef> pointSelectVar;
    std::optional<CSpawnVariableRef> spawnPointVar;
    std::optional<CSpawnVariableRef> spawnFacingVar;
    std::optional<CSpawnVariableRef> savePointVar;
    int32_t sequenceIndex = 0;
    uint32_t timeOfDayMask = 0;

private:
    BOOL ReadSelector(const CString& sValue);
    void ReadCountingRegion(const CString& sValue);
    BOOL ReadPointChoice(CIniSection& section);
    int32_t CountPresent(CGameArea& area);
    // Makes one creature at the selected point; false when none was made.
    BOOL MakeCreature(CGameArea& area);
    void TakePoint(const CSpawnPoint& point) { selectedPoint = point; }
};

// One event: the critter entries of one section, fired together.
class CSpawnEvent {
public:
    CSpawnEvent(CIniFile& iniFile, const CString& sSectionName);
    ~CSpawnEvent();
    CSpawnEvent(const CSpawnEvent&) = delete;
    CSpawnEvent& operator=(const CSpawnEvent&) = delete;

    // The sum of its critters' results; a timed call (forced 0) first only
    // arms the timer and then fires once per interval.
    int32_t Fire(CGameArea& area, int32_t level, BOOL forced);
    int32_t GetCritterCount() const { return static_cast<int32_t>(critters.size()); }

    CString name;
    int32_t started = 0;
    uint32_t lastFireTime = 0;
    int32_t hasHourMask = 0;
    uint32_t hourMask = 0;
    uint32_t interval = 2147483647;
    std::optional<CSpawnVariableRef> controlVar;
    std::vector<CCritterSpawn*> critters;   // owned, in "critters" order
};

class CSpawnList {
public:
    explicit CSpawnList(CIniFile& iniFile);
    ~CSpawnList();
    CSpawnList(const CSpawnList&) = delete;
    CSpawnList& operator=(const CSpawnList&) = delete;

    int32_t RunEvents(CGameArea& area);
    int32_t RunExitEvent(CGameArea& area);
    int32_t RunEnterEvent(CGameArea& area);
    // [Program Options] "DetailLevel" of the settings file: 2 high, 1
    // medium, 0 low.
    static int32_t ReadDetailLevel();

    // The section of the name when it holds at least one key, else null.
    static CIniSection* FindPresentSection(CIniFile& iniFile, const CString& sName);
    // The allowed hours of an hour mask (bit h: hour h).
    static uint32_t ParseHourMask(const CString& sText);
    // The game hour 0 to 23 of a game time.
    static int32_t GetHour(uint32_t gameTime);

    std::vector<CSpawnEvent*> events;       // owned; the reverse of "events"
    int32_t detailLevel = 2;
    CSpawnEvent* exitEvent = nullptr;       // owned
    CSpawnEvent* enterEvent = nullptr;      // owned
};
