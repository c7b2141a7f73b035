// The scripts of an area's scriptable objects over 1,000 game ticks: 500
// area script runners, each with a script of 20 condition-response blocks,
// take their turns as the area update gives them (every second tick by id)
// and run their current action. The figure is the time of one tick, reported
// beside the 33 ms frame period of the default 30 frames a second.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "script/CCompiledScript.h"

#include "fixtures/TempFolder.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 500;
constexpr int kBlocks = 20;
constexpr int kTicks = 1000;
constexpr double kFramePeriodMs = 1000.0 / 30;

// Blocks 1..19 wait for an event trigger that only some objects get, and
// test a status trigger; the last block always holds and queues two plain
// actions, so that the objects stay busy between their passes.
CCompiledScript* MakeScript()
{
    auto* pScript = new CCompiledScript;
    for (int i = 0; i < kBlocks; ++i) {
        auto* pBlock = new CScriptConditionResponse;
        if (i + 1 < kBlocks) {
            pBlock->m_condition.m_triggers.AddTail(new CScriptTrigger(static_cast<int16_t>(100 + i), 0));
            pBlock->m_condition.m_triggers.AddTail(new CScriptTrigger(static_cast<int16_t>(0x4000 + i), 0));
        }
        for (int r = 0; r < 2; ++r) {
            auto* pResponse = new CScriptResponse;
            pResponse->m_weight = 1;
            for (int16_t id : {int16_t(1), int16_t(36 + r)}) {
                auto* pAction = new CScriptAction;
                pAction->m_id = id;
                pResponse->m_actions.AddTail(pAction);
            }
            pBlock->m_responseSet.m_responses.AddTail(pResponse);
        }
        pBlock->m_responseSet.m_totalWeight = 2;
        pScript->m_blocks.AddTail(pBlock);
    }
    return pScript;
}

struct ScriptBench {
    ScriptBench()
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_clock.m_running = 1;
        area = std::make_unique<CGameArea>(0);
        game->m_areaSlots[0] = area.get();
        for (int i = 0; i < kObjects; ++i) {
            CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
            pRunner->SetScript(7, MakeScript());
            pRunner->AddToArea(area.get(), {10 * i, 10 * i}, 0, CGameObject::LIST_SORTED);
            runners.push_back(pRunner);
        }
        area->RefreshObjectLists();
    }
    ~ScriptBench()
    {
        app->m_cMessageQueue.RemoveAll();
        game->m_areaSlots[0] = nullptr;
        app->m_pVtxGame = nullptr;
        game.reset();
        area.reset();
    }
    // One game tick of the area's scriptable objects; every tenth object gets
    // an event trigger every 30 ticks.
    void Tick(uint32_t tick)
    {
        for (size_t i = 0; i < runners.size(); ++i) {
            CGameAreaScriptRunner* pRunner = runners[i];
            if (tick % 30 == 0 && i % 10 == 0)
                pRunner->AddTrigger(CScriptTrigger(static_cast<int16_t>(100 + tick / 30 % (kBlocks - 1)), 0));
            if (!pRunner->IsUpdateDue(TRUE, tick))
                continue;
            pRunner->AIUpdate();
            pRunner->ProcessCurrentAction();
        }
        // The actions the objects send one another run at the next tick.
        app->m_cMessageQueue.RemoveAll();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CGameAreaScriptRunner*> runners;
};

void BM_ScriptTicks(benchmark::State& state)
{
    ScriptBench bench;
    uint32_t tick = 0;
    double totalNs = 0;
    for (auto _ : state) {
        const double start = benchratio::ThreadNs();
        for (int i = 0; i < kTicks; ++i)
            bench.Tick(tick++);
        totalNs += benchratio::ThreadNs() - start;
    }
    const double ticks = double(state.iterations()) * kTicks;
    state.counters["ms_per_tick"] = ticks > 0 ? totalNs / ticks / 1e6 : 0;
    state.counters["frame_period_ms"] = kFramePeriodMs;
}
BENCHMARK(BM_ScriptTicks)->Unit(benchmark::kMillisecond);

} // namespace
