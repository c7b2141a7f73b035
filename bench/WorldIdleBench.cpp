// The world screen's cost per frame on the real application, driven as the
// demo road drives it (tests/kelvor/app/PlayThroughRoad.h): the road's new
// character stands in the demo area and nothing is pressed; each iteration is
// one tick of the frame (the clock one frame period on, the timer's tick,
// the window's messages, the due frame drawn and presented).
//   BM_WorldAtRest    the protagonist alone in view with the area's own
//                     creatures, at rest.
//   BM_WorldBusy      the same with 50 creatures standing round the
//                     protagonist and 20 spell visuals looping among them.
// Counters: frame_us, the main thread's CPU time per tick; cpu_share, that
// at 30 frames a second as a share of one core (frame_us x 30 / 1 s: the
// goal at rest is under 0.10, busy under 0.25); process_share, the same for
// the whole process's CPU time (the resource, path search and sound threads
// too, which the ticks here drive faster than play would); rss_mib, the
// process's resident memory after the run (the allocator's kept free
// memory given back first, so that scenes run before in the same program do
// not count), heap_mib the heap's bytes in use, surface_mib the pixel
// memory of the display surfaces that have pixels (screen buffers, the tiles
// of the pool drawn so far, work surfaces; surfaces_drawn of the surfaces
// made) and resource_mib, the resource cache's; creatures and visuals,
// those standing in the visible area.
//
// The *Live variants play the same scenes on the program's own frame, in
// real time: the real clock, the frame timer at 30 frames a second and the
// run loop (messages, the due frame drawn, a wait for the next), one second
// per iteration. cpu_share is the main thread's CPU time over the wall time
// and process_share the whole process's: the share of a core the program
// takes. BM_WorldAtRestSecondAreaLive rests in the small second area
// "AR0200" (smaller than the view) instead.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTravel.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "projectile/NewSpellEffects.h"

#include "ddraw/DDrawImpl.h"
#include "mmsystem/Timers.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kBusyCreatures = 50;
constexpr int kBusyVisuals = 20;
// Ticks played before the timing: the area's tiles and cells loaded, the
// sight worked out.
constexpr int kSettleTicks = 90;

double CpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The process's resident memory in MiB, from /proc, after the allocator
// has given back to the system what it keeps of freed memory: what the
// process holds, not what earlier scenes of the same program left with the
// allocator.
double ResidentMiB()
{
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof(line), f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::strtod(line + 6, nullptr);
    std::fclose(f);
    return kib / 1024.0;
}

// The heap's bytes in use (allocated and not freed), in MiB.
double HeapMiB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The pixel memory of the display surfaces that have pixels (those drawn
// into or shown; a surface made ahead of need has none), in MiB, and how
// many have them.
struct SurfacePixels {
    double mib = 0;
    int withPixels = 0;
    int made = 0;
};
SurfacePixels SurfaceMemory()
{
    std::lock_guard lock(platform::ddraw::StateLock());
    SurfacePixels result;
    double bytes = 0;
    for (platform::ddraw::SurfaceImpl* pSurface : platform::ddraw::State().surfaces) {
        const size_t n = pSurface->PixelBytesLocked();
        bytes += static_cast<double>(n);
        result.withPixels += n != 0 ? 1 : 0;
        ++result.made;
    }
    result.mib = bytes / (1024.0 * 1024.0);
    return result;
}

// The road up to the world screen with the new character, settled; with
// second, on through the first area's west region into the small second
// area (smaller than the view).
std::string EnterWorld(playthrough::Road& road, bool second = false)
{
    std::string error;
    if (!road.Start(error))
        return "Start: " + error;
    error = playthrough::NewCharacter(road);
    if (!error.empty())
        return "NewCharacter: " + error;
    if (second) {
        using fixtures::DemoArea;
        error = playthrough::roadtravel::TakeRegion(road, DemoArea::TravelRegion, DemoArea::SecondArea,
                                                    DemoArea::SecondEntrance, DemoArea::SecondEntranceX,
                                                    DemoArea::SecondEntranceY);
        if (!error.empty())
            return "TakeRegion: " + error;
    }
    road.Tick(kSettleTicks);
    return "";
}

// 50 creatures on a grid round the protagonist, inside its sight, and 20
// looping visuals among them; false when one could not be placed.
bool Crowd(playthrough::Road& road)
{
    CGameArea* pArea = road.Visible();
    CGameSprite* pHero = road.Member();
    if (pArea == nullptr || pHero == nullptr)
        return false;
    static const std::string kImage = fixtures::CreatureWriter().Bytes();
    for (int i = 0; i < kBusyCreatures; ++i) {
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        if (pCreature == nullptr)
            return false;
        pCreature->m_typeAI.m_allegiance = fixtures::DemoArea::NeutralAllegiance;
        const POINT at{pHero->m_pos.x - 270 + (i % 10) * 60, pHero->m_pos.y - 150 + (i / 10) * 60 + 30};
        pCreature->AddToArea(pArea, at, 0, CGameObject::LIST_SORTED);
    }
    for (int i = 0; i < kBusyVisuals; ++i) {
        // Play mode 2 with no count: the cell's sequence over and over.
        auto* pVisual = new CSpellVisualCell(CResourceName(fixtures::DemoArea::GlobeCell), 0, 0, 0, 0, 2);
        const POINT at{pHero->m_pos.x - 240 + (i % 10) * 60, pHero->m_pos.y - 120 + (i / 10) * 120};
        if (!pVisual->PlaceInArea(pArea, at, 0, CGameObject::LIST_SORTED, CResourceName(), 0, 0, 1))
            return false;
    }
    pArea->RefreshObjectLists();
    road.Tick(kSettleTicks);
    return true;
}

// How many of the visible area's objects are of type T.
template <class T> int Count(playthrough::Road& road)
{
    CGameArea* pArea = road.Visible();
    if (pArea == nullptr)
        return 0;
    int n = 0;
    for (int32_t id : playthrough::Road::ObjectIds(*pArea))
        n += road.ObjectAs<T>(id) != nullptr ? 1 : 0;
    return n;
}

void RunWorld(benchmark::State& state, bool busy)
{
    auto road = std::make_unique<playthrough::Road>(std::string());
    std::string error = EnterWorld(*road);
    if (error.empty() && busy && !Crowd(*road))
        error = "the crowd could not be placed";
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double threadNs = 0;
    double processNs = 0;
    for (auto _ : state) {
        const double thread0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
        road->Tick();
        threadNs += CpuNs(CLOCK_THREAD_CPUTIME_ID) - thread0;
        processNs += CpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    }
    const double ticks = static_cast<double>(state.iterations());
    const double framePeriodNs = 1e9 / static_cast<double>(g_dwFrameRate);
    state.counters["frame_us"] = ticks > 0 ? threadNs / ticks / 1e3 : 0;
    state.counters["cpu_share"] = ticks > 0 ? threadNs / ticks / framePeriodNs : 0;
    state.counters["process_share"] = ticks > 0 ? processNs / ticks / framePeriodNs : 0;
    state.counters["rss_mib"] = ResidentMiB();
    state.counters["heap_mib"] = HeapMiB();
    const SurfacePixels surfaces = SurfaceMemory();
    state.counters["surface_mib"] = surfaces.mib;
    state.counters["surfaces_drawn"] = surfaces.withPixels;
    state.counters["surfaces"] = surfaces.made;
    state.counters["resource_mib"] = static_cast<double>(road->App().m_dimm.m_allocatedBytes) / (1024.0 * 1024.0);
    const int creatures = Count<CGameSprite>(*road);
    const int visuals = Count<CSpellVisualCell>(*road);
    state.counters["creatures"] = creatures;
    state.counters["visuals"] = visuals;
    if (road->Current() != &road->World())
        state.SkipWithError("the world screen was left");
    else if (busy && (creatures < kBusyCreatures || visuals != kBusyVisuals))
        state.SkipWithError("the crowd is not in the area");
}

// The same scene, then the program's own frame: the real clock, the frame
// timer and the run loop (messages, the due frame drawn, a wait for the
// next), for one second per iteration; CPU shares over the wall time.
void RunWorldLive(benchmark::State& state, bool busy, bool second = false)
{
    auto road = std::make_unique<playthrough::Road>(std::string());
    std::string error = EnterWorld(*road, second);
    if (error.empty() && busy && !Crowd(*road))
        error = "the crowd could not be placed";
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CKelvorDravek& app = road->App();
    testhooks::SetSleepHook(nullptr);
    testhooks::ReleaseClock();
    app.m_timerId = timeSetEvent(GetFramePeriod(g_dwFrameRate), 5, FrameTimerCallback, 0, TIME_PERIODIC);
    double threadNs = 0;
    double processNs = 0;
    double wallNs = 0;
    for (auto _ : state) {
        const double thread0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = CpuNs(CLOCK_MONOTONIC);
        while (CpuNs(CLOCK_MONOTONIC) - wall0 < 1e9) {
            MSG msg{};
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else if (!app.DrawDueFrame()) {
                MsgWaitForMultipleObjects(1, &app.m_hFrameEvent, FALSE, 100, QS_ALLINPUT);
            }
        }
        threadNs += CpuNs(CLOCK_THREAD_CPUTIME_ID) - thread0;
        processNs += CpuNs(CLOCK_PROCESS_CPUTIME_ID) - process0;
        wallNs += CpuNs(CLOCK_MONOTONIC) - wall0;
    }
    app.StopFrameTimer();
    state.counters["cpu_share"] = wallNs > 0 ? threadNs / wallNs : 0;
    state.counters["process_share"] = wallNs > 0 ? processNs / wallNs : 0;
    state.counters["rss_mib"] = ResidentMiB();
    state.counters["creatures"] = Count<CGameSprite>(*road);
    state.counters["visuals"] = Count<CSpellVisualCell>(*road);
}

void BM_WorldAtRest(benchmark::State& state) { RunWorld(state, false); }
BENCHMARK(BM_WorldAtRest)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_WorldBusy(benchmark::State& state) { RunWorld(state, true); }
BENCHMARK(BM_WorldBusy)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_WorldAtRestLive(benchmark::State& state) { RunWorldLive(state, false); }
BENCHMARK(BM_WorldAtRestLive)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WorldAtRestSecondAreaLive(benchmark::State& state) { RunWorldLive(state, false, true); }
BENCHMARK(BM_WorldAtRestSecondAreaLive)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WorldBusyLive(benchmark::State& state) { RunWorldLive(state, true); }
BENCHMARK(BM_WorldBusyLive)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
