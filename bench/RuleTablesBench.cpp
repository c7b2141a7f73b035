// Reading a cell of a 60-column rule table by name (both keys upper-cased,
// columns and rows searched in turn) against reading it by position, as the
// per-tick readers do.
#include "app/C2daTable.h"

#include "fixtures/TwoDaWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A THAC0-like table: levels 1..60 as columns, 18 class rows.
void FillTable(C2daTable& table)
{
    std::vector<std::string> columns;
    for (int level = 1; level <= 60; ++level)
        columns.push_back(std::to_string(level));
    fixtures::TwoDaWriter writer("0");
    writer.Columns(columns);
    for (int row = 0; row < 18; ++row) {
        std::vector<std::string> cells;
        for (int level = 1; level <= 60; ++level)
            cells.push_back(std::to_string(20 - level / 3));
        writer.Row("CLASS_" + std::to_string(row), cells);
    }
    table.Parse(CString(writer.Text().c_str()));
}

void BM_RuleTableCellByName(benchmark::State& state)
{
    C2daTable table;
    FillTable(table);
    const CString rows[3] = {"class_0", "CLASS_9", "Class_17"};
    const CString columns[3] = {"1", "30", "60"};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetAtByName(columns[i % 3], rows[i % 3]));
        ++i;
    }
}
BENCHMARK(BM_RuleTableCellByName);

void BM_RuleTableCellByPosition(benchmark::State& state)
{
    C2daTable table;
    FillTable(table);
    const int32_t rows[3] = {0, 9, 17};
    const int32_t columns[3] = {0, 29, 59};
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.GetAt(columns[i % 3], rows[i % 3]));
        ++i;
    }
}
BENCHMARK(BM_RuleTableCellByPosition);

} // namespace
