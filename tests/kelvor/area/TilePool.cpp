// Tile requests around and ahead of the view, pool references of the visible
// cells, and the pool's own refusals.
#include "AreaMapTest.h"

#include "video/DkVideo.h"

#include <gtest/gtest.h>

namespace {

using fixtures::WedWriter;

constexpr int W = 22;
constexpr int H = 13;

class TilePoolTest : public AreaMapTest {
protected:
    // A 22 x 13 map whose cell (x, y) is tile y * 22 + x, plus tiles 286 to
    // 288 that cells (0, 0) and (1, 0) both animate through.
    CVantorix& Map()
    {
        std::vector<uint16_t> indices(W * H);
        for (int i = 0; i < W * H; ++i)
            indices[i] = uint16_t(i);
        indices.push_back(286);
        indices.push_back(287);
        indices.push_back(288);
        Install(WedWriter().AddOverlay(W, H, "TILES").SetTileIndices(0, indices).SetCell(0, 0, W * H, 3).SetCell(
                    0, 1, W * H, 3),
                {{"TILES", W * H + 3}});
        CVantorix& v = Init();
        m_pool.slotCount = 16;
        m_pool.slots = new CVRamPool::CSlot[16];
        EXPECT_TRUE(v.SetVRamPool(&m_pool));
        return v;
    }
    CAreaTile* Tile(CVantorix& v, int x, int y) { return v.tileSets[0]->GetTile(y * W + x); }
    int32_t Refs(CVantorix& v, int tile)
    {
        CAreaTile* pTile = v.tileSets[0]->GetTile(tile);
        return pTile->vramSlot < 0 ? 0 : m_pool.slots[pTile->vramSlot].refCount;
    }
    void TearDown() override
    {
        AreaMapTest::TearDown();
        m_pool.Destroy();
    }

    CVRamPool m_pool;
};

TEST_F(TilePoolTest, AViewAtTheRightEdgeLeavesTheLastColumnUnrequested)
{
    CVantorix& v = Map();
    ASSERT_TRUE(v.InitViewport({0, 0, 1280, 727}));
    // The laid-out range of a view at the right edge, widened by 3.
    v.RequestTiles(-1, -3, 26, 15);
    for (int y = 3; y < 10; ++y)
        EXPECT_EQ(Tile(v, W - 1, y)->GetRequestCount(), 0) << y;
    EXPECT_EQ(Tile(v, W - 2, 5)->GetRequestCount(), 1);
    EXPECT_EQ(Tile(v, W - 2, 5)->GetPriority(), 2);
    EXPECT_EQ(Tile(v, 0, 5)->GetRequestCount(), 1);
    EXPECT_EQ(Tile(v, 0, 5)->GetPriority(), 1);
    EXPECT_TRUE(v.FlushTileRequests());
    EXPECT_EQ(Tile(v, W - 2, 5)->GetRequestCount(), 0);
    EXPECT_EQ(Tile(v, 0, 5)->GetRequestCount(), 0);
    EXPECT_FALSE(v.FlushTileRequests());

    // Scrolling left at column 0: no left strip; right: the column beyond.
    v.RequestTilesScrolled(0, 0, 15, 11, 7);
    EXPECT_EQ(Tile(v, 0, 5)->GetRequestCount(), 0);
    EXPECT_EQ(Tile(v, 1, 5)->GetRequestCount(), 1);
    EXPECT_EQ(v.requestDirection, 7);
    v.RequestTilesScrolled(0, 0, 15, 11, 3);
    EXPECT_EQ(Tile(v, 1, 5)->GetRequestCount(), 1);    // flushed, then asked again
    EXPECT_EQ(Tile(v, 15, 5)->GetRequestCount(), 1);
    EXPECT_EQ(Tile(v, 15, 5)->GetPriority(), 1);
    EXPECT_EQ(Tile(v, 16, 5)->GetRequestCount(), 0);
    v.FlushTileRequests();
    EXPECT_EQ(Tile(v, 15, 5)->GetRequestCount(), 0);
}

TEST_F(TilePoolTest, SharedAnimatedFramesHoldOneReferencePerCell)
{
    CVantorix& v = Map();
    v.DemandTiles(0, 0, 2, 1);
    for (int frame = 286; frame <= 288; ++frame)
        EXPECT_EQ(Refs(v, frame), 2) << frame;
    EXPECT_EQ(Refs(v, W + 1), 1);
    // Cell (0, 0) leaves the view; (1, 0) keeps the slots.
    v.DemandTiles(1, 0, 3, 1);
    for (int frame = 286; frame <= 288; ++frame)
        EXPECT_EQ(Refs(v, frame), 1) << frame;
    EXPECT_EQ(Refs(v, W), 0);
    EXPECT_EQ(Tile(v, 0, 1)->vramSlot, -1);
    v.ReleaseDemandedTiles();
    for (int frame = 286; frame <= 288; ++frame)
        EXPECT_EQ(Tile(v, 0, 0) == nullptr ? 0 : Refs(v, frame), 0);
    EXPECT_EQ(v.demandedTiles[0], -1);

    // A full pool: the tile has no slot and is drawn the slow way.
    v.DemandTiles(0, 0, W - 1, H - 1);
    int withSlot = 0;
    for (int i = 0; i < W * H; ++i)
        withSlot += v.tileSets[0]->GetTile(i)->vramSlot >= 0;
    EXPECT_EQ(withSlot, 16 - 3);
}

TEST_F(TilePoolTest, SwapMovesAReferenceOnlyFromAHolder)
{
    CVantorix& v = Map();
    CAreaTileSet& set = *v.tileSets[0];
    EXPECT_EQ(set.DemandTile(5), 1);
    EXPECT_EQ(set.DemandTile(5), 2);
    const uint8_t key[4] = {1, 2, 3, 4};
    set.SetTileKey(5, key);
    set.SwapTile(6, 7);                  // 6 holds nothing: no change
    EXPECT_EQ(set.GetTile(7)->vramSlot, -1);
    set.SwapTile(5, 7);
    EXPECT_EQ(Refs(v, 5), 1);
    EXPECT_EQ(Refs(v, 7), 1);
    uint8_t out[4] = {};
    EXPECT_TRUE(set.GetTileKey(7, out));
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(set.ReleaseTile(5), 0);
    EXPECT_EQ(set.ReleaseTile(5), -1);
    EXPECT_EQ(set.DemandTile(100000), -1);
    EXPECT_FALSE(set.RequestTile(-1, 2));
    m_pool.ClearTileMarks();
    m_pool.Clear();
    EXPECT_EQ(set.GetTile(7)->vramSlot, -1);
}

TEST(VRamPool, RefusesAModeWithoutTileSurfaces)
{
    CVRamPool pool;
    EXPECT_FALSE(pool.Init(nullptr));
    CMainDisplayMode mode;
    EXPECT_FALSE(pool.Init(&mode));
    EXPECT_EQ(pool.slotCount, 0);
    CVantorix view;
    EXPECT_FALSE(view.SetVRamPool(nullptr));
    EXPECT_EQ(view.vramPool, nullptr);
}

} // namespace
