// The area's per-tick update with 300 objects in its sorted list: every
// object due (each taken exclusively and updated), and none due (each only
// asked).
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kObjects = 300;

// An object whose update is due or not, as set.
class BenchObject : public CGameObject {
public:
    explicit BenchObject(BOOL due) : m_due(due) { m_objectType = TYPE_DOOR; }
    BOOL IsUpdateDue(BOOL, uint32_t) override { return m_due; }
    void Update() override { ++m_updates; }
    BOOL m_due;
    int64_t m_updates = 0;
};

struct UpdateBench {
    explicit UpdateBench(BOOL due)
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        game->m_areaSlots[0] = area.get();
        // Another slot is the visible one: no pointer handling.
        game->m_visibleAreaIndex = 1;
        area->loaded = 1;
        area->viewport.viewRect = {0, 0, 1280, 727};
        for (int i = 0; i < kObjects; ++i) {
            auto* pObject = new BenchObject(due);
            game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE);
            pObject->AddToArea(area.get(), POINT{(i * 37) % 2000, (i * 7919) % 3000}, 0, CGameArea::LIST_SORTED);
        }
        area->RefreshObjectLists();
        game->m_clock.m_running = 1;
    }
    ~UpdateBench()
    {
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
};

void RunUpdates(benchmark::State& state, BOOL due)
{
    UpdateBench bench(due);
    for (auto _ : state) {
        bench.area->Update();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = kObjects;
}

void BM_AreaUpdateAllDue(benchmark::State& state)
{
    RunUpdates(state, TRUE);
}
BENCHMARK(BM_AreaUpdateAllDue);

void BM_AreaUpdateNoneDue(benchmark::State& state)
{
    RunUpdates(state, FALSE);
}
BENCHMARK(BM_AreaUpdateNoneDue);

} // namespace
