// One step of the current action through the action dispatch, on doors and
// on area script runners, over a mix of ids: the dispatch's own cases, the
// error path, variables, waits, text colours, the display switches, the
// reputation and the door orders that name another object. The figure is
// the time of one ExecuteAction call.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "object/CGameDoor.h"
#include "script/CCompiledScript.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 64;

// The mix: (id, first integer, string 1); ids 143 and 144 act on the door
// the selector names.
struct MixEntry {
    int16_t id;
    int32_t int1;
    const char* string1;
};
constexpr MixEntry kMix[] = {
    {0, 0, ""},     {1, 0, ""},          {30, 5, "GLOBALBENCH"}, {109, 1, "GLOBALBENCH"}, {83, 3, ""},
    {63, 2, ""},    {209, 0x20, ""},     {227, 7, "GLOBALBENCH"}, {229, 1, "GLOBALBENCH"}, {299, 0, ""},
    {298, 0, ""},   {163, 1, ""},        {143, 0, ""},           {144, 0, ""},           {2, 0, ""},
    {313, 0, ""},
};

struct DispatchBench {
    DispatchBench()
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        game->m_areaSlots[0] = area.get();
        CGameVariable variable;
        variable.SetName("BENCH");
        game->GetVariables()->AddVariable(variable);
        for (int i = 0; i < kObjects; ++i) {
            CGameAIBase* pObject = nullptr;
            if (i % 2 == 0) {
                pObject = CGameAreaScriptRunner::Create();
            } else {
                auto* pDoor = new CGameDoor;
                game->m_objectRegistry.Add(&pDoor->m_id, pDoor, INFINITE);
                pObject = pDoor;
            }
            pObject->AddToArea(area.get(), {20 * i, 20 * i}, 0, CGameObject::LIST_SORTED);
            objects.push_back(pObject);
        }
        area->RefreshObjectLists();
    }
    ~DispatchBench()
    {
        app->m_cMessageQueue.RemoveAll();
        game->m_areaSlots[0] = nullptr;
        app->m_pVtxGame = nullptr;
        game.reset();
        area.reset();
    }
    // Every object runs one step of the next action of the mix; a door
    // order names the next door along.
    void Step(size_t round)
    {
        for (size_t i = 0; i < objects.size(); ++i) {
            const MixEntry& entry = kMix[(round + i) % std::size(kMix)];
            CGameAIBase* pObject = objects[i];
            CScriptAction action;
            action.m_id = entry.id;
            action.m_int1 = entry.int1;
            action.m_string1 = entry.string1;
            const CGameAIBase* pDoor = objects[(i | 1) % objects.size()];
            action.GetSelector2() = CAIObjectType(0, 0, 0, 0, 0, 0, 0, pDoor->GetId());
            pObject->m_curAction = action;
            benchmark::DoNotOptimize(pObject->ExecuteAction());
        }
        // The messages the bodies send run at the next tick.
        app->m_cMessageQueue.RemoveAll();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CGameAIBase*> objects;
};

void BM_ExecuteActionMix(benchmark::State& state)
{
    DispatchBench bench;
    size_t round = 0;
    for (auto _ : state)
        bench.Step(round++);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_ExecuteActionMix);

} // namespace
