// The fog-of-war map: the explored block, exploring around a point, viewer
// slots, rays stopped by walls, clearing a viewer's sight, and the angle and
// view-cone helpers.
#include "area/CVisibility.h"

#include "area/CGameArea.h"

#include "fixtures/BitmapWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Terrain 0 is a wall (height 3), everything else is open.
constexpr uint8_t kSight[16] = {255, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

class VisibilityTest : public OverrideFolderTest {
protected:
    // A fog map over a world of w x h pixels; with a search map of terrain 1
    // whose search column wallX (if any) is a wall.
    CVisibility& Make(int32_t w, int32_t h, int32_t wallX = -1)
    {
        m_area.viewport.worldWidth = w;
        m_area.viewport.worldHeight = h;
        fixtures::BitmapWriter bmp(w / 16, h / 12, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < h / 12; ++y)
            for (int32_t x = 0; x < w / 16; ++x)
                bmp.SetPixel(x, y, x == wallX ? 0 : 1);
        InstallFiles("bmp", {{"FOGSR", bmp.Bytes()}});
        m_area.searchMap.Load(&m_area, "FOGSR");
        m_area.visibility.Init(&m_area);
        return m_area.visibility;
    }
    CGameArea m_area{0};
};

TEST_F(VisibilityTest, ExploredBlockRoundTripsLeastSignificantBitFirst)
{
    CVisibility& fog = Make(6 * 32, 4 * 32);
    ASSERT_EQ(fog.width, 6);
    ASSERT_EQ(fog.height, 4);
    for (POINT p : {POINT{0, 0}, POINT{5, 0}, POINT{2, 1}, POINT{5, 3}})
        *fog.CellAt(p.x, p.y) = CVisibility::ExploredBit;
    uint8_t* pData = nullptr;
    uint32_t size = 0;
    fog.MarshalExplored(&pData, &size);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), 3), std::string("\x21\x01\x80", 3));
    fog.UnexploreAll();
    fog.UnmarshalExplored(pData, size);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool explored = (x == 0 && y == 0) || (x == 5 && y == 0) || (x == 2 && y == 1) || (x == 5 && y == 3);
            EXPECT_EQ(fog.GetCell(x, y), explored ? CVisibility::ExploredBit : 0) << x << "," << y;
        }
    delete[] pData;
    EXPECT_EQ(fog.GetCell(-1, 0), 0);
    EXPECT_EQ(fog.GetCell(6, 0), 0);
    EXPECT_EQ(fog.CellAt(0, 4), nullptr);
    const uint8_t shortBlock[1] = {0xFF};
    EXPECT_EXIT(fog.UnmarshalExplored(shortBlock, 1), ::testing::ExitedWithCode(3), "");
}

// The grid's sizes are kept in 32 bits: a world 16384 tiles wide has 32768
// fog columns, every one of them reachable.
TEST_F(VisibilityTest, AWorldWiderThan16bitColumnsKeepsItsGrid)
{
    m_area.viewport.worldWidth = 16384 * 64;
    m_area.viewport.worldHeight = 64;
    CVisibility& fog = m_area.visibility;
    fog.Init(&m_area);
    EXPECT_EQ(fog.width, 32768);
    EXPECT_EQ(fog.height, 2);
    ASSERT_NE(fog.CellAt(32767, 1), nullptr);
    *fog.CellAt(32767, 1) = CVisibility::ExploredBit;
    EXPECT_EQ(fog.GetCell(32767, 1), CVisibility::ExploredBit);
    fog.Free();
}

TEST_F(VisibilityTest, ExploreAroundNeedsARadiusOfACellAtLeast)
{
    CVisibility& fog = Make(20 * 32, 12 * 32);
    fog.ExploreAround(320, 192, 31, FALSE);
    for (int32_t i = 0; i < 20 * 12; ++i)
        EXPECT_EQ(fog.cells[i], 0);
    fog.ExploreAround(320, 192, 64, FALSE);
    EXPECT_EQ(fog.GetCell(10, 6), CVisibility::ExploredBit);
    EXPECT_EQ(fog.GetCell(9, 5), CVisibility::ExploredBit);
    EXPECT_EQ(fog.GetCell(8, 6), CVisibility::ExploredBit);   // (0 x 2)^2 < 4
    EXPECT_EQ(fog.GetCell(8, 4), 0);
    fog.ExploreAround(320, 192, 64, TRUE);
    EXPECT_EQ(fog.GetCell(10, 6), 0);
    fog.ExploreAround(-500, -500, 64, FALSE);                 // off the map
    fog.ExploreAll();
    EXPECT_EQ(fog.GetCell(19, 11), CVisibility::ExploredBit);
}

TEST_F(VisibilityTest, RaysStopAtWallsAndClearingKeepsTheExploredBit)
{
    // A wall at search column 30 (fog column 15); the viewer at fog (7, 6).
    CVisibility& fog = Make(40 * 16, 32 * 12, 30);
    const POINT viewer = {7 * 32 + 16, 6 * 32 + 16};
    EXPECT_TRUE(fog.AddViewer(viewer, 42, kSight));
    EXPECT_EQ(fog.GetViewerBit(42), 1);
    EXPECT_EQ(fog.GetCell(7, 6), CVisibility::ExploredBit | 1);
    EXPECT_EQ(fog.GetCell(12, 6), CVisibility::ExploredBit | 1);
    EXPECT_EQ(fog.GetCell(15, 6) & 1, 1);                     // the wall's face
    EXPECT_EQ(fog.GetCell(17, 6), 0);                         // behind it
    fog.RemoveViewer(viewer, 42);
    EXPECT_EQ(fog.GetViewerBit(42), 255);
    EXPECT_EQ(fog.GetCell(7, 6), CVisibility::ExploredBit);
    EXPECT_EQ(fog.GetCell(12, 6), CVisibility::ExploredBit);

    // Viewers in the corners and the bottom row mark nothing outside the map.
    fog.AddViewer({0, 0}, 1, kSight);
    fog.AddViewer({40 * 16 - 1, 32 * 12 - 1}, 2, kSight);
    fog.MoveViewer({40 * 16 - 1, 32 * 12 - 1}, {5, 32 * 12 - 1}, 2, kSight);
    EXPECT_EQ(fog.GetCell(0, 11) & 2, 2);
    fog.MoveViewer({0, 0}, {0, 0}, 99, kSight);               // no slot: nothing
}

TEST_F(VisibilityTest, ViewerSlotsAreTakenInOrderUpToSix)
{
    CVisibility& fog = Make(4 * 32, 4 * 32);
    fog.AddViewer({10, 10}, 100, kSight);
    fog.AddViewer({10, 10}, 200, kSight);
    EXPECT_EQ(fog.GetViewerBit(200), 2);
    fog.RemoveViewer({10, 10}, 100);
    fog.AddViewer({10, 10}, 200, kSight);                     // slot 0 is free again
    EXPECT_EQ(fog.viewerIds[0], 200);
    EXPECT_EQ(fog.viewerIds[1], 200);
    for (int32_t id = 300; id < 304; ++id)
        fog.AddViewer({10, 10}, id, kSight);
    EXPECT_EXIT(fog.AddViewer({10, 10}, 400, kSight), ::testing::ExitedWithCode(3), "");
    fog.Free();
    EXPECT_EQ(fog.cells, nullptr);
    EXPECT_EQ(fog.viewerIds[5], -1);
}

TEST(VisibilityGeometry, AnglesAndViewCones)
{
    EXPECT_EQ(CVisibility::GetAngle(0, 0, 10, 0), 360);
    EXPECT_EQ(CVisibility::GetAngle(0, 0, 0, -10), 89);   // divisor 0.0001: just under 90
    EXPECT_EQ(CVisibility::GetAngle(0, 0, -10, 0), 180);
    EXPECT_EQ(CVisibility::GetAngle(0, 0, 10, -10), 45);
    // Facing 12 looks east; cone 2 is 90 degrees wide.
    EXPECT_TRUE(CVisibility::IsInViewCone(0, 0, 12, 8, -10, 0, FALSE));
    EXPECT_TRUE(CVisibility::IsInViewCone(0, 0, 12, 2, 10, -10, FALSE));
    EXPECT_TRUE(CVisibility::IsInViewCone(0, 0, 12, 2, 10, 10, FALSE));
    EXPECT_FALSE(CVisibility::IsInViewCone(0, 0, 12, 2, 10, -11, FALSE));
    EXPECT_FALSE(CVisibility::IsInViewCone(0, 0, 12, 2, -10, 0, FALSE));
    EXPECT_TRUE(CVisibility::IsInViewCone(0, 0, 12, 2, 10, -8, TRUE));   // -8 x 4 / 3 = -10
}

} // namespace

namespace {

TEST_F(VisibilityTest, CellPatternsShowBlackAndDimEdges)
{
    CVisibility& fog = Make(4 * 32, 4 * 32);
    EXPECT_EQ(fog.GetCellPattern(5), 0x0F);                   // unexplored
    fog.ExploreAll();
    EXPECT_EQ(fog.GetCellPattern(5), 0xF0);                   // explored, unseen, unseen neighbours
    *fog.CellAt(1, 1) |= 1;                                   // seen
    *fog.CellAt(2, 1) |= 1;
    *fog.CellAt(1, 0) = 0;                                    // above: unexplored
    EXPECT_EQ(fog.GetCellPattern(5), 0xD1);                   // dim: above, below, left; black: above
    EXPECT_EQ(fog.GetCellPattern(0) & 0x0F, 0x02);            // corner: right is unexplored
    uint8_t patterns[4] = {9, 9, 9, 9};
    fog.GetTilePatterns(0, patterns);
    EXPECT_EQ(patterns[0], fog.GetCellPattern(0));
    EXPECT_EQ(patterns[1], 0x0F);
    EXPECT_EQ(patterns[3], 0xD1);
    EXPECT_EQ(fog.TileToCell(3), 2 * 4 + 2);
    EXPECT_EXIT(fog.GetCellPattern(16), ::testing::ExitedWithCode(3), "");
}

} // namespace
