// The area file: saving and loading an area of 300 actors (each with its
// embedded creature file) beside a door, a region and a container. The save
// measures every part, allocates the image once and lays it down; the load
// checks the image and builds every object again.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kActors = 300;

// An application whose override folder holds the area's tile map.
class AreaBench {
public:
    AreaBench()
    {
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(6).Bytes());
        m_dir.WriteFile("override/AR0100.WED",
                        fixtures::WedWriter().AddOverlay(3, 2).AddDoor("DOOR01").Bytes());
        // Set up as the other benchmarks set it up (a key table with an
        // entry): with an empty key table the tile map is not found.
        benchscene::UseOverrideFolder(m_dir, m_app.m_dimm);
    }
    CKelvorDravek& App() { return m_app; }

private:
    fixtures::TempFolder m_dir{/*enter=*/true};
    CKelvorDravek m_app;
};

std::string AreaImage()
{
    fixtures::AreaFileWriter w;
    for (int n = 0; n < kActors; ++n) {
        fixtures::AreaFileWriter::Actor actor;
        actor.x = static_cast<int16_t>(n % 190);
        actor.y = static_cast<int16_t>(n % 120);
        actor.creatureFile = fixtures::CreatureWriter().Bytes();
        w.actors.push_back(actor);
    }
    fixtures::AreaFileWriter::Door door;
    door.tileName = "DOOR01";
    door.closedOutline = {{0, 0}, {10, 0}, {10, 10}};
    w.doors.push_back(door);
    fixtures::AreaFileWriter::Region region;
    region.outline = {{0, 0}, {20, 0}, {20, 20}};
    w.regions.push_back(region);
    fixtures::AreaFileWriter::Container chest;
    chest.items.resize(10);
    w.containers.push_back(chest);
    return w.Bytes();
}

void Load(CGameArea& area, const std::string& image)
{
    area.Unmarshal(reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()), 0, "AR0100");
    area.RefreshObjectLists();
}

void BM_AreaMarshal(benchmark::State& state)
{
    AreaBench bench;
    auto game = std::make_unique<CVtxGame>();
    bench.App().m_pVtxGame = game.get();
    const std::string image = AreaImage();
    {
        CGameArea area(0);
        Load(area, image);
        for (auto _ : state) {
            uint8_t* pData = nullptr;
            uint32_t size = 0;
            area.Marshal(&pData, &size, 0);
            benchmark::DoNotOptimize(pData);
            delete[] pData;
        }
    }
    bench.App().m_pVtxGame = nullptr;
}
BENCHMARK(BM_AreaMarshal)->Unit(benchmark::kMicrosecond);

// Each load goes into a fresh game state and area, made outside the timing.
void BM_AreaUnmarshal(benchmark::State& state)
{
    AreaBench bench;
    const std::string image = AreaImage();
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<CVtxGame>();
        bench.App().m_pVtxGame = game.get();
        auto area = std::make_unique<CGameArea>(0);
        state.ResumeTiming();
        Load(*area, image);
        state.PauseTiming();
        area.reset();
        bench.App().m_pVtxGame = nullptr;
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AreaUnmarshal)->Unit(benchmark::kMicrosecond);

} // namespace
