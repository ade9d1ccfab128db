// The point searches of the cursor loop over a large drawing, per point examined.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void BM_NearestScan(benchmark::State& state) {
  const Drawing d;
  for (auto _ : state) {
    float min = kBrk;
    int idx = 0;
    int i = 1;
    ds::NearestScan(min, idx, 4.321f, 3.21f, i, kPoints, d.x, d.y, 0, 0, 10, 8);
    benchmark::DoNotOptimize(idx);
    benchmark::DoNotOptimize(min);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_NearestScan);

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
