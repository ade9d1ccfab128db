// TRACER through the real programs on the happy paths: the formats, the new-data question,
// capture, the plotter as digitiser and the journey back through MAIN (tracer_run.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/bounded_run.h"
#include "tracer/tracer_run.h"

namespace ds::test {
namespace {

namespace fs = std::filesystem;

struct FormatCase {
  const char* name;
  int format;
  const char* scale;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Calibration on (1, 1) and (9, 7) inches, then a single point at (5, 4) with button 2 and a
// line point at (6, 4) with button 1; a record at x = 0 with button 2 between them is
// dropped. The buttons are held for three records: one entry each.
TEST_P(Formats, RecordsBecomePositionsAndButtons) {
  const FormatCase& k = GetParam();
  VirtualTablet t(
      kCorners + "4.9 3.9 0 x3\n5 4 0 x3\n5 4 2 x3\n0 4 2 x3\n6 4 0 x3\n6 4 1 x3\n7 5 0 hold\n",
      {"--format", std::to_string(k.format), "--scale", k.scale, "--rate", "400"});
  ASSERT_FALSE(t.slave.empty());
  const RunResult r =
      RunWith(Block(k.format, k.scale), kToTablet + kCalibrate + Waits(30) + kQuit, t);
  const nlohmann::json log = t.Stop();
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("menu", 8, 20, 43), "WHAT ARE YOU USING FOR A DIGITIZING DEVICE?");
  EXPECT_EQ(r.At("lower", 13, 67, 14), "X=      1.0000");
  EXPECT_EQ(r.At("loop", 13, 67, 14), "X=     75.0000");
  // Records that fit say nothing of their format.
  EXPECT_EQ(r.At("lower", 21, 67, 14), std::string(14, ' '));
  EXPECT_EQ(r.At("loop", 21, 67, 14), std::string(14, ' '));
  const nlohmann::json b = r.Block("final");
  EXPECT_EQ(b["RESUMESEL"], 2);
  EXPECT_EQ(b["CMD"], "Q");
  EXPECT_FLOAT_EQ(b["XMIN"].get<float>(), -12.5f);
  EXPECT_FLOAT_EQ(b["XMAX"].get<float>(), 112.5f);
  EXPECT_FLOAT_EQ(b["YMIN"].get<float>(), -10);
  EXPECT_FLOAT_EQ(b["YMAX"].get<float>(), 70);
  ASSERT_EQ(b["M"], 2);
  EXPECT_FLOAT_EQ(b["X"][1].get<float>(), 50);
  EXPECT_FLOAT_EQ(b["Y"][1].get<float>(), 30);
  EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 62.5f);
  EXPECT_FLOAT_EQ(b["Y"][2].get<float>(), 30);
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  ASSERT_TRUE(log.is_object());
  const auto received = log["received"].get<std::vector<std::string>>();
  EXPECT_EQ(std::count(received.begin(), received.end(), "INIT"), 3);
  if (k.format == 4) {
    // The polled tablet is woken by a code-0 line before every initialisation and asked
    // for each record by the request text.
    EXPECT_EQ(std::count(received.begin(), received.end(), "\\x00"), 3);
    EXPECT_GT(std::count(received.begin(), received.end(), "?"), 30);
    EXPECT_EQ(log["requests"], std::count(received.begin(), received.end(), "?"));
  } else {
    EXPECT_EQ(std::count(received.begin(), received.end(), "?"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tablet, Formats,
    ::testing::Values(FormatCase{"One", 1, "0.001"}, FormatCase{"Two", 2, "0.001"},
                      FormatCase{"Three", 3, "0.001"}, FormatCase{"FourPolled", 4, "0.001"},
                      FormatCase{"FourPolledHundredths", 4, "0.01"}, FormatCase{"Five", 5, "0.01"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Tracer, QuitAtTheDeviceMenuKeepsTheDrawing) {
  VirtualTablet t("1 1 0\n", {"--format", "2"});
  const RunResult r = RunWith(Block(2, "0.001", kTwoPoints),
                              "type D\ntype Y\nkey Enter\nsnap menu\n"
                              "type 7\nsnap other\ntype Q\n",
                              t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("menu", 10, 20, 13), "D = DIGITIZER");
  EXPECT_EQ(r.At("other", 12, 20, 8), "Q = QUIT");  // any other key shows the menu again
  const nlohmann::json b = r.Block("final");
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  EXPECT_EQ(b["M"], 2);
  EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 90);
  EXPECT_EQ(b["RESUMESEL"], 2);
  EXPECT_TRUE(t.Stop()["received"].empty());  // the tablet was never opened
}

TEST(Tracer, NewDataQuestionKeepsOrStartsAfresh) {
  const std::string ask = "type D\ntype Y\nkey Enter\ntype D\nsnap ask\n";
  {
    // Kept: no calibration; the saved limits take tablet inches as they are.
    VirtualTablet t("4.9 3.9 0 x3\n5 4 0 x3\n5 4 2 x3\n5 4 0\n", {"--format", "2"});
    const RunResult r =
        RunWith(Block(2, "0.001", kTwoPoints), ask + "type N\nkey Enter\n" + Waits(15) + kQuit, t);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.At("ask", 8, 20, 40), "DO YOU WANT TO START A NEW SET OF DATA? ");
    const nlohmann::json b = r.Block("final");
    ASSERT_EQ(b["M"], 4);
    EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 90);
    EXPECT_EQ(b["X"][3].get<float>(), 999990);
    EXPECT_FLOAT_EQ(b["X"][4].get<float>(), 50);
    EXPECT_FLOAT_EQ(b["Y"][4].get<float>(), 30);
  }
  {
    // A new set: the list is forgotten and the tablet is calibrated.
    VirtualTablet t(kCorners + "5 4 0\n", {"--format", "2"});
    const RunResult r = RunWith(Block(2, "0.001", kTwoPoints),
                                ask + "type Y\nkey Enter\nsnap fresh\nkey Enter\n" + kCalibrate, t);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.At("fresh", 9, 20, 27), " TO INITIALIZE DIGITIZER : ");
    EXPECT_EQ(r.Block("final")["M"], 0);
  }
}

TEST(Tracer, PointsUnderTheCursorAreListed) {
  // (1.8, 3) inches is the user point (10, 20), the first of the two.
  VirtualTablet t("1.7 2.9 0 x3\n1.8 3 0 x3\n1.8 3 0 hold\n", {"--format", "2"});
  const RunResult r = RunWith(
      Block(2, "0.001", kTwoPoints),
      "type D\ntype Y\nkey Enter\ntype D\ntype N\nkey Enter\n" + Waits(10) + "snap over\n" + kQuit,
      t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("over", 15, 67, 5), "  # 1");
  EXPECT_EQ(r.At("over", 13, 67, 14), "X=     10.0000");
  EXPECT_EQ(r.Block("over")["IU"], 1);
  EXPECT_EQ(r.Block("final")["M"], 2);
}

TEST(Tracer, ToleranceTypedInTheLoopSnapsPositions) {
  VirtualTablet t(kCorners + "4.9 3.9 0 x3\n5 4 0 hold\n6 4 0 x3\n6 4 2 x3\n7 6 0 hold\n",
                  {"--format", "2"});
  const RunResult r = RunWith(Block(2, "0.001"),
                              kToTablet + kCalibrate + Waits(8) +
                                  "type 2\ntype 5\nsnap typed\nkey Enter\n" + Waits(12) + kQuit,
                              t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("typed", 10, 69, 8), "TOL.= 25");
  const nlohmann::json b = r.Block("final");
  ASSERT_EQ(b["M"], 1);
  EXPECT_FLOAT_EQ(b["X"][1].get<float>(), 50);  // 62.5 down to a multiple of 25
  EXPECT_FLOAT_EQ(b["Y"][1].get<float>(), 25);  // 30
  EXPECT_EQ(r.At("loop", 14, 67, 14), "Y=     50.0000");
}

TEST(Tracer, TheSameXForBothCornersIsRefusedAndAskedAgain) {
  VirtualTablet t(kCorners + kCorners + "5 4 0\n", {"--format", "2"});
  const std::string wrong = Waits(12) + "type 0\nkey Enter\ntype 0\nkey Enter\n" + Waits(12) +
                            "type 0\nkey Enter\ntype 60\nkey Enter\nsnap wrong\n";
  const RunResult r = RunWith(Block(2, "0.001"), kToTablet + wrong + kCalibrate + Waits(3), t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  // "ERROR re-try" stands through the pause with the error tune; then the lower-left
  // corner is asked for again.
  EXPECT_EQ(r.Heard("wrong", "L6MSO0A+P10L2C+"), 1);
  EXPECT_EQ(r.At("wrong", 6, 67, 13), "frame's LOWER");
  EXPECT_EQ(t.Stop()["inits"], 5);  // two calibrations of two corners, then the loop
  const nlohmann::json b = r.Block("final");
  EXPECT_FLOAT_EQ(b["XMIN"].get<float>(), -12.5f);
  EXPECT_FLOAT_EQ(b["YMAX"].get<float>(), 70);
}

TEST(Tracer, ASilentTabletEndsInTheErrorPanel) {
  VirtualTablet t("1 1 0\n", {"--mode", "silent"});
  const RunResult r = RunWith(Block(2, "0.001", {}, 300),
                              kToTablet + Waits(3) + "snap panel\nkey Enter\nsnap menu2\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("panel", 10, 27, 25), "ERROR =  24 IN LINE  400 ");
  EXPECT_EQ(r.At("panel", 11, 27, 29), "THE DIGITIZER DOES NOT ANSWER");
  EXPECT_EQ(r.At("menu2", 10, 20, 13), "D = DIGITIZER");
  EXPECT_GE(t.Stop()["received"].size(), 3U);  // the port was opened and initialised again
}

TEST(Tracer, EscapeLeavesASilentTablet) {
  VirtualTablet t("1 1 0\n", {"--mode", "silent"});
  const RunResult r = RunWith(Block(2, "0.001", {}, 300), kToTablet + "key Esc\nsnap menu2\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("menu2", 8, 20, 43), "WHAT ARE YOU USING FOR A DIGITIZING DEVICE?");
}

// The plotter path up to its limits: the corners at the paper's, (0, 0), then 40 and 32
// quarter inches on.
const std::string kToTheLimits =
    "type D\ntype Y\nkey Enter\ntype P\nsnap ask\ntype Y\nkey Enter\nsnap on\nkey Enter\n"
    "key Enter\nkey Right x40\nkey Up x32\nkey Enter\n"
    "snap readjust\ntype N\nkey Enter\nsnap limits\n";
// After the limits: the units, asked (snap units) and answered, to the end of the path.
const std::string kThroughTheUnits =
    "snap units\ntype MM\nkey Enter\nkey Enter\nkey Enter\ntype N\nkey Enter\n";

TEST(Tracer, ThePlotterPathAsksForANewSetTheFrameAndTheLimits) {
  VirtualTablet t("1 1 0\n", {"--mode", "silent"});
  const std::string keys =
      kToTheLimits +
      // XMAX not above XMIN is refused and the limits are asked again.
      "type 5\nkey Enter\ntype 5\nkey Enter\ntype 0\nkey Enter\ntype 80\nkey Enter\n"
      "type 0\nkey Enter\ntype 100\nkey Enter\ntype 0\nkey Enter\ntype 80\nkey Enter\n" +
      kThroughTheUnits;
  const RunResult r = RunWith(Block(2, "0.001", kTwoPoints), keys, t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("ask", 8, 20, 40), "DO YOU WANT TO START A NEW SET OF DATA? ");
  EXPECT_EQ(r.At("on", 10, 24, 31), "TURN PLOTTER ON, PRESS `RETURN'");
  EXPECT_EQ(r.Block("on")["PLOTUPI"], 1016);  // the plot scale is set before the plotter
  EXPECT_EQ(r.At("readjust", 9, 24, 24), "READJUST FRAME CORNERS? ");
  EXPECT_EQ(r.At("limits", 11, 3, 8), "XMIN =? ");
  EXPECT_EQ(r.At("units", 13, 3, 40), "TYPE `NAME' OF X USER UNITS (OPTIONAL)? ");
  EXPECT_EQ(r.Heard("units", "L6MSO0A+P10L2C+"), 1);
  const nlohmann::json b = r.Block("final");
  EXPECT_EQ(b["M"], 0);
  EXPECT_EQ(b["XMAX"], 100);
  EXPECT_EQ(b["YMAX"], 80);
  EXPECT_EQ(b["ZXMAX"], 100);
  EXPECT_EQ(b["CMD"], "");
  EXPECT_EQ(b["RESUMESEL"], 2);
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
}

// Limits no single holds, or so far apart that their width is none, are refused with the
// error tune and asked again; so are corner coordinates beyond the single range.
TEST(Tracer, NumbersBeyondTheSingleRangeAreAskedAgain) {
  {
    VirtualTablet t("1 1 0\n", {"--mode", "silent"});
    const std::string keys = kToTheLimits +
                             "type 1E39\nkey Enter\ntype 100\nkey Enter\ntype 0\nkey Enter\n"
                             "type 80\nkey Enter\n"
                             "type -3E38\nkey Enter\ntype 3E38\nkey Enter\ntype 0\nkey Enter\n"
                             "type 80\nkey Enter\n"
                             "type 0\nkey Enter\ntype 100\nkey Enter\ntype 0\nkey Enter\n"
                             "type 80\nkey Enter\n" +
                             kThroughTheUnits;
    const RunResult r = RunWith(Block(2, "0.001", kTwoPoints), keys, t);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.Heard("units", "L6MSO0A+P10L2C+"), 2);
    const nlohmann::json b = r.Block("final");
    EXPECT_EQ(b["XMIN"], 0);
    EXPECT_EQ(b["XMAX"], 100);
    EXPECT_EQ(b["YMAX"], 80);
    EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  }
  {
    // The lower corner's x and the upper corner's y typed too large first.
    const std::string calibrate =
        Waits(12) + "type 1E39\nkey Enter\ntype 0\nkey Enter\ntype 0\nkey Enter\n" + Waits(12) +
        "type 100\nkey Enter\ntype -1E+39\nkey Enter\ntype 60\nkey Enter\n";
    VirtualTablet t(kCorners + "5 4 0 hold\n", {"--format", "2"});
    const RunResult r = RunWith(Block(2, "0.001"), kToTablet + calibrate + Waits(5) + kQuit, t);
    t.Stop();
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.Heard("loop", "L6MSO0A+P10L2C+"), 2);
    // Calibrated on what was typed again: the frame widened as from (0, 0) and (100, 60).
    EXPECT_EQ(r.At("loop", 2, 69, 9), "DIGITIZER");
    const nlohmann::json b = r.Block("loop");
    EXPECT_FLOAT_EQ(b["XMIN"].get<float>(), -12.5f);
    EXPECT_FLOAT_EQ(b["YMAX"].get<float>(), 70);
  }
}

// Tablet (tx, ty) inches land on user (12.5 (tx - 1), 10 (ty - 1)) after the calibration.
// Every button is held for three records: one entry each.
TEST(Capture, LinesPointsBreaksRetriesAndAQuitNotConfirmed) {
  VirtualTablet t(kCorners +
                      "2 2 0 x3\n2 2 1 x3\n"  // the first entry: a point, no break
                      "3 2 0 x3\n3 2 1 x3\n"  // line points
                      "4 3 0 x3\n4 3 1 x3\n"
                      "4 3 0 x3\n4 3 4 x3\n"  // retry: the last line piece goes
                      "5 3 0 x3\n5 3 1 x3\n"
                      "6 5 0 x3\n6 5 2 x3\n"  // single points, each behind a break
                      "7 5 0 x3\n7 5 2 x3\n"
                      "7 5 0 x3\n7 5 4 x3\n"  // retry: the point and its break go
                      "8 6 0 x3\n8 6 1 x3\n"  // the line goes on from the last entry kept
                      "8 6 0 hold\n"          // Q answered N here
                      "9 6 0 x3\n9 6 1 x3\n"  // the line was closed: a point behind a break
                      "9 6 0 hold\n",
                  {"--format", "2", "--rate", "400"});
  ASSERT_FALSE(t.slave.empty());
  const RunResult r = RunWith(Block(2, "0.001"),
                              kToTablet + kCalibrate + Waits(75) + "snap before\ntype Q\n" +
                                  "snap sure\ntype N\n" + Waits(25) + kQuit,
                              t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("sure", 8, 67, 13), "   SURE?     ");
  EXPECT_EQ(r.Block("before")["M"], 0);  // M follows only when Q is confirmed
  const nlohmann::json b = r.Block("final");
  const std::vector<std::pair<float, float>> want = {{12.5f, 10},      {25, 10},    {50, 20},
                                                     {999990, 999990}, {62.5f, 40}, {87.5f, 50},
                                                     {999990, 999990}, {100, 50}};
  ASSERT_EQ(b["M"], want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(b["X"][i + 1].get<float>(), want[i].first) << i + 1;
    EXPECT_FLOAT_EQ(b["Y"][i + 1].get<float>(), want[i].second) << i + 1;
  }
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
}

// The drawing continued: C answered N goes on, C answered Y offers the clear options, where
// a wrong key asks again and 2 drops what this run digitised.
TEST(Capture, ClearOptionsDropTheDigitisedData) {
  VirtualTablet t(
      "4.9 3.9 0 x3\n5 4 0 x3\n5 4 2 x3\n5 4 0 hold\n"
      "6 4 0 x3\n6 4 1 x3\n6.5 4 0 hold\n"
      "7 5 0 x3\n7 5 2 x3\n7 5 0 hold\n",
      {"--format", "2", "--rate", "400"});
  const RunResult r = RunWith(Block(2, "0.001", kTwoPoints),
                              "type D\ntype Y\nkey Enter\ntype D\ntype N\nkey Enter\n" + Waits(15) +
                                  "type C\nsnap sure\ntype N\n" + Waits(15) +
                                  "snap kept\ntype C\ntype Y\nsnap clear\ntype 7\nsnap again\n"
                                  "type 2\n" +
                                  Waits(15) + kQuit,
                              t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("sure", 7, 67, 13), "   SURE?     ");
  EXPECT_EQ(r.At("kept", 7, 67, 13), "C KEY = CLEAR");
  EXPECT_EQ(r.At("kept", 12, 69, 8), " PTS= 6 ");
  EXPECT_EQ(r.At("clear", 6, 26, 16), " CLEAR OPTIONS: ");
  EXPECT_EQ(r.At("clear", 8, 22, 23), "1). THE ENTIRE DATA SET");
  EXPECT_EQ(r.At("clear", 10, 22, 23), "2). DIGITIZED DATA ONLY");
  EXPECT_EQ(r.At("again", 6, 26, 16), " CLEAR OPTIONS: ");
  EXPECT_EQ(r.At("again", 12, 34, 1), " ");  // the screen was cleared for the question again
  const nlohmann::json b = r.Block("final");
  ASSERT_EQ(b["M"], 4);
  EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 90);
  EXPECT_EQ(b["X"][3].get<float>(), 999990);
  EXPECT_FLOAT_EQ(b["X"][4].get<float>(), 75);
  EXPECT_FLOAT_EQ(b["Y"][4].get<float>(), 40);
}

// A list of five: a point behind its break still fits, the next point with its break does
// not, a line point does; everything taken stays.
TEST(Capture, TheListStopsAtItsCapacity) {
  VirtualTablet t(
      "4.9 3.9 0 x3\n5 4 0 x3\n5 4 2 x3\n6 4 0 x3\n6 4 2 x3\n"
      "7 4 0 x3\n7 4 1 x3\n7 5 0 hold\n",
      {"--format", "2", "--rate", "400"});
  nlohmann::json more = kTwoPoints;
  more["MAXPTS"] = 5;
  const RunResult r =
      RunWith(Block(2, "0.001", more),
              "type D\ntype Y\nkey Enter\ntype D\ntype N\nkey Enter\n" + Waits(30) + kQuit, t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const nlohmann::json b = r.Block("final");
  ASSERT_EQ(b["M"], 5);
  EXPECT_EQ(b["X"][3].get<float>(), 999990);
  EXPECT_FLOAT_EQ(b["X"][4].get<float>(), 50);
  EXPECT_FLOAT_EQ(b["X"][5].get<float>(), 75);
}

// Both corners steered by keys, the limits and unit names, then a point, a break and a
// second point reached with the pen down; the virtual plotter reads the stream.
TEST(PlotterDigitising, CornersLimitsAndPointsThroughThePrograms) {
  const std::string keys =
      "type D\ntype Y\nkey Enter\ntype P\ntype Y\nkey Enter\nkey Enter\n"
      // Lower left: the left edge first (limit tones, nothing sent), then (0.5, 0.25) inches.
      "snap lower\nkey Left\nkey Right x2\nkey Up\nsnap ll\nkey Enter\n"
      // Upper right: (5.5, 3.25) inches.
      "key Right x20\nkey Up x12\nsnap ur\nkey Enter\n"
      "type N\nkey Enter\n"
      "type 0\nkey Enter\ntype 33.3333\nkey Enter\ntype 0\nkey Enter\ntype 55\nkey Enter\n"
      "type MM\nkey Enter\ntype CM\nkey Enter\n"
      "snap data\nkey Right\ntype *\nkey Tab\nkey Up x2\ntype D\nkey Right\ntype U\ntype *\n"
      "snap table\nkey Enter\nsnap continue\ntype N\nkey Enter\n";
  const RunResult r = RunPlotter(keys, {{"GRIDNX", 7}}, "PD");
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("lower", 1, 1, 31), "*** ALIGN PEN AT LOWER LEFT ***");
  EXPECT_EQ(r.At("ll", 8, 5, 31), "HORIZONTAL =      0.5000 inches");
  EXPECT_EQ(r.At("ur", 1, 1, 32), "*** ALIGN PEN AT UPPER RIGHT ***");
  EXPECT_EQ(r.At("ur", 11, 5, 31), "VERTICAL   =      3.2500 inches");
  EXPECT_EQ(r.At("data", 1, 1, 32), "*** PLOTTER DIGITIZING INPUT ***");
  EXPECT_EQ(r.At("data", 6, 1, 39), "Pen Position Measured from (XMIN, YMIN)");
  EXPECT_EQ(r.At("table", 8, 5, 27), "HORIZONTAL =      3.3333 MM");
  EXPECT_EQ(r.At("table", 11, 5, 27), "VERTICAL   =      9.1667 CM");
  EXPECT_EQ(r.At("table", 7, 44, 25), "   3       3.3333       9");
  EXPECT_EQ(r.At("continue", 1, 50, 21), "CONTINUE DIGITIZING? ");

  const nlohmann::json b = r.Block("final");
  ASSERT_EQ(b["M"], 3);
  EXPECT_FLOAT_EQ(b["X"][1].get<float>(), 1.6667f);
  EXPECT_FLOAT_EQ(b["Y"][1].get<float>(), 0);
  EXPECT_EQ(b["X"][2].get<float>(), 999990);
  EXPECT_FLOAT_EQ(b["X"][3].get<float>(), 3.3333f);
  EXPECT_FLOAT_EQ(b["Y"][3].get<float>(), 9.1667f);
  // The limits widened from the working frame to the whole paper.
  EXPECT_NEAR(b["XMIN"].get<float>(), -3.33333f, 1e-4);
  EXPECT_NEAR(b["XMAX"].get<float>(), 63.3333f, 1e-3);
  EXPECT_NEAR(b["YMIN"].get<float>(), -4.58333f, 1e-4);
  EXPECT_NEAR(b["YMAX"].get<float>(), 142.0833f, 1e-3);
  EXPECT_EQ(b["GRIDNX"], 7);
  EXPECT_EQ(b["PLOTW"], 10);
  EXPECT_EQ(b["RESUMESEL"], 2);
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");

  const std::vector<std::string> sent = Lines(Slurp(r.data / "LPT1.PRN"));
  auto from = [&](const std::string& line) { return std::find(sent.begin(), sent.end(), line); };
  auto lower = from("PU0,0;");
  ASSERT_NE(lower, sent.end());
  const std::vector<std::string> corner_moves = {"PU254,0;", "PU508,0;", "PU508,254;"};
  EXPECT_TRUE(std::equal(corner_moves.begin(), corner_moves.end(), lower + 1));
  const std::vector<std::string> visits = {
      "PU508,254;",  "PD",           "PD508,254;", "PU5588,254;",  "PD",
      "PD5588,254;", "PU5588,3302;", "PD",         "PD5588,3302;", "PU508,3302;",
      "PD",          "PD508,3302;",  "PU508,254;", "PD",           "PD508,254;"};
  EXPECT_NE(std::search(sent.begin(), sent.end(), visits.begin(), visits.end()), sent.end());
  const std::vector<std::string> data = {"PU508,254;", "PU762,254;",  "PU762,508;", "PU762,762;",
                                         "PD",         "PD1016,762;", "PU"};
  EXPECT_NE(std::search(sent.begin(), sent.end(), data.begin(), data.end()), sent.end());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "PU");  // ENDA

  const nlohmann::json rep = PlotterReport(r);
  ASSERT_TRUE(rep.is_object());
  EXPECT_TRUE(rep["unknown"].empty()) << rep["unknown"];
  bool drawn = false;
  for (const auto& st : rep["strokes"])
    drawn = drawn || (st[1] == 762 && st[2] == 762 && st[3] == 1016 && st[4] == 762);
  EXPECT_TRUE(drawn) << rep["strokes"];
}

// A plotter that cannot be opened: the error panel, then the device menu.
TEST(PlotterDigitising, APlotterErrorEndsAtTheDeviceMenu) {
  nlohmann::json b = Block(2, "0.001");
  b["PLOTTXT"][22] = "S";
  b["PLOTDEV"] = "COM4:9600,N,8,1,CS0,DS0";
  RunOptions o;
  o.program = "MAIN";
  o.block = b;
  o.env["DS_COM4"] = "/nonexistent/tty";
  o.keys =
      "type D\ntype Y\nkey Enter\ntype P\ntype N\nkey Enter\nkey Enter\nsnap panel\n"
      "key Enter\nsnap menu\ntype Q\n";
  const RunResult r = HeadlessRun(o);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("panel", 10, 27, 8), "ERROR = ");
  EXPECT_EQ(r.At("panel", 12, 27, 24), "PRESS RETURN TO CONTINUE");
  EXPECT_EQ(r.At("menu", 10, 20, 13), "D = DIGITIZER");
  EXPECT_EQ(r.Block("final")["M"], 0);
}

// Digitised with the virtual tablet, back in MAIN, written, read back and plotted to the
// printer port; hp2xx reads the plot.
TEST(Journey, DigitisedDrawingIsWrittenReadBackAndPlotted) {
  VirtualTablet t(kCorners +
                      "2 2 0 x3\n2 2 1 x3\n4 2 0 x3\n4 2 1 x3\n4 5 0 x3\n4 5 1 x3\n"
                      "6 3 0 x3\n6 3 2 x3\n6 3 0 hold\n",
                  {"--format", "2", "--rate", "400"});
  ASSERT_FALSE(t.slave.empty());
  const std::string write =
      "key F4\nkey W\ntype Y\nkey Enter\nkey Space\ntype TRACED\nkey Enter\nkey Enter\n"
      "type N\nkey Enter\ntype N\nkey Enter\nsnap written\n";
  const std::string read =
      "key R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Space\ntype TRACED\nkey Enter\n"
      "snap read\n";
  const std::string plot =
      "key F4\nkey P\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Enter\ntype N\nkey Enter\n"
      "snap plotted\n";
  const RunResult r =
      RunWith(Block(2, "0.001"),
              kToTablet + kCalibrate + Waits(40) + kQuit + "snap back\n" + write + read + plot, t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_TRUE(r.Has("plotted")) << r.stderr_text;
  const nlohmann::json back = r.Block("back");
  ASSERT_EQ(back["M"], 5);
  const nlohmann::json after = r.Block("read");
  ASSERT_EQ(after["M"], back["M"]);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(after["X"][i], back["X"][i]) << i;
    EXPECT_EQ(after["Y"][i], back["Y"][i]) << i;
  }
  EXPECT_FLOAT_EQ(after["X"][3].get<float>(), 37.5f);
  EXPECT_FLOAT_EQ(after["Y"][3].get<float>(), 40);
  EXPECT_EQ(after["X"][4].get<float>(), 999990);
  const std::string file = Slurp(r.data / "TRACED.DAT");
  EXPECT_TRUE(file.starts_with(" 12.5, 10\r\n 37.5, 10\r\n 37.5, 40\r\n 999990, 999990\r\n"))
      << file;
  const fs::path plot_file = r.data / "LPT1.PRN";
  ASSERT_TRUE(fs::exists(plot_file));
  EXPECT_NE(Slurp(plot_file).find("PD"), std::string::npos);
  if (std::system("command -v hp2xx > /dev/null") == 0) {
    const test::BoundedResult h = test::RunBounded(
        "hp2xx -q -m eps -f '" + (r.dir / "traced.eps").string() + "' '" + plot_file.string() + "'",
        30);
    EXPECT_EQ(h.exit_code, 0) << h.stderr_text;
    EXPECT_GT(fs::file_size(r.dir / "traced.eps"), 0U);
  }
}

class Noise : public ::testing::TestWithParam<const char*> {};

// Garbage or a line without end: nothing reaches the cursor, and nothing hangs.
TEST_P(Noise, ChangesNothing) {
  VirtualTablet t("1 1 0\n", {"--mode", GetParam(), "--rate", "400"});
  const RunResult r = RunWith(Block(2, "0.001"), kToTablet + Waits(40) + "snap noise\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("noise", 1, 69, 9), "CALIBRATE");
  EXPECT_EQ(r.At("noise", 13, 67, 14), "X=            ");
  EXPECT_EQ(r.Block("noise")["M"], 0);
}

INSTANTIATE_TEST_SUITE_P(Tablet, Noise, ::testing::Values("garbage", "overlong"));

}  // namespace
}  // namespace ds::test
