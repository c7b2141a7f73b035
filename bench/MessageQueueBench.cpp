// The message queue: 10,000 kind-1 messages posted and run in one tick.
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameObject.h"

#include <benchmark/benchmark.h>

namespace {

// Times a full post-and-dispatch cycle in which each message is allocated, queued for one
// registered object and then run. Running a message only bumps a counter shared through a pointer,
// so the message's own work adds almost nothing to the figure.
struct CountingMessage : CMessage {
    CountingMessage(int32_t nTarget, int64_t* pRuns) : CMessage(-1, nTarget), m_pRuns(pRuns) {}
    int16_t GetCommType() override { return 1; }
    uint8_t GetMsgType() override { return 'C'; }
    uint8_t GetMsgSubType() override { return 'A'; }
    void Run() override { ++*m_pRuns; }
    int64_t* m_pRuns;
};

void BM_PostAndRun(benchmark::State& state)
{
    CGameObjectRegistry cRegistry(10, 10);
    CGameObjectRegistry* pSaved = g_pObjectRegistry;
    g_pObjectRegistry = &cRegistry;
    int32_t nTarget = -1;
    // Add fills in nTarget, which the messages built below carry as their target.
    cRegistry.Add(&nTarget, new CGameObject, INFINITE);
    CMessageQueue cQueue;
    int64_t nRuns = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            cQueue.AddMessage(new CountingMessage(nTarget, &nRuns), 0);
        cQueue.RunMessages();
    }
    benchmark::DoNotOptimize(nRuns);
    state.SetItemsProcessed(state.iterations() * 10000);
    // Restored before cRegistry goes out of scope, or the global would point at a destroyed local.
    g_pObjectRegistry = pSaved;
}
BENCHMARK(BM_PostAndRun);

} // namespace
