// The maze generator and the queries of the maze-area code over its record.
#include "area/CGameMaze.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameTrigger.h"
#include "resource/DkDimm.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int32_t kNone = -1;

struct CDifficulty {
    int32_t side;
    int32_t encounters;
};
constexpr CDifficulty kDifficulties[3] = {{4, 5}, {6, 12}, {8, 20}};

// The fixed 3 x 3 layout: doors and whether the room holds the one
// encounter, by (x, y).
struct CFixedRoom {
    int32_t x, y;
    uint8_t doors;
    int32_t encounter;
};
constexpr CFixedRoom kFixedRooms[9] = {
    {0, 0, 4 | 1, 0}, {1, 0, 8 | 4 | 1, 0}, {2, 0, 8 | 1, 1}, {0, 1, 2 | 1, 0}, {1, 1, 2 | 4, 0},
    {2, 1, 8 | 2 | 1, 0}, {0, 2, 2 | 4, 0}, {1, 2, 8 | 1, 0}, {2, 2, 2, 0},
};

// The open walls in the order the floods take them, with the step to the
// neighbour behind each.
struct CDoorStep {
    uint8_t door;
    int32_t dx, dy;
};
constexpr CDoorStep kDoorOrder[4] = {
    {CGameMaze::DOOR_NORTH, 0, -1}, {CGameMaze::DOOR_EAST, 1, 0}, {CGameMaze::DOOR_SOUTH, 0, 1},
    {CGameMaze::DOOR_WEST, -1, 0}};

uint8_t Opposite(uint8_t door)
{
    switch (door) {
    case CGameMaze::DOOR_SOUTH: return CGameMaze::DOOR_NORTH;
    case CGameMaze::DOOR_NORTH: return CGameMaze::DOOR_SOUTH;
    case CGameMaze::DOOR_EAST: return CGameMaze::DOOR_WEST;
    default: return CGameMaze::DOOR_EAST;
    }
}

int32_t Random(int32_t n)
{
    return GetRandomInRange(n, 0);
}

// A global variable's value; a missing one (or no game) counts as 0.
int32_t GlobalValue(const char* szName)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return 0;
    const CGameVariable* pVariable = pGame->GetVariables()->FindVariable(szName);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// What the last two characters of an area name select.
enum class CNameKind { Fixed, Room, NoRoom };

CNameKind ClassifyName(const CString& sAreaName, int32_t& x, int32_t& y)
{
    const int32_t length = sAreaName.GetLength();
    if (length < 2)
        return CNameKind::NoRoom;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(sAreaName[length - 2])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(sAreaName[length - 1])));
    for (const char* szFixed : {"WZ", "FY", "EN", "FD"})
        if (a == szFixed[0] && b == szFixed[1])
            return CNameKind::Fixed;
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
        return CNameKind::NoRoom;
    const int32_t n = (a - '0') * 10 + (b - '0');
    if (n < 1 || n > CGameMaze::kMaxSide * CGameMaze::kMaxSide)
        return CNameKind::NoRoom;
    x = (n - 1) % CGameMaze::kMaxSide;
    y = (n - 1) / CGameMaze::kMaxSide;
    return CNameKind::Room;
}

} // namespace

CGameMaze* GetGameMaze()
{
    static CGameMaze s_maze;
    return &s_maze;
}

// ---------------------------------------------------------------------------
// The record

int32_t CGameMaze::Read32(uint32_t offset) const
{
    return static_cast<int32_t>(platform::ReadLE32(m_image + offset));
}

void CGameMaze::Write32(uint32_t offset, int32_t value)
{
    platform::WriteLE32(m_image + offset, static_cast<uint32_t>(value));
}

void CGameMaze::ReadPair(uint32_t offset, int32_t& x, int32_t& y) const
{
    x = Read32(offset);
    y = Read32(offset + 4);
}

void CGameMaze::WritePair(uint32_t offset, int32_t x, int32_t y)
{
    Write32(offset, x);
    Write32(offset + 4, y);
}

// Positions outside the 8 x 8 rooms read 0 and are never written.
int32_t CGameMaze::GetRoom(int32_t x, int32_t y, RoomField field) const
{
    if (x < 0 || y < 0 || x >= kMaxSide || y >= kMaxSide)
        return 0;
    const uint32_t at = RoomOffset(x, y) + field;
    return field == ROOM_DOORS ? m_image[at] : Read32(at);
}

void CGameMaze::SetRoom(int32_t x, int32_t y, RoomField field, int32_t value)
{
    if (x < 0 || y < 0 || x >= kMaxSide || y >= kMaxSide)
        return;
    const uint32_t at = RoomOffset(x, y) + field;
    if (field == ROOM_DOORS)
        m_image[at] = static_cast<uint8_t>(value);
    else
        Write32(at, value);
}

// ---------------------------------------------------------------------------
// Queries

uint8_t CGameMaze::GetDoors(int32_t x, int32_t y) const
{
    return InGrid(x, y) ? static_cast<uint8_t>(GetRoom(x, y, ROOM_DOORS)) : 0;
}

int32_t CGameMaze::GetHasEncounter(int32_t x, int32_t y) const
{
    return GetRoom(x, y, ROOM_HAS_ENCOUNTER);
}

int32_t CGameMaze::GetEncounterKind(int32_t x, int32_t y) const
{
    return GetRoom(x, y, ROOM_ENCOUNTER_KIND);
}

BOOL CGameMaze::IsRoomPopulated(const CString& sAreaName) const
{
    int32_t x = 0;
    int32_t y = 0;
    switch (ClassifyName(sAreaName, x, y)) {
    case CNameKind::Fixed: return FALSE;
    case CNameKind::NoRoom: return TRUE;   // nothing to fill in
    case CNameKind::Room: break;
    }
    return GetRoom(x, y, ROOM_POPULATED) == 1;
}

void CGameMaze::MarkRoomPopulated(const CString& sAreaName)
{
    int32_t x = 0;
    int32_t y = 0;
    if (ClassifyName(sAreaName, x, y) == CNameKind::Room)
        SetRoom(x, y, ROOM_POPULATED, 1);
}

uint8_t CGameMaze::GetDoorsByName(const CString& sAreaName) const
{
    int32_t x = 0;
    int32_t y = 0;
    if (ClassifyName(sAreaName, x, y) != CNameKind::Room)
        return 0;
    return static_cast<uint8_t>(GetRoom(x, y, ROOM_DOORS));
}

// ---------------------------------------------------------------------------
// Reset and leaving

// Every room field goes to 0 (the padding bytes stay as they are) and the
// stored maze areas are deleted, so that the rooms load fresh next time.
void CGameMaze::Reset()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        g_pKelvorDravek->m_dimm.DeleteMazeAreaFiles(pGame->m_temporaryFolder);
    for (int32_t x = 0; x < kMaxSide; ++x)
        for (int32_t y = 0; y < kMaxSide; ++y)
            for (RoomField field : {ROOM_IN_USE, ROOM_REACHED, ROOM_REGION, ROOM_HAS_ENCOUNTER, ROOM_ENCOUNTER_KIND,
                                    ROOM_DOORS, ROOM_POPULATED})
                SetRoom(x, y, field, 0);
    Write32(OFS_WIDTH, 0);
    Write32(OFS_HEIGHT, 0);
    for (uint32_t offset : {OFS_ENTRY_ROOM, OFS_COMPANION_ROOM, OFS_EXIT_ROOM, OFS_FIXED_ROOM})
        WritePair(offset, kNone, kNone);
    for (uint32_t offset : {OFS_ENCOUNTER_COUNT, OFS_GENERATED, OFS_NORTH_DOOR_LOCKED, OFS_SOUTH_DOOR_LOCKED})
        Write32(offset, 0);
}

namespace {

// Points the travel region of the script name in the area at a destination
// area and entrance; a name that finds no travel region changes nothing.
void RelinkExit(CGameArea* pArea, const char* szName, const char* szDestination, const char* szEntrance)
{
    if (pArea == nullptr || g_pObjectRegistry == nullptr)
        return;
    CString sName = szName;
    sName.MakeUpper();
    const CGameVariable* pEntry = pArea->nameTable.FindVariable(sName);
    if (pEntry == nullptr)
        return;
    const int32_t id = pEntry->m_intValue;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShare(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_TRIGGER_REGION) {
        auto* pRegion = static_cast<CGameTrigger*>(pObject);
        pRegion->m_destinationArea = CResourceName(szDestination);
        std::memset(pRegion->m_destinationEntrance, 0, sizeof pRegion->m_destinationEntrance);
        std::memcpy(pRegion->m_destinationEntrance, szEntrance,
                    std::min(std::strlen(szEntrance), sizeof pRegion->m_destinationEntrance));
    }
    g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

} // namespace

// Points the way out of the maze back at the foyer ("Exit1" of the
// protagonist's area toward "AR13FY" "Entry3"; in a loaded "AR13FY", "Exit3"
// toward "AR13EN" "Entry1"), resets the maze and clears "EnginInMaze",
// holding the protagonist meanwhile.
void CGameMaze::LeaveMaze()
{
    CVtxGame* pGame = Game();
    CGameObject* pProtagonist = nullptr;
    const int32_t protagonistId = pGame != nullptr ? pGame->m_fixedCharacterSlots[0] : -1;
    const BOOL held = pGame != nullptr && pGame->m_objectRegistry.GetDenyWait(protagonistId, 0, &pProtagonist,
                                                                              INFINITE) == CGameObjectRegistry::kDone;
    if (held)
        RelinkExit(pProtagonist->GetArea(), "Exit1", "AR13FY", "Entry3");
    if (pGame != nullptr)
        RelinkExit(pGame->GetLoadedArea("AR13FY"), "Exit3", "AR13EN", "Entry1");
    Reset();
    if (pGame != nullptr) {
        if (CGameVariable* pVariable = pGame->GetVariables()->FindVariable(IN_MAZE_VARIABLE))
            pVariable->m_intValue = 0;
    }
    if (held)
        pGame->m_objectRegistry.ReleaseDeny(protagonistId, 0);
}

// ---------------------------------------------------------------------------
// Generation

// The entry room, the room below it and the companion's room are never
// carved, opened toward, or given an encounter.
BOOL CGameMaze::IsReserved(int32_t x, int32_t y) const
{
    int32_t ex = 0, ey = 0, cx = 0, cy = 0;
    GetEntryRoom(ex, ey);
    GetCompanionRoom(cx, cy);
    return (x == cx && y == cy) || (ex != kNone && x == ex && (y == ey || y == ey + 1));
}

void CGameMaze::OpenDoor(int32_t x, int32_t y, uint8_t door)
{
    SetRoom(x, y, ROOM_DOORS, GetRoom(x, y, ROOM_DOORS) | door);
}

void CGameMaze::Generate(int32_t difficulty)
{
    Reset();
    const CDifficulty& d = kDifficulties[difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty];
    Write32(OFS_WIDTH, d.side);
    Write32(OFS_HEIGHT, d.side);
    Write32(OFS_ENCOUNTER_COUNT, d.encounters);
    if (GlobalValue(IN_MAZE_VARIABLE) == 1) {
        BuildFixedLayout();
        return;
    }
    if (d.side == kMaxSide) {
        PlaceEntryRoom();
        if (GlobalValue(COMPANION_VARIABLE) < 1)
            PlaceCompanionRoom();
    }
    FirstPass();
    LabelRegions();
    do
        CarvePass();
    while (!IsFullyConnected());
    PlaceExit();
    PlaceEncounters();
    Write32(OFS_GENERATED, 1);
}

// A closed room with no doors, and below it a room open toward y + 2.
void CGameMaze::PlaceEntryRoom()
{
    const int32_t x = Random(GetWidth());
    const int32_t y = Random(GetHeight() - 2);
    SetRoom(x, y, ROOM_IN_USE, 1);
    SetRoom(x, y, ROOM_POPULATED, 1);
    SetRoom(x, y + 1, ROOM_IN_USE, 1);
    SetRoom(x, y + 1, ROOM_DOORS, DOOR_SOUTH);
    WritePair(OFS_ENTRY_ROOM, x, y);
}

// A room touching no room in use, open toward x + 1.
void CGameMaze::PlaceCompanionRoom()
{
    int32_t x = 0;
    int32_t y = 0;
    do {
        x = Random(GetWidth() - 1);
        y = Random(GetHeight());
    } while (!IsIsolatedSpot(x, y));
    SetRoom(x, y, ROOM_IN_USE, 1);
    SetRoom(x, y, ROOM_DOORS, DOOR_EAST);
    SetRoom(x, y, ROOM_POPULATED, 1);
    WritePair(OFS_COMPANION_ROOM, x, y);
}

// Every other room comes into use, matching the doors its neighbours opened
// toward it and opening east and south at random.
void CGameMaze::FirstPass()
{
    for (int32_t x = 0; x < GetWidth(); ++x)
        for (int32_t y = 0; y < GetHeight(); ++y) {
            if (GetRoom(x, y, ROOM_IN_USE) != 0)
                continue;
            SetRoom(x, y, ROOM_IN_USE, 1);
            auto neighbourHas = [&](int32_t nx, int32_t ny, uint8_t door) {
                return InGrid(nx, ny) && GetRoom(nx, ny, ROOM_IN_USE) != 0 &&
                       (GetRoom(nx, ny, ROOM_DOORS) & door) != 0;
            };
            if (neighbourHas(x - 1, y, DOOR_EAST))
                OpenDoor(x, y, DOOR_WEST);
            if (neighbourHas(x, y - 1, DOOR_SOUTH))
                OpenDoor(x, y, DOOR_NORTH);
            if (neighbourHas(x, y + 1, DOOR_NORTH))
                OpenDoor(x, y, DOOR_SOUTH);
            if (neighbourHas(x + 1, y, DOOR_WEST))
                OpenDoor(x, y, DOOR_EAST);
            if (x + 1 < GetWidth() && GetRoom(x + 1, y, ROOM_IN_USE) == 0 && Random(3) == 1)
                OpenDoor(x, y, DOOR_EAST);
            if (y + 1 < GetHeight() && GetRoom(x, y + 1, ROOM_IN_USE) == 0 && Random(3) == 1)
                OpenDoor(x, y, DOOR_SOUTH);
        }
}

// Each group of rooms joined by doors gets a label of its own; the first
// group, and the entry room, get 1.
void CGameMaze::LabelRegions()
{
    int32_t ex = 0, ey = 0;
    GetEntryRoom(ex, ey);
    int32_t label = 1;
    for (int32_t x = 0; x < GetWidth(); ++x)
        for (int32_t y = 0; y < GetHeight(); ++y) {
            if (GetRoom(x, y, ROOM_REGION) != 0)
                continue;
            const BOOL entry = x == ex && y == ey;
            SetRoom(x, y, ROOM_REGION, entry ? 1 : label);
            SpreadRegion(x, y);
            if (!entry)
                ++label;
        }
}

// One pass: every room outside region 1 that borders it opens a door toward
// one of its region-1 neighbours, picked at random.
void CGameMaze::CarvePass()
{
    for (int32_t x = 0; x < GetWidth(); ++x)
        for (int32_t y = 0; y < GetHeight(); ++y) {
            if (IsReserved(x, y) || GetRoom(x, y, ROOM_REGION) == 1)
                continue;
            CDoorStep candidates[4];
            int32_t count = 0;
            for (const CDoorStep& step : kDoorOrder) {
                const int32_t nx = x + step.dx;
                const int32_t ny = y + step.dy;
                if (InGrid(nx, ny) && (GetRoom(x, y, ROOM_DOORS) & step.door) == 0 &&
                    GetRoom(nx, ny, ROOM_REGION) == 1 && !IsReserved(nx, ny))
                    candidates[count++] = step;
            }
            if (count == 0)
                continue;
            SetRoom(x, y, ROOM_REGION, 1);
            SpreadRegion(x, y);
            const CDoorStep& pick = candidates[Random(count)];
            OpenDoor(x, y, pick.door);
            OpenDoor(x + pick.dx, y + pick.dy, Opposite(pick.door));
        }
}

// The exit opens out of the grid's last row, never from the companion's room.
void CGameMaze::PlaceExit()
{
    int32_t cx = 0, cy = 0;
    GetCompanionRoom(cx, cy);
    const int32_t y = GetHeight() - 1;
    int32_t x = 0;
    do
        x = Random(GetWidth());
    while (x == cx && y == cy);
    OpenDoor(x, y, DOOR_SOUTH);
    WritePair(OFS_EXIT_ROOM, x, y);
}

void CGameMaze::PlaceEncounters()
{
    const int32_t width = GetWidth();
    for (int32_t remaining = Read32(OFS_ENCOUNTER_COUNT); remaining > 0;) {
        const int32_t k = Random(width * GetHeight());
        const int32_t x = k % width;
        const int32_t y = k / width;
        if (GetRoom(x, y, ROOM_HAS_ENCOUNTER) != 0 || IsReserved(x, y))
            continue;
        SetRoom(x, y, ROOM_HAS_ENCOUNTER, 1);
        SetRoom(x, y, ROOM_ENCOUNTER_KIND, Random(3));
        --remaining;
    }
}

void CGameMaze::SpreadRegion(int32_t x, int32_t y)
{
    const int32_t region = GetRoom(x, y, ROOM_REGION);
    const uint8_t doors = static_cast<uint8_t>(GetRoom(x, y, ROOM_DOORS));
    for (const CDoorStep& step : kDoorOrder) {
        const int32_t nx = x + step.dx;
        const int32_t ny = y + step.dy;
        if ((doors & step.door) != 0 && InGrid(nx, ny) && GetRoom(nx, ny, ROOM_REGION) != region) {
            SetRoom(nx, ny, ROOM_REGION, region);
            SpreadRegion(nx, ny);
        }
    }
}

void CGameMaze::MarkReached(int32_t x, int32_t y)
{
    const uint8_t doors = static_cast<uint8_t>(GetRoom(x, y, ROOM_DOORS));
    for (const CDoorStep& step : kDoorOrder) {
        const int32_t nx = x + step.dx;
        const int32_t ny = y + step.dy;
        if ((doors & step.door) != 0 && InGrid(nx, ny) && GetRoom(nx, ny, ROOM_REACHED) == 0) {
            SetRoom(nx, ny, ROOM_REACHED, 1);
            MarkReached(nx, ny);
        }
    }
}

// The flood starts in room (0, 0), or, when that is the closed entry room,
// in the first other room in x-then-y order; the start room counts only
// when a door leads back to it.
BOOL CGameMaze::IsFullyConnected()
{
    int32_t ex = 0, ey = 0;
    GetEntryRoom(ex, ey);
    for (int32_t x = 0; x < GetWidth(); ++x)
        for (int32_t y = 0; y < GetHeight(); ++y)
            SetRoom(x, y, ROOM_REACHED, x == ex && y == ey ? 1 : 0);
    const BOOL entryAtOrigin = ex == 0 && ey == 0;
    MarkReached(0, entryAtOrigin ? 1 : 0);
    for (int32_t x = 0; x < GetWidth(); ++x)
        for (int32_t y = 0; y < GetHeight(); ++y)
            if (GetRoom(x, y, ROOM_REACHED) != 1)
                return FALSE;
    return TRUE;
}

BOOL CGameMaze::IsIsolatedSpot(int32_t x, int32_t y) const
{
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (InGrid(x + dx, y + dy) && GetRoom(x + dx, y + dy, ROOM_IN_USE) != 0)
                return FALSE;
    return TRUE;
}

// The 3 x 3 layout of a return to the maze; the encounter count keeps the
// difficulty's value.
void CGameMaze::BuildFixedLayout()
{
    Write32(OFS_WIDTH, 3);
    Write32(OFS_HEIGHT, 3);
    WritePair(OFS_EXIT_ROOM, 1, 2);
    WritePair(OFS_FIXED_ROOM, 2, 2);
    Write32(OFS_GENERATED, 1);
    for (const CFixedRoom& room : kFixedRooms) {
        SetRoom(room.x, room.y, ROOM_IN_USE, 1);
        SetRoom(room.x, room.y, ROOM_REACHED, 1);
        SetRoom(room.x, room.y, ROOM_REGION, 1);
        SetRoom(room.x, room.y, ROOM_POPULATED, 0);
        SetRoom(room.x, room.y, ROOM_DOORS, room.doors);
        SetRoom(room.x, room.y, ROOM_HAS_ENCOUNTER, room.encounter);
        SetRoom(room.x, room.y, ROOM_ENCOUNTER_KIND, 0);
    }
}
