// A benchmark's figure against its own baseline measured in the same program:
// the machines these run on are shared and noisy, so the number to compare
// between runs is the ratio, not the time. Subject and baseline are timed in
// interleaved rounds (each round a batch of calls long enough to time), and
// the ratio is the median subject time over the median baseline time. Times
// are the thread's CPU time, so that a machine with more runnable threads
// than cores does not count the waits for a core into either side.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace benchratio {

// The calling thread's CPU time in nanoseconds.
inline double ThreadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The median of the values (the upper one of an even count).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Calls f once after prepare() (untimed); answers the call's nanoseconds.
template <class Prepare, class F>
double TimeOne(Prepare& prepare, F& f)
{
    prepare();
    const double start = ThreadNs();
    f();
    benchmark::ClobberMemory();
    return ThreadNs() - start;
}

// Calls f n times; answers the nanoseconds of one call.
template <class F>
double TimeBatch(F& f, int n)
{
    const double start = ThreadNs();
    for (int i = 0; i < n; ++i)
        f();
    benchmark::ClobberMemory();
    return (ThreadNs() - start) / n;
}

// How many calls make a round of about kRoundNs.
template <class Prepare, class F>
int BatchFor(Prepare& prepare, F& f)
{
    constexpr double kRoundNs = 400e3;
    TimeOne(prepare, f); // warm caches
    const double once = std::max(TimeOne(prepare, f), 1.0);
    return static_cast<int>(std::clamp(kRoundNs / once, 1.0, 10000.0));
}

struct Result {
    double subjectNs = 0;  // median time of one subject call
    double baselineNs = 0; // median time of one baseline call
    double Ratio() const { return baselineNs > 0 ? subjectNs / baselineNs : 0; }
};

// Subject and baseline in `rounds` interleaved rounds; prepare() runs untimed
// before every call of either.
template <class Prepare, class Subject, class Baseline>
Result Measure(Prepare prepare, Subject subject, Baseline baseline, int rounds = 9)
{
    const int subjectBatch = BatchFor(prepare, subject);
    const int baselineBatch = BatchFor(prepare, baseline);
    std::vector<double> s, b;
    for (int r = 0; r < rounds; ++r) {
        double total = 0;
        for (int i = 0; i < subjectBatch; ++i)
            total += TimeOne(prepare, subject);
        s.push_back(total / subjectBatch);
        total = 0;
        for (int i = 0; i < baselineBatch; ++i)
            total += TimeOne(prepare, baseline);
        b.push_back(total / baselineBatch);
    }
    return Result{Median(s), Median(b)};
}

// The same without preparation: each round's batch is timed as a whole.
template <class Subject, class Baseline>
Result Measure(Subject subject, Baseline baseline, int rounds = 9)
{
    auto nothing = [] {};
    const int subjectBatch = BatchFor(nothing, subject);
    const int baselineBatch = BatchFor(nothing, baseline);
    std::vector<double> s, b;
    for (int r = 0; r < rounds; ++r) {
        s.push_back(TimeBatch(subject, subjectBatch));
        b.push_back(TimeBatch(baseline, baselineBatch));
    }
    return Result{Median(s), Median(b)};
}

// Reports the ratio as "x_baseline" and the baseline's median time of one
// call, scaled by `scale` (to put it per frame, per pixel, ...), as
// "baseline_ns".
inline void Report(benchmark::State& state, const Result& result, double scale = 1.0)
{
    state.counters["x_baseline"] = result.Ratio();
    state.counters["baseline_ns"] = result.baselineNs * scale;
}

} // namespace benchratio
