// MAIN, headless, plots through plotter_bridge to a fake GRBL controller: I/O P with a box
// frame to the bridge's pty, the bridge set up from the same block. The G-code draws what
// the same plot on the printer port draws, in millimetres, without overrunning the
// controller's buffer, and leaves the pen up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bender/bender.h"
#include "grbl_rig.h"
#include "shared/shared_block.h"
#include "support/bounded_run.h"
#include "support/drawing_run.h"
#include "support/temp_folder.h"

namespace ds::test {
namespace {

namespace fs = std::filesystem;

// A pen 2 star, a pen 4 rectangle and a pen 1 zigzag of 120 points, on the resumed
// block's limits 0..10 x 0..7.5 (one unit an inch of the 10 x 7.5 inch frame).
std::vector<Pt> Drawing() {
  std::vector<Pt> list = {{kBrk + 2, kBrk + 1}};
  for (int i = 1; i <= 5; ++i) {
    const double a = i * 4 * 3.14159265 / 5;
    list.push_back({5 + 3 * std::sin(a), 3.7 + 3 * std::cos(a)});
  }
  list.push_back({kBrk + 4, kBrk + 1});
  for (Pt p : {Pt{0.5, 0.5}, {9.5, 0.5}, {9.5, 7}, {0.5, 7}, {0.5, 0.5}}) list.push_back(p);
  list.push_back({kBrk + 1, kBrk + 1});
  for (int i = 0; i < 120; ++i) list.push_back({0.3 + 0.075 * i, i % 2 ? 6.0 : 2.0});
  return list;
}

struct PlotCase {
  const char* name;
  bender::Plotter plotter;  // BENDER's profile
  const char* options;      // the device text's, after the line settings
  double units_per_inch;
  // The bridge's quiet time that ends a job: far beyond the test's bounds, since a plot's
  // own end must end it (HPGL's pen put away, DMPL's "@").
  const char* idle_ms;
};

// The block with the drawing, BENDER's plotter profile, plot buffer parts of 8 lines, and
// the plot going to the serial device `plotdev`, or to the printer port when it is empty.
nlohmann::json PlotBlock(const PlotCase& k, const std::string& plotdev) {
  bender::Config config;
  config.plotter = k.plotter;
  nlohmann::json texts = bender::NewBlock(config).PLOTTXT;
  texts[plottxt::kPlotPort - 1] = plotdev.empty() ? "P" : "S";
  nlohmann::json more = {{"PLOTBUFMAX", 8}, {"PLOTTXT", texts}};
  if (!plotdev.empty()) more["PLOTDEV"] = plotdev;
  return ListBlock(2, Drawing(), more);
}

// I/O P, sure, a box frame in pen 3; the screen asks for another copy once the plot is sent.
constexpr const char* kPlotKeys =
    "key P\ntype Y\nkey Enter\ntype Y\nkey Enter\ntype 3\nkey Enter\nsnap copy\n"
    "type N\nkey Enter\nsnap plotted\n";

void ExpectPlotted(const RunResult& r) {
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_TRUE(r.Has("plotted")) << r.stderr_text;
  EXPECT_EQ(r.At("copy", 15, 67, 13), "ANOTHER COPY?");
  EXPECT_EQ(r.At("plotted", 1, 68, 11), "MENU4 (I/O)");
}

class MainThroughBridge : public ::testing::TestWithParam<PlotCase> {};

TEST_P(MainThroughBridge, DrawsThePlotFilesStrokesWithPenChangesAFrameAndTwoParts) {
  const PlotCase& k = GetParam();
  const bool dmpl = k.plotter == bender::Plotter::kDmpl;
  TempFolder dir("ds_main_bridge");

  // The same plot on the printer port, a file: the strokes to draw, through the virtual
  // plotter's interpreter.
  const fs::path plot_file = dir.path() / "PLOT.PLT";
  ExpectPlotted(RunMain(PlotBlock(k, ""), kPlotKeys, {}, {{"DS_LPT1", plot_file.string()}}));
  std::ifstream plot_in(plot_file, std::ios::binary);
  std::stringstream plot_text;
  plot_text << plot_in.rdbuf();
  const std::vector<std::string> plot_lines = GcodeLinesOf(plot_text.str());
  const std::string part_end = std::string(dmpl ? "U" : "PU") + "\r";
  EXPECT_EQ(std::count(plot_lines.begin(), plot_lines.end(), part_end), 1)
      << "not two parts, one part end between them";
  vplot::Interpreter reference(dmpl ? vplot::Language::kDmpl : vplot::Language::kHpgl);
  reference.Feed(plot_text.str());
  reference.Finish();
  std::vector<GcodeSegment> want;
  std::set<int> pens;
  for (const vplot::Stroke& s : reference.strokes()) {
    want.push_back(ToMachine(s, k.units_per_inch));
    pens.insert(s.pen);
  }
  EXPECT_EQ(pens, (std::set<int>{1, 2, 3, 4}));
  const double w = 10 * k.units_per_inch, h = 7.5 * k.units_per_inch;
  std::vector<GcodeSegment> frame;
  for (const vplot::Stroke& side :
       {vplot::Stroke{3, 0, 0, 0, h}, {3, 0, h, w, h}, {3, w, h, w, 0}, {3, w, 0, 0, 0}})
    frame.push_back(ToMachine(side, k.units_per_inch));
  EXPECT_EQ(GcodeMatched(frame, want, 0.01), frame.size()) << "no frame";
  ASSERT_GT(want.size(), 130u);

  // The bridge stands as the plotter of MAIN's block.
  const fs::path block = dir.path() / "plot.blk";
  const fs::path changes = dir.path() / "changes.json";
  std::ofstream(changes) << PlotBlock(k, "").dump();
  const std::string blocktool = std::string(DS_BIN_DIR) + "/blocktool";
  ASSERT_EQ(RunBounded(blocktool + " new '" + block.string() + "' && " + blocktool + " set '" +
                           block.string() + "' < '" + changes.string() + "'",
                       60)
                .exit_code,
            0);
  const fs::path profile = dir.path() / "plotter.toml";
  std::ofstream(profile) << kMachineProfile;
  FakeGrbl grbl({});
  ASSERT_FALSE(grbl.slave.empty());
  BridgeProcess bridge({"--profile", profile.string(), "--grbl", grbl.slave, "--block",
                        block.string(), "--jobs", "1", "--idle-ms", k.idle_ms});
  ASSERT_TRUE(bridge.WaitFor("/dev/", 30)) << bridge.output;
  const std::string pty = bridge.last;

  ExpectPlotted(RunMain(PlotBlock(k, pty + ":9600,N,8,1," + k.options), kPlotKeys));
  ASSERT_TRUE(bridge.WaitFor("job 1 ", 60)) << bridge.output;
  EXPECT_NE(bridge.last.find("job 1 done"), std::string::npos) << bridge.output;
  EXPECT_EQ(bridge.Exit(30), 0) << bridge.output;
  EXPECT_LE(grbl.most_unanswered(), 128u);
  EXPECT_GE(grbl.most_unanswered(), 100u) << "the buffer was never filled";

  const std::vector<std::string> executed = grbl.Executed();
  bool ends_up = false;
  const std::vector<GcodeSegment> drawn = GcodeDrawn(executed, "M3 S30", "M5", ends_up);
  EXPECT_TRUE(ends_up) << "the pen was left down";
  EXPECT_EQ(drawn.size(), want.size());
  EXPECT_EQ(GcodeMatched(drawn, want, 0.01), want.size());
  // In the stream's order, line for line what dsconvert makes of the plot file.
  EXPECT_EQ(executed, DsconvertGcode(plot_file, profile));
}

INSTANTIATE_TEST_SUITE_P(
    Plot, MainThroughBridge,
    ::testing::Values(
        PlotCase{"HpglQuery", bender::Plotter::kHpgl, "CS5000,DS0,TO2000,QUERY", 1016, "600000"},
        PlotCase{"HpglRtsCts", bender::Plotter::kHpgl, "CS5000,DS0,RTSCTS", 1016, "600000"},
        PlotCase{"HpglXon", bender::Plotter::kHpgl, "CS5000,DS0,XON", 1016, "600000"},
        PlotCase{"DmplRtsCts", bender::Plotter::kDmpl, "CS5000,DS0,RTSCTS", 1000, "600000"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ds::test
