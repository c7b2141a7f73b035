// The variable table: 1,500 finds in a table of 2,048 slots holding 1,500
// variables.
#include "game/CVariableHash.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_FindVariable(benchmark::State& state)
{
    CVariableHash cTable(2048);
    std::vector<std::string> names;
    // Fills the table to about 73 percent (1,500 of 2,048). The names are kept so that building
    // strings is not timed and every lookup is for a variable that was added.
    for (int i = 0; i < 1500; ++i) {
        names.push_back("VARIABLE_" + std::to_string(i));
        CGameVariable cVariable;
        cVariable.SetName(names.back().c_str());
        cTable.AddVariable(cVariable);
    }
    for (auto _ : state)
        for (const std::string& sName : names)
            benchmark::DoNotOptimize(cTable.FindVariable(sName.c_str()));
    // One iteration looks up all 1,500 names, so the rate is per find.
    state.SetItemsProcessed(state.iterations() * 1500);
}
BENCHMARK(BM_FindVariable);

} // namespace
