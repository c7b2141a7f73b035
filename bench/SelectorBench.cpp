// Object selectors: MatchSelector of one object's selector against 10,000
// selectors of varied values, and Resolve of five-deep special-case chains
// that follow recorded objects from object to object.
#include "game/CGameObjectRegistry.h"
#include "object/CGameAIBase.h"
#include "script/CAIObjectType.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_MatchSelector(benchmark::State& state)
{
    CAIObjectType object(40, 1, 2, 3, 4, 1, 0x12, 77, 5, 6);
    object.m_name = "Guard";
    std::vector<CAIObjectType> selectors;
    for (int i = 0; i < 10000; ++i) {
        CAIObjectType selector(static_cast<uint8_t>(i % 7 == 0 ? 30 : (i % 5 == 0 ? 40 : 0)),
                               static_cast<uint8_t>(i % 3), 0, static_cast<uint8_t>(i % 4 == 0 ? 3 : 0), 0, 0,
                               static_cast<uint8_t>(i % 2 == 0 ? 2 : 0x10));
        if (i % 11 == 0)
            selector.m_name = i % 2 == 0 ? "guard" : "other";
        selectors.push_back(selector);
    }
    for (auto _ : state) {
        int matched = 0;
        for (const CAIObjectType& selector : selectors)
            matched += object.MatchSelector(selector, FALSE, FALSE) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MatchSelector);

// Six scriptable objects, each recording the next in its slot 0 (the
// last attacker): the chain of five "last attacker" kinds walks them all.
void BM_ResolveFiveDeepChain(benchmark::State& state)
{
    CGameObjectRegistry registry(100, 10);
    CGameObjectRegistry* previous = g_pObjectRegistry;
    g_pObjectRegistry = &registry;
    std::vector<CGameAIBase*> objects;
    for (int i = 0; i < 6; ++i) {
        auto* object = new CGameAIBase;
        object->m_typeAI = CAIObjectType(static_cast<uint8_t>(10 + i));
        int32_t id = -1;
        registry.Add(&id, object, INFINITE);
        object->m_id = id;
        objects.push_back(object);
    }
    for (int i = 0; i + 1 < 6; ++i)
        objects[i]->m_recordedObjects[0] = objects[i + 1]->GetAIType();
    const uint8_t chain[5] = {10, 10, 10, 10, 10};
    const CAIObjectType pattern(0, 0, 0, 0, 0, 0, 0, -1, chain, "", 0, 0);
    for (auto _ : state) {
        CAIObjectType selector(pattern);
        selector.Resolve(objects[0]);
        benchmark::DoNotOptimize(selector.m_instanceId);
    }
    state.SetItemsProcessed(state.iterations());
    registry.Clear();
    g_pObjectRegistry = previous;
}
BENCHMARK(BM_ResolveFiveDeepChain);

} // namespace
