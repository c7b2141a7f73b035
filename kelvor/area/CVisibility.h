// The fog-of-war map of one area: 32 by 32 pixel cells recording which cells
// the party has ever explored (bit 7) and which cells each of up to six
// viewers sees now (bits 0-5). Viewers mark what they see by casting rays over
// the search map's terrain within an ellipse of the sight range.
#pragma once

#include "ddraw/DDraw.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameArea;
class CSearchBitmap;

// Every read and write of a cell goes through GetCell and CellAt, which keep
// to the grid.
// Threads: sight marking on the game tick writes the cells without the lock;
// the drawing on the main thread reads them only through GetTilePatterns,
// under `lock`.
class CVisibility {
public:
    static constexpr uint8_t ExploredBit = 0x80;
    static constexpr uint8_t ViewerBits = 0x3F;
    static constexpr int ViewerSlotCount = 6;
    static constexpr int16_t DefaultSightRange = 14;
    static constexpr int16_t DefaultSightRangeVertical = 10;

    CVisibility();
    ~CVisibility();
    CVisibility(const CVisibility&) = delete;
    CVisibility& operator=(const CVisibility&) = delete;

    // Life cycle.
    void Init(CGameArea* pArea);
    void Free();
    void UpdateSightRange();
    void BuildRangeTables();

    // A fog cell's byte: every read and write goes through these; a cell
    // outside the map reads 0 (unexplored, unseen) and is never written.
    uint8_t GetCell(int32_t x, int32_t y) const
    {
        return cells != nullptr && x >= 0 && x < width && y >= 0 && y < height ? cells[y * width + x] : 0;
    }
    uint8_t* CellAt(int32_t x, int32_t y)
    {
        return cells != nullptr && x >= 0 && x < width && y >= 0 && y < height ? &cells[y * width + x] : nullptr;
    }

    // Viewers.
    BOOL AddViewer(POINT point, int32_t id, const uint8_t* terrainTable);
    void RemoveViewer(POINT point, int32_t id);
    void MoveViewer(POINT oldPoint, POINT newPoint, int32_t id, const uint8_t* terrainTable);
    uint8_t GetViewerBit(int32_t id);

    // Exploring.
    void ExploreAll();
    void UnexploreAll();
    void ExploreAround(int32_t x, int32_t y, int32_t radius, BOOL clear);

    // The explored block stored in the area file.
    void MarshalExplored(uint8_t** ppData, uint32_t* pSize);
    void UnmarshalExplored(const uint8_t* pData, uint32_t size);

    // Sight marking.
    void MarkFromPoint(POINT point, uint8_t bits, const uint8_t* terrainTable);
    void CastRaysCaps(POINT viewerCell, POINT searchCell, uint8_t bits, const uint8_t* terrainTable);
    void CastRaysSides(POINT viewerCell, POINT searchCell, uint8_t bits, const uint8_t* terrainTable);
    void CastRay(POINT viewerCell, POINT searchCell, POINT targetCell, uint8_t bits, const uint8_t* terrainTable,
                 BOOL markFaces);
    void MarkObstacle(POINT fogCell, POINT targetCell, uint8_t bits, int16_t height);
    void ClearEllipseCaps(POINT viewerCell, uint8_t bits);
    void ClearEllipseMiddle(POINT viewerCell, uint8_t bits);

    // Fog drawing over the tiles.
    uint8_t GetCellPattern(int32_t index);
    void GetTilePatterns(int32_t tile, uint8_t* pPatterns);
    int32_t TileToCell(int32_t tile);
    void DrawTileFog(IDirectDrawSurface* pSurface, const uint8_t* pPatterns);
    void DrawTileDimFog(IDirectDrawSurface* pSurface, POINT cellOrigin, uint8_t pattern);

    // Geometry helpers of the creatures' sight tests.
    static int32_t GetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static BOOL IsInViewCone(int32_t x1, int32_t y1, int16_t facing, int16_t cone, int32_t x2, int32_t y2,
                             BOOL perspective);

    uint8_t* cells = nullptr;               // width x height, owned
    uint8_t stepCountA = 0;
    // In cells; 32-bit, so that a wide map cannot turn them negative.
    int32_t width = 0;
    int32_t height = 0;
    int16_t sightRange = DefaultSightRange;                   // R, in fog cells
    int16_t sightRangeVertical = DefaultSightRangeVertical;   // V = 3R/4
    uint8_t* stepsA = nullptr;              // ellipse steps, R entries and a spare 0, owned
    uint8_t* stepsB = nullptr;              // ellipse steps, V entries and a spare 0, owned
    uint8_t stepCountB = 0;
    uint8_t doorFlag = 0;                   // door argument of the cost query
    CCriticalSection lock;
    CSearchBitmap* searchMap = nullptr;
    int32_t viewerIds[ViewerSlotCount] = {-1, -1, -1, -1, -1, -1};
    CGameArea* area = nullptr;

private:
    // Marks a fog cell seen with the bits and explored; nothing outside.
    void SetSeen(POINT fogCell, uint8_t bits);
    // Clears the bits on a row's cells left..right, clipped to the grid.
    void ClearSpan(int32_t row, int32_t left, int32_t right, uint8_t bits);
    // One fog piece (sheet 0 black, 1 dim, -1 a fill with colour 0) onto the
    // 32 x 32 cell of the tile surface at origin.
    void BlitFogPiece(IDirectDrawSurface* pSurface, POINT origin, int sheet, int quarter, DWORD turn);
};
