// The point data file's paths: every coordinate is printed through NumberText and read
// back field by field, so a drawing of many thousand points must stay quick both ways.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/runtime.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Times the Files layer alone, without an editor: WriteDrawing prints one x,y line a point and a
// closing END,END line, and the read benchmark takes the fields back in pairs until Eof. Each
// benchmark has its own Folder, which must outlive the Files made from its settings, since the
// data file lies in it.
constexpr int kPoints = 16000;

struct Folder {
  Folder() {
    root = ds::test::MakeTempFolder("ds-files-bench");
    // Drive C and the printer port both point into the temporary folder, so whatever is written
    // there goes when the folder does.
    settings.drives['C'] = root;
    settings.lpt1 = (root / "LPT1.PRN").string();
  }
  ~Folder() { ds::test::RemoveTempFolder(root); }
  fs::path root;
  ds::platform::Settings settings;
};

void WriteDrawing(ds::platform::Files& files) {
  files.Open(3, "BENCH.DAT", ds::platform::OpenMode::kOutput);
  for (int i = 0; i < kPoints; ++i) {
    const float x = static_cast<float>(i) * 0.37f;
    files.Print(3, ds::rt::NumberText(x) + "," + ds::rt::NumberText(-x / 3.0f));
  }
  files.Print(3, "END,END");
  files.Close(3);
}

void BM_WriteDataFile(benchmark::State& state) {
  Folder folder;
  ds::platform::Files files(folder.settings);
  for (auto _ : state) WriteDrawing(files);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMillisecond);

void BM_ReadDataFile(benchmark::State& state) {
  Folder folder;
  ds::platform::Files files(folder.settings);
  WriteDrawing(files);
  for (auto _ : state) {
    files.Open(1, "BENCH.DAT", ds::platform::OpenMode::kInput);
    // The sum gives the values read a use, so the reads cannot be dropped as dead code.
    float sum = 0;
    while (!files.Eof(1)) sum += files.InputNumber(1) + files.InputNumber(1);
    files.Close(1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond);

}  // namespace
