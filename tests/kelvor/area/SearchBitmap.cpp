// The search map: terrain and door costs, object marking modulo 8, the test
// and marking squares, the nearest open square, the snapshot and the limits
// of the grid.
#include "area/CSearchBitmap.h"

#include "area/CGameArea.h"

#include "fixtures/BitmapWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entry t costs 10 + t; terrain 0 and 15 are impassable.
constexpr uint8_t kTable[16] = {255, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 255};

class SearchBitmapTest : public OverrideFolderTest {
protected:
    // A w x h search map of terrain 1 with the given cells set, loaded as
    // the area's "TESTSR".
    CSearchBitmap& Load(int32_t w, int32_t h, const std::vector<std::pair<POINT, uint32_t>>& cells = {},
                        uint32_t fill = 1)
    {
        fixtures::BitmapWriter bmp(w, h, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bmp.SetPixel(x, y, fill);
        for (const auto& c : cells)
            bmp.SetPixel(c.first.x, c.first.y, c.second);
        InstallFiles("bmp", {{"TESTSR", bmp.Bytes()}});
        m_area.searchMap.Load(&m_area, "TESTSR");
        return m_area.searchMap;
    }
    uint8_t Count(CSearchBitmap& map, int32_t x, int32_t y)
    {
        return (map.cellFlags[y * map.width + x] & CSearchBitmap::ObjectCountMask) >> CSearchBitmap::ObjectCountShift;
    }

    CGameArea m_area{0};
};

TEST_F(SearchBitmapTest, DoorCellsAnswerTheirOwnEntriesWhateverTheBitmapHolds)
{
    CSearchBitmap& map = Load(4, 3, {{{1, 1}, 5}});
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 3);
    uint8_t terrain = 99;
    EXPECT_EQ(map.GetCost({1, 1}, kTable, &terrain, 0), 15);
    EXPECT_EQ(terrain, 5);
    const POINT door = {1, 1};
    map.AddDoorCells(&door, 1);
    EXPECT_EQ(map.GetCost(door, kTable, &terrain, 1), kTable[8]);
    EXPECT_EQ(terrain, 8);
    EXPECT_EQ(map.GetCost(door, kTable, &terrain, 0), kTable[0]);
    EXPECT_EQ(map.GetFootprintCost(door, kTable, 1), kTable[13]);
    map.RemoveDoorCells(&door, 1);
    EXPECT_EQ(map.GetCost(door, kTable, nullptr, 1), 15);

    // Outside the grid: terrain 0, clear flags, nothing written.
    const POINT outside[2] = {{-1, 0}, {4, 2}};
    map.AddDoorCells(outside, 2);
    EXPECT_TRUE(map.AreDoorCellsFree(outside, 2));
    EXPECT_EQ(map.GetCost({400, 400}, kTable, &terrain, 1), 255);
    EXPECT_EQ(terrain, 0);
    EXPECT_EQ(map.GetObstacleHeight(0), 3);
    EXPECT_EQ(map.GetObstacleHeight(10), 2);
    EXPECT_EQ(map.GetObstacleHeight(13), 1);
    EXPECT_EXIT(map.GetObstacleHeight(1), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(map.GetCost({0, 0}, nullptr, nullptr, 0), ::testing::ExitedWithCode(3), "");
}

TEST_F(SearchBitmapTest, ObjectCountsWrapModuloEightAndSquaresFollowTheSize)
{
    CSearchBitmap& map = Load(10, 10);
    for (int i = 0; i < 8; ++i)
        map.AddObject({2, 2}, 1);
    EXPECT_EQ(Count(map, 2, 2), 0);
    map.RemoveObject({2, 2}, 1);
    EXPECT_EQ(Count(map, 2, 2), 7);
    map.AddObject({2, 2}, 1);
    map.AddObject({-1, 5}, 9);    // outside 0..319: ignored
    map.AddObject({0, 0}, 3);     // clipped at the corner
    EXPECT_EQ(Count(map, 1, 1), 1);

    // Size 3 marks 3 x 3 but is tested on the centre only; size 4 is tested
    // and marked on 3 x 3.
    map.AddObject({5, 5}, 3);
    for (int32_t y = 4; y <= 6; ++y)
        for (int32_t x = 4; x <= 6; ++x)
            EXPECT_EQ(Count(map, x, y), 1) << x << "," << y;
    EXPECT_EQ(Count(map, 7, 5), 0);
    EXPECT_EQ(map.GetFootprintCost({7, 5}, kTable, 3), 0);
    EXPECT_EQ(map.GetFootprintCost({7, 5}, kTable, 4), kTable[8]);
    EXPECT_EQ(map.GetSquareCost({8, 5}, kTable, 4, nullptr), 11);
    map.AddObject({8, 8}, 4);
    EXPECT_EQ(Count(map, 9, 9), 1);
    map.RemoveObject({5, 5}, 3);
    const POINT cells[2] = {{5, 5}, {9, 9}};
    EXPECT_FALSE(map.AreDoorCellsFree(cells, 2));
    EXPECT_TRUE(map.AreDoorCellsFree(cells, 1));
}

TEST_F(SearchBitmapTest, NearestOpenSquareSearchesHalfRingsThenFullRings)
{
    // Impassable everywhere except (6, 3); the search starts at (3, 3).
    CSearchBitmap& map = Load(8, 7, {{{6, 3}, 2}}, 0);
    POINT p = map.GetNearestOpenSquare(6, 3, kTable, 1, 4);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 3);
    p = map.GetNearestOpenSquare(3, 3, kTable, 1, 4);    // facing west: nothing there
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 3);
    p = map.GetNearestOpenSquare(3, 3, kTable, 1, 12);   // facing east
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 3);
    // A wide object fits nowhere: the start cell comes back.
    p = map.GetNearestOpenSquare(3, 3, kTable, 4, 7);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 3);
    // An occupied cell is still a place to stand (its cost is entry 8).
    map.AddObject({6, 3}, 1);
    EXPECT_EQ(map.GetSquareCost({6, 3}, kTable, 1, nullptr), kTable[8]);
}

TEST_F(SearchBitmapTest, SnapshotCostsHonourTheFogForAlliesOnly)
{
    CSearchBitmap& map = Load(6, 6, {{{4, 1}, 15}});
    // A fog map of 3 x 3 cells, all explored but (0, 1).
    CVisibility& fog = m_area.visibility;
    std::vector<uint8_t> fogCells(9, CVisibility::ExploredBit);
    fogCells[3] = 0;
    fog.cells = fogCells.data();
    fog.width = 3;
    fog.height = 3;

    map.AddObject({1, 1}, 1);
    const POINT door = {2, 0};
    map.AddDoorCells(&door, 1);
    std::vector<uint8_t> buffer(102400, 0xEE);
    map.TakeSnapshot(kTable, buffer.data(), 30, 1);
    map.RemoveObject({1, 1}, 1);                 // the snapshot keeps its copy
    EXPECT_EQ(map.GetSnapshotCost(1, 1), kTable[8]);
    EXPECT_EQ(map.GetSnapshotCost(2, 0), kTable[13]);
    EXPECT_EQ(map.GetSnapshotCost(0, 0), 11);
    EXPECT_EQ(map.GetSnapshotCost(0, 3), 255);   // fog cell (0, 1) unexplored
    map.AddObject({1, 1}, 1);
    map.TakeSnapshot(kTable, buffer.data(), 31, 4);
    EXPECT_EQ(map.GetSnapshotCost(1, 3), 11);     // its fog cell is (0, 1)
    EXPECT_EQ(map.GetSnapshotCost(0, 3), 255);   // its square reaches terrain 0 outside the grid
    EXPECT_EQ(map.GetSnapshotCost(3, 2), 255);   // (4, 1) of its square is impassable
    EXPECT_EQ(map.GetSnapshotCost(1, 2), kTable[8]);
    map.RemoveSnapshotObject({1, 1}, 1);
    EXPECT_EQ(map.GetSnapshotCost(1, 2), 11);
    map.AddSnapshotCorners({3, 4}, 3);
    EXPECT_EQ(map.GetSnapshotCost(2, 3), kTable[8]);
    EXPECT_EQ(map.GetSnapshotCost(-1, -1), 255); // terrain 0 outside
    fog.cells = nullptr;
}

TEST_F(SearchBitmapTest, AMapWiderThanTheGridIsRefusedByName)
{
    fixtures::BitmapWriter bmp(321, 2, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    InstallFiles("bmp", {{"WIDESR", bmp.Bytes()}});
    EXPECT_EXIT(m_area.searchMap.Load(&m_area, "WIDESR"), ::testing::ExitedWithCode(3), "WIDESR");
}

} // namespace
