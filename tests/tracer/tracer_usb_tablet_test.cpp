// A USB tablet's pen into TRACER through the real programs: a recording in evemu's format
// of a pen calibrating on two corners and drawing a triangle, replayed by the virtual
// tablet's evdev path on the pty behind COM1, and the points back in MAIN's block. And the
// event node given by the user checked before anything is served.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/bounded_run.h"
#include "support/evemu_recording.h"
#include "support/temp_folder.h"
#include "tracer/tracer_run.h"

namespace ds::test {
namespace {

namespace fs = std::filesystem;

// A 12 by 9 inch tablet at 100 counts a millimetre; its y runs down.
constexpr int kInch = 2540;
constexpr int kHeight = 9 * kInch;

class PenPath {
 public:
  PenPath()
      : r_("Test Tablet Pen", {{ABS_X, 0, 12 * kInch, 100}, {ABS_Y, 0, kHeight, 100}},
           {BTN_TOOL_PEN, BTN_TOUCH, BTN_STYLUS, BTN_STYLUS2}) {}

  // The pen comes near at (x, y) inches.
  PenPath& In(double x, double y) {
    x_ = x, y_ = y;
    r_.Key(BTN_TOOL_PEN, true);
    Frame();
    return *this;
  }
  PenPath& Out() {
    r_.Key(BTN_TOOL_PEN, false).Sync();
    return *this;
  }
  // Hovers to (x, y) in `steps` frames.
  PenPath& Hover(double x, double y, int steps) {
    const double x0 = x_, y0 = y_;
    for (int i = 1; i <= steps; ++i) {
      x_ = x0 + (x - x0) * i / steps, y_ = y0 + (y - y0) * i / steps;
      Frame();
    }
    return *this;
  }
  // The tip down and up where the pen is.
  PenPath& Tap() {
    r_.Key(BTN_TOUCH, true).Sync();
    r_.Key(BTN_TOUCH, false).Sync();
    return *this;
  }
  const std::string& text() const { return r_.text(); }

 private:
  void Frame() {
    r_.At(static_cast<int>(std::lround(x_ * kInch)),
          kHeight - static_cast<int>(std::lround(y_ * kInch)))
        .Sync();
  }

  EvemuRecording r_;
  double x_ = 0, y_ = 0;
};

// The corners (1, 1) and (9, 7) inches, then the triangle (2, 2), (6, 2), (4, 5) and back,
// the pen taken out of proximity on the way to the third corner. Opening the port drops
// what the line held, so the pen hovers for several frames before each corner.
TEST(UsbTablet, APenDrawingATriangleIntoTracer) {
  const fs::path dir = MakeTempFolder("ds_usb_tablet");
  PenPath pen;
  pen.In(0.5, 0.5).Hover(1, 1, 8).Tap().Hover(9, 7, 8).Tap();
  pen.Hover(2, 2, 8).Tap().Hover(6, 2, 4).Tap().Out();
  pen.In(3.9, 4.9).Hover(4, 5, 3).Tap().Hover(2, 2, 4).Tap().Hover(2.5, 2.5, 2);
  std::ofstream(dir / "triangle.evemu") << pen.text();
  VirtualTablet t("", {"--format", "2", "--replay", (dir / "triangle.evemu").string()});
  ASSERT_FALSE(t.slave.empty());
  const RunResult r = RunWith(Block(2, "0.001"), kToTablet + kCalibrate + Waits(45) + kQuit, t);
  const nlohmann::json log = t.Stop();
  RemoveTempFolder(dir);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("lower", 13, 67, 14), "X=      1.0000");
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  const nlohmann::json b = r.Block("final");
  EXPECT_EQ(b["CMD"], "Q");
  EXPECT_EQ(log["inits"], 3);  // two corners and the loop
  // Tablet (tx, ty) inches are user (12.5 (tx - 1), 10 (ty - 1)).
  ASSERT_EQ(b["M"], 4) << b.dump();
  const float want[][2] = {{12.5f, 10}, {62.5f, 10}, {37.5f, 40}, {12.5f, 10}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(b["X"][i + 1].get<float>(), want[i][0]);
    EXPECT_FLOAT_EQ(b["Y"][i + 1].get<float>(), want[i][1]);
  }
}

// A pen taken away for good sends nothing: TRACER's reads time out until it says so (the
// waits outnumber the frames left and the time-outs, and the panel holds the rest).
TEST(UsbTablet, APenAwayForGoodEndsInTheErrorPanel) {
  const fs::path dir = MakeTempFolder("ds_usb_away");
  PenPath pen;
  pen.In(0.5, 0.5).Hover(1, 1, 8).Tap().Hover(9, 7, 8).Tap().Hover(5, 4, 8).Out();
  std::ofstream(dir / "away.evemu") << pen.text();
  VirtualTablet t("", {"--format", "2", "--replay", (dir / "away.evemu").string()});
  const RunResult r = RunWith(Block(2, "0.001", {}, 300),
                              kToTablet + kCalibrate + Waits(24) + "snap panel\nkey Enter\n", t);
  RemoveTempFolder(dir);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("panel", 10, 27, 25), "ERROR =  24 IN LINE  410 ");
  EXPECT_EQ(r.At("panel", 11, 27, 29), "THE DIGITIZER DOES NOT ANSWER");
}

// What is no tablet's event node is refused with the reason, before a line is opened.
TEST(UsbTablet, TheEventNodeIsChecked) {
  const fs::path dir = MakeTempFolder("ds_usb_node");
  std::ofstream(dir / "plain") << "x";
  struct Case {
    std::string path, reason;
  };
  for (const Case& k : {Case{(dir / "none").string(), "No such file or directory"},
                        Case{(dir / "plain").string(), "not a character device"},
                        Case{dir.string(), "not a character device"},
                        Case{"/dev/null", "is no input event node"}}) {
    SCOPED_TRACE(k.path);
    const BoundedResult run =
        RunBounded(std::string(DS_BIN_DIR) + "/virtual_tablet --evdev '" + k.path + "'", 30);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.stderr_text.find(k.reason), std::string::npos) << run.stderr_text;
  }
  RemoveTempFolder(dir);
}

}  // namespace
}  // namespace ds::test
