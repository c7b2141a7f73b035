// The mosaic and tile-set renderers at 16, 24 and 32 bits:
//   BM_MosaicFullScreen  a ScreenWidth x ScreenHeight mosaic of 64-pixel
//                        blocks drawn whole onto a screen-sized back buffer,
//                        opaque (range(1) 0) or translucent (1);
//   BM_Tiles260          260 tiles (a screenful of the area viewport) drawn
//                        into a 64 x 64 tile-cache surface, plain (range(1)
//                        0) or blended with a second tile (1).
// No window: a base display mode gets off-screen surfaces.
//
// x_baseline: the draw's time over a memcpy of as many pixels at the same
// depth (one frame for the mosaic; the 260 tiles' pixels for the tiles).
#include "BenchRatio.h"
#include "BenchSupport.h"
#include "video/DkVidMosaic.h"
#include "video/DkVidTileSet.h"

#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A copy of n pixels at the depth: the baseline of every drawing benchmark.
class FrameCopy {
public:
    FrameCopy(int depth, size_t pixels) : m_from(pixels * size_t(depth / 8), 0x5A), m_to(m_from.size()) {}
    void operator()() { std::memcpy(m_to.data(), m_from.data(), m_from.size()); }

private:
    std::vector<unsigned char> m_from, m_to;
};

using benchsupport::BenchFrame;
using benchsupport::BenchMode;

void BM_MosaicFullScreen(benchmark::State& state)
{
    BenchMode mode(static_cast<int>(state.range(0)), true);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    fixtures::MosaicWriter writer(ScreenWidth, ScreenHeight);
    writer.FillPattern().SetAllPalettes([](uint32_t n, uint32_t i) { return (n * 0x0A0B0Cu + i * 0x010203u) & 0xFFFFFFu; });
    std::string bytes = writer.Bytes();
    CMosResource resource;
    resource.m_pData = reinterpret_cast<BYTE*>(bytes.data());
    resource.m_size = static_cast<uint32_t>(bytes.size());
    if (!resource.Parse()) {
        state.SkipWithError("mosaic did not parse");
        return;
    }
    CMosaicImage image;
    image.m_pDisplayMode = &mode;
    image.SetResource(&resource);
    image.m_translucency = 128;
    const DWORD flags = state.range(1) != 0 ? DWORD(CMosaicImage::FlagTranslucent) : DWORD(0);
    const RECT whole{0, 0, ScreenWidth, ScreenHeight};
    for (auto _ : state) {
        if (!image.RenderToSurface(0, 0, 0, whole, whole, flags, TRUE)) {
            state.SkipWithError("render failed");
            break;
        }
    }
    FrameCopy copy(static_cast<int>(state.range(0)), size_t(ScreenWidth) * ScreenHeight);
    benchratio::Report(state, benchratio::Measure([&] { image.RenderToSurface(0, 0, 0, whole, whole, flags, TRUE); },
                                                  copy));
    image.SetResource(nullptr);
    resource.m_pData = nullptr;
    resource.m_size = 0;
    state.SetItemsProcessed(state.iterations() * ScreenWidth * ScreenHeight);
}
BENCHMARK(BM_MosaicFullScreen)->ArgsProduct({{16, 24, 32}, {0, 1}});

void BM_Tiles260(benchmark::State& state)
{
    constexpr int kTiles = 260;
    constexpr int kDistinct = 16;
    BenchMode mode(static_cast<int>(state.range(0)), true);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    fixtures::TempFolder dir(true);
    fixtures::TileSetWriter set;
    set.AddPatternTiles(kDistinct);
    dir.WriteFile("override/bench.tis", set.Bytes());
    BenchFrame frame;
    frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE);
    // The tiles stay resident: each draw's own demand only counts.
    std::vector<std::unique_ptr<CTisResource>> tiles;
    for (int i = 0; i < kDistinct; ++i) {
        tiles.emplace_back(new CTisResource(0xFFF00000u | static_cast<uint32_t>(i)));
        tiles.back()->SetResourceName(CResourceName("BENCH"));
        if (tiles.back()->Demand() == nullptr) {
            state.SkipWithError("tile did not load");
            return;
        }
    }
    CTileSetImage image;
    image.m_pDisplayMode = &mode;
    const bool blended = state.range(1) != 0;
    const RECT cache{0, 0, 64, 64};
    auto drawAll = [&] {
        for (int i = 0; i < kTiles; ++i) {
            image.SetTile(tiles[static_cast<size_t>(i % kDistinct)].get());
            const BOOL ok = blended ? image.RenderBlended(mode.m_table[1], 0, 0, cache,
                                                          tiles[static_cast<size_t>((i + 1) % kDistinct)].get(), 96, 0)
                                    : image.RenderToDirectSurface(mode.m_table[1], 0, 0, cache, i % 3 == 0 ? 0x20000 : 0);
            benchmark::DoNotOptimize(ok);
        }
    };
    for (auto _ : state)
        drawAll();
    FrameCopy copy(static_cast<int>(state.range(0)), size_t(kTiles) * 64 * 64);
    benchratio::Report(state, benchratio::Measure(drawAll, copy));
    for (auto& tile : tiles)
        tile->Release();
    tiles.clear();
    state.SetItemsProcessed(state.iterations() * kTiles);
}
BENCHMARK(BM_Tiles260)->ArgsProduct({{16, 24, 32}, {0, 1}});

} // namespace
