// Building the plot buffer: the HPGL commands of a 32,000-point polyline, per point, and
// the same lines made by a plain std::to_chars formatter as the floor.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "paired.h"
#include "panel/plot_buffer.h"

namespace {

constexpr int kPoints = 32000;
constexpr std::size_t kLineLimit = 124;

void Configure(ds::SharedBlock& b) {
  const char* texts[][2] = {{"5", "HPGL"}, {"7", "PU"}, {"8", "PD"},
                            {"9", "SP"},   {"14", ";"}, {"24", ","}};
  for (const auto& t : texts) b.PlotText(std::stoi(t[0])) = t[1];
  b.PLOTBUFMAX = 4000;
}

float PointX(int k) { return static_cast<float>(k % 10000); }
float PointY(int k) { return static_cast<float>((k * 7) % 7620); }

void ProgramPass(ds::PlotBuffer& buf) {
  buf.Clear();
  buf.SCREENONLY = 0;
  buf.BeginPass();  // as the drawing pass does
  buf.PlotMoveDraw(0, 0, 0);
  for (int k = 1; k < kPoints; ++k) buf.PlotMoveDraw(1, PointX(k), PointY(k));
  buf.EndPlotPass();
}

// The same lines for this profile written out plainly: a pen-down run joined by commas
// while it fits, closed with ";" at a line end. Each line is made in a stack buffer and
// assigned once; the lines past the last are never touched, so they stay empty.
void FloorPass(std::vector<std::string>& lines) {
  char line[kLineLimit + 8];
  std::size_t len = 0, n = 0;
  auto put = [&](const char* text, std::size_t size) {
    std::memcpy(line + len, text, size);
    len += size;
  };
  auto next = [&] {
    lines[n++].assign(line, len);
    len = 0;
  };
  put("PU0,0;\r", 7);
  bool open = false;
  char xy[32];
  for (int k = 1; k < kPoints; ++k) {
    char* e = std::to_chars(xy, xy + 16, static_cast<int>(PointX(k))).ptr;
    *e++ = ',';
    e = std::to_chars(e, xy + 32, static_cast<int>(PointY(k))).ptr;
    const auto size = static_cast<std::size_t>(e - xy);
    if (len + size + 2 < kLineLimit) {
      put(open ? "," : "PD", open ? 1 : 2);
      put(xy, size);
      open = true;
      continue;
    }
    if (open) put(";", 1);
    open = false;
    if (len + size + 4 >= kLineLimit) {  // PD ... ;\r
      put(";\r", 2);
      next();
    }
    put("PD", 2);
    put(xy, size);
    put(";\r", 2);
  }
  // The part's end: the closing texts of this profile are empty.
  if (open) put(";", 1);
  if (len + 2 >= kLineLimit) {
    put(";\r", 2);
    next();
  }
  put(";\r", 2);
  if (len + 3 >= kLineLimit) {
    put(";\r", 2);
    next();
  }
  put(";;\r", 3);
  next();
  lines[n] = "^";
}

void BM_BufferPolyline(benchmark::State& state) {
  ds::SharedBlock b;
  Configure(b);
  ds::PlotBuffer buf(b);
  std::vector<std::string> floor(4002);
  ProgramPass(buf);
  FloorPass(floor);
  if (floor != b.PLOTBUF) {
    state.SkipWithError("the floor does not make the program's lines");
    return;
  }
  ds::bench::Paired(
      state, [&] { ProgramPass(buf); }, [&] { FloorPass(floor); });
  ds::bench::Above(state, "the digits of two singles and the line's checks per point");
  benchmark::DoNotOptimize(b.PLOTBUF.data());
  benchmark::DoNotOptimize(floor.data());
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BufferPolyline)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
