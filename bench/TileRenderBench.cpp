// Drawing the tile map of a 1280 x 727 view at 32 bits per pixel, every
// visible tile pooled, against a memcpy of the same pixels: at rest (every
// pooled tile only blitted), one frame scrolled by keys, and one frame after
// a change of the ambient light (every pooled tile drawn again).
#include "BenchRatio.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "video/DkVideo.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// With tiles of 64 pixels the map measures 2560 x 1920, so a view placed at (100, 100) lies wholly
// inside it and no map edge cuts the number of visible tiles.
constexpr int kMapWidth = 40;
constexpr int kMapHeight = 30;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 727;
// Has to exceed the number of tiles in view. From pixel 100 the view touches columns 1 to 21 and
// rows 1 to 12, which is 252 tiles.
constexpr int kSlots = 400;

// Holds one map view with what Render needs around it: resources, display mode, tile pool and fog.
// Construction ends with frames already drawn, so timed code starts from a filled pool.
struct RenderBench {
    RenderBench()
    {
        dir.WriteFile("override/TILES.TIS",
                      fixtures::TileSetWriter().AddPatternTiles(kMapWidth * kMapHeight).Bytes());
        dir.WriteFile("override/BENCH.WED", fixtures::WedWriter().AddOverlay(kMapWidth, kMapHeight, "TILES").Bytes());
        dir.WriteFile("Dravek.key",
                      fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(400000000);
        app->m_pVtxGame = game.get();
        app->m_display.m_currentBitDepth = 32;
        app->m_display.SetCurrentDisplayMode(&mode);
        DirectDrawCreate(nullptr, &dd, nullptr);
        const DDPIXELFORMAT format = dravektest::RgbFormat(32);
        // One surface per slot, in the same 32-bit format as the mode and the bit depth set above.
        // A different depth has to be changed in all these places together.
        for (auto& s : surfaces) {
            DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(format, 64, 64);
            dd->CreateSurface(&desc, &s, nullptr);
        }
        // The pool is given a pointer to the fixture's own array, so the surfaces must stay alive
        // until the pool is destroyed.
        pool.surfaces = surfaces;
        pool.slotCount = kSlots;
        pool.slots = new CVRamPool::CSlot[kSlots];
        wed = static_cast<CWedResource*>(app->m_dimm.GetResourceObject(CResourceName("BENCH"), 1001));
        view->FInit(wed, 0, 0);
        view->SetVRamPool(&pool);
        view->InitViewport({0, 0, kViewWidth, kViewHeight});
        view->SetViewPosition(100, 100, TRUE);
        // Drawn untimed, so that first-time loading and drawing of the tiles stays out of the
        // results.
        Frame(0);
        Frame(0);
        // 1280 x 727 is 930,560 pixels, or 3,722,240 bytes per copy. Filling both buffers here
        // also touches their memory, which keeps first-use page faults out of the timed memcpy.
        source.assign(size_t(kViewWidth) * kViewHeight, 0x123456);
        target.assign(source.size(), 0);
    }
    ~RenderBench()
    {
        // The view goes first because it was given the pool, the WED resource and the surfaces'
        // slots. The surfaces follow the pool, and the WED is released while the app that owns its
        // cache still exists.
        view.reset();
        pool.Destroy();
        for (auto s : surfaces)
            if (s != nullptr)
                s->Release();
        if (dd != nullptr)
            dd->Release();
        app->m_dimm.ReleaseResourceObject(wed);
        app->m_display.SetCurrentDisplayMode(nullptr);
        app->m_pVtxGame = nullptr;
    }
    void Frame(int32_t scrollDirection)
    {
        // Set afresh on every call, so no change to it can carry over into the next frame.
        BOOL fromKeyboard = TRUE;
        view->Render(&mode, 0, scrollDirection, fromKeyboard, &fog);
    }
    void CopyPixels() { std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t)); }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game = std::make_unique<CVtxGame>();
    dravektest::ImageMode mode{32, kViewWidth, kViewHeight};
    IDirectDraw* dd = nullptr;
    LPDIRECTDRAWSURFACE surfaces[kSlots] = {};
    CVRamPool pool;
    CWedResource* wed = nullptr;
    CVisibility fog;
    std::unique_ptr<CVantorix> view = std::make_unique<CVantorix>();
    std::vector<uint32_t> source;
    std::vector<uint32_t> target;
};

void BM_TileRenderAtRest(benchmark::State& state)
{
    RenderBench bench;
    auto render = [&] { bench.Frame(0); };
    auto copy = [&] { bench.CopyPixels(); };
    for (auto _ : state)
        render();
    benchratio::Report(state, benchratio::Measure(render, copy));
}
BENCHMARK(BM_TileRenderAtRest)->Unit(benchmark::kMicrosecond);

// One frame after the view moved a pixel to the right or back, as a key
// scroll moves it: a new layout, the scrolled requests and the references.
void BM_TileRenderScrolled(benchmark::State& state)
{
    RenderBench bench;
    int32_t x = 100;
    auto move = [&] {
        // Alternates between 101 and 100, starting with 101. Both positions cover columns 1 to 21,
        // so the set of visible tiles stays the same while every frame still gets a changed
        // position.
        x = x == 100 ? 101 : 100;
        bench.view->SetViewPosition(x, 100, FALSE);
    };
    auto render = [&] { bench.Frame(3); };
    auto copy = [&] { bench.CopyPixels(); };
    for (auto _ : state) {
        move();
        render();
    }
    // The loop above times the move and the frame together, while here the move is handed over as
    // a step of its own, apart from the frame that is compared with the copy.
    benchratio::Report(state, benchratio::Measure(move, render, copy));
}
BENCHMARK(BM_TileRenderScrolled)->Unit(benchmark::kMicrosecond);

// One frame after the ambient light changed: every pooled tile drawn again.
void BM_TileRenderAfterLightChange(benchmark::State& state)
{
    RenderBench bench;
    bool dim = false;
    auto change = [&] {
        // Flips before every frame, so the light always differs from that of the frame before.
        // With a constant value, later frames would find their tiles up to date and measure the
        // view at rest.
        dim = !dim;
        bench.view->lightingOverride = dim ? 0x808080 : CVantorix::NoLight;
    };
    auto render = [&] { bench.Frame(0); };
    auto copy = [&] { bench.CopyPixels(); };
    for (auto _ : state) {
        change();
        render();
    }
    benchratio::Report(state, benchratio::Measure(change, render, copy));
}
BENCHMARK(BM_TileRenderAfterLightChange)->Unit(benchmark::kMicrosecond);

} // namespace
