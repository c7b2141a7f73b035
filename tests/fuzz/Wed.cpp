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
        for (uint32_t n = 0; n <= doors; ++n)
            wed.GetDoor(n);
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
}
