// The demo road at full speed, as the play-through test plays it:
//   BM_PlayThrough  one iteration is the whole road on the real application
//                   object: Road::Start (a fresh demo data set written, the
//                   program started up to its start menu) and then every step
//                   of the road in its order, each tick of the hand-driven
//                   frame one after the other with no wait between them.
//                   The road's end (the program shut down, the folder
//                   removed) is not timed. Time is the iteration's wall time
//                   and CPU the process's (every thread: the resource, path
//                   search and sound threads work beside the main one).
//                   `ticks` is the frames driven, `ticks_per_second` those
//                   over the wall time and `x_frame_rate` that over the frame
//                   rate the program plays at (30 ticks a second): above 1
//                   the road runs faster than a player would see it.
// A step that fails ends the run with its name and what went wrong.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadFight.h"
#include "kelvor/app/RoadRest.h"
#include "kelvor/app/RoadSaveLoad.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTalk.h"
#include "kelvor/app/RoadTravel.h"

#include "frame/Dravek.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

struct PlayThroughStep {
    const char* name;
    std::string (*run)(playthrough::Road&);
};

// The road's steps in its order, as tests/kelvor/app/PlayThrough.cpp runs
// them.
const PlayThroughStep kPlayThroughSteps[] = {
    {"NewCharacter", playthrough::NewCharacter},
    {"WalkToPoint", playthrough::WalkToPoint},
    {"TalkAndChoose", playthrough::TalkAndChoose},
    {"OpenTrappedContainer", playthrough::OpenTrappedContainer},
    {"PickUpPile", playthrough::PickUpPile},
    {"CastSpell", playthrough::CastSpell},
    {"FightBandit", playthrough::FightBandit},
    {"Rest", playthrough::Rest},
    {"TravelThereAndBack", playthrough::TravelThereAndBack},
    {"SaveLoadAndCompare", playthrough::SaveLoadAndCompare},
};

// Start and every step on one road; "" or the failing step and its reason.
std::string PlayThroughRun(playthrough::Road& road)
{
    std::string error;
    if (!road.Start(error))
        return "Start: " + error;
    for (const PlayThroughStep& step : kPlayThroughSteps) {
        error = step.run(road);
        if (!error.empty())
            return std::string(step.name) + ": " + error;
    }
    return "";
}

void BM_PlayThrough(benchmark::State& state)
{
    uint64_t ticks = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        // No artefacts: the frames are captured and checked, not kept.
        auto road = std::make_unique<playthrough::Road>(std::string());
        const auto begin = std::chrono::steady_clock::now();
        const std::string error = PlayThroughRun(*road);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ticks += road->Ticks();
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const double ticksPerSecond = wallSeconds > 0 ? static_cast<double>(ticks) / wallSeconds : 0.0;
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
    state.counters["ticks_per_second"] = ticksPerSecond;
    state.counters["x_frame_rate"] = ticksPerSecond / static_cast<double>(g_dwFrameRate);
}
BENCHMARK(BM_PlayThrough)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kSecond);

} // namespace
