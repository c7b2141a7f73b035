// The tile map as the area code follows it: layer choice, the wall group
// grid, door polygon lists, lists and offsets that point outside the data,
// and the viewport's set-up on a tile map with its failures.
#include "AreaMapTest.h"

#include "area/CGameArea.h"

#include "fixtures/DemoAreaWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fixtures::WedWriter;

class WedTest : public AreaMapTest {};

TEST(WedLayers, LayerMaskSelectsOneOverlay)
{
    const std::pair<uint8_t, uint32_t> cases[] = {{0x00, 0}, {0x01, 0}, {0x02, 1}, {0x06, 1}, {0x04, 2},
                                                  {0x08, 3}, {0x10, 4}, {0x18, 1}, {0x1F, 1}, {0xE0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CWedResource::GetLayerOverlay(c.first), c.second) << int(c.first);
}

TEST_F(WedTest, WallGroupsDoorPolygonsAndBoundedLists)
{
    const std::string square = WedWriter::Polygon(0, 3, 1, 0, 0, 10, 0, 10);
    WedWriter w;
    w.AddOverlay(21, 8, "TILES")
        .SetCell(0, 0, 2, 3)
        .SetTileIndices(0, {7, 8, 9, 10})
        .AddDoor("DOOR01", 0, 2, {}, {square, square}, /*openAbsent=*/true)
        .AddDoorTileCell(5)
        .AddDoorTileCell(6)
        .AddVertex(1, 2)
        .AddVertex(3, 4)
        .AddPolygon(square)
        .AddWallGroup(0, 1)
        .AddPolygonIndex(0);
    Install(w, {{"TILES", 4}});
    ASSERT_NE(m_wed->Demand(), nullptr);

    uint32_t columns = 0, rows = 0;
    m_wed->GetWallGroupGrid(columns, rows);
    EXPECT_EQ(columns, 3u);    // 1344 pixels
    EXPECT_EQ(rows, 2u);       // 512 pixels

    // An entry past the end of the data is absent.
    uint16_t tile = 0;
    EXPECT_TRUE(m_wed->GetTileIndex(0, 3, tile));
    EXPECT_EQ(tile, 10);
    EXPECT_FALSE(m_wed->GetTileIndex(0, 0x7FFFFFFFu, tile));
    EXPECT_FALSE(m_wed->GetTileIndex(1, 0, tile));

    const BYTE* pDoor = m_wed->GetDoor(0);
    ASSERT_NE(pDoor, nullptr);
    EXPECT_EQ(m_wed->GetDoorPolygonCount(pDoor, FALSE), 0u);
    EXPECT_EQ(m_wed->GetDoorPolygon(pDoor, FALSE, 0), nullptr);
    EXPECT_EQ(m_wed->GetDoorPolygonCount(pDoor, TRUE), 2u);
    EXPECT_NE(m_wed->GetDoorPolygon(pDoor, TRUE, 1), nullptr);
    EXPECT_EQ(m_wed->GetDoorPolygon(pDoor, TRUE, 2), nullptr);
    EXPECT_TRUE(m_wed->GetDoorCell(1, tile));
    EXPECT_EQ(tile, 6);

    POINT vertex = {};
    EXPECT_TRUE(m_wed->GetVertex(1, vertex));
    EXPECT_EQ(vertex.x, 3);
    EXPECT_EQ(vertex.y, 4);
    EXPECT_FALSE(m_wed->GetVertex(0x40000000u, vertex));
    EXPECT_NE(m_wed->GetPolygon(0), nullptr);
    EXPECT_EQ(m_wed->GetPolygon(100000), nullptr);
    EXPECT_NE(m_wed->GetWallGroup(0), nullptr);
    EXPECT_EQ(m_wed->GetWallGroup(6), nullptr);
    EXPECT_TRUE(m_wed->GetPolygonIndex(0, tile));
    m_wed->Release();
}

TEST_F(WedTest, OffsetsPastTheEndGiveNothing)
{
    WedWriter w;
    w.AddOverlay(2, 2, "TILES").AddDoor("DOOR01", 0, 4, {WedWriter::Polygon(0, 3, 0, 0, 0, 0, 0, 0)}, {});
    const WedWriter::Layout at = w.GetLayout();
    w.Patch32(at.overlays + 20, 0xFFFFFFF0u)       // tile index list
        .Patch32(28, 0x7FFFFFFFu)                 // door cell list
        .Patch32(at.doors + 18, 0xFFFFFFFFu);     // open polygons
    Install(w, {{"TILES", 4}});
    ASSERT_NE(m_wed->Demand(), nullptr);
    uint16_t value = 0;
    EXPECT_FALSE(m_wed->GetTileIndex(0, 0, value));
    EXPECT_FALSE(m_wed->GetDoorCell(0, value));
    EXPECT_EQ(m_wed->GetDoorPolygon(m_wed->GetDoor(0), FALSE, 0), nullptr);
    m_wed->Release();

    // The viewport sets up on it all the same; its cells have no frames.
    CVantorix& v = Init();
    EXPECT_EQ(v.widthInTiles, 2);
    v.SetVRamPool(nullptr);
    EXPECT_TRUE(v.InitViewport({0, 0, 1280, 727}));
}

TEST_F(WedTest, FInitLoadsTheTileSetsAndReportsWhatIsMissing)
{
    Install(WedWriter().AddOverlay(22, 13, "TILES").AddOverlay(1, 1, "NOWATER"), {{"TILES", 286}});
    CVantorix& v = Init();
    EXPECT_EQ(v.mapLoaded, 1);
    EXPECT_EQ(v.worldWidth, 22 * 64);
    EXPECT_EQ(v.worldHeight, 13 * 64);
    ASSERT_NE(v.tileSets[0], nullptr);
    EXPECT_EQ(v.tileSets[0]->tileCount, 286);
    ASSERT_NE(v.tileSets[1], nullptr);
    EXPECT_EQ(v.tileSets[1]->tileCount, 0);    // missing overlay tile set: silent
    EXPECT_TRUE(v.Unload());
    EXPECT_FALSE(v.Unload());
    EXPECT_EQ(v.tileSets[0], nullptr);
    EXPECT_EXIT(v.SetViewRect({0, 0, 10, 10}), ::testing::ExitedWithCode(3), "");
}

TEST_F(WedTest, FInitAssertsOnAWrongVersionOrAMissingBaseTileSet)
{
    WedWriter old;
    old.AddOverlay(2, 2, "TILES").Patch32(4, 0x322E3156u);   // "V1.2"
    Install(old, {{"TILES", 4}});
    EXPECT_EXIT(m_view->FInit(m_wed, 0, 0), ::testing::ExitedWithCode(3), "Demand for WED file failed\\.");
}

TEST_F(WedTest, TheDemoAreaSetsUpThroughTheResourceManager)
{
    ASSERT_TRUE(fixtures::DemoArea::Write(m_dir.Path()));
    InstallFiles("WED", {});
    m_wed = static_cast<CWedResource*>(m_app->m_dimm.GetResourceObject(CResourceName("AR0100"), 1001));
    ASSERT_NE(m_wed, nullptr);
    CVantorix& v = Init();
    EXPECT_EQ(v.widthInTiles, fixtures::DemoArea::WidthInTiles);
    EXPECT_EQ(v.tileSets[0]->tileCount, 22 * 13 + 1);
    EXPECT_EQ(v.tileSets[1]->tileCount, 1);
    EXPECT_TRUE(v.InitViewport({0, 0, 1280, 727}));
    EXPECT_EQ(v.visibleColumns, 21);
    EXPECT_EQ(v.visibleRows, 12);
    EXPECT_EQ(v.tileSets[0]->GetTile(5 * 22 + 5)->GetRequestCount(), 1);

    // Its search map loads within the grid, walled at the edge.
    CGameArea area(0);
    area.searchMap.Load(&area, "AR0100SR");
    EXPECT_EQ(area.searchMap.width, 88);
    EXPECT_EQ(area.searchMap.height, 69);
    EXPECT_EQ(area.searchMap.GetTerrain(0, 0), 0);
    EXPECT_EQ(area.searchMap.GetTerrain(5, 5), 1);
    area.searchMap.Unload();
}

// An overlay whose header claims 65535 x 65535 cells while its data holds
// two: the base cell (0, 0) of an 8 x 8 map shows it and requests the tiles
// of those two entries, and nothing is counted past them.
TEST_F(WedTest, AnOverlayRequestsOnlyTheEntriesItsDataHolds)
{
    WedWriter w;
    w.AddOverlay(8, 8, "TILES").AddOverlay(2, 1, "WATER").WithoutSecondHeader();
    // Every base cell shows tile 0, from a one-entry list.
    w.SetTileIndices(0, {0});
    for (uint32_t i = 0; i < 64; ++i)
        w.SetCell(0, i, 0, 1, -1, i == 0 ? 0x02 : 0x00);
    const WedWriter::Layout at = w.GetLayout();
    // After the overlay's two entries only the two short tile index lists
    // follow: less than one more entry.
    ASSERT_LT(at.size - (at.tilemaps[1] + 2 * WedWriter::TilemapEntrySize), WedWriter::TilemapEntrySize);
    w.Patch16(at.overlays + WedWriter::OverlaySize, 0xFFFF).Patch16(at.overlays + WedWriter::OverlaySize + 2, 0xFFFF);
    Install(w, {{"TILES", 1}, {"WATER", 2}});
    CVantorix& v = Init();
    ASSERT_TRUE(v.InitViewport({0, 0, 1280, 727}));
    EXPECT_GT(v.tileSets[0]->GetTile(0)->GetRequestCount(), 1);
    EXPECT_EQ(v.tileSets[1]->GetTile(0)->GetRequestCount(), 1);
    EXPECT_EQ(v.tileSets[1]->GetTile(1)->GetRequestCount(), 1);
    v.FlushTileRequests();
    EXPECT_EQ(v.tileSets[1]->GetTile(1)->GetRequestCount(), 0);
}

// The tile map's size is bounded at load: past 512 tiles across (32768
// pixels, the reach of the area's 16-bit coordinates) the load fails as
// for a missing tile set, before a fog grid or a request is sized by it.
TEST_F(WedTest, FInitAssertsOnATileMapWiderOrTallerThan512Tiles)
{
    for (const auto& size : {std::pair<uint16_t, uint16_t>{513, 1}, {1, 513}, {0xFFFF, 0xFFFF}}) {
        WedWriter w;
        w.AddOverlay(1, 1, "TILES");
        w.Patch16(w.GetLayout().overlays, size.first).Patch16(w.GetLayout().overlays + 2, size.second);
        EXPECT_EXIT(
            {
                Install(w, {{"TILES", 1}});
                m_view->FInit(m_wed, 0, 0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), "Tile map AR0100 is larger than 512 x 512 tiles")
            << size.first << " x " << size.second;
    }
    // 512 x 512 loads.
    WedWriter w;
    w.AddOverlay(1, 1, "TILES");
    w.Patch16(w.GetLayout().overlays, 512).Patch16(w.GetLayout().overlays + 2, 512);
    Install(w, {{"TILES", 1}});
    CVantorix& v = Init();
    EXPECT_EQ(v.worldWidth, 512 * 64);
    EXPECT_EQ(v.worldHeight, 512 * 64);
}

TEST_F(WedTest, FInitAssertsOnAMissingBaseTileSet)
{
    Install(WedWriter().AddOverlay(2, 2, "MISSING"), {{"TILES", 4}});
    EXPECT_EXIT(m_view->FInit(m_wed, 0, 0), ::testing::ExitedWithCode(3), "Tile set MISSING not found");
}

} // namespace
