// The stroke order for a pen plotter on 32,000 points: 400 scattered polylines of 80 points
// in three pens, and 32,000 dots, where the nearest-end search itself is the work.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "plot_order.h"
#include "plot_order/plot_order_oracle.h"

namespace {

using plot_order::Stroke;

void Run(benchmark::State& state, const std::vector<Stroke>& drawing) {
  double after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Stroke> strokes = drawing;
    state.ResumeTiming();
    after = plot_order::Optimize(strokes, {0, 0}).after;
    benchmark::DoNotOptimize(strokes.data());
  }
  state.counters["travel_after"] = after;
  state.counters["travel_before"] = plot_order::PenUpTravel(drawing, {0, 0});
}

void BM_OptimizeScatteredPolylines(benchmark::State& state) {
  std::mt19937 rng(400);
  Run(state, plot_order::test::Scattered(rng, 400, 80, 3, 10160));
}
BENCHMARK(BM_OptimizeScatteredPolylines)->Unit(benchmark::kMillisecond);

void BM_OptimizeDots(benchmark::State& state) {
  std::mt19937 rng(32);
  Run(state, plot_order::test::Scattered(rng, 32000, 1, 1, 10160));
}
BENCHMARK(BM_OptimizeDots)->Unit(benchmark::kMillisecond);

}  // namespace
