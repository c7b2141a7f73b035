// The world map resource: the load with its block checks, the write back,
// and the link walks and route search over what was read.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "game/CWorldMap.h"

#include "fixtures/WorldMapWriter.h"

#include <algorithm>

namespace {

// Walks every area's links and routes from area 0 of each map.
void Walk(CWorldMap& map)
{
    for (uint32_t m = 0; m < map.GetMapCount(); ++m) {
        const uint32_t nAreas = std::min<uint32_t>(map.GetAreaCount(m), 64);
        for (uint32_t a = 0; a < nAreas; ++a) {
            delete map.GetAreaLinks(m, a);
            if ((map.GetArea(m, 0)->GetFlags() & 0x1) != 0 && (map.GetArea(m, a)->GetFlags() & 0x1) != 0)
                delete map.FindRoute(m, 0, a);
        }
        for (uint32_t l = 0; l < std::min<uint32_t>(map.GetMap(m)->GetLinkCount(), 64); ++l)
            map.FindAreaOfLink(m, l);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A damaged world map (no maps, a block past the end, an index out of
        // range in a link or link group) ends in a failed check.
        fuzz::AllowDataAssertion("CWorldMap.cpp", nullptr);
        fuzz::AllowDataAssertion("CWorldMap.cpp", "World map ");
        return true;
    }();
    (void)allowed;
    static CWorldMap map;
    fuzz::ResourceBench::Get().WithResource<CWmpResource>(1015, fuzz::Bytes(data, size), [](CWmpResource&) {
        map.Load(CResourceName("FUZZ"));
        BYTE* pImage = nullptr;
        uint32_t nSize = 0;
        map.BuildImage(pImage, nSize);
        delete[] pImage;
        Walk(map);
    });
    map.Clear();
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::WorldMapWriter writer;
    fixtures::WorldMapWriter::Map& map = writer.AddMap();
    fixtures::WorldMapWriter::Area start;
    start.name = "AR0100";
    start.groupCount[0] = 2;
    fixtures::WorldMapWriter::Area next = start;
    next.name = "AR0200";
    next.groupFirst[0] = 2;
    next.groupCount[0] = 1;
    map.areas = {start, next, fixtures::WorldMapWriter::Area{}};
    map.links = {{1, 4, 0}, {2, 9, 1}, {2, 3, 0}};
    seeds.push_back(writer.Bytes());
    writer.AddMap().areas = {start};
    writer.maps.back().links = {{0, 1, 0}, {0, 2, 0}};
    seeds.push_back(writer.SetEntriesLast(true).Bytes());
#ifdef VESHARN_FUZZ
    // Indexes outside the map: a group of billions of links, a group past
    // the links, a link to an area past the areas. The load refuses them
    // with a failed check, which ends a seed program: these join the fuzz
    // build's corpus only.
    fixtures::WorldMapWriter bad;
    bad.AddMap().areas = {start, next, fixtures::WorldMapWriter::Area{}};
    bad.maps[0].links = {{1, 4, 0}, {2, 9, 1}, {2, 3, 0}};
    bad.maps[0].areas[2].groupCount[1] = 0xF0000000u;
    seeds.push_back(bad.Bytes());
    bad.maps[0].areas[2].groupCount[1] = 0;
    bad.maps[0].areas[1].groupCount[0] = 2;
    seeds.push_back(bad.Bytes());
    bad.maps[0].areas[1].groupCount[0] = 1;
    bad.maps[0].links[2].target = 3;
    seeds.push_back(bad.Bytes());
#endif
}
