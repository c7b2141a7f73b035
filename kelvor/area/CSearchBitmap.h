// The walking map of one area: a grid of 16 by 12 pixel cells giving each
// cell's ground type (from the area's 4-bit search bitmap), whether a closed
// door stands on it and how many objects stand on it. The path-search thread
// works on a frozen copy of the cell flags (the snapshot).
#pragma once

#include "video/DkVidBitmap.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameArea;

// Threads: the game tick marks and unmarks objects under `lock`; the
// path-search thread copies the flags into its snapshot under the same lock
// and then reads only its copy. Door operations and cost queries run on the
// game tick without the lock.
class CSearchBitmap {
public:
    // Cell flag bits: bit 7 a closed door, bits 4-6 the object count (mod 8).
    static constexpr uint8_t DoorBit = 0x80;
    static constexpr uint8_t ObjectCountMask = 0x70;
    static constexpr int ObjectCountShift = 4;
    // Terrain table entries with a second meaning.
    static constexpr int OccupiedEntry = 8;
    static constexpr int DoorEntry = 13;
    static constexpr uint8_t Impassable = 255;

    CSearchBitmap() = default;
    ~CSearchBitmap();
    CSearchBitmap(const CSearchBitmap&) = delete;
    CSearchBitmap& operator=(const CSearchBitmap&) = delete;

    // Life cycle.
    void Load(CGameArea* pArea, const CString& sName);
    void Unload();

    // The terrain type of a cell (0 to 15); 0 outside the grid.
    uint8_t GetTerrain(int32_t x, int32_t y);
    BOOL InGrid(int32_t x, int32_t y) const;

    // Costs; every terrain table is 16 bytes, 255 impassable. A cell outside
    // the grid is terrain 0 with clear flags.
    uint8_t GetCost(POINT cell, const uint8_t* terrainTable, uint8_t* pTerrain, uint8_t doorAsOccupied);
    uint8_t GetFootprintCost(POINT cell, const uint8_t* terrainTable, uint8_t size);
    uint8_t GetSquareCost(POINT cell, const uint8_t* terrainTable, uint8_t size, uint8_t* pTerrain);
    int16_t GetObstacleHeight(uint8_t terrain);
    POINT GetNearestOpenSquare(int32_t x, int32_t y, const uint8_t* terrainTable, uint8_t size, int16_t facing);

    // Occupancy and doors.
    void AddObject(POINT cell, uint8_t size);
    void RemoveObject(POINT cell, uint8_t size);
    void AddDoorCells(const POINT* pCells, int32_t count);
    void RemoveDoorCells(const POINT* pCells, int32_t count);
    BOOL AreDoorCellsFree(const POINT* pCells, int32_t count);

    // Snapshot (path-search thread only).
    void TakeSnapshot(const uint8_t* terrainTable, uint8_t* pBuffer, uint8_t allegiance, uint8_t size);
    uint8_t GetSnapshotCost(int32_t x, int32_t y);
    void RemoveSnapshotObject(POINT cell, uint8_t size);
    void AddSnapshotCorners(POINT cell, uint8_t size);

    CBitmapImage bitmap;                    // the search bitmap resource
    uint8_t* cellFlags = nullptr;           // width x height, owned
    uint8_t* snapshotFlags = nullptr;       // the path-search thread's buffer
    const uint8_t* snapshotTable = nullptr; // points into the request
    CCriticalSection lock;
    int32_t width = 0;
    int32_t height = 0;
    CGameArea* area = nullptr;
    uint8_t snapshotAllegiance = 0;
    uint8_t snapshotSize = 0;

private:
    uint8_t GetFlags(const uint8_t* pFlags, int32_t x, int32_t y) const;
    void StepSquare(uint8_t* pFlags, POINT cell, uint8_t size, int delta);
    BOOL SearchRings(int32_t x, int32_t y, const uint8_t* terrainTable, uint8_t size, int16_t facing, POINT& found);
};
