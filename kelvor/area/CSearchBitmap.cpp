/*
 * Answers what it costs an object of a given size to stand on a search-map cell, from the ground
 * type in a 4-bit bitmap and a parallel array of flag bytes holding a door bit and an object
 * count. Load must come first, since it sets the grid size and allocates the flags. Objects and
 * doors then edit the live flags, which the cost queries and the nearest-square search read. For a
 * path search, TakeSnapshot copies the flags into a caller's buffer, and the snapshot methods work
 * on that copy, so their edits leave the live map alone.
 */
#include "area/CSearchBitmap.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"

#include <cstring>

namespace {

// The path search's grid and snapshot hold at most 320 x 320 cells.
constexpr int32_t GridLimit = 320;
constexpr int32_t TerrainMask = 0x0F;

// The side of the square an object of a size marks, and of the smaller one
// it is tested on, as offsets -r..r.
int32_t MarkRadius(uint8_t size)
{
    // Sizes 0 to 2 give 0, 3 and 4 give 1, 5 gives 2. A size 3 object therefore marks 3 x 3 cells
    // but is tested on its centre cell alone.
    return (size - 1) / 2;
}

int32_t TestRadius(uint8_t size)
{
    return (size - 2) / 2;    // rounds toward zero: sizes 0 to 3 give 0
}

// Tests the centre cell against the fixed 320 limit, not the loaded size; StepSquare clips each
// cell to the real grid.
BOOL InGridLimit(POINT cell)
{
    return cell.x >= 0 && cell.x < GridLimit && cell.y >= 0 && cell.y < GridLimit;
}

// The object count bits of a cell moved by one, modulo 8.
uint8_t StepCount(uint8_t flags, int delta)
{
    // Works on the three count bits and leaves the rest as they were: 0x90 (door, count 1) plus 1
    // gives 0xA0. The mask with 7 keeps a carry or borrow out of the door bit, so 0 minus 1
    // becomes 7.
    const int count = ((flags & CSearchBitmap::ObjectCountMask) >> CSearchBitmap::ObjectCountShift) + delta;
    return static_cast<uint8_t>((flags & ~CSearchBitmap::ObjectCountMask) |
                                ((count & 7) << CSearchBitmap::ObjectCountShift));
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

CSearchBitmap::~CSearchBitmap()
{
    delete[] cellFlags;
    cellFlags = nullptr;
}

void CSearchBitmap::Load(CGameArea* pArea, const CString& sName)
{
    // A second Load first gives back the earlier flags and bitmap, which would otherwise be lost
    // when overwritten below.
    if (cellFlags != nullptr || bitmap.GetResource() != nullptr)
        Unload();
    bitmap.SetBitCount(4);
    bitmap.SetResRef(CResourceName(sName));
    width = 0;
    height = 0;
    // With no resource the size stays 0 x 0, so InGrid refuses every cell and the queries see
    // terrain 0 with clear flags.
    if (bitmap.GetResource() != nullptr) {
        bitmap.DemandResource();    // held until Unload
        bitmap.GetSize(width, height, TRUE);
    }
    // The path search and its snapshot hold no more than the grid.
    CString sMessage;
    sMessage.Format("Search map %s is larger than 320 x 320 cells", static_cast<LPCSTR>(sName));
    DK_ASSERT_MSG(width <= GridLimit && height <= GridLimit, static_cast<LPCSTR>(sMessage));
    // A negative size would turn into a huge count in the size_t product below.
    if (width < 0 || height < 0)
        width = height = 0;
    area = pArea;
    // The trailing parentheses zero the array, so a new map starts with no doors and no objects.
    cellFlags = new uint8_t[static_cast<size_t>(width) * height]();
}

void CSearchBitmap::Unload()
{
    delete[] cellFlags;
    cellFlags = nullptr;
    // The release has to come before the empty reference is set, while the bitmap still names the
    // resource that Load demanded.
    if (bitmap.GetResource() != nullptr)
        bitmap.ReleaseResource();
    bitmap.SetResRef(CResourceName());
    width = 0;
    height = 0;
}

// ---------------------------------------------------------------------------
// Cells

BOOL CSearchBitmap::InGrid(int32_t x, int32_t y) const
{
    return x >= 0 && x < width && y >= 0 && y < height;
}

// The terrain type of a cell: the bitmap's 4-bit value, 0 outside the grid.
uint8_t CSearchBitmap::GetTerrain(int32_t x, int32_t y)
{
    if (!InGrid(x, y))
        return 0;
    // A bitmap of more bits per pixel than the search map's 4 keeps to the
    // 16 entries of a terrain table.
    return static_cast<uint8_t>(bitmap.GetPixelIndex(x, y, TRUE) & TerrainMask);
}

// The flags of a cell, clear outside the grid.
uint8_t CSearchBitmap::GetFlags(const uint8_t* pFlags, int32_t x, int32_t y) const
{
    if (pFlags == nullptr || !InGrid(x, y))
        return 0;
    return pFlags[y * width + x];
}

// Moves the object count of every cell of an object's marking square, clipped
// to the grid, by delta.
void CSearchBitmap::StepSquare(uint8_t* pFlags, POINT cell, uint8_t size, int delta)
{
    // Adding and removing must use the same cell and size: both then clip to the same cells and
    // the counts cancel out.
    if (pFlags == nullptr)
        return;
    const int32_t r = MarkRadius(size);
    for (int32_t y = cell.y - r; y <= cell.y + r; ++y)
        for (int32_t x = cell.x - r; x <= cell.x + r; ++x)
            if (InGrid(x, y))
                pFlags[y * width + x] = StepCount(pFlags[y * width + x], delta);
}

// ---------------------------------------------------------------------------
// Costs

uint8_t CSearchBitmap::GetCost(POINT cell, const uint8_t* terrainTable, uint8_t* pTerrain, uint8_t doorAsOccupied)
{
    DK_ASSERT(terrainTable != nullptr);
    uint8_t terrain;
    // A door replaces the ground type, in the cost as well as in pTerrain: entry 8 if the caller
    // wants doors as occupied, else entry 0. Object counts play no part here.
    if (GetFlags(cellFlags, cell.x, cell.y) & DoorBit)
        terrain = doorAsOccupied ? OccupiedEntry : 0;
    else
        terrain = GetTerrain(cell.x, cell.y);
    if (pTerrain != nullptr)
        *pTerrain = terrain;
    return terrainTable[terrain];
}

uint8_t CSearchBitmap::GetFootprintCost(POINT cell, const uint8_t* terrainTable, uint8_t size)
{
    DK_ASSERT(terrainTable != nullptr);
    const int32_t r = TestRadius(size);
    // Scans column by column and the first marked cell decides, the door bit going before the
    // count. A result of 0 means nothing was found, or that the table itself holds 0 for that
    // entry.
    for (int32_t x = cell.x - r; x <= cell.x + r; ++x) {
        for (int32_t y = cell.y - r; y <= cell.y + r; ++y) {
            const uint8_t flags = GetFlags(cellFlags, x, y);
            if (flags & DoorBit)
                return terrainTable[DoorEntry];
            if (flags & ObjectCountMask)
                return terrainTable[OccupiedEntry];
        }
    }
    return 0;
}

uint8_t CSearchBitmap::GetSquareCost(POINT cell, const uint8_t* terrainTable, uint8_t size, uint8_t* pTerrain)
{
    DK_ASSERT(terrainTable != nullptr);
    const uint8_t terrain = GetTerrain(cell.x, cell.y);
    if (pTerrain != nullptr)
        *pTerrain = terrain;
    const uint8_t cost = terrainTable[terrain];
    if (cost == Impassable)
        return Impassable;
    // Neighbouring cells matter here only if impassable; otherwise the centre cell sets the ground
    // cost. Cells beyond the edge count as terrain 0, so a table with 255 there also refuses
    // squares that overhang the map.
    const int32_t r = TestRadius(size);
    for (int32_t x = cell.x - r; x <= cell.x + r; ++x)
        for (int32_t y = cell.y - r; y <= cell.y + r; ++y)
            if (terrainTable[GetTerrain(x, y)] == Impassable)
                return Impassable;
    const uint8_t footprint = GetFootprintCost(cell, terrainTable, size);
    return footprint != 0 ? footprint : cost;
}

// Defined for terrain 0, 10 and 13; any other type asserts and gives 0.
int16_t CSearchBitmap::GetObstacleHeight(uint8_t terrain)
{
    switch (terrain) {
    case 0:
        return 3;
    case 10:
        return 2;
    case 13:
        return 1;
    default:
        DK_ASSERT(FALSE);
        return 0;
    }
}

// The first cell of a ring whose square the object fits on. A facing of 0
// to 14 (even) limits the ring to the half on that side.
BOOL CSearchBitmap::SearchRings(int32_t x, int32_t y, const uint8_t* terrainTable, uint8_t size, int16_t facing,
                                POINT& found)
{
    // Rings grow from the start cell itself (r 0) and stop below the smaller grid side: on a 200
    // by 100 map the last r is 99. Within a ring the first fit in row order wins, so a corner can
    // beat a straight neighbour.
    for (int32_t r = 0; r < width && r < height; ++r) {
        int32_t xFrom = -r, xTo = r, yFrom = -r, yTo = r;
        // Facings 0, 4, 8 and 12 cut the ring to a half, while 2, 6, 10 and 14 cut it to a
        // quarter.
        switch (facing) {
        case 0: yFrom = 0; break;
        case 2: xTo = 0; yFrom = 0; break;
        case 4: xTo = 0; break;
        case 6: xTo = 0; yTo = 0; break;
        case 8: yTo = 0; break;
        case 10: xFrom = 0; yTo = 0; break;
        case 12: xFrom = 0; break;
        case 14: xFrom = 0; yFrom = 0; break;
        default: break;
        }
        for (int32_t dy = yFrom; dy <= yTo; ++dy) {
            const int32_t cy = y + dy;
            if (cy < 0 || cy >= height)
                continue;
            // Inner rows try only the ring's two side columns.
            const BOOL edgeRow = dy == yFrom || dy == yTo;
            // With r 2 and no facing, row 0 steps by 4 and tries dx -2 and 2. At r 0 the span is
            // 0, and a step of 0 would loop forever, hence the 1.
            const int32_t step = edgeRow || xTo == xFrom ? 1 : xTo - xFrom;
            for (int32_t dx = xFrom; dx <= xTo; dx += step) {
                const int32_t cx = x + dx;
                if (cx < 0 || cx >= width)
                    continue;
                if (GetSquareCost({cx, cy}, terrainTable, size, nullptr) != Impassable) {
                    found = {cx, cy};
                    return TRUE;
                }
            }
        }
    }
    return FALSE;
}

POINT CSearchBitmap::GetNearestOpenSquare(int32_t x, int32_t y, const uint8_t* terrainTable, uint8_t size,
                                          int16_t facing)
{
    // An odd or out-of-range facing searches full rings at once. A valid one tries its own side
    // first, then all round. If nothing fits, the start cell comes back, so that answer alone does
    // not prove the cell is open.
    const BOOL halfRings = facing >= 0 && facing <= 14 && facing % 2 == 0;
    POINT found = {x, y};
    if (SearchRings(x, y, terrainTable, size, halfRings ? facing : -1, found))
        return found;
    if (halfRings && SearchRings(x, y, terrainTable, size, -1, found))
        return found;
    return {x, y};
}

// ---------------------------------------------------------------------------
// Occupancy and doors

void CSearchBitmap::AddObject(POINT cell, uint8_t size)
{
    if (!InGridLimit(cell))
        return;
    // The lock keeps the path-search thread from copying the flags while a square is half marked.
    CSingleLock cLock(&lock, TRUE);
    StepSquare(cellFlags, cell, size, 1);
}

void CSearchBitmap::RemoveObject(POINT cell, uint8_t size)
{
    if (!InGridLimit(cell))
        return;
    CSingleLock cLock(&lock, TRUE);
    StepSquare(cellFlags, cell, size, -1);
}

void CSearchBitmap::AddDoorCells(const POINT* pCells, int32_t count)
{
    // The door is one bit, not a count: marking a cell twice changes nothing, and a single removal
    // clears it.
    for (int32_t i = 0; i < count; ++i)
        if (cellFlags != nullptr && InGrid(pCells[i].x, pCells[i].y))
            cellFlags[pCells[i].y * width + pCells[i].x] |= DoorBit;
}

void CSearchBitmap::RemoveDoorCells(const POINT* pCells, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (cellFlags != nullptr && InGrid(pCells[i].x, pCells[i].y))
            cellFlags[pCells[i].y * width + pCells[i].x] &= static_cast<uint8_t>(~DoorBit);
}

BOOL CSearchBitmap::AreDoorCellsFree(const POINT* pCells, int32_t count)
{
    // Looks at object counts alone, so a door already on the cells does not matter. Cells outside
    // the grid count as free.
    for (int32_t i = 0; i < count; ++i)
        if (GetFlags(cellFlags, pCells[i].x, pCells[i].y) & ObjectCountMask)
            return FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Snapshot

void CSearchBitmap::TakeSnapshot(const uint8_t* terrainTable, uint8_t* pBuffer, uint8_t allegiance, uint8_t size)
{
    // Only the pointers are kept, so the table and the buffer must outlive the GetSnapshotCost
    // calls that follow. The buffer needs width times height bytes.
    snapshotTable = terrainTable;
    snapshotFlags = pBuffer;
    snapshotAllegiance = allegiance;
    snapshotSize = size;
    CSingleLock cLock(&lock, TRUE);
    if (cellFlags != nullptr && pBuffer != nullptr)
        std::memcpy(pBuffer, cellFlags, static_cast<size_t>(width) * height);
}

// Visibility cells are 32 pixels square, so search cell (5, 5) at pixel (80, 60) looks up (2, 1).
// Allegiances above 30 skip that test.
uint8_t CSearchBitmap::GetSnapshotCost(int32_t x, int32_t y)
{
    // Allies do not walk into what the party has never seen.
    if (snapshotAllegiance <= 30 && area != nullptr &&
        !(area->visibility.GetCell(x * 16 / 32, y * 12 / 32) & CVisibility::ExploredBit))
        return Impassable;
    const uint8_t cost = snapshotTable[GetTerrain(x, y)];
    if (cost == Impassable)
        return Impassable;
    // Unlike GetSquareCost, ground and flags are checked in one pass, so a door or object met
    // first hides impassable ground in a later cell. Its table entry is returned even when it is
    // 0.
    const int32_t r = TestRadius(snapshotSize);
    for (int32_t cx = x - r; cx <= x + r; ++cx) {
        for (int32_t cy = y - r; cy <= y + r; ++cy) {
            if (snapshotTable[GetTerrain(cx, cy)] == Impassable)
                return Impassable;
            const uint8_t flags = GetFlags(snapshotFlags, cx, cy);
            if (flags & DoorBit)
                return snapshotTable[DoorEntry];
            if (flags & ObjectCountMask)
                return snapshotTable[OccupiedEntry];
        }
    }
    return cost;
}

void CSearchBitmap::RemoveSnapshotObject(POINT cell, uint8_t size)
{
    // The object must be in the snapshot with this cell and size; taking 1 from a count of 0 gives
    // 7, which reads as occupied.
    if (size != 0 && InGridLimit(cell))
        StepSquare(snapshotFlags, cell, size, -1);
}

void CSearchBitmap::AddSnapshotCorners(POINT cell, uint8_t size)
{
    if (!InGridLimit(cell) || snapshotFlags == nullptr)
        return;
    // Size 5 at (10, 10) has r 2 and marks (8, 8), (12, 8), (8, 12) and (12, 12). For sizes up to
    // 2 the four corners are one cell, whose count rises by 4.
    const int32_t r = MarkRadius(size);
    const POINT corners[4] = {
        {cell.x - r, cell.y - r}, {cell.x + r, cell.y - r}, {cell.x - r, cell.y + r}, {cell.x + r, cell.y + r}};
    for (const POINT& c : corners)
        if (InGrid(c.x, c.y))
            snapshotFlags[c.y * width + c.x] = StepCount(snapshotFlags[c.y * width + c.x], 1);
}
