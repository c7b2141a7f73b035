// Story-specific area code: the listed travel exits of eight areas, and the
// rule that turns the regions of the maze areas ("AR13" names) into the
// rooms of the current maze layout while they load.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "area/CGameMaze.h"
#include "frame/Dravek.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// ---------------------------------------------------------------------------
// Listed exits

struct CListedExits {
    const char* area;
    const char* regions[3];
};
constexpr CListedExits kListedExits[] = {
    {"AR0100", {"to0101", "to0200", "to0300"}}, {"AR0101", {"to0100"}},
    {"AR0200", {"to0100", "to0301", "to0400"}}, {"AR0300", {"to0100", "to0301", "to0400"}},
    {"AR0301", {"to0200", "to0300"}},           {"AR0400", {"to0200", "to0300"}},
    {"AR0500", {"to0600", "to0405"}},           {"AR0600", {"to0500"}},
};

// ---------------------------------------------------------------------------
// Maze regions

// The region record's fields the rule reads and rewrites.
constexpr uint32_t kRegionScriptName = 0;
constexpr uint32_t kRegionType = 32;
constexpr uint32_t kRegionDestinationArea = 56;
constexpr uint32_t kRegionDestinationEntrance = 64;
constexpr uint32_t kRegionTrapScript = 124;
constexpr uint32_t kScriptNameSize = 32;
constexpr uint16_t kProximityRegion = 0;
constexpr uint16_t kTravelRegion = 2;

constexpr int32_t kLeave = -1;
constexpr int32_t kDeactivate = 0;
constexpr int32_t kActivate = 1;

int32_t Random(int32_t n)
{
    return GetRandomInRange(n, 0);
}

int32_t GlobalValue(const char* szName)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    const CGameVariable* pVariable = pGame != nullptr ? pGame->GetVariables()->FindVariable(szName) : nullptr;
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// The record's script name, at most 32 characters.
CString ScriptNameOf(const uint8_t* pRecord)
{
    char szName[kScriptNameSize + 1] = {};
    std::memcpy(szName, pRecord + kRegionScriptName, kScriptNameSize);
    return CString(szName);
}

// The room's area name: "AR13" and the room number x + 8y + 1 in two digits.
CString RoomArea(int32_t x, int32_t y)
{
    char szName[16];
    std::snprintf(szName, sizeof(szName), "AR13%02d", (x + 8 * y + 1) % 100);
    return CString(szName);
}

void SetDestination(uint8_t* pRecord, const CString& sArea, const char* szEntrance)
{
    CResourceName(sArea).CopyTo(pRecord + kRegionDestinationArea);
    std::memset(pRecord + kRegionDestinationEntrance, 0, kScriptNameSize);
    std::memcpy(pRecord + kRegionDestinationEntrance, szEntrance, std::strlen(szEntrance));
}

struct CRoom {
    int32_t x = -1;
    int32_t y = -1;
    bool Exists() const { return x != -1 || y != -1; }
    bool Is(int32_t ox, int32_t oy) const { return Exists() && x == ox && y == oy; }
};

// A trap region of a room: the one matching the encounter's kind gets one of
// the four trap scripts and stays active; the others are deactivated.
int32_t ApplyTrapRule(const CGameMaze& maze, const CString& sSuffix, int32_t x, int32_t y, uint8_t* pRecord)
{
    const CString sName = ScriptNameOf(pRecord);
    static const char* const kTraps[3] = {"trapa", "trapb", "trapc"};
    int32_t trap = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (sName.CompareNoCase(kTraps[i]) == 0)
            trap = i;
    if (trap == -1 || sSuffix == "WZ" || sSuffix == "FD" || sSuffix == "EN" || sSuffix == "FY")
        return kDeactivate;
    if (maze.GetHasEncounter(x, y) == 0 || maze.GetEncounterKind(x, y) != trap)
        return kDeactivate;
    char szScript[24];
    std::snprintf(szScript, sizeof(szScript), "1300trp%d", Random(4) + 1);
    CResourceName(szScript).CopyTo(pRecord + kRegionTrapScript);
    return kActivate;
}

// The travel regions of the fixed areas and of the rooms.
int32_t ApplyTravelRule(const CGameMaze& maze, const CString& sSuffix, BOOL isRoom, int32_t x, int32_t y,
                        uint8_t* pRecord)
{
    CRoom entry, companion, exit, fixed;
    maze.GetEntryRoom(entry.x, entry.y);
    maze.GetCompanionRoom(companion.x, companion.y);
    maze.GetExitRoom(exit.x, exit.y);
    maze.GetFixedRoom(fixed.x, fixed.y);
    const CString sName = ScriptNameOf(pRecord);
    if (sSuffix == "EN") {
        if (sName == "Exit1") {
            if (fixed.Exists())
                SetDestination(pRecord, RoomArea(fixed.x, fixed.y - 1), "Entry3");
            else
                SetDestination(pRecord, "AR13FY", "Entry3");
        }
        return kActivate;
    }
    if (sSuffix == "FY") {
        if (sName == "Exit1") {
            if (!maze.IsGenerated())
                return kDeactivate;
            SetDestination(pRecord, RoomArea(exit.x, exit.y), "Entry3");
        } else if (sName == "Exit3") {
            if (GlobalValue(CGameMaze::IN_MAZE_VARIABLE) != 0)
                return kDeactivate;
            SetDestination(pRecord, "AR13EN", "Entry1");
        } else if (sName == "Exit4") {
            return kDeactivate;
        }
        return kActivate;
    }
    if (sSuffix == "FD") {
        if (sName == "Exit2") {
            if (!companion.Exists())
                return kDeactivate;
            SetDestination(pRecord, RoomArea(companion.x + 1, companion.y), "Entry4");
        }
        return kActivate;
    }
    if (sSuffix == "WZ") {
        if (sName == "Exit3") {
            if (!entry.Exists())
                return kDeactivate;
            SetDestination(pRecord, RoomArea(entry.x, entry.y + 2), "Entry1");
        }
        return kActivate;
    }
    if (!isRoom)
        return kActivate;
    const uint8_t d = maze.GetDoors(x, y);
    if (sName == "Exit4" && (d & CGameMaze::DOOR_WEST) && companion.Is(x - 1, y)) {
        SetDestination(pRecord, "AR13FD", "Entry2");
    } else if (sName == "Exit1" && (d & CGameMaze::DOOR_NORTH) && entry.Is(x, y - 2)) {
        SetDestination(pRecord, "AR13WZ", "Entry3");
    } else if (sName == "Exit3" && (d & CGameMaze::DOOR_SOUTH) && fixed.Is(x, y + 1)) {
        SetDestination(pRecord, "AR13EN", "Entry1");
    } else if (sName == "Exit3" && (d & CGameMaze::DOOR_SOUTH) && y == maze.GetHeight() - 1) {
        SetDestination(pRecord, "AR13FY", "Entry1");
    } else if ((sName == "Exit1" && !(d & CGameMaze::DOOR_NORTH)) || (sName == "Exit2" && !(d & CGameMaze::DOOR_EAST)) ||
               (sName == "Exit3" && !(d & CGameMaze::DOOR_SOUTH)) || (sName == "Exit4" && !(d & CGameMaze::DOOR_WEST))) {
        return kDeactivate;
    }
    return kActivate;
}

} // namespace

// 1 activate, 0 deactivate, -1 leave the region as stored. A suffix that is
// neither a fixed area nor a room number selects no room, and the maze then
// reports it populated: every region stays as stored.
int32_t CGameArea::ApplyMazeRegionRule(const CString& sAreaName, uint8_t* pRegionRecord)
{
    if (std::strstr(static_cast<const char*>(sAreaName), "AR13") == nullptr || pRegionRecord == nullptr)
        return kLeave;
    const CGameMaze& maze = *GetGameMaze();
    if (maze.IsRoomPopulated(sAreaName))
        return kLeave;
    const int32_t length = sAreaName.GetLength();
    CString sSuffix = sAreaName.Right(2);
    sSuffix.MakeUpper();
    int32_t x = -1;
    int32_t y = -1;
    const BOOL isRoom = length >= 2 && std::isdigit(static_cast<unsigned char>(sSuffix[0])) &&
                        std::isdigit(static_cast<unsigned char>(sSuffix[1]));
    if (isRoom) {
        const int32_t n = (sSuffix[0] - '0') * 10 + (sSuffix[1] - '0');
        x = (n - 1) % CGameMaze::kMaxSide;
        y = (n - 1) / CGameMaze::kMaxSide;
    }
    switch (platform::ReadLE16(pRegionRecord + kRegionType)) {
    case kProximityRegion: return ApplyTrapRule(maze, sSuffix, x, y, pRegionRecord);
    case kTravelRegion: return ApplyTravelRule(maze, sSuffix, isRoom, x, y, pRegionRecord);
    default: return kLeave;
    }
}
