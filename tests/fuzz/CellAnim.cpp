// Cell animations (resource type 1000): the parse and the frame, cycle and
// lookup accessors of an animation demanded through the resource manager.
#include "FuzzResources.h"

#include "fixtures/CellAnimWriter.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CBamResource>(1000, fuzz::Bytes(data, size), [](CBamResource& bam) {
        if (bam.Demand() == nullptr)
            return;
        bam.GetCompressedColor();
        // The cap keeps a huge count in the input from stretching the run. The loop includes the
        // bound itself, so a count of 2 asks for entries 0, 1 and 2, the last one past the end;
        // GetFrameEntry may return null, and such entries are skipped.
        const uint32_t frames = std::min<uint32_t>(bam.GetFrameCount(), 32);
        for (uint32_t n = 0; n <= frames; ++n)
            if (const BYTE* pEntry = bam.GetFrameEntry(n)) {
                bam.IsEntryCompressed(pEntry);
                bam.GetFrameData(pEntry);
                bam.GetFrameDataSize(pEntry);
            }
        const uint32_t cycles = std::min<uint32_t>(bam.GetCycleCount(), 32);
        for (uint32_t n = 0; n <= cycles; ++n)
            bam.GetCycleEntry(n);
        // Lookups follow the same pattern with a cap of 64: below the cap, the last index asked
        // for equals the count.
        const uint32_t lookups = std::min<uint32_t>(bam.GetLookupCount(), 64);
        for (uint32_t n = 0; n <= lookups; ++n)
            bam.GetLookupFrame(n);
        bam.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(4);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint32_t(i) * 0x404040u;
    w.SetPalette(palette);
    const int a = w.AddFrame(3, 2, 1, 1, {0, 1, 2, 3, 0, 0}, true);
    const int b = w.AddFrame(2, 2, 0, 0, {1, 2, 3, 1}, false);
    // Cycles name frames by the numbers AddFrame returned, so the frames must be added first. The
    // second frame is shared by both cycles.
    w.AddCycle({static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
    w.AddCycle({static_cast<uint16_t>(b)});
    seeds.push_back(w.Bytes());
}
