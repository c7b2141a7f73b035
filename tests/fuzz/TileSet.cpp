// Tile sets (resource type 1003): the tiles of a loose tile-set file, each
// demanded through the resource manager as the tile-set renderer takes them
// (one object per tile, named after the set), and the tile's pixel and
// palette accessors.
#include "FuzzResources.h"

#include "fixtures/TileSetWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WriteResource(1003, fuzz::Bytes(data, size));
    for (uint32_t n = 0; n < 3; ++n) {
        // Tile n of the override folder's (index 0) file "FUZZ.TIS".
        CTisResource tile(0xFFF00000u | n);
        tile.SetResourceName(CResourceName("FUZZ"));
        fuzz::RunInput([&] {
            if (tile.Demand() == nullptr)
                return;
            tile.GetTileData();
            tile.GetTilePalette();
            tile.Release();
        });
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::TileSetWriter().AddPatternTiles(2).Bytes());
    seeds.push_back(fixtures::TileSetWriter().AddTile(fixtures::TileSetWriter::SolidTile(0x336699)).Bytes());
}
