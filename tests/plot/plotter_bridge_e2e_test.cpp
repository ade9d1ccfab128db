// The editor's serial plot through plotter_bridge to a fake GRBL controller on a
// pseudo-terminal: what the G-code draws is what the plot stream draws, in millimetres,
// the controller's buffer is never overrun, and an error or an alarm ends the job with
// the pen up.
#include <cmath>
#include <fstream>
#include <tuple>

#include "grbl_rig.h"
#include "plot_fixture.h"
#include "support/temp_folder.h"

namespace ds::test {
namespace {

struct BridgeCase {
  const char* name;
  FakeGrbl::Setup grbl;
  const char* options;  // the device text's
  const char* said;     // what the bridge must report
  const char* end;      // how the job ends
  int exit_code;
  char key = 0;           // pressed on the bridge's terminal once the job has started
  bool pause = false;     // paused while the controller is held up, and resumed
  bool optimize = false;  // the strokes reordered: the same segments, either way round
};

// A segment with its ends in a fixed order, for comparing drawings whose strokes may run
// the other way.
GcodeSegment Unturned(GcodeSegment s) {
  if (std::tie(s.x2, s.y2) < std::tie(s.x1, s.y1)) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  return s;
}

class Bridge : public PlotFixture, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(Bridge, TheGcodeDrawsThePlotStream) {
  const BridgeCase& k = GetParam();
  // Pens 2 and 4 and a zigzag in pen 1 that takes two buffer parts; the frame in pen 3.
  for (int i = 0; i <= 5; ++i) {
    const double a = i * 4 * 3.14159265 / 5;
    Add(static_cast<Single>(50 + 30 * std::sin(a)), static_cast<Single>(37 + 30 * std::cos(a)));
  }
  b.X[1] = kBrk + 2, b.Y[1] = kBrk + 1;
  Break(4, 1);
  for (auto [x, y] : {std::pair{5, 5}, {95, 5}, {95, 70}, {5, 70}, {5, 5}}) Add(x, y);
  Break(1, 1);
  for (int i = 0; i < 120; ++i) Add(static_cast<Single>(3 + 0.75 * i), i % 2 ? 60 : 20);
  b.PLOTBUFMAX = 8;
  editor->plotter.BOXFRAME = 1;
  editor->plotter.FRAMEPEN = "3";
  b.PlotText(23) = "P";
  editor->PlotPass();
  ASSERT_GT(Lines().size(), static_cast<std::size_t>(b.PLOTBUFMAX)) << "one part only";
  editor->plotter.SendPlot();
  const std::string stream = Printed();
  vplot::Interpreter reference(vplot::Language::kHpgl);
  reference.Feed(stream);
  reference.Finish();
  std::vector<GcodeSegment> want;
  for (const vplot::Stroke& s : reference.strokes()) want.push_back(ToMachine(s));
  ASSERT_GT(want.size(), 130u);

  const auto profile = dir / "plotter.toml";
  std::ofstream(profile) << kMachineProfile;
  FakeGrbl grbl(k.grbl);
  ASSERT_FALSE(grbl.slave.empty());
  std::vector<std::string> args = {"--profile", profile.string(), "--grbl",
                                   grbl.slave,  "--jobs",         "1"};
  if (k.optimize) args.push_back("--optimize");
  BridgeProcess bridge(args);
  ASSERT_TRUE(bridge.WaitFor("/dev/", 30)) << bridge.output;
  const std::string slave = bridge.last;
  b.PlotText(23) = "S";
  b.PLOTDEV = slave + ":9600,N,8,1," + k.options;
  editor->PlotPass();
  editor->plotter.SendPlot();
  if (k.key != 0) {
    ASSERT_TRUE(bridge.WaitFor("job 1:", 60)) << bridge.output;
    bridge.Key(k.key);
  }
  if (k.pause) {
    ASSERT_TRUE(bridge.WaitFor("job 1:", 60)) << bridge.output;
    bridge.Key('p');
    ASSERT_TRUE(bridge.WaitFor("paused", 60)) << bridge.output;
    grbl.Release();
    ASSERT_TRUE(bridge.WaitFor("the pen is lifted", 60)) << bridge.output;
    bridge.Key('r');
  }
  ASSERT_TRUE(bridge.WaitFor("job 1 " + std::string(k.end), 60)) << bridge.output;
  EXPECT_EQ(bridge.Exit(30), k.exit_code) << bridge.output;
  if (*k.said != '\0') {
    EXPECT_NE(bridge.output.find(k.said), std::string::npos) << bridge.output;
  }
  EXPECT_LE(grbl.most_unanswered(), 128u);
  EXPECT_GE(grbl.most_unanswered(), 100u) << "the buffer was never filled";

  bool ends_up = false;
  std::vector<GcodeSegment> drawn = GcodeDrawn(grbl.Executed(), "M3 S30", "M5", ends_up);
  EXPECT_TRUE(ends_up) << "the pen was left down";
  if (k.optimize) {
    EXPECT_NE(bridge.output.find("units before reordering"), std::string::npos) << bridge.output;
    for (GcodeSegment& d : drawn) d = Unturned(d);
    for (GcodeSegment& w : want) w = Unturned(w);
  }
  // Whatever was drawn is the plot's, all of it when the job was done. Behind a refused
  // line the controller has already taken the next ones, and the first draws past the
  // refused point until the hold stops it.
  const std::size_t stray = k.grbl.error_at > 0 ? 1 : 0;
  EXPECT_GE(GcodeMatched(drawn, want, 0.01) + stray, drawn.size());
  if (std::string(k.end) == "done") {
    EXPECT_EQ(drawn.size(), want.size());
    // dsconvert makes the same G-code of the plot file.
    const std::vector<std::string> converted =
        DsconvertGcode(dir / "LPT1.PRN", profile, k.optimize ? " --optimize" : "");
    ASSERT_FALSE(converted.empty());
    std::vector<std::string> executed = grbl.Executed();
    if (k.pause) {
      // The pause is a lift and a lowering between two moves, and nothing else.
      const std::vector<std::string> pause = {"M5", "G4 P0.100", "M3 S30", "G4 P0.100"};
      auto at = std::search(executed.begin(), executed.end(), pause.begin(), pause.end());
      ASSERT_NE(at, executed.end());
      EXPECT_TRUE(at[-1].starts_with("G1 ") && at[4].starts_with("G1 ")) << at[-1] << at[4];
      executed.erase(at, at + 4);
    }
    EXPECT_EQ(converted, executed);
  } else {
    EXPECT_LT(drawn.size(), want.size());
  }
  if (std::string(k.end) != "done") {
    EXPECT_EQ(grbl.resets(), 2) << "the machine was not stopped by a reset";
    const auto lines = grbl.Executed();
    const auto unlock = std::find(lines.begin(), lines.end(), "$X");
    ASSERT_NE(unlock, lines.end());
    EXPECT_NE(std::find(unlock, lines.end(), "M5"), lines.end());
  }
}

// A DMPL stream that stops without a last blank: when it has been quiet for the idle
// time the job is over, its open instruction carried out. 1000 units an inch.
TEST(BridgeDmpl, AQuietStreamEndsTheJobWithItsLastMoveDrawn) {
  TempFolder dir("ds_bridge_dmpl");
  const auto profile = dir.path() / "plotter.toml";
  std::ofstream(profile) << kMachineProfile;
  FakeGrbl grbl({});
  BridgeProcess bridge({"--profile", profile.string(), "--grbl", grbl.slave, "--jobs", "1",
                        "--lang", "dmpl", "--idle-ms", "200"});
  ASSERT_TRUE(bridge.WaitFor("/dev/", 30)) << bridge.output;
  const int fd = ::open(bridge.last.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  const std::string stream = ";: EC1 A P2 U0,0 D1000,0 D1000,500";
  ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  ASSERT_TRUE(bridge.WaitFor("job 1 done", 60)) << bridge.output;
  ::close(fd);
  EXPECT_EQ(bridge.Exit(30), 0);
  bool ends_up = false;
  const auto drawn = GcodeDrawn(grbl.Executed(), "M3 S30", "M5", ends_up);
  EXPECT_TRUE(ends_up);
  const std::vector<GcodeSegment> want = {{2, 10, -195, 35.4, -195}, {2, 35.4, -195, 35.4, -182.3}};
  EXPECT_EQ(drawn.size(), want.size());
  EXPECT_EQ(GcodeMatched(drawn, want, 0.01), want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Plot, Bridge,
    ::testing::Values(BridgeCase{"Done", {}, "CS5000,DS0,TO2000,QUERY", "", "done", 0},
                      BridgeCase{"Error",
                                 {.error_at = 60},
                                 "CS5000,DS0,RTSCTS",
                                 "GRBL error 9: G-code is locked out while the machine is in alarm",
                                 "ended by an error, the pen up",
                                 3},
                      BridgeCase{"Alarm",
                                 {.alarm_at = 80},
                                 "CS5000,DS0,TO2000,QUERY",
                                 "GRBL alarm 1: a hard limit switch was hit",
                                 "ended by an alarm, the pen up",
                                 3},
                      BridgeCase{"AbortKey",
                                 {.block_at = 30},
                                 "CS5000,DS0,RTSCTS",
                                 "aborting: the machine is held, then the pen lifted",
                                 "aborted, the pen up",
                                 3,
                                 'a'},
                      BridgeCase{"PauseAndResume",
                                 {.block_at = 40},
                                 "CS5000,DS0,RTSCTS",
                                 "going on",
                                 "done",
                                 0,
                                 0,
                                 true},
                      BridgeCase{.name = "Optimized",
                                 .grbl = {},
                                 .options = "CS5000,DS0,TO2000,QUERY",
                                 .said = "",
                                 .end = "done",
                                 .exit_code = 0,
                                 .optimize = true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ds::test
