// Tile requests and pool references while a 1280 x 727 view moves one
// column on a 100 x 100-tile map.
#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "area/Vantorix.h"
#include "resource/DkDimm.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets up the map, pool and view without a display mode or surfaces, since the benchmarks below
// only request and reference tiles and draw nothing.
struct MapBench {
    MapBench()
    {
        dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(100 * 100).Bytes());
        dir.WriteFile("override/BENCH.WED", fixtures::WedWriter().AddOverlay(100, 100, "TILES").Bytes());
        dir.WriteFile("Dravek.key",
                      fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(400000000);
        wed = static_cast<CWedResource*>(app->m_dimm.GetResourceObject(CResourceName("BENCH"), 1001));
        view->FInit(wed, 0, 0);
        pool.slotCount = 4800;
        pool.slots = new CVRamPool::CSlot[4800];
        view->SetVRamPool(&pool);
        view->InitViewport({0, 0, 1280, 727});
    }
    ~MapBench()
    {
        // The view was given both the pool and the WED, so it is destroyed before either of them
        // is given up.
        view.reset();
        pool.Destroy();
        app->m_dimm.ReleaseResourceObject(wed);
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    CWedResource* wed = nullptr;
    CVRamPool pool;
    std::unique_ptr<CVantorix> view = std::make_unique<CVantorix>();
};

// 21 columns and 12 rows laid out, starting at column 40 or 41.
void BM_RequestTilesScrolled(benchmark::State& state)
{
    MapBench bench;
    int32_t x = 40;
    for (auto _ : state) {
        // The end column and row are exclusive: 40 to 61 and 40 to 52 make 21 x 12 = 252 tiles.
        // Successive calls share 20 columns, so one column enters and one leaves each time.
        bench.view->RequestTilesScrolled(x, 40, x + 21, 52, x == 40 ? 3 : 7);
        x = x == 40 ? 41 : 40;
    }
    // Clears what the loop left pending, outside the timing and before the fixture takes down the
    // view and the pool.
    bench.view->FlushTileRequests();
}
BENCHMARK(BM_RequestTilesScrolled);

void BM_DemandTiles(benchmark::State& state)
{
    MapBench bench;
    int32_t x = 40;
    for (auto _ : state) {
        // No release between calls, so each call meets the references left by the one before, as
        // in a moving view.
        bench.view->DemandTiles(x, 40, x + 21, 52);
        x = x == 40 ? 41 : 40;
    }
    // Gives up the last layout's references while the view, pool and resources still exist.
    bench.view->ReleaseDemandedTiles();
}
BENCHMARK(BM_DemandTiles);

} // namespace
