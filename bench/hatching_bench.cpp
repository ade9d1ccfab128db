// Hatching a closed polyline of 10,000 points into about 1,000 lines: the clipping of
// STIPPLE, and the areas AREA computes for the same outline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "figures/figures.h"
#include "figures/stipple.h"

namespace {

using ds::figures::Pt;

// A wavy ring of radius about 10: every hatch line crosses it many times over.
std::vector<Pt> WavyRing(int n) {
  std::vector<Pt> r;
  r.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    const double rad = 10 + 0.5 * std::sin(40 * t);
    r.push_back({rad * std::cos(t), rad * std::sin(t)});
  }
  r.push_back(r.front());
  return r;
}

void BM_HatchTenThousandPoints(benchmark::State& state) {
  const std::vector<std::vector<Pt>> rings{WavyRing(10000)};
  // The ring spans 21 units: a spacing of 0.021 gives about 1,000 lines.
  const ds::HatchRequest req{.spacing = 0.021, .angle = 30, .crossed = false, .pen = 1};
  std::size_t pieces = 0;
  for (auto _ : state) {
    const auto out = ds::Hatch(rings, req);
    pieces = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = ds::figures::RawLineCount(rings, req.spacing, req.angle);
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_HatchTenThousandPoints)->Unit(benchmark::kMillisecond);

void BM_AreaTenThousandPoints(benchmark::State& state) {
  ds::figures::Polyline pl;
  pl.pts = WavyRing(10000);
  pl.closed = true;
  const std::vector<ds::figures::Polyline> lines{pl};
  for (auto _ : state) benchmark::DoNotOptimize(ds::figures::Regions(lines));
}
BENCHMARK(BM_AreaTenThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace
