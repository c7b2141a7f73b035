// The maze areas ("AR13" names): the rule that turns their regions into the
// rooms of the current maze layout while they load, and the filling of a
// maze room with its creatures, their treasure and the walls of its closed
// sides.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "area/CGameMaze.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "script/CAIObjectType.h"
#include "util/ByteOrder.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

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
    CVtxGame* pGame = Game();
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

// ---------------------------------------------------------------------------
// Maze rooms

// The room's creatures stand here, the first one first.
constexpr POINT kCreaturePositions[3] = {{686, 498}, {886, 722}, {497, 726}};

// A closed side of a room: its door bit, its door and the wall picture that
// covers the way.
struct CClosedSide {
    uint8_t doorBit;
    const char* door;
    const char* picture;
    POINT position;
};
constexpr CClosedSide kNorthSide = {CGameMaze::DOOR_NORTH, "NorthDoor", "A13xxDN", {1012, 524}};
constexpr CClosedSide kSides[4] = {kNorthSide,
                                   {CGameMaze::DOOR_EAST, "EastDoor", "A13xxDE", {1005, 958}},
                                   {CGameMaze::DOOR_SOUTH, "SouthDoor", "A13xxDS", {505, 996}},
                                   {CGameMaze::DOOR_WEST, "WestDoor", "A13xxDW", {380, 562}}};
constexpr CClosedSide kFoyerNorth = {CGameMaze::DOOR_NORTH, "NorthDoor", "A13xxFDN", {965, 525}};

// A treasure group: the draw range of r2 that picks it and its items.
struct CTreasureGroup {
    int32_t last;
    std::initializer_list<const char*> items;
    bool unique;                // only when no party member carries it
};
const CTreasureGroup kTreasure[] = {
    {64, {"ACLUE", "AGOODY", "BAGOCOIN", "MAGITM"}, false},
    {74, {"MIRIMAG", "MODMITE", "PORLENS"}, false},
    {84, {"BOLT01", "BOLT02", "BOLT04", "BOLT05", "BOLT08", "BOLT09"}, false},
    {94, {"LENS01", "LENS02", "LENS03", "LENS04", "LENS05", "LENS06", "LENS07", "LENS08", "LENS12"}, false},
    {99, {"LENS09", "LENS10", "LENS11", "LENS13"}, true},
};
constexpr int32_t kTreasureChance = 40;

// A wall picture: a static animation of the picture's name, shown at all
// hours in the creatures' pass, 30 pixels high.
void PlaceWallPicture(CGameArea& area, const CClosedSide& side)
{
    uint8_t record[CGameStatic::RecordSize] = {};
    std::memcpy(record, side.picture, std::strlen(side.picture));
    platform::WriteLE16(record + 32, static_cast<uint16_t>(side.position.x));
    platform::WriteLE16(record + 34, static_cast<uint16_t>(side.position.y));
    platform::WriteLE32(record + 36, 0xFFFFFFFFu);
    CResourceName(side.picture).CopyTo(record + 40);
    platform::WriteLE32(record + 52, 0x19);
    platform::WriteLE16(record + 56, 30);
    CGameStatic::Create(&area, record);
}

// Closes and locks the door of the script name: the name the area's script
// object resolves, found in the area's name table.
void LockDoor(CGameArea& area, const char* szDoor)
{
    CString sName = szDoor;
    sName.MakeUpper();
    const CGameVariable* pEntry = area.nameTable.FindVariable(sName);
    CGameObject* pDoor = nullptr;
    if (pEntry == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShare(pEntry->m_intValue, CGameObjectRegistry::kGameThread, &pDoor, INFINITE) !=
            CGameObjectRegistry::kDone)
        return;
    if (pDoor->GetObjectType() == CGameObject::TYPE_DOOR)
        static_cast<CGameDoor*>(pDoor)->CloseAndLock(TRUE);
    g_pObjectRegistry->ReleaseShare(pEntry->m_intValue, CGameObjectRegistry::kGameThread, INFINITE);
}

// The area's script object, held exclusively; null when it cannot be had.
CGameAIBase* TakeScriptObject(CGameArea& area)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(area.areaScriptObjectId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return nullptr;
    return static_cast<CGameAIBase*>(pObject);
}

void ReleaseScriptObject(CGameArea& area)
{
    g_pObjectRegistry->ReleaseDeny(area.areaScriptObjectId, CGameObjectRegistry::kGameThread);
}

// The foyer locks its north door until the maze is generated, and its south
// door while the party is inside.
void PopulateFoyer(CGameArea& area, CGameMaze& maze)
{
    CGameAIBase* pScript = TakeScriptObject(area);
    if (pScript == nullptr)
        return;
    if (!maze.IsGenerated() && !maze.GetNorthDoorLocked()) {
        PlaceWallPicture(area, kFoyerNorth);
        LockDoor(area, kFoyerNorth.door);
        maze.SetNorthDoorLocked(TRUE);
    }
    if (GlobalValue(CGameMaze::IN_MAZE_VARIABLE) == 1 && !maze.GetSouthDoorLocked()) {
        PlaceWallPicture(area, kSides[2]);
        LockDoor(area, kSides[2].door);
        maze.SetSouthDoorLocked(TRUE);
    }
    ReleaseScriptObject(area);
}

// The treasure a room's creature carries: a copy reaches it through a
// give-item message; a missing item gives nothing.
void GiveTreasure(CGameSprite* pCreature)
{
    if (Random(100) >= kTreasureChance)
        return;
    const int32_t r2 = Random(100);
    for (const CTreasureGroup& group : kTreasure) {
        if (r2 > group.last)
            continue;
        const char* szItem = group.items.begin()[Random(static_cast<int32_t>(group.items.size()))];
        if (group.unique && pCreature->PartyHasItem(CResourceName(szItem)))
            return;
        auto* pItem = new CItem(CResourceName(szItem), 0, 0, 0, 0, 0);
        CVtxGame* pGame = Game();
        if (pItem->m_pResource != nullptr && g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(
                new CMessageGiveItem(*pItem, pCreature->GetId(), pCreature->GetId()), FALSE);
        if (pGame != nullptr)
            pGame->AddDisposableItem(pItem);
        else
            delete pItem;
        return;
    }
}

// One of the room's creatures at its position, with its treasure; a missing
// creature resource makes none.
void PlaceRoomCreature(CGameArea& area, const char* szCreature, int32_t index)
{
    CCreatureResourceHolder holder{CResourceName(szCreature)};
    const BYTE* pData = holder.Demand();
    if (pData == nullptr)
        return;
    CGameSprite* pCreature = CGameSprite::Create(pData, holder.GetDataSize());
    holder.Release();
    if (pCreature == nullptr)
        return;
    pCreature->SetResourceName(CResourceName(szCreature));
    CGameAnimation& animation = pCreature->GetAnimation();
    pCreature->AddToArea(&area, kCreaturePositions[index], 0, animation.GetMovementKind());
    GiveTreasure(pCreature);
}

// The room number 1 to 64 of a suffix, or 0.
int32_t RoomNumber(const CString& sSuffix)
{
    if (sSuffix.GetLength() != 2 || !std::isdigit(static_cast<unsigned char>(sSuffix[0])) ||
        !std::isdigit(static_cast<unsigned char>(sSuffix[1])))
        return 0;
    const int32_t n = (sSuffix[0] - '0') * 10 + (sSuffix[1] - '0');
    return n >= 1 && n <= CGameMaze::kMaxSide * CGameMaze::kMaxSide ? n : 0;
}

} // namespace

// Fills a maze area that the maze reports unfilled: the foyer's locked
// doors, or a room's creatures with their treasure and the walls of its
// closed sides. The other fixed areas get nothing.
void CGameArea::PopulateMazeRoom(const CString& sAreaName, uint32_t /*elapsed*/)
{
    CGameMaze& maze = *GetGameMaze();
    CString sSuffix = sAreaName.Right(2);
    sSuffix.MakeUpper();
    if (sSuffix == "FY") {
        PopulateFoyer(*this, maze);
        return;
    }
    if (RoomNumber(sSuffix) == 0)
        return;

    static const char* const kCreatures[3] = {"CLOW", "CMOD", "CHIGH"};
    const int32_t difficulty = GlobalValue("MazeDifficulty");
    if (difficulty >= 0 && difficulty <= 2) {
        const int32_t count = Random(3) + 1;
        for (int32_t i = 0; i < count; ++i)
            PlaceRoomCreature(*this, kCreatures[difficulty], i);
    }

    const uint8_t doors = maze.GetDoorsByName(sAreaName);
    CGameAIBase* pScript = TakeScriptObject(*this);
    if (pScript == nullptr)
        return;
    for (const CClosedSide& side : kSides)
        if ((doors & side.doorBit) == 0) {
            PlaceWallPicture(*this, side);
            LockDoor(*this, side.door);
        }
    ReleaseScriptObject(*this);
}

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
