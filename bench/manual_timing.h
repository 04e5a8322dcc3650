// Benchmarks that time a run themselves (an export against an outside
// program in the same run): the clock, the best time of each kind of run
// and Google Benchmark's manual-time setting of three iterations.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace kvbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Best time of each kind of run, by key.
inline std::map<std::string, double>& Times() {
    static std::map<std::string, double> times;
    return times;
}

// Reports the iteration's time and keeps the best of its kind.
inline void Record(benchmark::State& state, const std::string& key, double seconds) {
    state.SetIterationTime(seconds);
    double& best = Times()[key];
    if (best == 0 || seconds < best) best = seconds;
}

inline void ThreeManualRuns(benchmark::internal::Benchmark* b) {
    b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace kvbench
