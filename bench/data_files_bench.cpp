// The editor's point data files at full size: a 32,000-point drawing written by the quiet
// WRITE form (beside its floor) and read back by the general reader, per point.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "output/data_format.h"
#include "paired.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 32000;

struct Bench {
  Bench() {
    root = ds::test::MakeTempFolder("ds-data-bench");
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
    ds::test::RemoveTempFolder(root);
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

// The floor: the same bytes from std::to_chars, written to a new file that is synced and
// renamed over the old one, the folder synced after, as the program's files are.
void FloorWrite(const Bench& bench, const fs::path& target, std::string& text) {
  text.clear();
  char buf[64];
  auto number = [&](float v) {
    char* p = buf;
    *p++ = std::signbit(v) && v != 0 ? '-' : ' ';
    char* digits = p;
    p = std::to_chars(p, buf + sizeof buf, std::fabs(static_cast<double>(v)),
                      std::chars_format::general, 7)
            .ptr;
    if (p - digits > 1 && digits[0] == '0') {  // ".37", not "0.37"
      std::memmove(digits, digits + 1, static_cast<std::size_t>(p - digits - 1));
      --p;
    }
    text.append(buf, p);
  };
  const auto& b = bench.b;
  for (int i = 1; i <= kPoints; ++i) {
    number(b.X[static_cast<std::size_t>(i)]);
    text += ',';
    number(b.Y[static_cast<std::size_t>(i)]);
    text += "\r\n";
  }
  text += "END,END\r\n";
  text += ds::DataZoneLine({b.XMIN, b.XMAX, b.YMIN, b.YMAX}) + "\r\n";
  text += ds::DataZoneLine({b.FRAMEW, b.FRAMEH}) + "\r\n";
  const fs::path temp = target.string() + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.c_str(), target.c_str());
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_WritePointDataFile(benchmark::State& state) {
  Bench bench;
  std::string text;
  auto program = [&] { bench.editor->store.WriteDataFile("C:BENCH.DAT"); };
  auto floor = [&] { FloorWrite(bench, bench.root / "FLOOR.DAT", text); };
  program();
  floor();
  if (Slurp(bench.root / "BENCH.DAT") != Slurp(bench.root / "FLOOR.DAT")) {
    state.SkipWithError("the floor does not write the program's bytes");
    return;
  }
  ds::bench::Paired(state, program, floor);
  state.counters["time_per_point"] = PerPoint();
}
BENCHMARK(BM_WritePointDataFile)->Unit(benchmark::kMillisecond)->UseManualTime();

// The floor: the whole file read at once and its point fields handed to std::from_chars.
void FloorRead(const fs::path& file, std::vector<float>& x, std::vector<float>& y) {
  const std::string text = Slurp(file);
  const char* p = text.data();
  const char* const end = p + text.size();
  auto field = [&](float& v) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n')) ++p;
    p = std::from_chars(p, end, v).ptr;
  };
  for (int i = 1; i <= kPoints; ++i) {
    field(x[static_cast<std::size_t>(i)]);
    field(y[static_cast<std::size_t>(i)]);
  }
}

void BM_ReadPointDataFile(benchmark::State& state) {
  Bench bench;
  bench.editor->store.WriteDataFile("C:BENCH.DAT");
  std::vector<float> x(kPoints + 1), y(kPoints + 1);
  auto program = [&] {
    bench.editor->store.ReadDataFile("C:BENCH.DAT", {});
    if (bench.b.M != kPoints) state.SkipWithError("the drawing did not come back whole");
  };
  auto floor = [&] { FloorRead(bench.root / "BENCH.DAT", x, y); };
  program();
  floor();
  for (std::size_t k = 1; k <= kPoints; ++k) {
    if (std::bit_cast<std::uint32_t>(x[k]) != std::bit_cast<std::uint32_t>(bench.b.X[k]) ||
        std::bit_cast<std::uint32_t>(y[k]) != std::bit_cast<std::uint32_t>(bench.b.Y[k])) {
      state.SkipWithError("the floor does not read the program's values");
      return;
    }
  }
  ds::bench::Paired(state, program, floor);
  state.counters["time_per_point"] = PerPoint();
}
BENCHMARK(BM_ReadPointDataFile)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
