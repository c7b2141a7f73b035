// The maze: the one object of the whole program that holds the layout of the
// generated maze areas ("AR13" and a room number 01 to 64, beside the four
// fixed areas "AR13WZ", "AR13FY", "AR13EN" and "AR13FD"). Its record is its
// stored form: the saved game copies the 1720 bytes whole into its file and
// back, so every field is read and written at its offset, little-endian.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// Threads: the game tick only (script actions, the area loader, the
// maze-area code and the saved game).
class CGameMaze {
public:
    static constexpr uint32_t kImageSize = 1720;
    static constexpr int32_t kMaxSide = 8;
    static constexpr uint32_t kRoomSize = 26;

    // Fields of a room record (offsets within it); byte 21 is padding that
    // is never written.
    enum RoomField : uint32_t {
        ROOM_IN_USE = 0,
        ROOM_REACHED = 4,
        ROOM_REGION = 8,
        ROOM_HAS_ENCOUNTER = 12,
        ROOM_ENCOUNTER_KIND = 16,
        ROOM_DOORS = 20,            // u8
        ROOM_POPULATED = 22,
    };
    // Fields of the maze record after the 64 rooms.
    enum : uint32_t {
        OFS_WIDTH = 1664,
        OFS_HEIGHT = 1668,
        OFS_ENTRY_ROOM = 1672,
        OFS_COMPANION_ROOM = 1680,
        OFS_EXIT_ROOM = 1688,
        OFS_FIXED_ROOM = 1696,
        OFS_ENCOUNTER_COUNT = 1704,
        OFS_GENERATED = 1708,
        OFS_NORTH_DOOR_LOCKED = 1712,
        OFS_SOUTH_DOOR_LOCKED = 1716,
    };
    // Door bits: the open walls of a room.
    enum : uint8_t {
        DOOR_SOUTH = 1,     // toward y + 1
        DOOR_NORTH = 2,     // toward y - 1
        DOOR_EAST = 4,      // toward x + 1
        DOOR_WEST = 8,      // toward x - 1
    };
    // The global variables the maze reads and writes.
    static constexpr const char* IN_MAZE_VARIABLE = "EnginInMaze";
    static constexpr const char* COMPANION_VARIABLE = "Maze_Companion_Freed";

    void Reset();
    // Difficulty 0, 1 or 2; any other is taken as the nearer of 0 and 2.
    void Generate(int32_t difficulty);
    void LeaveMaze();

    // Rooms by grid position. GetDoors answers 0 outside the grid; the
    // others expect a position inside it.
    uint8_t GetDoors(int32_t x, int32_t y) const;
    int32_t GetHasEncounter(int32_t x, int32_t y) const;
    int32_t GetEncounterKind(int32_t x, int32_t y) const;

    // Rooms by area name. A fixed area, or a suffix that is no room number
    // 01 to 64, selects no room: populated answers 0 for a fixed area and 1
    // for a suffix that is no room; marking changes nothing; doors are 0.
    BOOL IsRoomPopulated(const CString& sAreaName) const;
    void MarkRoomPopulated(const CString& sAreaName);
    uint8_t GetDoorsByName(const CString& sAreaName) const;

    int32_t GetWidth() const { return Read32(OFS_WIDTH); }
    int32_t GetHeight() const { return Read32(OFS_HEIGHT); }
    BOOL IsGenerated() const { return Read32(OFS_GENERATED); }
    void GetEntryRoom(int32_t& x, int32_t& y) const { ReadPair(OFS_ENTRY_ROOM, x, y); }
    void GetCompanionRoom(int32_t& x, int32_t& y) const { ReadPair(OFS_COMPANION_ROOM, x, y); }
    void GetExitRoom(int32_t& x, int32_t& y) const { ReadPair(OFS_EXIT_ROOM, x, y); }
    void GetFixedRoom(int32_t& x, int32_t& y) const { ReadPair(OFS_FIXED_ROOM, x, y); }
    void SetNorthDoorLocked(BOOL locked) { Write32(OFS_NORTH_DOOR_LOCKED, locked); }
    BOOL GetNorthDoorLocked() const { return Read32(OFS_NORTH_DOOR_LOCKED); }
    void SetSouthDoorLocked(BOOL locked) { Write32(OFS_SOUTH_DOOR_LOCKED, locked); }
    BOOL GetSouthDoorLocked() const { return Read32(OFS_SOUTH_DOOR_LOCKED); }

    // The generator's helpers.
    BOOL IsFullyConnected();
    void MarkReached(int32_t x, int32_t y);
    void SpreadRegion(int32_t x, int32_t y);
    BOOL IsIsolatedSpot(int32_t x, int32_t y) const;
    void BuildFixedLayout();

    // A room's field (the doors byte read as such).
    int32_t GetRoom(int32_t x, int32_t y, RoomField field) const;
    void SetRoom(int32_t x, int32_t y, RoomField field, int32_t value);

    // The record.
    uint8_t m_image[kImageSize] = {};

private:
    int32_t Read32(uint32_t offset) const;
    void Write32(uint32_t offset, int32_t value);
    void ReadPair(uint32_t offset, int32_t& x, int32_t& y) const;
    void WritePair(uint32_t offset, int32_t x, int32_t y);
    static uint32_t RoomOffset(int32_t x, int32_t y) { return static_cast<uint32_t>(x) * 208 + y * kRoomSize; }

    BOOL InGrid(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight(); }
    BOOL IsReserved(int32_t x, int32_t y) const;
    void OpenDoor(int32_t x, int32_t y, uint8_t door);
    void PlaceEntryRoom();
    void PlaceCompanionRoom();
    void FirstPass();
    void LabelRegions();
    void CarvePass();
    void PlaceExit();
    void PlaceEncounters();
};

// The one maze object.
CGameMaze* GetGameMaze();
