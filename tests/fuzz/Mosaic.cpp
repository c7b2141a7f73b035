// Mosaics (resource type 1004): the parse and the block accessors of a mosaic
// demanded through the resource manager.
#include "FuzzResources.h"

#include "fixtures/MosaicWriter.h"

#include <algorithm>

// Wraps the input as a mosaic resource, demands it and queries its size and blocks, discarding the
// results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CMosResource>(1004, fuzz::Bytes(data, size), [](CMosResource& mos) {
        // A failed demand leaves only the lambda, skipping the release.
        if (mos.Demand() == nullptr)
            return;
        mos.GetWidth();
        mos.GetHeight();
        const uint32_t blocks = std::min<uint32_t>(uint32_t(mos.GetColumns()) * mos.GetRows(), 64);
        // The bound is inclusive, so 2 columns by 1 row query blocks 0, 1 and 2, the last past the
        // grid; larger grids stop after 65 passes.
        for (uint32_t n = 0; n <= blocks; ++n) {
            int32_t width = 0, height = 0;
            mos.GetBlockSize(n, width, height);
            mos.GetTileData(n);
            mos.GetTilePalette(n);
        }
        mos.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::MosaicWriter(70, 20, 64).FillPattern().Bytes());
    seeds.push_back(fixtures::MosaicWriter(8, 8, 8).Bytes());
}
