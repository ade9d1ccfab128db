// A full redraw of a 32,000-point drawing on the screen only: frame, grid and the drawing
// pass, as the section tail makes it. Reported as time per point.
#include <benchmark/benchmark.h>

#include <memory>

#include "panel/draw_pass.h"
#include "panel/frame_grid.h"
#include "panel/panel.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/test_block.h"

namespace {

constexpr int kPoints = 32000;

void BM_FullRedraw(benchmark::State& state) {
  ds::platform::Machine machine{ds::platform::Settings{}};
  machine.SetBackend(std::make_unique<ds::test::StillBackend>());
  machine.screen().SetMode(9);
  ds::SharedBlock b =
      ds::test::BasicBlock({.xmax = 10, .ymax = 7.5f, .scrw = 527, .scrh = 349, .maxpts = kPoints});
  b.SCRMODE = 9;
  b.FRAMEW = 10, b.FRAMEH = 7.5f;
  b.GRIDON = 1, b.GRIDNX = 0.5f, b.GRIDNY = 0.5f, b.TEMPCOL = 1;
  // Polylines of 100 points, some of them running out of the limits.
  for (int i = 1; i <= kPoints; ++i) {
    if (i % 100 == 1) {
      b.X[i] = b.Y[i] = ds::kBrk;
      continue;
    }
    b.X[i] = static_cast<float>((i * 37) % 1100) / 100.0f - 0.5f;
    b.Y[i] = static_cast<float>((i * 53) % 800) / 100.0f;
  }
  b.M = kPoints;
  ds::Panel panel{machine, b};
  ds::DrawingPass pass{panel};
  const ds::Single gridcx = (b.XMAX - b.XMIN) / b.GRIDNX;
  const ds::Single gridcy = (b.YMAX - b.YMIN) / b.GRIDNY;
  for (auto _ : state) {
    ds::DrawFrame(panel, gridcx, gridcy);
    pass.DRAWMODE = 1;
    pass.DrawPass();
    benchmark::DoNotOptimize(b.SX[kPoints]);
  }
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
