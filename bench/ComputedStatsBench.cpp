// The computed statistics of 1,000 creatures rebuilt as the recomputation
// does it: reload from the base block and the memorisation entries, clear the
// bonus record, 20 bonus writes as effects make them, add the bonus in (with
// its limits), then read every statistic id by GetStat. The bonus pass must
// allocate nothing: every allocation made inside it is counted.
#include "AllocationCounter.h"
#include "creature/CComputedStats.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kRecords = 1000;
constexpr int kBaseSize = 0x310 - 8;

using benchsupport::g_allocations;

// A base block with every statistic non-zero, varied by the record.
std::vector<uint8_t> BaseBlock(int n)
{
    std::vector<uint8_t> base(kBaseSize);
    for (int i = 0; i < kBaseSize; ++i)
        base[i] = static_cast<uint8_t>((i * 7 + n) % 97 + 1);
    return base;
}

// Twenty modifiers of the kinds effects write.
void WriteBonuses(CComputedStats& b, int n)
{
    b.m_maxHitPoints = static_cast<uint16_t>(n % 9);
    b.m_armorClass = -2;
    b.m_thac0 = -1;
    b.m_saveVsDeath = 2;
    b.m_saveVsSpell = -3;
    b.m_resistFire = 50;
    b.m_resistCold = -20;
    b.m_lockPicking = 30;
    b.m_stealth = 15;
    b.m_luck = 1;
    b.m_strength = 2;
    b.m_dexterity = -1;
    b.m_reputation = static_cast<uint16_t>(-3);
    b.m_damageBonus = 1;
    b.m_spellDurationModMage = 10;
    b.m_held = static_cast<uint32_t>(n & 1);
    b.m_sanctuary = 1;
    b.m_translucency = 64;
    b.m_animationFormBonus = 1;
    b.m_experienceMage = 5;
}

} // namespace


static void BM_ComputedStatsRebuild(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> bases;
    std::vector<std::unique_ptr<CComputedStats>> derived;
    std::vector<std::unique_ptr<CComputedStats>> bonus;
    for (int n = 0; n < kRecords; ++n) {
        bases.push_back(BaseBlock(n));
        derived.push_back(std::make_unique<CComputedStats>());
        bonus.push_back(std::make_unique<CComputedStats>());
    }
    CMemorizationInfo mageInfo[CComputedStats::MAGE_LEVELS];
    CMemorizationInfo priestInfo[CComputedStats::PRIEST_LEVELS];
    CMemorizationInfo* mage[CComputedStats::MAGE_LEVELS];
    CMemorizationInfo* priest[CComputedStats::PRIEST_LEVELS];
    for (int i = 0; i < CComputedStats::MAGE_LEVELS; ++i)
        mage[i] = &mageInfo[i];
    for (int i = 0; i < CComputedStats::PRIEST_LEVELS; ++i)
        priest[i] = &priestInfo[i];

    long addAllocations = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int n = 0; n < kRecords; ++n) {
            CComputedStats& d = *derived[n];
            CComputedStats& b = *bonus[n];
            d.Reload(bases[n].data(), mage, priest);
            b.Clear();
            WriteBonuses(b, n);
            const long before = g_allocations.load(std::memory_order_relaxed);
            d += b;
            addAllocations += g_allocations.load(std::memory_order_relaxed) - before;
            for (int16_t id = 1; id <= CComputedStats::LAST_STAT; ++id)
                sum += d.GetStat(id);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
    state.counters["add_allocations"] = static_cast<double>(addAllocations);
    if (addAllocations != 0)
        state.SkipWithError("the bonus pass allocated");
}
BENCHMARK(BM_ComputedStatsRebuild)->Unit(benchmark::kMicrosecond);
