// The point searches of the cursor loop over a large drawing, per point examined; the
// nearest-point scan beside a plain single loop with the same rounding as its floor.
#include <benchmark/benchmark.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "paired.h"
#include "panel/video_cursor.h"
#include "shared/shared_block.h"

namespace {

constexpr int kPoints = 32000;
using ds::kBrk;

struct Drawing {
  std::vector<float> x, y;
  std::vector<std::int16_t> sx, sy;
  Drawing() : x(kPoints + 8), y(kPoints + 8), sx(kPoints + 8), sy(kPoints + 8) {
    x[0] = y[0] = kBrk;
    for (int i = 1; i <= kPoints; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // Every 50th entry a break record, the rest spread over a 10 x 8 window.
      const bool brk = i % 50 == 0;
      x[k] = brk ? kBrk : static_cast<float>(i % 997) * 0.01f;
      y[k] = brk ? kBrk : static_cast<float>(i % 787) * 0.01f;
      sx[k] = static_cast<std::int16_t>(brk ? 700 : i % 528);
      sy[k] = static_cast<std::int16_t>(brk ? 0 : i % 350);
    }
  }
};

// The floor: the same window test and squared distance as a plain single loop, cut toward
// zero by the hardware, without a branch in its body, as the program's loop.
void FloorScan(const Drawing& d, float& min, int& idx) {
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  const float x0 = 4.321f, y0 = 3.21f;
  const float* const px = d.x.data();
  const float* const py = d.y.data();
  float best = min;
  int at = idx;
  for (int k = 1; k <= kPoints; ++k) {
    const float xi = px[k], yi = py[k];
    const float dx = std::fabs(xi - x0), dy = std::fabs(yi - y0);
    const float dist = dx * dx + dy * dy;
    const bool take = (0 < xi) & (xi < 10) & (0 < yi) & (yi < 8) & (dist <= best);
    best = take ? dist : best;
    at = take ? k : at;
  }
  std::fesetround(saved);
  min = best;
  idx = at;
}

void BM_NearestScan(benchmark::State& state) {
  const Drawing d;
  float min = kBrk, floor_min = kBrk;
  int idx = 0, floor_idx = 0;
  auto program = [&] {
    min = kBrk;
    idx = 0;
    int i = 1;
    ds::NearestScan(min, idx, 4.321f, 3.21f, i, kPoints, d.x, d.y, 0, 0, 10, 8);
    benchmark::DoNotOptimize(idx);
    benchmark::DoNotOptimize(min);
  };
  auto floor = [&] {
    floor_min = kBrk;
    floor_idx = 0;
    FloorScan(d, floor_min, floor_idx);
    benchmark::DoNotOptimize(floor_idx);
    benchmark::DoNotOptimize(floor_min);
  };
  program();
  floor();
  if (idx != floor_idx ||
      std::bit_cast<std::uint32_t>(min) != std::bit_cast<std::uint32_t>(floor_min)) {
    state.SkipWithError("the floor does not find the program's point");
    return;
  }
  ds::bench::Paired(state, program, floor);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_NearestScan)->UseManualTime();

void BM_ScreenPosSearch(benchmark::State& state) {
  const Drawing d;
  for (auto _ : state) {
    // A position no entry holds: the search runs through the whole list.
    int i = 1;
    ds::ScreenPosSearch(i, kPoints, 600, 10, d.sx, d.sy);
    benchmark::DoNotOptimize(i);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ScreenPosSearch);

}  // namespace
