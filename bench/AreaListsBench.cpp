// The area's object-list refresh on 500 sorted objects: 20 additions and 20
// removals per call, and the same with every object moved so that the
// periodic re-sort has work to do.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 500;
constexpr int kChurn = 20;

// Holds a steady population of kObjects: the constructor fills and settles the area, and each
// Churn() removes as many objects as it adds.
struct AreaBench {
    AreaBench()
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        game->m_areaSlots[0] = area.get();
        game->m_visibleAreaIndex = 0;
        // The multiplier shares no factor with 3000, so the 500 heights are distinct and arrive
        // unsorted: 0, 1919, 838 and so on.
        for (int i = 0; i < kObjects; ++i)
            ids.push_back(Add((i * 7919) % 3000));
        // Settles the initial additions here, so that the first timed refresh handles only the
        // churn.
        area->RefreshObjectLists();
    }
    ~AreaBench()
    {
        // Teardown runs inward out: the slot lets go of the area before it is deleted, and the
        // game outlives the area.
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    int32_t Add(int32_t y)
    {
        auto* pObject = new CGameObject;
        pObject->m_pos = {0, y};
        // The registry writes the new id into m_id, which AddObject() needs next.
        game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE);
        area->AddObject(pObject->m_id, CGameArea::LIST_SORTED);
        return pObject->m_id;
    }
    // The id must belong to a registered object, because the callers use the result without a null
    // check.
    CGameObject* Object(int32_t id)
    {
        CGameObject* pObject = nullptr;
        game->m_objectRegistry.GetShareFast(id, &pObject);
        return pObject;
    }
    // Queues the removal of the oldest 20 objects and 20 new ones.
    void Churn(int round)
    {
        for (int i = 0; i < kChurn; ++i) {
            const int32_t id = ids.front();
            ids.erase(ids.begin());
            CGameObject* pObject = Object(id);
            // The list position has to be read while the object still exists; it is deleted below,
            // before the next refresh.
            area->RemoveObject(pObject->GetListPosition(), CGameArea::LIST_SORTED, id);
            CGameObject* pGone = nullptr;
            game->m_objectRegistry.Delete(id, 0, &pGone, INFINITE);
            delete pGone;
            ids.push_back(Add((round * 31 + i * 131) % 3000));
        }
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<int32_t> ids;
};

void BM_RefreshAddRemove(benchmark::State& state)
{
    AreaBench bench;
    bench.game->m_clock.m_gameTime = 1;    // no periodic re-sort
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Churn(round++);
        state.ResumeTiming();
        bench.area->RefreshObjectLists();
    }
}
BENCHMARK(BM_RefreshAddRemove);

void BM_RefreshWithResort(benchmark::State& state)
{
    AreaBench bench;
    bench.game->m_clock.m_gameTime = 0;    // the visible, settled area re-sorts
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Churn(round);
        // A survivor sits 20 places nearer the front than last round, so its height shifts by 11 -
        // 20 * 37 = -729, modulo 3000.
        for (size_t i = 0; i < bench.ids.size(); ++i)
            bench.Object(bench.ids[i])->m_pos.y = int32_t((i * 37 + round * 11) % 3000);
        ++round;
        state.ResumeTiming();
        bench.area->RefreshObjectLists();
    }
}
BENCHMARK(BM_RefreshWithResort);

} // namespace
