// Packing a save folder into the saved-game archive: state.range(0) area
// files of state.range(1) bytes each, with the area-like contents that
// compress well at zlib level 1. The files are written again, untimed,
// before every pass, since packing deletes them.
#include "resource/DkDimm.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bytes like an area's saved state: runs of records with small counters.
std::string AreaBytes(size_t n, int seed)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i % 56 < 8) ? ((i / 56 + seed) & 0xFF) : ((i % 7) * 3));
    return bytes;
}

void BM_SavePack(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1));
    fixtures::TempFolder dir(/*enter=*/true);
    std::vector<std::string> contents;
    for (int i = 0; i < count; ++i)
        contents.push_back(AreaBytes(size, i));
    dir.WriteFile("save/VESHARN.GAM", "game");
    CDimm dimm;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) {
            dir.WriteFile("save/AR" + std::to_string(1000 + i) + ".ARE", contents[i]);
        }
        state.ResumeTiming();
        if (!dimm.WriteSaveArchive(".\\save\\")) {
            state.SkipWithError("WriteSaveArchive failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * static_cast<int64_t>(size));
}
BENCHMARK(BM_SavePack)->Args({20, 65536})->Args({4, 1 << 20})->Unit(benchmark::kMillisecond);

} // namespace
