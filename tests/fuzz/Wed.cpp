// Area tile maps (resource type 1001): the parse and the overlay, tile map,
// door and polygon accessors of a file demanded through the resource manager.
#include "FuzzResources.h"

#include "app/KvResTypes.h"

#include "fixtures/GameFormatWriter.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
}
