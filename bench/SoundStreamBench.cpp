// Servicing a streaming sound of 8 x 32768 bytes: one segment refilled per
// service, as the engine tick does while music plays. Every allocation made
// while the stream plays is counted (the global operator new and the sound
// library's memory functions); the run fails if there is any.
#include "AllocationCounter.h"
#include "Sound.h"

#include "dsound/Mixer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using benchsupport::g_allocations;

void* CountingAlloc(size_t bytes)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes);
}
void* CountingRealloc(void* block, size_t bytes)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(block, bytes);
}

constexpr int kSeg = 32768;

int SourceOpen(const char*, int) { return 1; }
int SourceClose(int) { return 0; }
int SourceRead(int, void* buffer, int bytes)
{
    std::memset(buffer, 0x21, static_cast<size_t>(bytes));
    return bytes;
}
int SourceSeek(int, int offset, int) { return offset; }
int SourceTell(int) { return 0; }
int SourceSize(int) { return 0x7FFFFFFF; }

} // namespace


static void BM_ServiceStreamRing(benchmark::State& state)
{
    platform::HoldAudioCallback(true);
    SndSetMemoryFunctions(CountingAlloc, CountingRealloc, std::free);
    if (SndInit(nullptr, nullptr, 8, kSeg, 22050) != 0) {
        state.SkipWithError("no sound device");
        return;
    }
    SndStream* s = SndStreamCreate(SND_MODE_STREAM, SND_FLAG_16BIT);
    SndStreamSetFormat(s, 3);
    SndStreamSetFileFunctions(s, SourceOpen, SourceClose, SourceRead, nullptr, SourceSeek, SourceTell, SourceSize);
    SndStreamOpen(s, "generated");
    SndStreamPlay(s, 0);
    // One segment of 16-bit stereo is 8192 frames.
    std::vector<int16_t> out(2 * 8192);
    // Warm up once round the ring, so that everything kept for reuse exists.
    for (int n = 0; n < 16; ++n) {
        platform::MixFrames(out.data(), 8192);
        SndServiceAll();
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        state.PauseTiming();
        platform::MixFrames(out.data(), 8192);
        state.ResumeTiming();
        SndServiceAll();
    }
    const long allocated = g_allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocated);
    state.SetBytesProcessed(state.iterations() * kSeg);
    SndShutdown();
    platform::HoldAudioCallback(false);
    if (allocated != 0)
        state.SkipWithError("allocated while playing");
}
BENCHMARK(BM_ServiceStreamRing);
