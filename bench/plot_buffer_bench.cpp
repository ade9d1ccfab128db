// Building the plot buffer: the HPGL commands of a 32,000-point polyline, per point.
#include <benchmark/benchmark.h>

#include "panel/plot_buffer.h"

namespace {

void BM_BufferPolyline(benchmark::State& state) {
  ds::SharedBlock b;
  const char* texts[][2] = {{"5", "HPGL"}, {"7", "PU"}, {"8", "PD"},
                            {"9", "SP"},   {"14", ";"}, {"24", ","}};
  for (const auto& t : texts) b.PlotText(std::stoi(t[0])) = t[1];
  b.PLOTBUFMAX = 4000;
  ds::PlotBuffer buf(b);
  constexpr int kPoints = 32000;
  for (auto _ : state) {
    buf.Clear();
    buf.SCREENONLY = 0;
    buf.PlotMoveDraw(0, 0, 0);
    for (int k = 1; k < kPoints; ++k)
      buf.PlotMoveDraw(1, static_cast<float>(k % 10000), static_cast<float>((k * 7) % 7620));
    buf.EndPlotPass();
    benchmark::DoNotOptimize(b.PLOTBUF.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BufferPolyline)->Unit(benchmark::kMillisecond);

}  // namespace
