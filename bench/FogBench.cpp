// Fog-of-war sight: six viewers each moving one search cell on a 160 x 120
// fog map over a search map with walls, at sight ranges 14 and 30.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "resource/DkDimm.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Terrain 0 walls, 1 open.
constexpr uint8_t kSight[16] = {255, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Passes alternate between a step right and a step back, so after an even number of passes the
// viewers stand where they began and never drift towards the map edge.
void BM_MoveSixViewers(benchmark::State& state)
{
    fixtures::TempFolder dir(/*enter=*/true);
    auto app = std::make_unique<CKelvorDravek>();
    // 160 x 120 fog cells = 5120 x 3840 pixels = 320 x 320 search cells.
    fixtures::BitmapWriter bmp(320, 320, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    // Index 0 is a wall: a column at every 40th x with a gap at every 7th row, and a row at every
    // 32nd y with a gap at every 5th column. Cell (40, 8) is wall, (40, 7) is open.
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 320; ++x)
            bmp.SetPixel(x, y, (x % 40 == 0 && y % 7 != 0) || (y % 32 == 0 && x % 5 != 0) ? 0 : 1);
    dir.WriteFile("override/BENCHSR.bmp", bmp.Bytes());
    dir.WriteFile("Dravek.key",
                  fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
    app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
    app->m_dimm.LoadKeyTable(".\\Dravek.key");
    app->m_dimm.SetMemoryBudget(100000000);

    auto area = std::make_unique<CGameArea>(0);
    area->viewport.worldWidth = 160 * 32;
    area->viewport.worldHeight = 120 * 32;
    area->searchMap.Load(area.get(), "BENCHSR");
    CVisibility& fog = area->visibility;
    fog.Init(area.get());
    fog.sightRange = static_cast<int16_t>(state.range(0));
    // Integer division makes this 10 for range 14 and 22 for range 30.
    fog.sightRangeVertical = static_cast<int16_t>(3 * state.range(0) / 4);
    fog.BuildRangeTables();
    std::vector<POINT> viewers;
    for (int i = 0; i < 6; ++i) {
        viewers.push_back({1000 + i * 500, 1000 + i * 300});
        fog.AddViewer(viewers.back(), i + 1, kSight);
    }
    // A search cell is 5120 / 320 = 16 pixels wide, half a fog cell: the viewer at x 1000 stays in
    // fog column 31, the one at 1500 goes from 46 to 47.
    int32_t dx = 16;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            const POINT next = {viewers[i].x + dx, viewers[i].y};
            fog.MoveViewer(viewers[i], next, i + 1, kSight);
            // The next pass has to name this position as the one being left.
            viewers[i] = next;
        }
        dx = -dx;
    }
    fog.Free();
    area->searchMap.Unload();
}
BENCHMARK(BM_MoveSixViewers)->Arg(14)->Arg(30);

} // namespace
