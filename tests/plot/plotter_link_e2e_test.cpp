// The editor's serial plot through the virtual plotter on a pseudo-terminal: every flow
// control delivers a long plot whole to a small buffer, what the pen draws is what the
// screen shows, a switched-off plotter costs time-outs and not a hang, and hp2xx reads
// the streams.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/png.h"
#include "plot_fixture.h"
#include "support/virtual_device.h"

namespace ds::test {
namespace {

// The virtual plotter as a child process; its slave path is its first output line.
class VirtualPlotter {
 public:
  VirtualPlotter(const std::filesystem::path& dir, std::vector<std::string> args) {
    report_ = dir / "report.json";
    args.insert(args.begin(), std::string(DS_BIN_DIR) + "/virtual_plotter");
    args.push_back("--report");
    args.push_back(report_.string());
    device_ = std::make_unique<VirtualDevice>(std::move(args));
    slave = device_->slave;
  }
  ~VirtualPlotter() { Stop(); }
  // Ends it (the pen finishes what reached it) and reads its report.
  nlohmann::json Stop() {
    if (device_) device_->Stop();
    std::ifstream in(report_);
    if (!in) return {};
    return nlohmann::json::parse(in, nullptr, false);
  }
  std::string slave;

 private:
  std::unique_ptr<VirtualDevice> device_;
  std::filesystem::path report_;
};

// Busy processes on two of the processors, the writer (this process) held to the same
// two while the object lives: a two-core machine with every core taken, for the writer.
// The plotter, started before, keeps every processor, as a real plotter has its own.
// Each busy process ends itself after `bound_s` whatever happens to the test, and dies
// with it.
class Load {
 public:
  explicit Load(int bound_s) {
    ::sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
      if (CPU_ISSET(cpu, &before_)) CPU_SET(cpu, &two), ++taken;
    ::sched_setaffinity(0, sizeof two, &two);
    for (int k = 0; k < 2 * CPU_COUNT(&two); ++k) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::alarm(static_cast<unsigned>(bound_s));
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    ::sched_setaffinity(0, sizeof before_, &before_);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  cpu_set_t before_{};
  std::vector<pid_t> pids_;
};

class Link : public PlotFixture {
 protected:
  void Serial(const std::string& slave, const std::string& options, int baud = 9600) {
    b.PlotText(23) = "S";
    b.PLOTDEV = slave + ":" + std::to_string(baud) + ",N,8,1," + options;
  }
  // A zigzag of n points over the whole limits.
  void Zigzag(int n) {
    for (int k = 0; k < n; ++k) {
      const double t = k / static_cast<double>(n);
      Add(static_cast<Single>(2 + 96 * t), static_cast<Single>(k % 2 ? 70 - 60 * t : 5 + 60 * t));
    }
  }
  // A star in pen 2 and a box in pen 4, plotted through a virtual plotter started with
  // `args`: every pixel the pen drew is near one of its colour on the screen, and the
  // other way round. Returns the plotter's report.
  nlohmann::json PenMatchesScreen(std::vector<std::string> args);
  // The bytes the plot gives on the printer port, the reference for the serial runs.
  std::string PrinterStream() {
    b.PlotText(23) = "P";
    editor->PlotPass();
    editor->plotter.SendPlot();
    return Printed();
  }
};

// The virtual plotter's report of a plot file.
nlohmann::json FromFile(const std::filesystem::path& file) {
  const auto report = file.parent_path() / "file_report.json";
  const std::string cmd = std::string(DS_BIN_DIR) + "/virtual_plotter --input '" + file.string() +
                          "' --report '" + report.string() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(report);
  return nlohmann::json::parse(in, nullptr, false);
}

struct FlowCase {
  const char* name;
  const char* flow;     // the virtual plotter's
  const char* options;  // the device text's
  int baud;
  const char* pen_rate;  // bytes a millisecond
  bool line_paced;       // the plotter reads at the line's speed
  int points;
  // Free bytes at which the plotter sends XOFF: room for what is still on its way, and for
  // the plotter process itself being held up a little on a busy machine.
  int xoff_margin;
  int buffer = 256;
  bool loaded = false;  // every core kept busy meanwhile
};

class Flow : public Link, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(Flow, LongPlotReachesASmallBufferWithoutLoss) {
  const FlowCase& k = GetParam();
  Zigzag(k.points);
  const std::string reference = PrinterStream();
  std::vector<std::string> args = {"--flow", k.flow,    "--buffer", std::to_string(k.buffer),
                                   "--rate", k.pen_rate};
  if (k.line_paced) args.insert(args.end(), {"--baud", std::to_string(k.baud)});
  if (k.xoff_margin > 0) args.insert(args.end(), {"--xoff-margin", std::to_string(k.xoff_margin)});
  VirtualPlotter vp(dir, args);
  ASSERT_FALSE(vp.slave.empty());
  Serial(vp.slave, k.options, k.baud);
  std::optional<Load> load;
  if (k.loaded) load.emplace(120);
  editor->PlotPass();
  editor->plotter.SendPlot();
  load.reset();
  const nlohmann::json r = vp.Stop();
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["lost"], 0) << "most bytes after one XOFF: " << r["most_after_xoff"];
  EXPECT_EQ(r["received"].get<long long>() - 3 * r["queries"].get<long long>(),
            static_cast<long long>(reference.size()));
  EXPECT_TRUE(r["unknown"].empty()) << r["unknown"];
  // The pen drew what the printer-port stream draws.
  auto segments = [](const nlohmann::json& report) {
    std::set<std::vector<double>> out;
    for (const auto& s : report["strokes"]) out.insert(s.get<std::vector<double>>());
    return out;
  };
  const nlohmann::json want = FromFile(dir / "LPT1.PRN");
  EXPECT_GE(r["strokes"].size(), static_cast<std::size_t>(k.points - 1));
  EXPECT_EQ(r["strokes"].size(), want["strokes"].size());
  EXPECT_TRUE(segments(r) == segments(want));
  if (std::string(k.flow) == "query") {
    EXPECT_GT(r["queries"], 0);
  }
  // The pen is slower than the line: the plotter held the sender back again and again.
  if (std::string(k.flow) == "xon") {
    EXPECT_GT(r["xoff"], 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plot, Flow,
    // XON is paced by the line, so its plot is shorter: a 32,000-point one
    // would take half a minute of line time.
    ::testing::Values(
        FlowCase{"Rtscts", "rtscts", "CS5000,DS0,RTSCTS", 9600, "600", false, 32000, 0},
        FlowCase{"Query", "query", "CS5000,DS0,TO2000,QUERY", 9600, "600", false, 32000, 0},
        FlowCase{"Xon", "xon", "CS5000,DS0,XON", 57600, "3", true, 3000, 160},
        FlowCase{"XonLoaded", "xon", "CS5000,DS0,XON", 115200, "3", true, 3000, 64, 256, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Within `tol` pixels of (x, y) the frame has colour c.
bool Near(const platform::Frame& f, int x, int y, int c, int tol) {
  for (int dy = -tol; dy <= tol; ++dy)
    for (int dx = -tol; dx <= tol; ++dx) {
      const int u = x + dx, v = y + dy;
      if (u >= 0 && v >= 0 && u < f.width && v < f.height &&
          f.pixels[static_cast<std::size_t>(v * f.width + u)] == c)
        return true;
    }
  return false;
}

nlohmann::json Link::PenMatchesScreen(std::vector<std::string> args) {
  for (int k = 0; k <= 5; ++k) {
    const double a = k * 4 * 3.14159265 / 5;
    Add(static_cast<Single>(50 + 30 * std::sin(a)), static_cast<Single>(37 + 30 * std::cos(a)));
  }
  b.X[1] = kBrk + 2, b.Y[1] = kBrk + 1;  // the star's first point becomes its pen record
  Break(4, 1);
  for (auto [x, y] : {std::pair{5, 5}, {95, 5}, {95, 70}, {5, 70}, {5, 5}}) Add(x, y);
  const auto png = dir / "pen.png";
  args.insert(args.begin(), {"--png", png.string()});
  VirtualPlotter vp(dir, args);
  Serial(vp.slave, "CS5000,DS0,RTSCTS");
  editor->PlotPass();
  editor->plotter.SendPlot();
  const nlohmann::json report = vp.Stop();
  EXPECT_TRUE(report.is_object());
  const auto pen = platform::ReadPng(png);
  EXPECT_TRUE(pen.has_value());
  if (!pen) return report;
  const platform::Frame screen = machine->screen().Render();
  int drawn = 0;
  for (int y = 0; y < pen->height; ++y)
    for (int x = 0; x < pen->width; ++x) {
      const int c = pen->pixels[static_cast<std::size_t>(y * pen->width + x)];
      if (c == 0) continue;
      ++drawn;
      if (!Near(screen, x, y, c, 2)) {
        ADD_FAILURE() << "pen pixel " << x << "," << y << " colour " << c;
        return report;
      }
    }
  EXPECT_GT(drawn, 500);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 528; ++x) {
      const int c = screen.pixels[static_cast<std::size_t>(y * screen.width + x)];
      if ((c == 2 || c == 4) && !Near(*pen, x, y, c, 2)) {
        ADD_FAILURE() << "screen " << x << "," << y;
        return report;
      }
    }
  return report;
}

TEST_F(Link, WhatThePenDrewIsWhatTheScreenShows) { PenMatchesScreen({}); }

// The "75" profile puts P1 and P2 about the paper's centre and scales the frame onto them:
// on a plotter whose origin is the centre, the picture and the page of the report are the
// paper, and the whole plot lies on it.
TEST_F(Link, ACentredOriginPlotterShowsTheWholePlotOnItsPaper) {
  b.PlotText(21) = "75";
  const nlohmann::json r = PenMatchesScreen({"--origin", "centre"});
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["ip"], nlohmann::json({-5080, -3810, 5080, 3810}));
  EXPECT_EQ(r["page"], nlohmann::json({-5080, -3810, 5080, 3810}));
  ASSERT_GT(r["strokes"].size(), 0u);
  double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
  for (const auto& s : r["strokes"]) {
    for (int k : {1, 3})
      lo_x = std::min(lo_x, s[k].get<double>()), hi_x = std::max(hi_x, s[k].get<double>());
    for (int k : {2, 4})
      lo_y = std::min(lo_y, s[k].get<double>()), hi_y = std::max(hi_y, s[k].get<double>());
  }
  // The box, 5..95 by 5..70 of the limits 0..100 by 0..75, about the centre.
  EXPECT_NEAR(lo_x, -4572, 1);
  EXPECT_NEAR(hi_x, 4572, 1);
  EXPECT_NEAR(lo_y, -3302, 1);
  EXPECT_NEAR(hi_y, 3302, 1);
}

TEST_F(Link, SwitchedOffPlotterCostsTimeOutsNotAHang) {
  for (Single v : {10, 20, 30}) Add(v, v);
  VirtualPlotter vp(dir, {"--off"});
  Serial(vp.slave, "CS200,DS0,TO100,QUERY");
  editor->PlotPass();
  editor->plotter.SendPlot();  // returns: every line's question timed out and was given up
  const nlohmann::json r = vp.Stop();
  EXPECT_EQ(r["received"], 0);
  EXPECT_EQ(r["strokes"].size(), 0u);
}

TEST_F(Link, Hp2xxReadsThePlotStreams) {
  struct Case {
    const char* model;
    int pensel;
  } cases[] = {{"7475", 1}, {"75", 1}, {"7475", 0}};
  for (const Case& c : cases) {
    b.M = 0;
    b.PlotText(21) = c.model;
    b.PlotText(9) = c.pensel ? "SP" : "";
    std::filesystem::remove(dir / "LPT1.PRN");
    Zigzag(300);
    Break(3, 4);
    Add(50, 50);
    Add(60, 60);
    editor->plotter.BOXFRAME = 1;
    editor->plotter.FRAMEPEN = "2";
    const std::string stream = PrinterStream();
    ASSERT_FALSE(stream.empty());
    const auto out = dir / "hp2xx.png";
    std::filesystem::remove(out);
    const std::string cmd = "hp2xx -q -m png -f '" + out.string() + "' '" +
                            (dir / "LPT1.PRN").string() + "' > '" + (dir / "hp2xx.log").string() +
                            "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << c.model;
    EXPECT_GT(std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0u, 200u);
  }
}

}  // namespace
}  // namespace ds::test
