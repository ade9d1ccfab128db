// The OPER commands on a 32,000-point drawing, each over the whole list as the user types
// it: every one must finish well inside one display frame (the section tail's redraw is
// not part of the command). COPY and MIRROR take a drawing of half that size, whose copy
// fills the list to 32,002 entries: the largest MAXPTS is 32,759.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/test_block.h"

namespace {

constexpr int kPoints = 32000;

struct OperDrawing {
  ds::platform::Machine machine{ds::platform::Settings{}};
  ds::SharedBlock b =
      ds::test::BasicBlock({.xmax = 10, .ymax = 7.5f, .scrw = 527, .scrh = 349, .maxpts = 32759});
  std::unique_ptr<ds::Editor> e;
  ds::test::ScriptedBackend* keys = nullptr;
  std::vector<float> x0, y0;

  explicit OperDrawing(int points = kPoints) {
    keys = ds::test::Install<ds::test::ScriptedBackend>(machine);
    machine.screen().SetMode(9);
    b.SCRMODE = 9;
    b.CLIPL = 1, b.CLIPR = 526, b.CLIPT = 1, b.CLIPB = 347;
    b.SNDLEN = 0;
    b.PEN = 1;
    b.MENU = 3;
    b.PLOTW = 10, b.PLOTH = 7.5f, b.PLOTUPI = 1000;
    b.XCUR = 5, b.YCUR = 3.75f;
    // Polylines of 50 points, so the filter keeps the points beside each break.
    for (int i = 1; i <= points; ++i) {
      if (i % 50 == 1) {
        b.X[i] = b.Y[i] = ds::kBrk;
        continue;
      }
      b.X[i] = static_cast<float>((i * 37) % 1000) / 100.0f;
      b.Y[i] = static_cast<float>((i * 53) % 750) / 100.0f;
    }
    b.M = static_cast<float>(points);
    x0.assign(b.X.begin(), b.X.begin() + points + 1);
    y0.assign(b.Y.begin(), b.Y.begin() + points + 1);
    e = std::make_unique<ds::Editor>(machine, b);
    e->XPICK = b.XCUR, e->YPICK = b.YCUR;
  }
  // The drawing as it was, outside the timing.
  void Restore() {
    std::copy(x0.begin(), x0.end(), b.X.begin());
    std::copy(y0.begin(), y0.end(), b.Y.begin());
    b.M = static_cast<float>(x0.size() - 1);
    b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 7.5f;
  }
};

std::string WholeList(int points = kPoints) { return "1\r" + std::to_string(points) + "\r"; }

void Run(benchmark::State& state, const std::string& answers, void (ds::Editor::*command)(),
         bool restore, int points = kPoints) {
  OperDrawing d(points);
  for (auto _ : state) {
    if (restore) {
      state.PauseTiming();
      d.Restore();
      state.ResumeTiming();
    }
    d.keys->Type(answers);
    (d.e.get()->*command)();
    benchmark::DoNotOptimize(d.b.X[kPoints]);
  }
}

void BM_Zoom(benchmark::State& state) { Run(state, "2\r", &ds::Editor::OperZoom, true); }
void BM_Rotate(benchmark::State& state) {
  Run(state, WholeList() + "30\r", &ds::Editor::OperRotate, false);
}
// Every second point: about half the list goes in one marking pass and one compaction.
void BM_Filter(benchmark::State& state) {
  Run(state, WholeList() + "2\r", &ds::Editor::OperFilter, true);
}
void BM_Mirror(benchmark::State& state) {
  Run(state, WholeList(kPoints / 2) + "H\rN\r", &ds::Editor::OperMirror, false, kPoints / 2);
}
void BM_Copy(benchmark::State& state) {
  OperDrawing d(kPoints / 2);
  d.b.IU = 2;
  d.b.IX = d.b.SX[2] + 5;  // off the point: IU is the reference
  for (auto _ : state) {
    d.keys->Type(WholeList(kPoints / 2) + "N\r");
    d.e->OperCopy();
    benchmark::DoNotOptimize(d.b.X[kPoints]);
  }
}
void BM_Expand(benchmark::State& state) {
  Run(state, WholeList() + "L\r0.001\rU\r0.001\r", &ds::Editor::OperExpand, false);
}

BENCHMARK(BM_Zoom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Filter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Expand)->Unit(benchmark::kMicrosecond);

}  // namespace
