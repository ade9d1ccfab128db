// The program's side of scripts/bench-peers.sh: one 32,000-entry drawing (400 polylines,
// their break records, every fifth a pen record) written to DS_PEER_DIR/DRAWING.DAT, then
// read, written, smoothed (its first 16,000 entries, KPTS 3) and redrawn on the screen.
// The script times the peer libraries on the same file and compares the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "faire/faire.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 32000;
// Divides kEntries evenly into 400 polylines, so the list ends with a break record.
constexpr int kPolyline = 80;  // 79 points and a break record

// Without the variable, a fixed folder under the system's temporary directory is used.
fs::path Folder() {
  const char* dir = std::getenv("DS_PEER_DIR");
  return dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "ds-peers";
}

// Fills the list the same way on each call, so the station and BM_PeerFaire start from equal
// drawings.
void FillDrawing(ds::SharedBlock& b) {
  b.BRK = ds::kBrk;
  b.MAXPTS = kEntries;
  b.DimensionPointList();
  b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 7.5f;
  b.FRAMEW = 10, b.FRAMEH = 7.5f;
  for (int i = 1; i <= kEntries; ++i) {
    const int line = (i - 1) / kPolyline, k = (i - 1) % kPolyline;
    const auto at = static_cast<std::size_t>(i);
    if (k == kPolyline - 1) {
      const bool pen = line % 5 == 0;
      b.X[at] = pen ? ds::kBrk + static_cast<float>(1 + line % 8) : ds::kBrk;
      b.Y[at] = ds::kBrk;
      continue;
    }
    // A loop of its own per polyline, inside the limits.
    const float a = static_cast<float>(k) * 0.08f + static_cast<float>(line);
    // Centres run from 1.5 to 8.4 across and 1.2 to 6.1 up. With radii of 1.2 and 1.1 the loops
    // stay inside 10 by 7.5.
    const float cx = 1.5f + static_cast<float>((line * 37) % 70) / 10.0f;
    const float cy = 1.2f + static_cast<float>((line * 53) % 50) / 10.0f;
    // Rounded to three decimals, which keeps the numbers in the file short.
    b.X[at] = std::round((cx + std::cos(a) * 1.2f) * 1000.0f) / 1000.0f;
    b.Y[at] = std::round((cy + std::sin(a * 1.3f) * 1.1f) * 1000.0f) / 1000.0f;
  }
  b.M = kEntries;
}

// Sets up the screen and the block, then the editor, and finally writes DRAWING.DAT, which
// BM_PeerRead needs. It does not remove the folder, so the file is still there after the program
// ends.
struct Station {
  Station() {
    fs::create_directories(Folder());
    ds::platform::Settings st;
    st.drives['C'] = Folder();
    machine = std::make_unique<ds::platform::Machine>(st);
    machine->SetBackend(std::make_unique<ds::test::StillBackend>());
    machine->screen().SetMode(9);
    FillDrawing(b);
    b.SCRMODE = 9;
    b.SCRW = 527, b.SCRH = 349;
    b.SXBRK = 30000, b.SYBRK = 30000;
    b.DRIVE = "C:";
    editor = std::make_unique<ds::Editor>(*machine, b);
    editor->store.WriteDataFile("C:DRAWING.DAT");
  }
  std::unique_ptr<ds::platform::Machine> machine;
  ds::SharedBlock b;
  std::unique_ptr<ds::Editor> editor;
};

// One station serves the read, write and redraw benchmarks, which therefore share its block.
Station& TheStation() {
  static Station s;
  return s;
}

void BM_PeerRead(benchmark::State& state) {
  Station& s = TheStation();
  for (auto _ : state) {
    s.editor->store.ReadDataFile("C:DRAWING.DAT", {});
    if (s.b.M != kEntries) state.SkipWithError("the drawing did not come back whole");
  }
}
BENCHMARK(BM_PeerRead)->Unit(benchmark::kMillisecond);

void BM_PeerWrite(benchmark::State& state) {
  Station& s = TheStation();
  // A second name, so DRAWING.DAT stays as first written.
  for (auto _ : state) s.editor->store.WriteDataFile("C:WRITTEN.DAT");
}
BENCHMARK(BM_PeerWrite)->Unit(benchmark::kMillisecond);

// Works on blocks of its own, because smoothing would change the station's drawing.
void BM_PeerFaire(benchmark::State& state) {
  ds::SharedBlock start;
  FillDrawing(start);
  // Half the list is 200 polylines. Each 79 points become 157 and keep their break, so the result
  // is 200 times 158, or 31,600 entries, below the MAXPTS set here.
  start.M = kEntries / 2;
  start.KPTS = 3;
  start.SNDLEN = 0;
  start.ISTART = 1;
  start.IEND = start.M;
  start.MAXPTS = 32759;
  start.DimensionPointList();
  ds::SharedBlock b = start;
  const ds::ToneFn tone = [](double, double) {};
  for (auto _ : state) {
    state.PauseTiming();
    // Smoothing works in place, so the input is restored untimed before each pass.
    std::copy(start.X.begin(), start.X.end(), b.X.begin());
    std::copy(start.Y.begin(), start.Y.end(), b.Y.begin());
    b.M = start.M;
    b.ISTART = start.ISTART;
    b.IEND = start.IEND;
    state.ResumeTiming();
    ds::SmoothRange(b, tone);
    benchmark::DoNotOptimize(b.X.data());
  }
  state.counters["points_out"] = b.M;
}
BENCHMARK(BM_PeerFaire)->Unit(benchmark::kMillisecond);

void BM_PeerRedraw(benchmark::State& state) {
  Station& s = TheStation();
  ds::Panel panel{*s.machine, s.b};
  ds::DrawingPass pass{panel};
  for (auto _ : state) {
    // Clearing the screen is part of the measured time.
    s.machine->screen().Cls();
    pass.DRAWMODE = 1;
    pass.DrawPass();
    benchmark::DoNotOptimize(s.b.SX[kEntries]);
  }
}
BENCHMARK(BM_PeerRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
