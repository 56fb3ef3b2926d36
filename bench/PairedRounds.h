#pragma once
// Two sides of a comparison measured in turns: every round times ours and the reference, the
// order swapped each round so neither always runs on the warmer cache, and the figure is each
// round's ratio ours / reference, reported as median, minimum and maximum. On a shared machine
// the load moves while a benchmark runs: a ratio taken within a round holds, a best-of-N of one
// side against a best-of-N of the other taken seconds apart does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace paired {
inline double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of the calling thread: for work that also waits (disk syncs), what it costs the thread.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One side: runs once and returns the seconds its measured part took (set-up left out).
using Side = std::function<double()>;

// A side whose every run is measured whole; `reps` runs make one measurement (their mean).
template <class F>
Side timed(F f, int reps = 1) {
    return [f, reps]() mutable {
        const double t0 = seconds();
        for (int i = 0; i < reps; ++i) f();
        return (seconds() - t0) / reps;
    };
}

// The same, counting the thread's CPU seconds instead of the clock's.
template <class F>
Side timedCpu(F f, int reps = 1) {
    return [f, reps]() mutable {
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < reps; ++i) f();
        return (threadCpuSeconds() - t0) / reps;
    };
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    std::vector<double> ours, reference, ratio;
};

// One round not counted (caches, first allocations), then `rounds` counted ones.
inline Figures run(int rounds, const Side& ours, const Side& reference) {
    ours();
    reference();
    Figures f;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        if (r % 2 == 0) {
            a = ours();
            b = reference();
        } else {
            b = reference();
            a = ours();
        }
        f.ours.push_back(a);
        f.reference.push_back(b);
        f.ratio.push_back(b > 0 ? a / b : 0);
    }
    return f;
}

// Counters `<name>`, `<name>_min` and `<name>_max` only.
inline void ratioCounters(benchmark::State& state, const Figures& f, const std::string& name) {
    state.counters[name] = median(f.ratio);
    state.counters[name + "_min"] = *std::min_element(f.ratio.begin(), f.ratio.end());
    state.counters[name + "_max"] = *std::max_element(f.ratio.begin(), f.ratio.end());
}

// Counters `<name>` (the median ratio), `<name>_min`, `<name>_max`, and the two sides' median
// milliseconds; the benchmark's own time is our median (register it with UseManualTime()).
inline void report(benchmark::State& state, const Figures& f, const std::string& name) {
    state.SetIterationTime(median(f.ours));
    ratioCounters(state, f, name);
    state.counters["ours_ms"] = median(f.ours) * 1e3;
    state.counters[name + "_ref_ms"] = median(f.reference) * 1e3;
    state.counters["rounds"] = double(f.ratio.size());
}
}  // namespace paired
