// dsconvert on a 32,000-point drawing: to each picture format and DXF, the DXF back to a
// point data file, and the preview of the drawing's plot stream.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert.h"
#include "plot_preview.h"
#include "point_data.h"
#include "shared/shared_block.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ds::kBrk;
using ds::convert::ConvertOptions;

constexpr int kPoints = 32000;

// Zigzag polylines of 100 points in pens 1 to 8, each after a pen record.
ds::convert::PointList Drawing() {
  ds::convert::PointList l;
  l.xmin = 0, l.xmax = 100, l.ymin = 0, l.ymax = 75;
  l.frame_in = ds::convert::Point{10, 7.5};
  for (int i = 0; l.x.size() < kPoints; ++i) {
    if (i % 100 == 0) {
      // The pen number is added to the break value: entry 0 holds kBrk + 1, entry 700 kBrk + 8 and
      // entry 800 kBrk + 1 again. Files subtracts kBrk to get the pen back for its SP command.
      l.x.push_back(kBrk + static_cast<float>(1 + (i / 100) % 8));
      l.y.push_back(kBrk);
      continue;
    }
    l.x.push_back(static_cast<float>(i % 997) / 10.0f);
    l.y.push_back(static_cast<float>(37.5 + 30 * std::sin(i * 0.37)));
  }
  return l;
}

struct Files {
  Files() {
    dir = ds::test::MakeTempFolder("ds-convert-bench");
    const std::vector<std::uint8_t> bytes = ds::convert::PointDataBytes(Drawing(), kPoints);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // Convert opens it below.
    std::ofstream(dir / "BIG.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The same drawing as MAIN's HPGL would carry it: 101.6 plotter units a drawing unit.
    const ds::convert::PointList l = Drawing();
    // False after each pen record, so the next point becomes a PU move and those after it PD
    // draws. The stream starts PU;SP1;PU10,4912;PD20,5865; for entries 0 to 2.
    bool down = false;
    for (std::size_t i = 0; i < l.x.size(); ++i) {
      if (l.x[i] >= kBrk) {
        stream += "PU;SP" + std::to_string(static_cast<int>(l.x[i] - kBrk)) + ";";
        down = false;
        continue;
      }
      const std::string xy = std::to_string(std::lround(l.x[i] * 101.6)) + "," +
                             std::to_string(std::lround(l.y[i] * 101.6));
      stream += (down ? "PD" : "PU") + xy + ";";
      down = true;
    }
    stream += "PU;SP0;";
    std::ofstream(dir / "BIG.PLT", std::ios::binary) << stream;
    ConvertOptions o;
    o.in = dir / "BIG.DAT";
    o.out = dir / "BIG.DXF";
    ds::convert::Convert(o);
  }
  ~Files() { ds::test::RemoveTempFolder(dir); }
  fs::path dir;
  std::string stream;
};

Files& Shared() {
  static Files files;
  return files;
}

// Besides maxpts, which leaves room for all 32,000 entries, only the two paths are set, so the
// callers tell the conversions apart by file name alone.
void Run(benchmark::State& state, const std::string& in, const std::string& out) {
  ConvertOptions o;
  o.in = Shared().dir / in;
  o.out = Shared().dir / out;
  o.maxpts = 32759;
  for (auto _ : state) benchmark::DoNotOptimize(ds::convert::Convert(o));
}

void BM_DatToSvg(benchmark::State& s) { Run(s, "BIG.DAT", "big.svg"); }
void BM_DatToPdf(benchmark::State& s) { Run(s, "BIG.DAT", "big.pdf"); }
void BM_DatToPng(benchmark::State& s) { Run(s, "BIG.DAT", "big.png"); }
// Where file names are case-sensitive this is not BIG.DXF, so the input of BM_DxfToDat stays as
// Files made it.
void BM_DatToDxf(benchmark::State& s) { Run(s, "BIG.DAT", "big.dxf"); }
void BM_DxfToDat(benchmark::State& s) { Run(s, "BIG.DXF", "BACK.DAT"); }
void BM_PlotPreviewPng(benchmark::State& s) { Run(s, "BIG.PLT", "preview.png"); }
void BM_PlotStatistics(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ds::convert::PreviewStream(Shared().stream, {}).stats.seconds);
}

BENCHMARK(BM_DatToSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatToPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatToDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfToDat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotPreviewPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotStatistics)->Unit(benchmark::kMillisecond);

}  // namespace
