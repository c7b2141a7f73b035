// The world screen's tick:
//   BM_WorldTick/<areas>/<objects>  one UpdateWorld (1) with that many loaded
//                                   areas, each holding that many objects in
//                                   its sorted list, every object due (taken
//                                   exclusively and updated). /12/100 and
//                                   /1/300. `objects` is the objects updated
//                                   per tick.
// The screen has its layout "GUIWORLD" loaded, as in play; the areas hold a
// party member each (none is released as vacant) and none
// is the visible one, so no pointer or view work is timed.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "screen/ZvVtxScreenWorld.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldLayoutWriter.h"
#include "resource/DkDimm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class TickObject : public CGameObject {
public:
    TickObject() { m_objectType = TYPE_DOOR; }
    BOOL IsUpdateDue(BOOL, uint32_t) override { return TRUE; }
    void Update() override { ++m_updates; }
    int64_t m_updates = 0;
};

struct TickBench {
    TickBench(int nAreas, int nObjects)
    {
        dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        for (const auto& cell : fixtures::WorldLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        world = app->m_pScreenWorld;
        world->m_manager.fInit(world, CResourceName("GUIWORLD"));
        game->m_visibleAreaIndex = CVtxGame::kAreaSlotCount;
        for (int a = 0; a < nAreas; ++a) {
            auto pArea = std::make_unique<CGameArea>(static_cast<uint8_t>(a));
            pArea->game = game.get();
            pArea->loaded = 1;
            pArea->partyCount = 1;
            pArea->viewport.viewRect = {0, 0, 1280, 727};
            game->m_areaSlots[a] = pArea.get();
            for (int i = 0; i < nObjects; ++i) {
                auto* pObject = new TickObject;
                game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE);
                pObject->AddToArea(pArea.get(), POINT{(i * 37) % 2000, (i * 7919) % 3000}, 0,
                                   CGameArea::LIST_SORTED);
            }
            pArea->RefreshObjectLists();
            areas.push_back(std::move(pArea));
        }
        game->m_clock.m_running = 1;
        game->m_gameInProgress.store(1);
    }
    ~TickBench()
    {
        world->m_manager.Uninit();
        game->m_objectRegistry.Clear();
        for (CGameArea*& pSlot : game->m_areaSlots)
            pSlot = nullptr;
        areas.clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    TickBench(const TickBench&) = delete;
    TickBench& operator=(const TickBench&) = delete;

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::vector<std::unique_ptr<CGameArea>> areas;
    CZvVtxScreenWorld* world = nullptr;
};

void BM_WorldTick(benchmark::State& state)
{
    const int nAreas = static_cast<int>(state.range(0));
    const int nObjects = static_cast<int>(state.range(1));
    TickBench bench(nAreas, nObjects);
    if (bench.world->m_manager.GetPanel(1) == nullptr) {
        state.SkipWithError("the layout did not load");
        return;
    }
    for (auto _ : state) {
        bench.world->UpdateWorld(1);
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = nAreas * nObjects;
}
BENCHMARK(BM_WorldTick)->Args({12, 100})->Args({1, 300});

} // namespace
