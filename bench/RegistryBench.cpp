// The object registry: the game thread's lock-free read over 10,000 objects,
// and the drawing thread's counted share and release while the game thread
// adds and deletes.
#include "game/CGameObjectRegistry.h"
#include "object/CGameObject.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kObjects = 10000;

std::vector<int32_t> Fill(CGameObjectRegistry& cRegistry)
{
    std::vector<int32_t> ids(kObjects);
    for (int32_t& nId : ids)
        cRegistry.Add(&nId, new CGameObject, INFINITE);
    return ids;
}

void BM_GetShareFast(benchmark::State& state)
{
    CGameObjectRegistry cRegistry(100, 100);
    const std::vector<int32_t> ids = Fill(cRegistry);
    size_t i = 0;
    for (auto _ : state) {
        CGameObject* pObject = nullptr;
        benchmark::DoNotOptimize(cRegistry.GetShareFast(ids[i], &pObject));
        benchmark::DoNotOptimize(pObject);
        i = (i + 1) % ids.size();
    }
}
BENCHMARK(BM_GetShareFast);

// Thread 1 shares and releases while thread 0 adds and deletes (bounded by
// the benchmark's own iteration count).
void BM_GetShareWhileAdding(benchmark::State& state)
{
    CGameObjectRegistry cRegistry(100, 100);
    const std::vector<int32_t> ids = Fill(cRegistry);
    std::atomic<bool> bStop{false};
    std::thread cGame([&] {
        while (!bStop.load()) {
            int32_t nId = -1;
            if (cRegistry.Add(&nId, new CGameObject, INFINITE) != CGameObjectRegistry::kDone)
                break;
            CGameObject* pObject = nullptr;
            if (cRegistry.Delete(nId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone)
                delete pObject;
        }
    });
    size_t i = 0;
    for (auto _ : state) {
        CGameObject* pObject = nullptr;
        if (cRegistry.GetShare(ids[i], 1, &pObject, INFINITE) == CGameObjectRegistry::kDone)
            cRegistry.ReleaseShare(ids[i], 1, INFINITE);
        i = (i + 1) % ids.size();
    }
    bStop = true;
    cGame.join();
}
BENCHMARK(BM_GetShareWhileAdding);

} // namespace
