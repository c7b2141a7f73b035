// Tiled objects: the state a record loads in, the tile state and blocked
// cells that a toggle swaps, a state without cells, and where the object
// stands and how scripts find it.
#include "DoorTestSupport.h"

#include "object/CGameTiledObject.h"

namespace {

using fixtures::AreaFileWriter;

// Loads an area holding a single tiled object and checks the search map cells through Blocked,
// along with the object's own state.
class TiledObjectTest : public DoorTest {
protected:
    // Both vertex lists hold search map cells, not pixels: the first is blocked in the first
    // state, the second in the second state.
    CGameTiledObject& LoadTiled(uint32_t flags, std::vector<AreaFileWriter::Vertex> first,
                                std::vector<AreaFileWriter::Vertex> second)
    {
        AreaFileWriter w;
        w.tiledObjects.push_back({"Bridge", "TILED01", flags, std::move(first), std::move(second)});
        m_pArea = &Load(w.Bytes());
        auto objects = Objects<CGameTiledObject>(*m_pArea, CGameObject::TYPE_TILED_OBJECT);
        EXPECT_EQ(objects.size(), 1u);
        // With an empty list, at(0) throws instead of reading past the end.
        return *objects.at(0);
    }
};

TEST_F(TiledObjectTest, ARecordWithBitZeroLoadsInItsSecondStateAndTwoTogglesRestoreIt)
{
    // In 0x11, bit 0 selects the second state and 0x10 is an unrelated bit that must survive the
    // toggles.
    CGameTiledObject& tiled = LoadTiled(0x11, {{3, 4}}, {{6, 7}, {6, 8}});
    EXPECT_TRUE(tiled.IsSecondState());
    EXPECT_EQ(tiled.m_tiledObject.targetState, CGameTiledObject::TILE_SECOND);
    EXPECT_FALSE(Blocked(3, 4));
    EXPECT_TRUE(Blocked(6, 7));
    EXPECT_TRUE(Blocked(6, 8));

    // A toggle frees the cells of the state it leaves and blocks those of the state it enters, so
    // (3, 4) becomes blocked and both cells of the second state open.
    tiled.Toggle();
    EXPECT_FALSE(tiled.IsSecondState());
    EXPECT_EQ(tiled.m_tiledObject.targetState, CGameTiledObject::TILE_FIRST);
    EXPECT_TRUE(Blocked(3, 4));
    EXPECT_FALSE(Blocked(6, 7));
    EXPECT_FALSE(Blocked(6, 8));

    tiled.Toggle();
    EXPECT_EQ(tiled.m_tiledFlags, 0x11u);    // the other bits are carried
    EXPECT_EQ(tiled.m_tiledObject.targetState, CGameTiledObject::TILE_SECOND);
    EXPECT_FALSE(Blocked(3, 4));
    EXPECT_TRUE(Blocked(6, 7));
}

// The first list is empty, so returning to the first state has nothing to block but must still
// free (6, 7).
TEST_F(TiledObjectTest, AStateWithoutCellsSwitchesOnlyTheTiles)
{
    CGameTiledObject& tiled = LoadTiled(0, {}, {{6, 7}});
    EXPECT_FALSE(Blocked(6, 7));
    tiled.Toggle();
    EXPECT_EQ(tiled.m_tiledObject.targetState, CGameTiledObject::TILE_SECOND);
    EXPECT_TRUE(Blocked(6, 7));
    tiled.Toggle();
    EXPECT_EQ(tiled.m_tiledObject.targetState, CGameTiledObject::TILE_FIRST);
    EXPECT_FALSE(Blocked(6, 7));
}

TEST_F(TiledObjectTest, TheObjectStandsAtTheOriginAndIsFoundByNameButHasNoScriptName)
{
    CGameTiledObject& tiled = LoadTiled(0, {{3, 4}}, {});
    EXPECT_EQ(tiled.GetPos().x, 0);
    EXPECT_EQ(tiled.GetPos().y, 0);
    // The record's name is "Bridge", yet the entry is found in capitals. It leads to the object's
    // id, whereas the object's script name and type name stay empty.
    const CGameVariable* pEntry = m_pArea->nameTable.FindVariable("BRIDGE");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_intValue, tiled.GetId());
    EXPECT_EQ(tiled.GetScriptName()[0], '\0');
    EXPECT_TRUE(tiled.GetAIType().m_name.IsEmpty());

    ASSERT_EQ(m_pArea->tiledObjects.GetCount(), 1);
    // Removal must also take the object out of the area's own list of tiled objects.
    tiled.RemoveFromArea();
    EXPECT_EQ(m_pArea->tiledObjects.GetCount(), 0);
}

} // namespace
