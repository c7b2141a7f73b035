// The bestiary's display copy:
//   BM_BestiarySortBeasts  one SortBeasts of the journal screen over 256
//                          known entries whose names (talk-table texts of
//                          mixed case, in a scrambled order) are fetched
//                          and sorted without regard to case; `per_sort_us`
//                          is one sort, `sorted` must be 1 (the display
//                          positions in name order).
// No layout, nothing drawn.
#include "app/CKelvorDravek.h"
#include "gamescreens/VtxScreenJournal.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace bestiarysortbench {

constexpr int kBeasts = 256;

// Name n: a scrambled number in words of alternating case ("Beast 173",
// "bEAST 042" ...), so that the order differs from the file's.
std::string BeastName(int n)
{
    const int scrambled = (n * 97 + 31) % kBeasts;
    std::string digits = std::to_string(1000 + scrambled).substr(1);
    return (n % 2 == 0 ? "Beast " : "bEAST ") + digits;
}

struct SortBench {
    SortBench()
    {
        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        for (int n = 0; n < kBeasts; ++n)
            tlk.AddEntry(BeastName(n));
        ok = tlk.WriteTo(dir / "dialog.tlk");
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        screen = std::make_unique<CVtxScreenJournal>();
        screen->m_beastCount = kBeasts;
        for (int n = 0; n < kBeasts; ++n) {
            screen->m_beasts[static_cast<size_t>(n)].m_name = static_cast<DWORD>(n + 1);
            screen->SetBeastKnown(n);
        }
    }

    // Whether the display positions follow the names.
    bool Sorted() const
    {
        for (int p = 0; p + 1 < kBeasts; ++p) {
            const int a = screen->m_displayEntry[p];
            const int b = screen->m_displayEntry[p + 1];
            if (BeastName(a).substr(6) > BeastName(b).substr(6))
                return false;
        }
        return true;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxScreenJournal> screen;
    bool ok = false;
};

void BM_BestiarySortBeasts(benchmark::State& state)
{
    SortBench bench;
    if (!bench.ok) {
        state.SkipWithError("the talk table was not made");
        return;
    }
    int64_t nSorts = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.screen->SortBeasts();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nSorts;
        benchmark::ClobberMemory();
    }
    state.counters["per_sort_us"] = seconds * 1e6 / static_cast<double>(nSorts);
    state.counters["sorted"] = bench.Sorted() ? 1 : 0;
}
BENCHMARK(BM_BestiarySortBeasts)->Unit(benchmark::kMicrosecond);

} // namespace bestiarysortbench
