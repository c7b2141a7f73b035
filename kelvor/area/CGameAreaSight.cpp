// Line of sight and map sampling: the sight tests and open-cell searches
// along straight lines of search cells, the height and light at a point,
// the per-cell creature count, the entrances by name and the volume of the
// two background sounds.
#include "area/CGameArea.h"

#include "area/CellLineWalk.h"
#include "frame/DkAssert.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The walking terrain costs every open-cell test uses, whatever the
// creature's own table.
constexpr uint8_t kDefaultWalkTable[16] = {0xFF, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
                                           0xFF, 0x05, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x05};
// Bits 0 to 5 of a fog cell: one of the six viewers sees it now.
constexpr uint8_t kSeenMask = 0x3F;
constexpr int32_t kEntranceNameSize = 32;

POINT SearchCellOf(const POINT& point)
{
    return {point.x / 16, point.y / 12};
}

uint8_t FogAt(const CVisibility& fog, int32_t x, int32_t y)
{
    return fog.GetCell(x / 32, y / 32);
}

} // namespace

// ---------------------------------------------------------------------------
// Sight

namespace {

// The steps the two sight tests share; the cell test is the only difference.
template <typename BlocksCell>
BOOL CheckLine(CGameArea& area, POINT from, POINT to, BOOL fogTest, BlocksCell blocks)
{
    if (from.x == to.x && from.y == to.y)
        return TRUE;
    const int64_t r = int64_t{area.visibility.sightRange} * 32;
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    if (dx * dx + (dy * dy * 16) / 9 > r * r)
        return FALSE;
    const POINT start = SearchCellOf(from);
    const POINT target = SearchCellOf(to);
    CSearchBitmap& map = area.searchMap;
    if (!map.InGrid(start.x, start.y) || !map.InGrid(target.x, target.y))
        return FALSE;
    if (start.x == target.x && start.y == target.y)
        return TRUE;
    if (fogTest && (!(FogAt(area.visibility, from.x, from.y) & CVisibility::ExploredBit) ||
                    !(FogAt(area.visibility, to.x, to.y) & kSeenMask)))
        return FALSE;
    CCellLineWalk walk(start, target);
    for (int32_t step = 0; step < CCellLineWalk::MaxSteps; ++step, walk.Advance()) {
        const POINT cell = walk.Current();
        if (cell.x == target.x && cell.y == target.y)
            return TRUE;
        if (blocks(cell))
            return FALSE;
        if (fogTest && !(FogAt(area.visibility, cell.x * 16, cell.y * 12) & CVisibility::ExploredBit))
            return FALSE;
    }
    return FALSE;
}

} // namespace

// A closed door's cell reads as terrain 0 here, so that it blocks sight.
BOOL CGameArea::CheckLOS(POINT from, POINT to, const uint8_t* terrainTable, BOOL fogTest)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr)
        return FALSE;
    return CheckLine(*this, from, to, fogTest, [&](POINT cell) {
        uint8_t terrain = 0;
        return searchMap.GetCost(cell, terrainTable, &terrain, 0) == CSearchBitmap::Impassable;
    });
}

BOOL CGameArea::CheckLOSForSize(POINT from, POINT to, const uint8_t* terrainTable, uint8_t size, BOOL fogTest)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr)
        return FALSE;
    return CheckLine(*this, from, to, fogTest, [&](POINT cell) {
        return searchMap.GetSquareCost(cell, terrainTable, size, nullptr) == CSearchBitmap::Impassable;
    });
}

// ---------------------------------------------------------------------------
// The first usable cell on a line

namespace {

// Walks from the cell toward the target for at most maxSteps cells; the
// first cell the test accepts is written back. The start cell is the first
// candidate; reaching the target ends the search.
template <typename Accepts>
BOOL FindCellOnLine(POINT target, POINT& cell, int32_t maxSteps, Accepts accepts)
{
    if (cell.x == target.x && cell.y == target.y)
        return FALSE;
    CCellLineWalk walk(cell, target);
    for (int32_t step = 0; step < maxSteps; ++step, walk.Advance()) {
        const POINT current = walk.Current();
        if (current.x == target.x && current.y == target.y)
            return FALSE;
        if (accepts(current)) {
            cell = current;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// An explored cell (by its centre pixel) where an object of the size fits.
BOOL CGameArea::FindOpenCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, uint8_t size, int32_t maxSteps)
{
    return FindCellOnLine({targetX, targetY}, cell, maxSteps, [&](POINT current) {
        const uint8_t fog = visibility.GetCell((current.x * 16 + 8) / 32, (current.y * 12 + 6) / 32);
        return (fog & CVisibility::ExploredBit) != 0 &&
               searchMap.GetSquareCost(current, kDefaultWalkTable, size, nullptr) != CSearchBitmap::Impassable;
    });
}

// The same walk on the path-search thread's snapshot.
BOOL CGameArea::FindSnapshotCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, int32_t maxSteps)
{
    return FindCellOnLine({targetX, targetY}, cell, maxSteps, [&](POINT current) {
        return searchMap.GetSnapshotCost(current.x, current.y) != CSearchBitmap::Impassable;
    });
}

// ---------------------------------------------------------------------------
// Height, occupancy and light

namespace {

// The occupancy byte of a point's search cell, or null outside the map.
uint8_t* OccupancyByte(CGameArea& area, POINT point)
{
    const POINT cell = SearchCellOf(point);
    if (area.occupancy == nullptr || point.x < 0 || point.y < 0 || !area.searchMap.InGrid(cell.x, cell.y))
        return nullptr;
    return &area.occupancy[(area.searchMap.width * cell.y + cell.x) / 2];
}

} // namespace

// 8 minus the height bitmap's index, within -7..7; mode 0 sinks a crowded
// cell by 7 more.
int32_t CGameArea::GetHeightOffset(POINT point, int32_t mode)
{
    if (mode == 2 || heightMap.GetResource() == nullptr)
        return 0;
    const POINT cell = SearchCellOf(point);
    const int32_t v = heightMap.GetPixelIndex(cell.x, cell.y, FALSE);
    int32_t offset = std::clamp(8 - v, -7, 7);
    if (mode == 0) {
        const uint8_t* pByte = OccupancyByte(*this, point);
        if (pByte != nullptr && (*pByte >> 4) != 0)
            offset = std::max(offset - 7, -7);
    }
    return offset;
}

void CGameArea::IncrementCellOccupancy(POINT point)
{
    uint8_t* pByte = OccupancyByte(*this, point);
    if (pByte != nullptr && (*pByte >> 4) < 15)
        *pByte = static_cast<uint8_t>(*pByte + 0x10);
}

void CGameArea::DecrementCellOccupancy(POINT point)
{
    uint8_t* pByte = OccupancyByte(*this, point);
    if (pByte != nullptr && (*pByte >> 4) > 0)
        *pByte = static_cast<uint8_t>(*pByte - 0x10);
}

// The light bitmap's colour between the four pixels around the point,
// weighted by the point's place in its search cell. Pixels beyond the
// bitmap's right or bottom edge read as the edge pixel.
COLORREF CGameArea::GetLightColor(POINT point, int32_t mode)
{
    constexpr COLORREF kWhite = 0xFFFFFF;
    if (mode == 2 || lightMap.GetResource() == nullptr)
        return kWhite;
    int32_t width = 0;
    int32_t height = 0;
    if (!lightMap.GetSize(width, height, FALSE) || width <= 0 || height <= 0)
        return kWhite;
    const int32_t fx = point.x % 16;
    const int32_t fy = point.y % 12;
    const POINT cell = SearchCellOf(point);
    auto pixel = [&](int32_t x, int32_t y) {
        DWORD colour = 0;
        lightMap.GetPixelColor(colour, std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), FALSE);
        return colour;
    };
    const DWORD c00 = pixel(cell.x, cell.y);
    const DWORD c10 = pixel(cell.x + 1, cell.y);
    const DWORD c01 = pixel(cell.x, cell.y + 1);
    const DWORD c11 = pixel(cell.x + 1, cell.y + 1);
    COLORREF result = 0;
    for (int32_t shift : {16, 8, 0}) {
        auto channel = [shift](DWORD c) { return static_cast<int32_t>((c >> shift) & 0xFF); };
        const int32_t top = (channel(c00) * (16 - fx) + channel(c10) * fx) / 16;
        const int32_t bottom = (channel(c01) * (16 - fx) + channel(c11) * fx) / 16;
        const int32_t value = (top * (12 - fy) + bottom * fy) / 12;
        result |= static_cast<COLORREF>(value & 0xFF) << shift;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Entrances and background sounds

// The first entrance whose name matches in its first 32 characters, without
// regard to case.
BOOL CGameArea::GetEntrance(const CString& sName, POINT& point, int16_t& facing)
{
    const char* pszName = static_cast<const char*>(sName);
    for (POSITION pos = entrances.GetHeadPosition(); pos != nullptr;) {
        const CAreaEntrance* pEntrance = entrances.GetNext(pos);
        if (strncasecmp(pEntrance->m_name, pszName, kEntranceNameSize) == 0) {
            point = {pEntrance->m_x, pEntrance->m_y};
            facing = static_cast<int16_t>(pEntrance->m_facing);
            return TRUE;
        }
    }
    return FALSE;
}

void CGameArea::SetAmbientVolume(uint8_t percent)
{
    ambientVolumePercent = percent;
    ambientSound1.SetVolume(ambientVolume1 * percent / 100);
    ambientSound2.SetVolume(ambientVolume2 * percent / 100);
}

// Nothing in an area breaks off a rest.
BOOL CGameArea::InterruptsRest()
{
    return FALSE;
}
