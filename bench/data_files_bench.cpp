// The editor's point data files at full size: a 32,000-point drawing written by the quiet
// WRITE form and read back by the general reader, each reported as time per point.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "editor/editor.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 32000;

struct Bench {
  Bench() {
    char pattern[] = "/tmp/ds-data-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    ds::platform::Settings st;
    st.drives['C'] = root;
    machine = std::make_unique<ds::platform::Machine>(st);
    machine->SetBackend(std::make_unique<ds::test::StillBackend>());
    b.BRK = ds::kBrk;
    b.MAXPTS = kPoints + 8;
    b.SCRW = 528, b.SCRH = 350;
    b.XMIN = 0, b.XMAX = 12000, b.YMIN = -4000, b.YMAX = 0;
    b.FRAMEW = 10, b.FRAMEH = 7.5f;
    b.DRIVE = "C:";
    b.DimensionPointList();
    for (int i = 1; i <= kPoints; ++i) {
      const float x = static_cast<float>(i) * 0.37f;
      b.X[static_cast<std::size_t>(i)] = i % 100 == 0 ? ds::kBrk : x;
      b.Y[static_cast<std::size_t>(i)] = i % 100 == 0 ? ds::kBrk : -x / 3.0f;
    }
    b.M = kPoints;
    editor = std::make_unique<ds::Editor>(*machine, b);
  }
  ~Bench() {
    editor.reset();
    machine.reset();
    fs::remove_all(root);
  }
  fs::path root;
  std::unique_ptr<ds::platform::Machine> machine;
  ds::SharedBlock b;
  std::unique_ptr<ds::Editor> editor;
};

benchmark::Counter PerPoint() {
  return benchmark::Counter(
      kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WritePointDataFile(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) bench.editor->store.WriteDataFile("C:BENCH.DAT");
  state.counters["time_per_point"] = PerPoint();
}
BENCHMARK(BM_WritePointDataFile)->Unit(benchmark::kMillisecond);

void BM_ReadPointDataFile(benchmark::State& state) {
  Bench bench;
  bench.editor->store.WriteDataFile("C:BENCH.DAT");
  for (auto _ : state) {
    bench.editor->store.ReadDataFile("C:BENCH.DAT", {});
    if (bench.b.M != kPoints) state.SkipWithError("the drawing did not come back whole");
  }
  state.counters["time_per_point"] = PerPoint();
}
BENCHMARK(BM_ReadPointDataFile)->Unit(benchmark::kMillisecond);

}  // namespace
