// Door state in the tile map: the first application of a closed door, its
// cells, pool references and polygons, a replaced tile map, and a missing
// door name.
#include "area/CTiledObject.h"

#include "AreaMapTest.h"

#include <gtest/gtest.h>

namespace {

using fixtures::WedWriter;

class TiledObjectTest : public AreaMapTest {
protected:
    // Two cells; cell 1 animates through tiles 1 to 3, its alternate is 5 and
    // it is the door's only cell. One polygon for each door state.
    CVantorix& Map()
    {
        const std::string polygon = WedWriter::Polygon(0, 3, 1, 0, 0, 9, 0, 9);
        // DOOR02 has no open-state list (count 0xFFFF); its offset points at
        // its closed polygon, which the open state must then leave alone.
        WedWriter w;
        w.AddOverlay(2, 1, "TILES")
            .SetTileIndices(0, {0, 1, 2, 3})
            .SetCell(0, 1, 1, 3, 5)
            .AddDoor("DOOR01", 0, 1, {polygon}, {polygon})
            .AddDoor("DOOR02", 0, 0, {}, {polygon}, /*openAbsent=*/true)
            .AddDoorTileCell(1);
        const WedWriter::Layout at = w.GetLayout();
        w.Patch32(at.doors + 26 + 18, at.doorClosedPolygons[1]);
        Install(w, {{"TILES", 8}});
        CVantorix& v = Init();
        m_pool.slotCount = 8;
        m_pool.slots = new CVRamPool::CSlot[8];
        v.SetVRamPool(&m_pool);
        return v;
    }
    void TearDown() override
    {
        AreaMapTest::TearDown();
        m_pool.Destroy();
    }
    int32_t Refs(CVantorix& v, int tile)
    {
        const CAreaTile* pTile = v.tileSets[0]->GetTile(tile);
        return pTile->vramSlot < 0 ? 0 : m_pool.slots[pTile->vramSlot].refCount;
    }
    uint8_t PolygonFlags(BOOL closed)
    {
        return m_wed->GetDoorPolygon(m_wed->GetDoor(0), closed, 0)[8];
    }
    uint8_t CellState() { return m_wed->GetTilemapEntry(0, 1, 0)[8]; }

    CVRamPool m_pool;
};

TEST_F(TiledObjectTest, AClosedDoorSwitchesAtTheFirstApplicationAndAgainAfterANewTileMap)
{
    CVantorix& v = Map();
    v.DemandTiles(0, 0, 1, 0);
    CTiledObject door;
    door.Init(m_wed, CResourceName("door01"), nullptr, CTiledObject::Closed);
    EXPECT_EQ(door.doorIndex, 0);
    EXPECT_EQ(door.state, CTiledObject::Open);
    EXPECT_EQ(PolygonFlags(FALSE) & 2, 0);
    EXPECT_EQ(PolygonFlags(TRUE) & 2, 2);

    door.ApplyState(v.tileSets[0]);
    EXPECT_EQ(door.state, CTiledObject::Closed);
    EXPECT_EQ(CellState(), 2);
    EXPECT_EQ(Refs(v, 1), 0);    // the first frame's reference moved
    EXPECT_EQ(Refs(v, 5), 1);
    EXPECT_EQ(Refs(v, 2), 1);    // the other frames keep theirs
    EXPECT_EQ(Refs(v, 3), 1);
    EXPECT_EQ(PolygonFlags(FALSE) & 2, 2);
    EXPECT_EQ(PolygonFlags(TRUE) & 2, 0);

    // The area hands the objects a new tile map: shown open until applied.
    door.Init(m_wed, CResourceName("DOOR01"), nullptr, CTiledObject::Closed);
    EXPECT_EQ(PolygonFlags(TRUE) & 2, 2);
    door.ApplyState(v.tileSets[0]);
    EXPECT_EQ(door.state, CTiledObject::Closed);
    EXPECT_EQ(PolygonFlags(TRUE) & 2, 0);
    EXPECT_EQ(Refs(v, 5), 1);

    door.targetState = CTiledObject::Open;
    door.ApplyState(v.tileSets[0]);
    EXPECT_EQ(CellState(), 1);
    EXPECT_EQ(Refs(v, 1), 1);
    EXPECT_EQ(Refs(v, 5), 0);
    EXPECT_EQ(PolygonFlags(FALSE) & 2, 0);
    EXPECT_EQ(PolygonFlags(TRUE) & 2, 2);
}

TEST_F(TiledObjectTest, AnAbsentPolygonListIsLeftAlone)
{
    CVantorix& v = Map();
    CTiledObject door;
    door.Init(m_wed, CResourceName("DOOR02"), nullptr, CTiledObject::Closed);
    const BYTE* pClosed = m_wed->GetDoorPolygon(m_wed->GetDoor(1), TRUE, 0);
    ASSERT_NE(pClosed, nullptr);
    EXPECT_EQ(m_wed->GetDoorPolygon(m_wed->GetDoor(1), FALSE, 0), nullptr);
    EXPECT_EQ(pClosed[8] & 2, 2);
    door.ApplyState(v.tileSets[0]);
    EXPECT_EQ(pClosed[8] & 2, 0);      // closed list active; the absent open list hid nothing
}

TEST_F(TiledObjectTest, AnUnknownDoorNameIsFatal)
{
    Map();
    CTiledObject door;
    EXPECT_EXIT(door.Init(m_wed, CResourceName("NODOOR"), nullptr, CTiledObject::Open),
                ::testing::ExitedWithCode(3), "Tiled object resref not found");
}

} // namespace
