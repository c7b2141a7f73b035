// Line of sight and map sampling: the sight range, blocked and open lines,
// the fog test, the size test, the open-cell searches, the height offset and
// the creature count per cell, the light between four pixels and at the
// bitmap's edge, and the entrances by name.
#include "area/CGameArea.h"

#include "PathSearchTest.h"
#include "fixtures/BitmapWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class AreaSightTest : public PathMapTest {
protected:
    void TearDown() override
    {
        delete[] m_area->occupancy;
        m_area->occupancy = nullptr;
    }
    // An open map of w x h search cells with the fog map over it.
    void Open(int32_t w, int32_t h, const std::vector<POINT>& walls = {},
              const std::vector<std::pair<std::string, std::string>>& bitmaps = {})
    {
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (const POINT& p : walls)
            rows[p.y][p.x] = '0';
        m_area->viewport.worldWidth = w * 16;
        m_area->viewport.worldHeight = h * 12;
        Load(rows, bitmaps);
        m_area->visibility.Init(m_area.get());
        m_area->visibility.sightRange = 14;
    }
    void SetFog(POINT pixel, uint8_t value) { *m_area->visibility.CellAt(pixel.x / 32, pixel.y / 32) = value; }
    BOOL LOS(POINT from, POINT to, BOOL fog = FALSE)
    {
        return m_area->CheckLOS(from, to, m_area->losTerrainTable, fog);
    }
    static POINT Centre(int32_t cx, int32_t cy) { return {cx * 16 + 8, cy * 12 + 6}; }
};

TEST_F(AreaSightTest, TheSightRangeCountsVerticalDistanceFourThirds)
{
    Open(70, 120);
    struct Case {
        POINT to;
        BOOL seen;
    } cases[] = {
        {{1000, 1336}, TRUE},   // 336 down: 448 scaled, exactly the range
        {{1000, 1337}, FALSE},
        {{1448, 1000}, FALSE},  // beyond the map's cells, inside the range
        {{552, 1000}, TRUE},
        {{551, 1000}, FALSE},
        {{1000, 664}, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LOS({1000, 1000}, c.to), c.seen) << c.to.x << "," << c.to.y;
}

TEST_F(AreaSightTest, AnImpassableStartBlocksAndAnImpassableTargetDoesNot)
{
    Open(10, 5, {{3, 2}});
    EXPECT_FALSE(LOS(Centre(3, 2), Centre(4, 2)));
    EXPECT_TRUE(LOS(Centre(4, 2), Centre(3, 2)));
    EXPECT_FALSE(LOS(Centre(1, 2), Centre(6, 2)));
    EXPECT_TRUE(LOS(Centre(1, 1), Centre(6, 1)));
    // Within one cell the terrain is not looked at.
    EXPECT_TRUE(LOS({3 * 16 + 1, 25}, {3 * 16 + 14, 34}));
    // A point outside the search map sees nothing.
    EXPECT_FALSE(LOS(Centre(1, 1), {-20, 10}));
    // A closed door's cell blocks sight.
    const POINT door = {2, 3};
    m_area->searchMap.AddDoorCells(&door, 1);
    EXPECT_FALSE(LOS(Centre(0, 3), Centre(5, 3)));
}

TEST_F(AreaSightTest, TheFogTestNeedsAnExploredStartASeenTargetAndExploredCells)
{
    Open(20, 16);
    const POINT from = Centre(1, 1);
    const POINT to = Centre(12, 1);
    EXPECT_FALSE(LOS(from, to, TRUE));
    for (int32_t x = 0; x < 20 * 16; x += 32)
        SetFog({x, 10}, CVisibility::ExploredBit);
    EXPECT_FALSE(LOS(from, to, TRUE));   // the target is explored, not seen
    SetFog(to, CVisibility::ExploredBit | 0x04);
    EXPECT_TRUE(LOS(from, to, TRUE));
    SetFog({100, 10}, 0);                 // a cell on the way unexplored
    EXPECT_FALSE(LOS(from, to, TRUE));
    EXPECT_TRUE(LOS(from, to, FALSE));
}

TEST_F(AreaSightTest, TheSizeTestBlocksWhereTheSquareTouchesAWall)
{
    Open(12, 6, {{5, 1}});
    const POINT from = Centre(1, 2);
    const POINT to = Centre(9, 2);
    EXPECT_TRUE(m_area->CheckLOSForSize(from, to, m_area->walkTerrainTable, 1, FALSE));
    EXPECT_FALSE(m_area->CheckLOSForSize(from, to, m_area->walkTerrainTable, 4, FALSE));
}

TEST_F(AreaSightTest, OpenCellSearchesOnALine)
{
    Open(12, 6, {{8, 2}, {7, 2}});
    m_area->visibility.ExploreAll();
    POINT cell = {3, 2};
    EXPECT_FALSE(m_area->FindOpenCellOnLine(3, 2, cell, 1, 10));
    EXPECT_TRUE(m_area->FindOpenCellOnLine(0, 2, cell, 1, 10));
    EXPECT_EQ(cell.x, 3);
    cell = {8, 2};
    EXPECT_TRUE(m_area->FindOpenCellOnLine(0, 2, cell, 1, 10));
    EXPECT_EQ(cell.x, 6);
    cell = {8, 2};
    EXPECT_FALSE(m_area->FindOpenCellOnLine(0, 2, cell, 1, 2));
    // The snapshot's test alone; the walk stops short of the start cell.
    m_area->searchMap.TakeSnapshot(m_table, m_snapshot.data(), 31, 1);
    cell = {8, 2};
    EXPECT_TRUE(m_area->FindSnapshotCellOnLine(0, 2, cell, 10));
    EXPECT_EQ(cell.x, 6);
    cell = {8, 2};
    EXPECT_FALSE(m_area->FindSnapshotCellOnLine(7, 2, cell, 10));
}

TEST_F(AreaSightTest, NeighbouringCellsShareAnOccupancyByte)
{
    Open(8, 4);
    m_area->occupancy = new uint8_t[8 * 4]();
    const POINT a = Centre(2, 1);
    const POINT b = Centre(3, 1);
    m_area->IncrementCellOccupancy(a);
    m_area->IncrementCellOccupancy(b);
    EXPECT_EQ(m_area->occupancy[(8 * 1 + 2) / 2] >> 4, 2);
    m_area->DecrementCellOccupancy(a);
    EXPECT_EQ(m_area->occupancy[(8 * 1 + 2) / 2] >> 4, 1);
    // Points outside the map change nothing.
    for (POINT outside : {POINT{-16, 6}, POINT{8 * 16, 6}, POINT{8, 4 * 12 + 3}})
        m_area->IncrementCellOccupancy(outside);
    int32_t total = 0;
    for (int32_t i = 0; i < 32; ++i)
        total += m_area->occupancy[i] >> 4;
    EXPECT_EQ(total, 1);
    // The count stops at 15 and at 0.
    for (int32_t i = 0; i < 20; ++i)
        m_area->IncrementCellOccupancy(a);
    EXPECT_EQ(m_area->occupancy[5] >> 4, 15);
    for (int32_t i = 0; i < 20; ++i)
        m_area->DecrementCellOccupancy(a);
    EXPECT_EQ(m_area->occupancy[5] >> 4, 0);
}

TEST_F(AreaSightTest, HeightOffsetFromTheBitmapAndTheCrowd)
{
    fixtures::BitmapWriter bmp(8, 2, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    const uint32_t values[8] = {0, 1, 2, 8, 14, 15, 5, 9};
    for (int32_t x = 0; x < 8; ++x) {
        bmp.SetPixel(x, 0, values[x]);
        bmp.SetPixel(x, 1, values[x]);
    }
    Open(8, 2, {}, {{"TESTHT", bmp.Bytes()}});
    EXPECT_EQ(m_area->GetHeightOffset(Centre(0, 0), 0), 0);   // no height bitmap
    m_area->heightMap.SetResRef(CResourceName("TESTHT"));
    const int32_t expected[8] = {7, 7, 6, 0, -6, -7, 3, -1};
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(m_area->GetHeightOffset(Centre(x, 0), 1), expected[x]) << x;
    EXPECT_EQ(m_area->GetHeightOffset(Centre(0, 0), 2), 0);
    m_area->occupancy = new uint8_t[16]();
    m_area->IncrementCellOccupancy(Centre(6, 1));
    m_area->IncrementCellOccupancy(Centre(7, 1));
    m_area->DecrementCellOccupancy(Centre(6, 1));
    EXPECT_EQ(m_area->GetHeightOffset(Centre(6, 1), 0), -4);   // 3 - 7, shared byte still counts
    EXPECT_EQ(m_area->GetHeightOffset(Centre(7, 1), 0), -7);
    EXPECT_EQ(m_area->GetHeightOffset(Centre(6, 1), 1), 3);
    EXPECT_EQ(m_area->GetHeightOffset(Centre(6, 0), 0), 3);
}

TEST_F(AreaSightTest, LightBetweenFourPixelsAndAtTheEdge)
{
    fixtures::BitmapWriter bmp(4, 3, 8);
    bmp.SetPalette({0x000000, 0x1000FF, 0x808080, 0x20C040});
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            bmp.SetPixel(x, y, 2);
    bmp.SetPixel(0, 0, 0);
    bmp.SetPixel(1, 0, 1);
    bmp.SetPixel(3, 2, 3);
    Open(4, 3, {}, {{"TESTLM", bmp.Bytes()}});
    EXPECT_EQ(m_area->GetLightColor({10, 10}, 0), 0xFFFFFFu);   // no light bitmap
    m_area->lightMap.SetResRef(CResourceName("TESTLM"));
    // Top-left of cell (0, 0): the pixel itself; half way across to (1, 0).
    EXPECT_EQ(m_area->GetLightColor({0, 0}, 0), 0x000000u);
    EXPECT_EQ(m_area->GetLightColor({8, 0}, 0), 0x08007Fu);
    EXPECT_EQ(m_area->GetLightColor({8, 0}, 2), 0xFFFFFFu);
    // One colour everywhere inside.
    EXPECT_EQ(m_area->GetLightColor({1 * 16 + 5, 1 * 12 + 7}, 1), 0x808080u);
    // The last cell reads its own edge pixel beyond the bitmap.
    EXPECT_EQ(m_area->GetLightColor({3 * 16 + 15, 2 * 12 + 11}, 0), 0x20C040u);
}

TEST_F(AreaSightTest, EntrancesByNameWithoutRegardToCase)
{
    auto* pShort = new CAreaEntrance;
    std::strcpy(pShort->m_name, "Entry1");
    pShort->m_x = 40000;
    pShort->m_y = 12;
    pShort->m_facing = 6;
    auto* pLong = new CAreaEntrance;
    std::memcpy(pLong->m_name, "AVeryLongEntranceNameOfThirtyTwo", 32);
    pLong->m_x = 7;
    m_area->entrances.AddTail(pShort);
    m_area->entrances.AddTail(pLong);
    POINT point = {};
    int16_t facing = 0;
    EXPECT_TRUE(m_area->GetEntrance("ENTRY1", point, facing));
    EXPECT_EQ(point.x, 40000);
    EXPECT_EQ(point.y, 12);
    EXPECT_EQ(facing, 6);
    EXPECT_TRUE(m_area->GetEntrance("averylongentrancenameofthirtytwoAndMore", point, facing));
    EXPECT_EQ(point.x, 7);
    EXPECT_FALSE(m_area->GetEntrance("Entry", point, facing));
    EXPECT_FALSE(m_area->InterruptsRest());
    m_area->entrances.RemoveAll();
    delete pShort;
    delete pLong;
}

} // namespace
