// The creature AI's hot paths.
//
// BM_AttackTimingLookup: the timing code of a combat round as the attack step
// reads it, one cell per call from the animation's lookup bitmaps (each call
// demands the bitmap, reads the pixel and releases the demand), walking the
// tables, rows and ticks of the round as fighting creatures do. The counter
// per_lookup is the time of one call.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LookupBitmap.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t kRoundTicks = 51;

struct LookupBench {
    LookupBench()
    {
        for (const auto& [name, bytes] : fixtures::LookupBitmap::AllTables())
            dir.WriteFile("override/" + name + ".bmp", bytes);
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        // The type names its lookup bitmaps when it is made.
        type = std::make_unique<CGameAnimationType>();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CGameAnimationType> type;
};

void BM_AttackTimingLookup(benchmark::State& state)
{
    LookupBench bench;
    if (bench.type->GetRandomBaseValue(2, 3, 4) != fixtures::LookupBitmap::Pattern(2, 3, 4)) {
        state.SkipWithError("the lookup bitmaps were not found");
        return;
    }
    uint8_t table = 1;
    uint8_t row = 0;
    uint8_t column = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        sum += bench.type->GetRandomBaseValue(table, row, column);
        if (++column == kRoundTicks) {
            column = 0;
            row = static_cast<uint8_t>((row + 1) % 11);
            table = static_cast<uint8_t>(table % 5 + 1);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttackTimingLookup);

} // namespace
