// A full redraw of a 32,000-point drawing on the screen only: frame, grid and the drawing
// pass, as the section tail makes it. Reported as time per point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "paired.h"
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

// The drawing pass over polylines that stay inside the limits, beside its floor: a plain
// Bresenham of the same segments into a 640 x 350 byte plane, from the screen positions
// the pass stored. The floor's plane must be the pass's screen, pixel for pixel.
void FloorLines(const ds::SharedBlock& b, std::vector<std::uint8_t>& plane, int n) {
  std::fill(plane.begin(), plane.end(), std::uint8_t{0});
  auto plot = [&plane](int x, int y) { plane[static_cast<std::size_t>(y) * 640 + x] = 1; };
  for (int k = 1; k <= n; ++k) {
    if (b.SX[k] == b.SXBRK) continue;
    if (b.SX[k - 1] == b.SXBRK) {
      plot(b.SX[k], b.SY[k]);
      continue;
    }
    int x = b.SX[k - 1], y = b.SY[k - 1];
    const int x2 = b.SX[k], y2 = b.SY[k];
    const int dx = std::abs(x2 - x), dy = std::abs(y2 - y);
    const int sx = x2 >= x ? 1 : -1, sy = y2 >= y ? 1 : -1;
    if (dx >= dy) {
      int error = dx / 2;
      for (int i = 0; i <= dx; ++i, x += sx) {
        plot(x, y);
        error -= dy;
        if (error < 0) error += dx, y += sy;
      }
    } else {
      int error = dy / 2;
      for (int i = 0; i <= dy; ++i, y += sy) {
        plot(x, y);
        error -= dx;
        if (error < 0) error += dy, x += sx;
      }
    }
  }
}

void BM_RedrawInsideLimits(benchmark::State& state) {
  ds::platform::Machine machine{ds::platform::Settings{}};
  machine.SetBackend(std::make_unique<ds::test::StillBackend>());
  machine.screen().SetMode(9);
  ds::SharedBlock b;
  b.BRK = ds::kBrk;
  b.SCRMODE = 9;
  b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 7.5f;
  b.SCRW = 527, b.SCRH = 349;
  b.SXBRK = 30000, b.SYBRK = 30000;
  b.MAXPTS = kPoints;
  b.DimensionPointList();
  for (int i = 1; i <= kPoints; ++i) {
    if (i % 100 == 1) {
      b.X[i] = b.Y[i] = ds::kBrk;
      continue;
    }
    // Off the left limit: a point there stores the break position as its screen x.
    b.X[i] = static_cast<float>((i * 37) % 999 + 1) / 100.0f;
    b.Y[i] = static_cast<float>((i * 53) % 750) / 100.0f;
  }
  b.M = kPoints;
  ds::Panel panel{machine, b};
  ds::DrawingPass pass{panel};
  std::vector<std::uint8_t> plane(640 * 350);
  auto program = [&] {
    machine.screen().Cls();
    pass.DRAWMODE = 1;
    pass.DrawPass();
    benchmark::DoNotOptimize(b.SX[kPoints]);
  };
  auto floor = [&] {
    FloorLines(b, plane, kPoints);
    benchmark::DoNotOptimize(plane.data());
  };
  program();
  floor();
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (machine.screen().Point(x, y) != plane[static_cast<std::size_t>(y) * 640 + x]) {
        state.SkipWithError("the floor does not draw the pass's pixels");
        return;
      }
    }
  }
  ds::bench::Paired(state, program, floor);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RedrawInsideLimits)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
