// The resource manager: a demand and release of resident data (the path every
// renderer takes each frame), and the service loop reading queued requests of
// loose files from the override folder.
//
// x_baseline (service loop): the loop's time over reading the same files
// with open/read/close into one buffer made beforehand (the least the reads
// can cost; the loop also allocates each resource's own buffer).
#include "BenchRatio.h"
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "frame/Dravek.h"

#include "BenchSupport.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LooseFolder.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame for the loose files' type and extension; no threads are started.
class BenchFrame : public benchsupport::BenchFrame {
public:
    USHORT GetResourceType(const CString& sExtension) override
    {
        return sExtension.CompareNoCase("SPL") == 0 ? 1006 : 0;
    }
    void GetResourceExtension(USHORT nType, CString& sExtension) override
    {
        sExtension = nType == 1006 ? "SPL" : "RES";
    }
    CResource* CreateResourceObject(USHORT /*nType*/) override { return new CResource(); }
};

void BM_DemandReleaseResident(benchmark::State& state)
{
    fixtures::TempFolder dir(true);
    dir.WriteFile("data.bin", std::string(4096, 'x'));
    CDimm dimm;
    CResource resource;
    if (!dimm.LoadFromFile(&resource, ".\\data.bin")) {
        state.SkipWithError("LoadFromFile failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(dimm.Demand(&resource));
        dimm.Release(&resource);
    }
    dimm.Unload(&resource, TRUE, FALSE);
}
BENCHMARK(BM_DemandReleaseResident);

// state.range(0) resources of state.range(1) bytes each, requested and read
// by the service loop, then cancelled and unloaded.
void BM_ServiceThroughput(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1));
    fixtures::TempFolder dir(true);
    fixtures::LooseFolder folder(dir / "override");
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "RES%d", i);
        names.push_back(name);
        folder.AddFile(names.back() + ".spl", std::string(size, static_cast<char>(i)));
    }
    dir.WriteFile("Dravek.key", fixtures::KeyFileWriter().AddResource("GONE", 1006, 0xFFF00000u).Bytes());

    BenchFrame frame;
    CDimm& dimm = frame.m_dimm;
    dimm.AddIndexedFolder(".\\override\\", FALSE);
    if (!dimm.LoadKeyTable(".\\Dravek.key")) {
        state.SkipWithError("LoadKeyTable failed");
        return;
    }
    dimm.SetMemoryBudget(0x7FFFFFFF);
    std::vector<CResource*> resources;
    for (const std::string& name : names)
        resources.push_back(dimm.GetResourceObject(CResourceName(name.c_str()), 1006));

    auto service = [&] {
        for (CResource* p : resources)
            dimm.Request(p);
        while (dimm.HasRequests(-1) || dimm.m_pSliceResource != nullptr)
            dimm.ServiceLoop();
    };
    auto unload = [&] {
        for (CResource* p : resources) {
            dimm.CancelRequest(p);
            dimm.Unload(p, TRUE, FALSE);
        }
    };
    for (auto _ : state) {
        service();
        state.PauseTiming();
        unload();
        state.ResumeTiming();
    }
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(dir / ("override/" + name + ".spl"));
    std::unique_ptr<char[]> buffer(new char[size]);
    auto plainRead = [&] {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(::read(fd, buffer.get(), size));
            ::close(fd);
        }
    };
    benchratio::Report(state, benchratio::Measure(unload, service, plainRead));
    for (CResource* p : resources)
        dimm.ReleaseResourceObject(p);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * static_cast<int64_t>(size));
}
BENCHMARK(BM_ServiceThroughput)->Args({16, 65536})->Args({4, 1000000});

} // namespace
