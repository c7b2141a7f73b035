// Area tile maps (resource type 1001): the parse and the overlay, tile map,
// door and polygon accessors of a file demanded through the resource manager;
// then the viewport set up on it as the area load does (its tile sets, the
// tile requests around the view, the tiles the view holds) and the fog grid
// the map's size gives. The tile set "FUZZ" holds four tiles.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "area/CGameArea.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"

#include <algorithm>
#include <vector>

namespace {

// Only a map whose base tile set is there: a missing one ends the load at
// once, which tells nothing more.
void SetUpView(CWedResource& wed)
{
    const BYTE* pBase = wed.GetOverlay(0);
    if (pBase == nullptr ||
        fuzz::ResourceBench::Get().Dimm().GetResourceLocator(CResourceName::FromField(pBase + 4), 1003) == 0xFFFFFFFFu)
        return;
    CGameArea area(0);
    CVantorix& view = area.viewport;
    if (!view.FInit(&wed, 0, 0))
        return;
    view.InitViewport(RECT{0, 0, 1280, 727});
    view.DemandTiles(0, 0, view.visibleColumns, view.visibleRows);
    view.ReleaseDemandedTiles();
    area.visibility.Init(&area);
    area.visibility.Free();
    view.Unload();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        // A base tile set that is not there, or a map past the largest size,
        // ends the load.
        fuzz::AllowDataAssertion("VantorixTiles.cpp", "Tile set ");
        fuzz::AllowDataAssertion("VantorixTiles.cpp", "Tile map ");
        fuzz::ResourceBench::Get().WriteResource(1003, fixtures::TileSetWriter().AddPatternTiles(4).Bytes());
        return true;
    }();
    (void)prepared;
    fuzz::ResourceBench::Get().WithResource<CWedResource>(1001, fuzz::Bytes(data, size), [](CWedResource& wed) {
        if (wed.Demand() == nullptr)
            return;
        const uint32_t overlays = std::min<uint32_t>(wed.GetOverlayCount(), 8);
        for (uint32_t n = 0; n <= overlays; ++n) {
            wed.GetOverlay(n);
            wed.GetTilemapEntry(n, 0, 0);
            wed.GetTilemapEntry(n, 1, 1);
            wed.GetTilemapEntryByIndex(n, 3);
            if (const BYTE* pIndices = wed.GetTileIndices(n))
                KvGetBytesAfter(wed, pIndices);
        }
        const uint32_t doors = std::min<uint32_t>(wed.GetDoorCount(), 8);
        for (uint32_t n = 0; n <= doors; ++n) {
            const BYTE* pDoor = wed.GetDoor(n);
            for (BOOL closed : {FALSE, TRUE}) {
                const uint32_t count = std::min<uint32_t>(wed.GetDoorPolygonCount(pDoor, closed), 4);
                for (uint32_t i = 0; i <= count; ++i)
                    wed.GetDoorPolygon(pDoor, closed, i);
            }
        }
        // The lists the area code follows, at their first, a middle and a far entry.
        uint16_t value = 0;
        POINT vertex;
        for (uint32_t i : {0u, 3u, 0xFFFFu, 0x7FFFFFFFu}) {
            wed.GetTileIndex(0, i, value);
            wed.GetDoorCell(i, value);
            wed.GetWallGroup(i);
            wed.GetPolygonIndex(i, value);
            wed.GetPolygon(i);
            wed.GetVertex(i, vertex);
        }
        uint32_t columns = 0, rows = 0;
        wed.GetWallGroupGrid(columns, rows);
        wed.GetDoors();
        if (const BYTE* pCells = wed.GetDoorTileCells())
            KvGetBytesAfter(wed, pCells);
        if (const BYTE* pPolygons = wed.GetPolygonIndexTable())
            KvGetBytesAfter(wed, pPolygons);
        SetUpView(wed);
        wed.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::WedWriter()
                        .AddOverlay(2, 2)
                        .AddOverlay(1, 1, "OTHER")
                        .AddDoor("DOOR01")
                        .AddDoorTileCell(1)
                        .AddVertex(0, 0)
                        .AddVertex(10, 0)
                        .AddVertex(10, 10)
                        .AddWallGroup(0, 1)
                        .AddPolygonIndex(0)
                        .Bytes());
    seeds.push_back(fixtures::WedWriter().AddOverlay(1, 1).WithoutSecondHeader().Bytes());
    seeds.push_back(fixtures::WedWriter()
                        .AddOverlay(2, 1)
                        .SetCell(0, 1, 0, 3, 2, 0x06, 2, 2)
                        .SetTileIndices(0, {0, 1, 2})
                        .AddDoor("DOOR02", 0, 1, {fixtures::WedWriter::Polygon(0, 3, 1, 0, 0, 9, 0, 9)}, {},
                                 /*openAbsent=*/false, /*closedAbsent=*/true)
                        .AddDoorTileCell(1)
                        .AddVertex(0, 0)
                        .Patch32(32 + 16, 0xFFFFFF00u)    // the overlay cell table past the end
                        .Bytes());
    // A map of 8 x 8 cells on the tile set "FUZZ", cell 0 showing overlay 1.
    const auto withOverlay = [] {
        fixtures::WedWriter w;
        w.AddOverlay(8, 8, "FUZZ").AddOverlay(2, 1, "FUZZ").WithoutSecondHeader().SetTileIndices(0, {0, 1, 2});
        for (uint32_t i = 0; i < 64; ++i)
            w.SetCell(0, i, static_cast<uint16_t>(i % 3), 1, -1, i == 0 ? 0x02 : 0x00);
        return w;
    };
    seeds.push_back(withOverlay().Bytes());
    // The overlay's header claims 65535 x 65535 cells; its data holds two.
    {
        fixtures::WedWriter w = withOverlay();
        const uint32_t overlay1 = w.GetLayout().overlays + fixtures::WedWriter::OverlaySize;
        seeds.push_back(w.Patch16(overlay1, 0xFFFF).Patch16(overlay1 + 2, 0xFFFF).Bytes());
    }
    // A base map just inside the largest size; one 16384 tiles wide (its
    // fog grid would need 32768 columns), which the load refuses with a
    // failed check: that one joins the fuzz build's corpus only, since the
    // check ends a seed program.
    std::vector<uint16_t> widths = {512};
#ifdef VESHARN_FUZZ
    widths.push_back(16384);
#endif
    for (uint16_t width : widths) {
        fixtures::WedWriter w;
        w.AddOverlay(1, 1, "FUZZ");
        seeds.push_back(w.Patch16(w.GetLayout().overlays, width).Bytes());
    }
}
