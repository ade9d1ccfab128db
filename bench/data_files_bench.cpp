// The editor's point data files at full size: a 32,000-point drawing written by the quiet
// WRITE form (beside its floor) and read back by the general reader, per point.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

namespace fs = std::filesystem;

// Compares the editor's data file store with hand-written loops that do the same job. Bench holds
// a machine whose drive C is a temporary folder, a filled point list and an editor over both. Each
// benchmark runs the program path and its floor once, checks that their results agree bit for bit,
// and only then lets Paired time them in turn. Without that check the ratio could compare two
// different jobs.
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
    // The zone holds every point: x reaches about 11,840 at the end of the list and y about
    // -3,947.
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
    // The editor was built on the machine, so it goes first, and the folder is removed only when
    // neither is left.
    editor.reset();
    machine.reset();
    fs::remove_all(root);
  }
  fs::path root;
  std::unique_ptr<ds::platform::Machine> machine;
  ds::SharedBlock b;
  std::unique_ptr<ds::Editor> editor;
};

// The rate flag gives points per second over all iterations, and kInvert turns it into seconds per
// point: 3.2 ms an iteration is 10 million points a second, shown as 100 ns.
benchmark::Counter PerPoint() {
  return benchmark::Counter(
      kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: the same bytes from std::to_chars, written to a new file that is synced and
// renamed over the old one, the folder synced after, as the program's files are.
void FloorWrite(const Bench& bench, const fs::path& target, std::string& text) {
  text.clear();
  char buf[64];
  // Writes a sign column, a blank or a minus, then at most 7 significant digits. Entry 1 comes out
  // as " .37,-.1233333".
  auto number = [&](float v) {
    char* p = buf;
    *p++ = std::signbit(v) && v != 0 ? '-' : ' ';
    char* digits = p;
    p = std::to_chars(p, buf + sizeof buf, std::fabs(static_cast<double>(v)),
                      std::chars_format::general, 7)
            .ptr;
    // The length test keeps a plain 0, which would otherwise lose its only digit.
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
  // write(2) may take fewer bytes than it was offered, so the rest is offered again.
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.c_str(), target.c_str());
  // The rename is a change to the folder, so the folder needs its own sync for the new name to
  // last.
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

// The floor: the whole file taken by read(2) into a buffer kept between calls, its point
// fields to std::from_chars up to the END line, then the limits and the frame.
struct FloorDrawing {
  // Entry 0 is unused, so indexes 1 to kPoints match the editor's lists. Braces around the size
  // would make a vector of one element instead.
  std::vector<float> x = std::vector<float>(kPoints + 1), y = std::vector<float>(kPoints + 1);
  float limits[4] = {}, frame[2] = {};
  int points = 0;
  std::vector<char> text;
};

void FloorRead(const fs::path& file, FloorDrawing& d) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  ::fstat(fd, &st);
  d.text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < d.text.size()) {
    const ssize_t n = ::read(fd, d.text.data() + got, d.text.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const char* p = d.text.data();
  const char* const end = p + got;
  // std::from_chars skips no blanks itself, so the sign column and the separators are passed over
  // first. Where no number follows, v and p stay as they are.
  auto field = [&](float& v) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n')) ++p;
    p = std::from_chars(p, end, v).ptr;
  };
  d.points = 0;
  for (std::size_t i = 1;; ++i) {
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    // END must be looked for before the size test below. A full drawing meets END at i = 32,001,
    // which is also d.x.size(); with the tests swapped the function would return without the
    // limits and the frame.
    if (end - p >= 3 && std::memcmp(p, "END", 3) == 0) break;
    if (i == d.x.size()) return;
    field(d.x[i]);
    field(d.y[i]);
    d.points = static_cast<int>(i);
  }
  // Goes to the end of the END line, so that the second END is not taken for the first limit.
  p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  if (!p) return;
  for (float& v : d.limits) field(v);
  for (float& v : d.frame) field(v);
}

void BM_ReadPointDataFile(benchmark::State& state) {
  Bench bench;
  bench.editor->store.WriteDataFile("C:BENCH.DAT");
  FloorDrawing d;
  auto program = [&] {
    bench.editor->store.ReadDataFile("C:BENCH.DAT", {});
    if (bench.b.M != kPoints) state.SkipWithError("the drawing did not come back whole");
  };
  auto floor = [&] { FloorRead(bench.root / "BENCH.DAT", d); };
  program();
  floor();
  // Compares bits, so that a last-digit rounding difference or a zero of the other sign counts as
  // a mismatch.
  auto same = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  // By now program() has read the file back into this block, so the floor is checked against the
  // reader's values and not against those Bench computed, which 7 digits may not carry exactly.
  const auto& b = bench.b;
  bool ok = d.points == kPoints && same(d.limits[0], b.XMIN) && same(d.limits[1], b.XMAX) &&
            same(d.limits[2], b.YMIN) && same(d.limits[3], b.YMAX) && same(d.frame[0], b.FRAMEW) &&
            same(d.frame[1], b.FRAMEH);
  for (std::size_t k = 1; ok && k <= kPoints; ++k)
    ok = same(d.x[k], b.X[k]) && same(d.y[k], b.Y[k]);
  if (!ok) {
    state.SkipWithError("the floor does not read the program's values");
    return;
  }
  ds::bench::Paired(state, program, floor);
  // Has to follow Paired, which sets the ratio counter that Above looks up.
  ds::bench::Above(state, "the scanner's state per field (blanks, END, words, the text path)");
  state.counters["time_per_point"] = PerPoint();
}
BENCHMARK(BM_ReadPointDataFile)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
