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

// The drawing pass over polylines that stay inside the limits, beside its floor: the
// screen positions of the points worked out from X and Y as the pass does (single
// arithmetic, rounded to nearest even), stored, and a plain Bresenham of the segments into
// a 640 x 350 byte plane. The floor's positions and plane must be the pass's, pixel for
// pixel.
struct FloorScreen {
  std::vector<std::uint8_t> plane = std::vector<std::uint8_t>(640 * 350);
  std::vector<std::int16_t> sx, sy;
};

[[gnu::always_inline]] inline int RoundToInt(float v) {
  constexpr double kRound = 0x1.8p52;  // adding it rounds to nearest even
  return static_cast<int>((static_cast<double>(v) + kRound) - kRound);
}

void FloorLines(const ds::SharedBlock& b, FloorScreen& f, int n) {
  std::fill(f.plane.begin(), f.plane.end(), std::uint8_t{0});
  std::uint8_t* const plane = f.plane.data();
  const float xmin = b.XMIN, ymin = b.YMIN, height = static_cast<float>(b.SCRH);
  const float scalex = b.SCRW / (b.XMAX - b.XMIN), scaley = b.SCRH / (b.YMAX - b.YMIN);
  int x = 0, y = 0;
  bool pen_up = true;
  for (int k = 1; k <= n; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (b.X[at] >= b.BRK) {
      f.sx[at] = static_cast<std::int16_t>(b.SXBRK);
      f.sy[at] = static_cast<std::int16_t>(b.SYBRK);
      pen_up = true;
      continue;
    }
    const int x2 = RoundToInt((b.X[at] - xmin) * scalex);
    const int y2 = RoundToInt(height - (b.Y[at] - ymin) * scaley);
    f.sx[at] = static_cast<std::int16_t>(x2);
    f.sy[at] = static_cast<std::int16_t>(y2);
    if (pen_up) {
      plane[y2 * 640 + x2] = 1;
      x = x2, y = y2;
      pen_up = false;
      continue;
    }
    const int dx = std::abs(x2 - x), dy = std::abs(y2 - y);
    const int sx = x2 >= x ? 1 : -1, sy = y2 >= y ? 1 : -1;
    if (dx >= dy) {
      int error = dx / 2;
      for (int i = 0; i <= dx; ++i, x += sx) {
        plane[y * 640 + x] = 1;
        error -= dy;
        if (error < 0) error += dx, y += sy;
      }
    } else {
      int error = dy / 2;
      for (int i = 0; i <= dy; ++i, y += sy) {
        plane[y * 640 + x] = 1;
        error -= dx;
        if (error < 0) error += dy, x += sx;
      }
    }
    x = x2, y = y2;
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
  FloorScreen f;
  f.sx.assign(b.SX.size(), 0);
  f.sy.assign(b.SY.size(), 0);
  auto program = [&] {
    machine.screen().Cls();
    pass.DRAWMODE = 1;
    pass.DrawPass();
    benchmark::DoNotOptimize(b.SX[kPoints]);
  };
  auto floor = [&] {
    FloorLines(b, f, kPoints);
    benchmark::DoNotOptimize(f.plane.data());
    benchmark::DoNotOptimize(f.sx.data());
  };
  program();
  floor();
  for (int k = 1; k <= kPoints; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (f.sx[at] != b.SX[at] || f.sy[at] != b.SY[at]) {
      state.SkipWithError("the floor does not store the pass's screen positions");
      return;
    }
  }
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (machine.screen().Point(x, y) != f.plane[static_cast<std::size_t>(y) * 640 + x]) {
        state.SkipWithError("the floor does not draw the pass's pixels");
        return;
      }
    }
  }
  ds::bench::Paired(state, program, floor);
  ds::bench::Above(
      state,
      "the line drawer alone takes about the floor's time; the pass's limits test, key "
      "check, positions and LINE call per point are the rest");
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RedrawInsideLimits)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
