// Lines over the search map: the open-cell search along a line. The sight
// tests and the snapshot search share the same walk and come with the
// area's own sight work.
#include "area/CGameArea.h"

#include <cstdlib>

namespace {

// The walking terrain costs every open-cell test uses, whatever the
// creature's own table.
constexpr uint8_t kDefaultWalkTable[16] = {0xFF, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
                                           0xFF, 0x05, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x05};

// A straight walk over search cells in fixed point (1024 units a cell),
// starting in the middle of the start cell; the longer axis steps a whole
// cell each step (y on equal deltas).
class CCellLineWalk {
public:
    CCellLineWalk(POINT start, POINT target)
    {
        const int32_t dx = target.x - start.x;
        const int32_t dy = target.y - start.y;
        const int32_t major = std::abs(dy) < std::abs(dx) ? std::abs(dx) : std::abs(dy);
        m_x = start.x * 1024 + 512;
        m_y = start.y * 1024 + 512;
        if (major != 0) {
            m_stepX = dx * 1024 / major;
            m_stepY = dy * 1024 / major;
        }
    }
    POINT Current() const { return {m_x >> 10, m_y >> 10}; }
    void Advance()
    {
        m_x += m_stepX;
        m_y += m_stepY;
    }

private:
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_stepX = 0;
    int32_t m_stepY = 0;
};

} // namespace

// Walks from the start cell (in cell) toward the target cell; the first
// explored cell where an object of the size fits is written back. The start
// cell is the first candidate; reaching the target ends the search.
BOOL CGameArea::FindOpenCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, uint8_t size, int32_t maxSteps)
{
    const POINT target = {targetX, targetY};
    if (cell.x == target.x && cell.y == target.y)
        return FALSE;
    CCellLineWalk walk(cell, target);
    for (int32_t step = 0; step < maxSteps; ++step, walk.Advance()) {
        const POINT current = walk.Current();
        if (current.x == target.x && current.y == target.y)
            return FALSE;
        const uint8_t fog = visibility.GetCell((current.x * 16 + 8) / 32, (current.y * 12 + 6) / 32);
        if ((fog & CVisibility::ExploredBit) != 0 &&
            searchMap.GetSquareCost(current, kDefaultWalkTable, size, nullptr) != CSearchBitmap::Impassable) {
            cell = current;
            return TRUE;
        }
    }
    return FALSE;
}

// The same walk on the path-search thread's snapshot: the first cell the
// snapshot's object may enter is written back.
BOOL CGameArea::FindSnapshotCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, int32_t maxSteps)
{
    const POINT target = {targetX, targetY};
    if (cell.x == target.x && cell.y == target.y)
        return FALSE;
    CCellLineWalk walk(cell, target);
    for (int32_t step = 0; step < maxSteps; ++step, walk.Advance()) {
        const POINT current = walk.Current();
        if (current.x == target.x && current.y == target.y)
            return FALSE;
        if (searchMap.GetSnapshotCost(current.x, current.y) != CSearchBitmap::Impassable) {
            cell = current;
            return TRUE;
        }
    }
    return FALSE;
}
