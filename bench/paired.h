// A program path and its floor (the plain loop written for the same output) timed in turn
// in every iteration of one benchmark: the reported time is the program's, the counter
// `ratio` is the program's time over the floor's in the same run, and `floor_ms` the
// floor's own time per iteration. Register with UseManualTime().
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace ds::bench {

// setup runs untimed before each program run (a pass that changes its input).
template <class Setup, class Program, class Floor>
void Paired(benchmark::State& state, Setup&& setup, Program&& program, Floor&& floor) {
  using Clock = std::chrono::steady_clock;
  double program_s = 0, floor_s = 0;
  for (auto _ : state) {
    setup();
    const auto a = Clock::now();
    program();
    const auto b = Clock::now();
    floor();
    const auto c = Clock::now();
    const double p = std::chrono::duration<double>(b - a).count();
    program_s += p;
    floor_s += std::chrono::duration<double>(c - b).count();
    state.SetIterationTime(p);
  }
  if (floor_s > 0) state.counters["ratio"] = program_s / floor_s;
  if (state.iterations() > 0)
    state.counters["floor_ms"] = 1e3 * floor_s / static_cast<double>(state.iterations());
}

template <class Program, class Floor>
void Paired(benchmark::State& state, Program&& program, Floor&& floor) {
  Paired(
      state, [] {}, program, floor);
}

// Why a row stays above its goal of 1.3 times its floor: the label, when it does.
inline void Above(benchmark::State& state, const char* why) {
  const auto ratio = state.counters.find("ratio");
  if (ratio != state.counters.end() && ratio->second.value > 1.3)
    state.SetLabel(std::string("above 1.3: ") + why);
}

}  // namespace ds::bench
