// Key-table speed: finding an entry by name and type, and loading a key file
// of the size a full installation has.
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both benchmarks use the same 20,000 generated names, with types cycling through 1000 to 1016.
// One fills a table in memory and looks up its entries in turn; the other writes a key file once
// and loads it repeatedly.
constexpr int kResources = 20000;

// Zero padding gives each index a distinct name of eight characters, from RS000000 to RS019999.
std::string ResourceName(int i)
{
    char name[16];
    std::snprintf(name, sizeof(name), "RS%06d", i);
    return name;
}

void BM_KeyFind(benchmark::State& state)
{
    CKeyTable table;
    table.Create(kResources);
    std::vector<CResourceName> names;
    names.reserve(kResources);
    for (int i = 0; i < kResources; ++i) {
        names.emplace_back(ResourceName(i).c_str());
        table.Insert(names.back(), static_cast<uint16_t>(1000 + i % 17), static_cast<uint32_t>(i));
    }
    size_t i = 0;
    for (auto _ : state) {
        const CResourceName& name = names[i];
        // The type must follow the formula used at insertion, so that each lookup asks for an
        // existing pair: entry 20 has type 1003.
        benchmark::DoNotOptimize(table.FindEntry(name, static_cast<uint16_t>(1000 + i % 17)));
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    table.Clear();
}
BENCHMARK(BM_KeyFind);

void BM_LoadKeyTable(benchmark::State& state)
{
    fixtures::TempFolder dir(true);
    fixtures::KeyFileWriter writer;
    for (int a = 0; a < 40; ++a)
        writer.AddArchive("data\\archive" + std::to_string(a) + ".bif", 1000000);
    // Resources are dealt out in turn to the 40 archives, 500 to each.
    for (int i = 0; i < kResources; ++i)
        writer.AddResource(ResourceName(i), static_cast<uint16_t>(1000 + i % 17),
                           fixtures::KeyFileWriter::ArchiveLocator(i % 40, i));
    writer.WriteTo(dir / "Dravek.key");
    for (auto _ : state) {
        // A new object per pass keeps each load starting from an empty state; its construction and
        // destruction are timed too.
        CDimm dimm;
        benchmark::DoNotOptimize(dimm.LoadKeyTable(".\\Dravek.key"));
    }
    state.SetItemsProcessed(state.iterations() * kResources);
}
BENCHMARK(BM_LoadKeyTable)->Unit(benchmark::kMillisecond);

} // namespace
