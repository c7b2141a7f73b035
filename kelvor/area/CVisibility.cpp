/*
 * Keeps the fog of an area as one byte per 32-pixel cell: a bit for each viewer slot that sees the
 * cell, and an explored bit that outlasts the viewers. Adding or moving a viewer casts rays from
 * its point to the rim of an ellipse and sets bits on the way; moving or removing it clears its
 * bit over the same ellipse. Init has to supply the grid and the search map before that. For
 * drawing, a cell and its four neighbours become a pattern byte, which picks the black and dim
 * pieces blitted over a tile.
 */
#include "area/CVisibility.h"

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t FogCellSize = 32;
constexpr uint8_t Opaque = 255;

// Search rows repeat every 8 rows = 3 fog rows (96 pixels).
constexpr int32_t kFogRowOfSearchRow[8] = {0, 0, 0, 1, 1, 1, 2, 2};
// The search row aimed at for each fog row of a block of three. FogRowOfSearchRow maps it back:
// fog row 4 gives 8 + 3 = 11, and 11 gives 4 again.
constexpr int32_t kCentreSearchRow[3] = {1, 3, 6};

// Needs y of 0 or more, since y % 8 indexes the table. Search row 13 is row 5 of the second block,
// so 3 * 1 + 1 gives fog row 4.
int32_t FogRowOfSearchRow(int32_t y)
{
    return 3 * (y / 8) + kFogRowOfSearchRow[y % 8];
}

POINT FogCellOfSearchCell(POINT s)
{
    return {s.x / 2, FogRowOfSearchRow(s.y)};
}

bool SamePoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// The display mode whose ellipse and clipping routines the sight uses; a
// plain mode when no screen shows one yet (both routines keep no state).
CDisplayMode& DisplayMode()
{
    static CDisplayMode plain;
    CDisplayMode* pMode = CurrentDisplayMode();
    return pMode != nullptr ? *pMode : plain;
}

} // namespace

// ---------------------------------------------------------------------------
// Life cycle

CVisibility::CVisibility()
{
    // Built first because UpdateSightRange returns without touching the tables when there is no
    // game or no usable first character.
    BuildRangeTables();
    UpdateSightRange();
}

CVisibility::~CVisibility()
{
    delete[] cells;
    cells = nullptr;
    delete[] stepsA;
    stepsA = nullptr;
    delete[] stepsB;
    stepsB = nullptr;
    area = nullptr;
}

void CVisibility::Init(CGameArea* pArea)
{
    DK_ASSERT(cells == nullptr);
    area = pArea;
    searchMap = &pArea->searchMap;
    // Rounded up, so a partly covered cell at the right or lower edge counts: 100 pixels give (100
    // + 31) / 32 = 4 cells.
    width = (pArea->viewport.worldWidth + FogCellSize - 1) / FogCellSize;
    height = (pArea->viewport.worldHeight + FogCellSize - 1) / FogCellSize;
    // The empty parentheses zero the grid, so the area starts unexplored and unseen.
    cells = new uint8_t[static_cast<size_t>(width) * height]();
    for (int32_t& id : viewerIds)
        id = -1;
    doorFlag = 0;
}

// Drops the grid and the viewers but keeps area, width and height. Init can then allocate again,
// as it asserts that cells is null.
void CVisibility::Free()
{
    delete[] cells;
    cells = nullptr;
    for (int32_t& id : viewerIds)
        id = -1;
}

// Adds a class level of the first character to the default range. When that creature cannot be
// had, the previous range and tables stay in force.
void CVisibility::UpdateSightRange()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(pGame->GetCharacterId(0), &pObject) != CGameObjectRegistry::kDone ||
        pObject == nullptr || pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return;
    auto* pSprite = static_cast<CGameSprite*>(pObject);
    sightRange = static_cast<int16_t>(
        DefaultSightRange + pSprite->GetDerivedStats().GetClassLevel(pSprite->GetAIType().GetClass(), 2));
    // Three quarters of the horizontal range, rounded down: 14 gives 10. The tables must be
    // rebuilt along with the ranges, because the ellipse walks combine both.
    sightRangeVertical = static_cast<int16_t>(3 * sightRange / 4);
    BuildRangeTables();
}

// Both tables get one spare entry, zeroed: the side walks read the entry
// after the last counted one.
void CVisibility::BuildRangeTables()
{
    delete[] stepsA;
    delete[] stepsB;
    stepsA = new uint8_t[sightRange + 1]();
    stepsB = new uint8_t[sightRangeVertical + 1]();
    CDisplayMode& mode = DisplayMode();
    stepCountA = static_cast<uint8_t>(mode.ComputeEllipseSteps(sightRange, sightRangeVertical, stepsA, sightRange));
    stepCountB = static_cast<uint8_t>(
        mode.ComputeEllipseSteps(sightRangeVertical, sightRange, stepsB, sightRangeVertical));
}

// ---------------------------------------------------------------------------
// Viewers

BOOL CVisibility::AddViewer(POINT point, int32_t id, const uint8_t* terrainTable)
{
    // Stops at the first slot that is free or already carries the id. The slot number becomes the
    // viewer's bit, so slot 2 marks with 4.
    int slot = 0;
    while (slot < ViewerSlotCount && viewerIds[slot] != -1 && viewerIds[slot] != id)
        ++slot;
    DK_ASSERT(slot < ViewerSlotCount);
    viewerIds[slot] = id;
    MarkFromPoint(point, static_cast<uint8_t>(1 << slot), terrainTable);
    return TRUE;
}

void CVisibility::RemoveViewer(POINT point, int32_t id)
{
    // The bit is derived from the slot, so it has to be read before the slot is freed below.
    const uint8_t bit = GetViewerBit(id);
    if (bit == 255)
        return;
    for (int32_t& slotId : viewerIds)
        if (slotId == id) {
            slotId = -1;
            break;
        }
    const POINT c = {point.x / FogCellSize, point.y / FogCellSize};
    // Only the viewer's own bit goes. The explored bit and the bits of other viewers stay.
    ClearEllipseCaps(c, bit);
    ClearEllipseMiddle(c, bit);
}

void CVisibility::MoveViewer(POINT oldPoint, POINT newPoint, int32_t id, const uint8_t* terrainTable)
{
    const uint8_t bit = GetViewerBit(id);
    if (bit == 255)
        return;
    const POINT c = {oldPoint.x / FogCellSize, oldPoint.y / FogCellSize};
    // Clearing comes before marking: where the old and new ellipses overlap, the other order would
    // wipe the fresh marks. oldPoint has to lie in the cell the viewer was last marked from, or
    // some of its bits stay behind.
    ClearEllipseCaps(c, bit);
    ClearEllipseMiddle(c, bit);
    MarkFromPoint(newPoint, bit, terrainTable);
}

uint8_t CVisibility::GetViewerBit(int32_t id)
{
    for (int slot = 0; slot < ViewerSlotCount; ++slot)
        if (viewerIds[slot] == id)
            return static_cast<uint8_t>(1 << slot);
    // No single slot bit has this value, so callers can take it to mean that the id is not a
    // viewer.
    return 255;
}

// ---------------------------------------------------------------------------
// Exploring

void CVisibility::ExploreAll()
{
    for (int32_t i = 0; cells != nullptr && i < width * height; ++i)
        cells[i] |= ExploredBit;
}

void CVisibility::UnexploreAll()
{
    for (int32_t i = 0; cells != nullptr && i < width * height; ++i)
        cells[i] &= static_cast<uint8_t>(~ExploredBit);
}

// In 64 bits: the point and the radius come from scripts and typed console
// lines and may lie anywhere in 32 bits.
void CVisibility::ExploreAround(int32_t x, int32_t y, int32_t radius, BOOL clear)
{
    const int64_t left = std::max<int64_t>(int64_t{x} - radius, 0);
    const int64_t top = std::max<int64_t>(int64_t{y} - radius, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + radius, int64_t{width} * FogCellSize - 1);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + radius, int64_t{height} * FogCellSize - 1);
    // Nothing to do for a negative radius or a square that lies wholly outside the grid.
    if (left > right || top > bottom)
        return;
    const int64_t limit = int64_t{radius / FogCellSize} * (radius / FogCellSize);
    for (int64_t cy = top / FogCellSize; cy <= bottom / FogCellSize; ++cy) {
        for (int64_t cx = left / FogCellSize; cx <= right / FogCellSize; ++cx) {
            // The test multiplies the two offsets, which leaves a square without its corners.
            // Around (100, 100) with radius 96, cells 0 to 6 are walked both ways and limit is 9:
            // the corners, 3 * 3, drop out while 3 * 2 stays. A radius below 32 gives limit 0 and
            // changes nothing.
            if (std::abs((cy - y / FogCellSize) * (cx - x / FogCellSize)) >= limit)
                continue;
            if (uint8_t* pCell = CellAt(static_cast<int32_t>(cx), static_cast<int32_t>(cy)))
                *pCell = clear ? static_cast<uint8_t>(*pCell & ~ExploredBit)
                               : static_cast<uint8_t>(*pCell | ExploredBit);
        }
    }
}

// ---------------------------------------------------------------------------
// The explored block

void CVisibility::MarshalExplored(uint8_t** ppData, uint32_t* pSize)
{
    // Packs one bit per cell, row by row and lowest bit first: cell 10 goes to byte 1, bit 2.
    // Viewer bits are not stored. The caller receives the array and has to release it with
    // delete[]; a failed allocation gives null and size 0, while an empty grid gives a one-byte
    // array with size 0.
    DK_ASSERT(ppData != nullptr && pSize != nullptr);
    const uint32_t count = static_cast<uint32_t>(width) * height;
    const uint32_t size = (count + 7) / 8;
    *ppData = new (std::nothrow) uint8_t[size == 0 ? 1 : size]();
    *pSize = *ppData != nullptr ? size : 0;
    if (*ppData == nullptr)
        return;
    for (uint32_t n = 0; n < count; ++n)
        if (cells[n] & ExploredBit)
            (*ppData)[n / 8] |= static_cast<uint8_t>(1 << (n % 8));
}

// Only adds explored bits; cells already explored stay so even where the block has a 0. The grid
// must exist, so Init comes first.
void CVisibility::UnmarshalExplored(const uint8_t* pData, uint32_t size)
{
    DK_ASSERT(pData != nullptr && size != 0);
    const int64_t count = static_cast<int64_t>(width) * height;
    // Accepts the rounded-up size and also one byte less: 20 cells need 3 bytes, but 2 pass as
    // well. The loop then stops at the end of the block and leaves the remaining cells as they
    // are.
    DK_ASSERT(int64_t(size) * 8 >= count - 8 && int64_t(size) * 8 <= count + 7);
    for (int64_t n = 0; n < count && n / 8 < size; ++n)
        if (pData[n / 8] & (1 << (n % 8)))
            cells[n] |= ExploredBit;
}

// ---------------------------------------------------------------------------
// Sight marking

void CVisibility::SetSeen(POINT fogCell, uint8_t bits)
{
    // The one place that sets viewer bits. The explored bit goes in with them, so the cell remains
    // explored when the viewer's bit is cleared later.
    if (uint8_t* pCell = CellAt(fogCell.x, fogCell.y))
        *pCell |= static_cast<uint8_t>(bits | ExploredBit);
}

void CVisibility::MarkFromPoint(POINT point, uint8_t bits, const uint8_t* terrainTable)
{
    const POINT c = {point.x / FogCellSize, point.y / FogCellSize};
    // Sight is tested on search cells of 16 by 12 pixels but stored in fog cells of 32 by 32.
    // Point (100, 100) is fog cell (3, 3) and search cell (6, 8).
    const POINT s = {point.x / 16, point.y / 12};
    CastRaysCaps(c, s, bits, terrainTable);
    CastRaysSides(c, s, bits, terrainTable);
    // A listener not placed yet follows the first sight in the shown area.
    if (g_pDravek == nullptr || area == nullptr)
        return;
    int lx = 0, ly = 0, lz = 0;
    g_pDravek->m_audioMixer.GetListenPosition(&lx, &ly, &lz);
    if (lx == -1 && ly == -1 && VisibleArea() == area)
        area->viewport.viewMoved = 1;
}

// Aims rays at the rim above the viewer (pass 0) and below it (pass 1), from the outermost row
// inward. Each entry of stepsA moves both ends one cell outward, and a 1 also moves one row
// towards the viewer. As right runs one column ahead, the ellipse is centred between the viewer's
// column and the next. Only the upper pass marks the faces of obstacles.
void CVisibility::CastRaysCaps(POINT viewerCell, POINT searchCell, uint8_t bits, const uint8_t* terrainTable)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t step = pass == 0 ? 1 : -1;
        int32_t row = pass == 0 ? viewerCell.y - sightRangeVertical : viewerCell.y + sightRangeVertical;
        int32_t left = viewerCell.x;
        int32_t right = viewerCell.x;
        const BOOL markFaces = pass == 0;
        for (int i = 0; i < stepCountA; ++i) {
            ++right;
            CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, markFaces);
            CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, markFaces);
            // At a change of row both rows get rays at the same columns, so the rim has no gap at
            // the corner.
            if (stepsA[i] == 1) {
                row += step;
                CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, markFaces);
                CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, markFaces);
            }
            --left;
        }
    }
}

// Aims rays at the rim to the left and right, where each entry of stepsB stands for a row and a 1
// pulls both ends in by one cell. The viewer's own row is 2 * sightRange cells wide: with range 14
// and column 20 it runs from 7 to 34.
void CVisibility::CastRaysSides(POINT viewerCell, POINT searchCell, uint8_t bits, const uint8_t* terrainTable)
{
    // Upper sides: stepCountB + 1 rows from the viewer's row up, table B
    // from its first entry (the last row reads the spare entry).
    int32_t row = viewerCell.y;
    int32_t left = viewerCell.x - (sightRange - 1);
    int32_t right = viewerCell.x + sightRange;
    for (int i = 0; i <= stepCountB; ++i, --row) {
        CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, TRUE);
        CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, TRUE);
        if (stepsB[i] == 1) {
            ++left;
            CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, TRUE);
            --right;
            CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, TRUE);
        }
    }
    // Lower sides: stepCountB rows from the row below, from B[1].
    row = viewerCell.y + 1;
    // The upper walk used B[0] on leaving the viewer's row. The row below is the mirror image of
    // the row above, so it starts with that same step already taken.
    left = viewerCell.x - (sightRange - 1) + stepsB[0];
    right = viewerCell.x + sightRange - stepsB[0];
    for (int i = 1; i <= stepCountB; ++i, ++row) {
        CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, FALSE);
        CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, FALSE);
        if (stepsB[i] == 1) {
            ++left;
            CastRay(viewerCell, searchCell, {left, row}, bits, terrainTable, FALSE);
            --right;
            CastRay(viewerCell, searchCell, {right, row}, bits, terrainTable, FALSE);
        }
    }
}

// Walks the search cells from the viewer to the target and marks the fog cells it crosses. Open
// cells are marked until the first obstacle; after that the ray continues only over obstacles at
// least as high as the last, and ends at the next open cell. Obstacle heights 1, 2, 2, 1 let it
// pass three cells and stop at the fourth. Without markFaces, obstacles on the way still block but
// are not marked.
void CVisibility::CastRay(POINT viewerCell, POINT searchCell, POINT targetCell, uint8_t bits,
                          const uint8_t* terrainTable, BOOL markFaces)
{
    if (searchMap == nullptr)
        return;
    int x1 = viewerCell.x, y1 = viewerCell.y, x2 = targetCell.x, y2 = targetCell.y;
    const RECT grid = {0, 0, width - 1, height - 1};
    // A target beyond the grid is replaced by the point where the line meets the edge, so the part
    // of the ray inside still counts.
    if (!DisplayMode().ClipLine(x1, y1, x2, y2, grid))
        return;
    const POINT t = {x2, y2};
    // The search cell that stands for the target's fog cell: its left column and a row near its
    // middle. Target (5, 4) becomes (10, 11).
    const POINT e = {2 * t.x, 8 * (t.y / 3) + kCentreSearchRow[t.y % 3]};

    const int32_t dx = std::abs(e.x - searchCell.x);
    const int32_t dy = std::abs(e.y - searchCell.y);
    const int32_t sx = e.x >= searchCell.x ? 1 : -1;
    const int32_t sy = e.y >= searchCell.y ? 1 : -1;
    const BOOL xMajor = dx >= dy;
    const int32_t major = xMajor ? dx : dy;
    const int32_t minor = xMajor ? dy : dx;
    // Integer line stepping: each turn advances one cell on the longer axis, and one on the
    // shorter axis too when error is above 0. If the viewer stands on the end cell, major is 0 and
    // only the check after the loop runs.
    int32_t error = 2 * minor - major;
    POINT cell = searchCell;
    BOOL blocked = FALSE;
    int16_t topHeight = 0;
    // Several search cells share one fog cell, so last saves marking it repeatedly. It starts at a
    // cell outside the grid, which matches none on the way.
    POINT last = {-1, -1};
    uint8_t terrain = 0;
    for (int32_t i = 0; i < major; ++i) {
        const POINT f = FogCellOfSearchCell(cell);
        if (searchMap->GetCost(cell, terrainTable, &terrain, doorFlag) == Opaque) {
            blocked = TRUE;
            const int16_t h = searchMap->GetObstacleHeight(terrain);
            if (h < topHeight)
                return;
            topHeight = h;
            if (markFaces && !SamePoint(f, last)) {
                MarkObstacle(f, t, bits, h);
                last = f;
            }
        } else {
            if (blocked)
                return;
            // Row 2 of a block covers pixels 24 to 35 and row 5 covers 60 to 71, so they cross the
            // fog borders at 32 and 64.
            if (!SamePoint(f, last)) {
                // A search row that straddles two fog rows shows the lower one too.
                if (xMajor && (cell.y % 8 == 2 || cell.y % 8 == 5))
                    SetSeen({f.x, f.y + 1}, bits);
                SetSeen(f, bits);
                last = f;
            }
        }
        if (error > 0) {
            if (xMajor)
                cell.y += sy;
            else
                cell.x += sx;
            error -= 2 * major;
        }
        error += 2 * minor;
        if (xMajor)
            cell.x += sx;
        else
            cell.y += sy;
    }
    const POINT f = FogCellOfSearchCell(e);
    // The loop leaves out the end cell. An obstacle there is shown if it is not lower than the one
    // before it, even without markFaces; open ground is shown only if nothing blocked the ray.
    if (searchMap->GetCost(e, terrainTable, &terrain, doorFlag) == Opaque) {
        const int16_t h = searchMap->GetObstacleHeight(terrain);
        if (h >= topHeight && !SamePoint(f, last)) {
            if (markFaces)
                MarkObstacle(f, t, bits, h);
            else
                SetSeen(f, bits);
        }
    } else if (!blocked && !SamePoint(f, last)) {
        SetSeen(f, bits);
    }
}

// Marks the obstacle's cell and height - 1 cells above it, so that a tall wall is visible in full.
// Rows above the ray's target are left out, which keeps the marks inside the ellipse that is
// cleared later: height 3 at row 10 with target row 9 marks 9 and 10 but not 8.
void CVisibility::MarkObstacle(POINT fogCell, POINT targetCell, uint8_t bits, int16_t height)
{
    DK_ASSERT(height >= 1 && height <= 3);
    const int32_t limit = std::max<int32_t>(targetCell.y, 0);
    for (int32_t above = height - 1; above >= 0; --above)
        if (fogCell.y - above >= limit)
            SetSeen({fogCell.x, fogCell.y - above}, bits);
}

// ---------------------------------------------------------------------------
// Clearing a viewer's bit

void CVisibility::ClearSpan(int32_t row, int32_t left, int32_t right, uint8_t bits)
{
    // Both ends belong to the span. Clipping is needed because an ellipse near the border reaches
    // beyond the grid.
    if (cells == nullptr || row < 0 || row >= height)
        return;
    for (int32_t x = std::max(left, 0); x <= std::min<int32_t>(right, width - 1); ++x)
        cells[row * width + x] &= static_cast<uint8_t>(~bits);
}

// Has to follow the same steps as CastRaysCaps with the same ranges; where the two differ, bits of
// a viewer that has left would remain. It clears whole rows, since the rays also marked cells
// inside the rim.
void CVisibility::ClearEllipseCaps(POINT viewerCell, uint8_t bits)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t step = pass == 0 ? 1 : -1;
        int32_t row = pass == 0 ? viewerCell.y - sightRangeVertical : viewerCell.y + sightRangeVertical;
        int32_t left = viewerCell.x;
        int32_t right = viewerCell.x;
        int i = 0;
        while (i < stepCountA) {
            // The entries of one row: outward per entry, up to a step inward.
            for (;;) {
                // With viewer column 20 and entries 0, 0, 1, right goes to 21, 22, 23 and left to
                // 19, 18, so the row is cleared from 18 to 23. The count is checked after each
                // entry, so a table that does not end in 1 still closes its last row.
                const uint8_t entry = stepsA[i++];
                ++right;
                if (entry == 1 || i >= stepCountA)
                    break;
                --left;
            }
            ClearSpan(row, left, right, bits);
            row += step;
            // The outward step of the entry that closed the row, held back until the row was
            // cleared; CastRaysCaps also moves left only after its rays.
            --left;
        }
    }
}

// Counterpart of CastRaysSides: the same rows and the same use of the spare entry, but with full
// spans in place of rays.
void CVisibility::ClearEllipseMiddle(POINT viewerCell, uint8_t bits)
{
    int32_t row = viewerCell.y;
    int32_t left = viewerCell.x - (sightRange - 1);
    int32_t right = viewerCell.x + sightRange;
    for (int i = 0; i <= stepCountB; ++i, --row) {
        ClearSpan(row, left, right, bits);
        if (stepsB[i] == 1) {
            ++left;
            --right;
        }
    }
    row = viewerCell.y + 1;
    left = viewerCell.x - (sightRange - 1) + stepsB[0];
    right = viewerCell.x + sightRange - stepsB[0];
    for (int i = 1; i <= stepCountB; ++i, ++row) {
        ClearSpan(row, left, right, bits);
        if (stepsB[i] == 1) {
            ++left;
            --right;
        }
    }
}

// ---------------------------------------------------------------------------
// Geometry helpers

int32_t CVisibility::GetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Degrees run counter-clockwise from due right, with y growing downwards: left is 180 and
    // straight down is 270. Due right and two equal points give 360, not 0, so callers have to
    // reduce the result. The small divisor avoids a division by zero, and as the fraction is cut
    // off, straight up gives 89.
    const double divisor = x2 == x1 ? 0.0001 : double(x2 - x1);
    const double d = std::atan(double(y2 - y1) / divisor) * 180.0 / 3.14159265358979323846;
    double angle;
    if (x2 >= x1 && y2 >= y1)
        angle = 360.0 - d;
    else if (x2 >= x1)
        angle = -d;
    else
        angle = 180.0 - d;
    return static_cast<int32_t>(angle);
}

BOOL CVisibility::IsInViewCone(int32_t x1, int32_t y1, int16_t facing, int16_t cone, int32_t x2, int32_t y2,
                               BOOL perspective)
{
    static const int32_t kFacingAngle[16] = {270, 248, 225, 203, 180, 158, 135, 113,
                                             90,  68,  45,  23,  0,   338, 315, 293};
    static const int32_t kConeWidth[8] = {22, 45, 90, 135, 180, 225, 270, 315};
    DK_ASSERT(facing >= 0 && facing <= 15 && cone >= 0 && cone <= 8);
    // The widest cone is the full circle and has no entry in kConeWidth, so it must return before
    // the lookup.
    if (cone == 8)
        return TRUE;
    // Stretches y by 4/3, the inverse of the 3 to 4 ratio between the vertical and horizontal
    // sight ranges, so that angles are measured on unforeshortened ground.
    if (perspective) {
        y1 = y1 * 4 / 3;
        y2 = y2 * 4 / 3;
    }
    // The angle relative to the facing, kept from going negative by the added 360. Facing 0 looks
    // along 270; with cone 2, w is 45. A target at 300 gives 30 and one at 240 gives 330, both
    // inside; one due right gives 90 and is outside.
    const int32_t a = (GetAngle(x1, y1, x2, y2) + 360 - kFacingAngle[facing]) % 360;
    const int32_t w = kConeWidth[cone] / 2;
    return a <= w % 360 || a >= (360 - w) % 360;
}

// ---------------------------------------------------------------------------
// Fog patterns for the drawing

uint8_t CVisibility::GetCellPattern(int32_t index)
{
    DK_ASSERT(cells != nullptr && index >= 0 && index < width * height);
    const uint8_t cell = cells[index];
    // All four black bits and no dim bits: the cell is filled black whatever its neighbours are.
    if (!(cell & ExploredBit))
        return 0x0F;
    const int32_t x = index % width;
    const int32_t y = index / width;
    // Bits 1, 2, 4, 8: above, right, below, left; outside the grid none.
    const POINT neighbours[4] = {{x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
    uint8_t dim = 0;
    uint8_t black = 0;
    for (int k = 0; k < 4; ++k) {
        const POINT& n = neighbours[k];
        // A neighbour beyond the grid sets no bit, so no fog edge is drawn along the border of the
        // map.
        if (n.x < 0 || n.x >= width || n.y < 0 || n.y >= height)
            continue;
        const uint8_t other = cells[n.y * width + n.x];
        if (!(other & ViewerBits))
            dim |= static_cast<uint8_t>(1 << k);
        if (!(other & ExploredBit))
            black |= static_cast<uint8_t>(1 << k);
    }
    if (!(cell & ViewerBits))
        dim = 0x0F;
    // Dim edges go in the high nibble, black ones in the low. For a seen cell, a right neighbour
    // that is explored but unseen gives 0x20, and one never explored gives 0x22.
    return static_cast<uint8_t>((dim << 4) | black);
}

int32_t CVisibility::TileToCell(int32_t tile)
{
    const int32_t tilesPerRow = width / 2;
    // A tile covers two by two fog cells, and the result is its upper left one. With width 10
    // there are 5 tiles per row, so tile 7 is row 1, column 2 and gives 20 + 4 = 24. A grid too
    // narrow for one tile gives 0 and avoids the division.
    return tilesPerRow > 0 ? (tile / tilesPerRow) * 2 * width + (tile % tilesPerRow) * 2 : 0;
}

void CVisibility::GetTilePatterns(int32_t tile, uint8_t* pPatterns)
{
    // Held over all four cells, so that the patterns of a tile are read under one lock.
    CSingleLock cLock(&lock, TRUE);
    const int32_t n = TileToCell(tile);
    if (cells == nullptr || n < 0 || n >= width * height)
        return;
    // Cells of the tile beyond the grid leave their entries unwritten, so the caller has to preset
    // all four.
    const BOOL right = n % width + 1 < width;
    const BOOL below = n / width + 1 < height;
    pPatterns[0] = GetCellPattern(n);
    if (right)
        pPatterns[1] = GetCellPattern(n + 1);
    if (below) {
        pPatterns[2] = GetCellPattern(n + width);
        if (right)
            pPatterns[3] = GetCellPattern(n + width + 1);
    }
}

// ---------------------------------------------------------------------------
// Drawing the fog over a tile

namespace {

// How a piece is laid: as it stands, mirrored, or turned half a turn.
constexpr DWORD Plain = 0;
constexpr DWORD MirrorLeftRight = DDBLTFX_MIRRORLEFTRIGHT;
constexpr DWORD MirrorUpDown = DDBLTFX_MIRRORUPDOWN;
constexpr DWORD Turned = DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN;

struct FogPiece {
    int8_t quarter;         // -1: none
    DWORD turn;
    // Keeps a dim piece from being laid where a black piece covers the same edges. With dim nibble
    // 5 (above and below) and black nibble 1 (above), only the lower dim piece is drawn.
    int8_t notWithBlack;    // left out when the black pattern is this; -1 never
};

// Black pieces by the low nibble (15 fills the cell instead).
constexpr FogPiece kBlackPieces[15][2] = {
    {{-1, Plain, -1}, {-1, Plain, -1}},           {{0, Plain, -1}, {-1, Plain, -1}},
    {{1, Turned, -1}, {-1, Plain, -1}},           {{2, MirrorLeftRight, -1}, {-1, Plain, -1}},
    {{0, Turned, -1}, {-1, Plain, -1}},           {{0, Plain, -1}, {0, MirrorUpDown, -1}},
    {{2, Turned, -1}, {-1, Plain, -1}},           {{2, MirrorLeftRight, -1}, {2, Turned, -1}},
    {{1, Plain, -1}, {-1, Plain, -1}},            {{2, Plain, -1}, {-1, Plain, -1}},
    {{1, Plain, -1}, {1, MirrorLeftRight, -1}},   {{2, Plain, -1}, {2, MirrorLeftRight, -1}},
    {{2, MirrorUpDown, -1}, {-1, Plain, -1}},     {{2, Plain, -1}, {2, MirrorUpDown, -1}},
    {{2, MirrorUpDown, -1}, {2, Turned, -1}},
};

// Dim pieces by the high nibble (15 is the black sheet's full dim piece).
constexpr FogPiece kDimPieces[15][2] = {
    {{-1, Plain, -1}, {-1, Plain, -1}},  {{0, Plain, -1}, {-1, Plain, -1}},  {{1, Turned, -1}, {-1, Plain, -1}},
    {{3, Plain, -1}, {-1, Plain, -1}},   {{0, Turned, -1}, {-1, Plain, -1}}, {{0, Plain, 1}, {0, Turned, 4}},
    {{2, Turned, -1}, {-1, Plain, -1}},  {{3, Plain, 3}, {2, Turned, 6}},    {{1, Plain, -1}, {-1, Plain, -1}},
    {{2, Plain, -1}, {-1, Plain, -1}},   {{1, Plain, 8}, {1, Turned, 2}},    {{2, Plain, 9}, {3, Plain, 3}},
    {{3, Turned, -1}, {-1, Plain, -1}},  {{2, Plain, 9}, {3, Turned, 12}},   {{3, Turned, 12}, {2, Turned, 6}},
};

constexpr int32_t FogPieceSize = 32;

} // namespace

// Blits one piece of a fog sheet (or, for a null sheet, colour 0) onto the
// cell at origin, again while the surfaces were lost and restored or the
// blit was still drawing.
void CVisibility::BlitFogPiece(IDirectDrawSurface* pSurface, POINT origin, int sheet, int quarter, DWORD turn)
{
    auto* pMode = dynamic_cast<CMainDisplayMode*>(CurrentDisplayMode());
    if (pMode == nullptr || pSurface == nullptr)
        return;
    CSoftwareBlitter& blitter = g_pDravek->m_display.m_softwareBlitter;
    RECT dest = {origin.x, origin.y, origin.x + FogPieceSize, origin.y + FogPieceSize};
    IDirectDrawSurface* pSheet = nullptr;
    RECT source = {};
    if (sheet >= 0) {
        pSheet = pMode->m_surfaces[sheet == 0 ? CMainDisplayMode::SurfaceFog1 : CMainDisplayMode::SurfaceFog2];
        if (pSheet == nullptr)
            return;
        // A sheet holds its pieces two by two: quarter 3 is the rectangle from (32, 32) to (64,
        // 64).
        source = {(quarter % 2) * FogPieceSize, (quarter / 2) * FogPieceSize, 0, 0};
        source.right = source.left + FogPieceSize;
        source.bottom = source.top + FogPieceSize;
    }
    HRESULT hr;
    do {
        if (sheet < 0) {
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            fx.dwFillColor = 0;
            hr = blitter.Blt(pSurface, &dest, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        } else if (turn == Plain) {
            // BltFast cannot mirror, so it serves only the unturned pieces; the others go through
            // Blt with an effects structure. Both leave out the sheet's colour-keyed pixels.
            hr = blitter.BltFast(pSurface, dest.left, dest.top, pSheet, &source,
                                 DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
        } else {
            DDBLTFX fx = {};
            fx.dwSize = sizeof(fx);
            fx.dwDDFX = turn;
            hr = blitter.Blt(pSurface, &dest, pSheet, &source, DDBLT_WAIT | DDBLT_DDFX | DDBLT_KEYSRC, &fx);
        }
    } while (hr == DDERR_WASSTILLDRAWING || (hr == DDERR_SURFACELOST && !pMode->CheckSurfaceLost(hr)));
}

void CVisibility::DrawTileFog(IDirectDrawSurface* pSurface, const uint8_t* pPatterns)
{
    CVtxGame* pGame = Game();
    const BOOL drawDim = pGame != nullptr && pGame->dimUnseenCells == 1;
    for (int k = 0; k < 4; ++k) {
        // The order matches GetTilePatterns: upper left, upper right, lower left, lower right.
        const POINT origin = {(k % 2) * FogPieceSize, (k / 2) * FogPieceSize};
        // Dim pieces go first so that black ones lie on top. The game's setting switches off only
        // the dim fog; black is drawn regardless.
        if (drawDim)
            DrawTileDimFog(pSurface, origin, pPatterns[k]);
        const int black = pPatterns[k] & 0x0F;
        // Has to be handled before the table lookup, since kBlackPieces ends at 14.
        if (black == 15) {
            BlitFogPiece(pSurface, origin, -1, 0, Plain);
            continue;
        }
        for (const FogPiece& piece : kBlackPieces[black])
            if (piece.quarter >= 0)
                BlitFogPiece(pSurface, origin, 0, piece.quarter, piece.turn);
    }
}

void CVisibility::DrawTileDimFog(IDirectDrawSurface* pSurface, POINT cellOrigin, uint8_t pattern)
{
    const int dim = pattern >> 4;
    const int black = pattern & 0x0F;
    // Every dim edge is also a black one, or there is none at all, so the black pieces alone are
    // enough.
    if (dim == black)
        return;
    // An explored cell that no viewer sees is dimmed as a whole; kDimPieces has no entry 15.
    if (dim == 15) {
        BlitFogPiece(pSurface, cellOrigin, 0, 3, Plain);
        return;
    }
    for (const FogPiece& piece : kDimPieces[dim])
        if (piece.quarter >= 0 && piece.notWithBlack != black)
            BlitFogPiece(pSurface, cellOrigin, 1, piece.quarter, piece.turn);
}
