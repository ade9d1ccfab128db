// The EDIT commands that shift the point list, on a 32,000-point drawing with the change
// at its start, so that every entry moves: each must finish well inside one display frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/editor.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "support/scripted_backend.h"

namespace {

constexpr int kPoints = 32000;

struct Drawing {
  ds::platform::Machine machine{ds::platform::Settings{}};
  ds::SharedBlock b;
  std::unique_ptr<ds::Editor> e;

  Drawing() {
    machine.SetBackend(std::make_unique<ds::test::StillBackend>());
    machine.screen().SetMode(9);
    b.BRK = ds::kBrk;
    b.SCRMODE = 9;
    b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 7.5f;
    b.SCRW = 527, b.SCRH = 349;
    b.CLIPL = 1, b.CLIPR = 526, b.CLIPT = 1, b.CLIPB = 347;
    b.SXBRK = 30000, b.SYBRK = 30000;
    b.SNDLEN = 0;
    b.PEN = 1;
    b.MENU = 2;
    b.MAXPTS = kPoints + 8;
    b.DimensionPointList();
    // Polylines of 100 points.
    for (int i = 1; i <= kPoints; ++i) {
      if (i % 100 == 1) {
        b.X[i] = b.Y[i] = ds::kBrk;
        continue;
      }
      b.X[i] = static_cast<float>((i * 37) % 1000) / 100.0f;
      b.Y[i] = static_cast<float>((i * 53) % 750) / 100.0f;
    }
    b.M = kPoints;
    e = std::make_unique<ds::Editor>(machine, b);
    e->DrawDrawing();
  }
};

// INSERT before point 2 and DELETE of the new point: two whole shifts a round.
void BM_InsertThenDelete(benchmark::State& state) {
  Drawing d;
  for (auto _ : state) {
    d.b.IU = 2;
    d.b.XCUR = 2, d.b.YCUR = 3;
    d.b.IX = ds::rt::CInt((d.b.XCUR - d.b.XMIN) * d.b.SCALEX);
    d.b.IY = ds::rt::CInt(d.b.SCRH - (d.b.YCUR - d.b.YMIN) * d.b.SCALEY);
    d.b.CMD = "I";
    d.e->EditInsert();
    if (d.b.M != kPoints + 1) {
      state.SkipWithError("INSERT was refused");
      break;
    }
    d.b.CMD = "D";
    d.e->EditDelete();
    if (d.b.M != kPoints) {
      state.SkipWithError("DELETE was refused");
      break;
    }
    benchmark::DoNotOptimize(d.b.X[kPoints]);
  }
}
BENCHMARK(BM_InsertThenDelete)->Unit(benchmark::kMicrosecond);

// TRANSL of points 3 and 4 onto their own place (its four inserts as one shift), then the
// two ERASEs that take the inserted entries out again.
void BM_TranslateThenErase(benchmark::State& state) {
  Drawing d;
  auto* keys = ds::test::Install<ds::test::ScriptedBackend>(d.machine);
  for (auto _ : state) {
    d.b.IU = 3;
    d.b.XCUR = d.b.X[3], d.b.YCUR = d.b.Y[3];
    d.b.IX = d.b.SX[3] + 5;  // off the point: IU is the reference
    keys->Type("3\r4\r");
    d.e->EditTranslate();
    if (d.b.M != kPoints + 4) {
      state.SkipWithError("TRANSL made no cuts");
      break;
    }
    keys->Type("3\r4\r");
    d.e->EditErase();
    keys->Type("5\r6\r");
    d.e->EditErase();
    if (d.b.M != kPoints) {
      state.SkipWithError("ERASE left entries behind");
      break;
    }
    benchmark::DoNotOptimize(d.b.X[kPoints]);
  }
}
BENCHMARK(BM_TranslateThenErase)->Unit(benchmark::kMicrosecond);

}  // namespace
