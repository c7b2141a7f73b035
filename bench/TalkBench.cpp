// Fetching lines from a talk table of 4,000 entries: each fetch seeks and
// reads the entry and its text from the open file and replaces its tokens.
#include "resource/DkTlkTbl.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_TalkFetch(benchmark::State& state)
{
    fixtures::TempFolder dir(/*enter=*/true);
    fixtures::TalkTableWriter w;
    const DWORD kLines = 4000;
    for (DWORD i = 0; i < kLines; ++i) {
        w.AddEntry("Line " + std::to_string(i) + ": greetings, <CHARNAME>, [remark]the day is <DAYANDMONTH>.\r\n" +
                   std::string(static_cast<size_t>(i % 200), 'x'));
    }
    dir.WriteFile("dialog.tlk", w.Bytes());

    CTalkTable table;
    if (!table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE)) {
        state.SkipWithError("talk table did not open");
        return;
    }
    table.m_tokens.SetAt("CHARNAME", "Bob");
    table.m_tokens.SetAt("DAYANDMONTH", "the third of Frostfall");

    CTalkEntry entry;
    DWORD ref = 0;
    size_t characters = 0;
    for (auto _ : state) {
        table.Fetch(ref, entry);
        characters += static_cast<size_t>(entry.m_text.GetLength());
        ref = (ref + 1231) % kLines;
    }
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TalkFetch);

} // namespace
