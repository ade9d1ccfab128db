// The DRAW menu and its measurements through headless runs of MAIN: the cursor moved with
// arrow keys by STEP, the commands typed as a user types them, and the list, the panel
// and the pixels read back from the dumps. The block resumes the DRAW menu on limits
// 0..10 x 0..7.5 over the 526 x 348 drawing area: 52.6 and 46.4 pixels a unit.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/png.h"
#include "support/drawing_run.h"
#include "support/golden.h"

namespace ds {
namespace {

using nlohmann::json;
using test::RunMain;
using test::RunResult;

using test::Pt;
using test::Px;
using test::Py;
using DrawRun = test::DrawingRun;

json WithList(const std::vector<Pt>& entries, json more = json::object()) {
  return test::ListBlock(4, entries, std::move(more));
}

// ---- Lines and points ----

TEST_F(DrawRun, ThreeLinesAfterAPointGiveABreakThreePointsAndTwoLines) {
  Run(WithList({{2, 2}}), "key L\nkey Right x4\nkey L\nkey Up x4\nkey L\nkey Left x8\nsnap s\n");
  ASSERT_EQ(M(), 5);
  EXPECT_TRUE(PlainBreak(2));
  ExpectPoint(3, {5, 3.75});
  ExpectPoint(4, {6, 3.75});
  ExpectPoint(5, {6, 4.75});
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 1);
  EXPECT_EQ(Midway({6, 3.75}, {6, 4.75}), 1);
  EXPECT_EQ(Midway({2, 2}, {5, 3.75}), 0);  // the break lifts the pen
}

TEST_F(DrawRun, LineOnTheLastPointGoesOnFromItWithoutAddingOne) {
  Run(WithList({{1, 1}, {5, 3.75}}),
      "key L\nsnap first\nkey Right x4\nkey L\nkey Left x8\nsnap s\n");
  EXPECT_EQ(r.Block("first")["M"], 2);
  ASSERT_EQ(M(), 3);
  ExpectPoint(3, {6, 3.75});
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 1);
}

TEST_F(DrawRun, TwoPointsGiveBreakPointBreakPoint) {
  Run(WithList({{2, 2}}), "key P\nkey Right x4\nkey P\nkey Left x8\nsnap s\n");
  ASSERT_EQ(M(), 5);
  EXPECT_TRUE(PlainBreak(2));
  ExpectPoint(3, {5, 3.75});
  EXPECT_TRUE(PlainBreak(4));
  ExpectPoint(5, {6, 3.75});
  EXPECT_EQ(Near(Px(5), Py(3.75)), 1);
  EXPECT_EQ(Near(Px(6), Py(3.75)), 1);
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 0);
}

TEST_F(DrawRun, PointAfterALineJoinsItButShowsTheLineOnlyAfterARedraw) {
  Run(WithList({{2, 2}}), "key L\nkey Right x4\nkey P\nkey Left x8\nsnap joined\nkey $\nsnap s\n");
  const json joined = r.Block("joined");
  ASSERT_EQ(joined["M"], 4);
  EXPECT_EQ(joined["X"][2], kBrk);
  EXPECT_FLOAT_EQ(joined["X"][4].get<float>(), 6);  // no break before the P point
  const auto before = platform::ReadPng(r.out / "joined.png");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->pixels[static_cast<std::size_t>(Py(3.75)) * 640 + Px(5.5)], 0);
  EXPECT_EQ(M(), 4);
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 1);
}

TEST_F(DrawRun, RetryAfterAPointRemovesItAndItsBreak) {
  Run(WithList({{1, 1}, {2, 2}}), "key P\nsnap point\nkey R\nsnap s\n");
  EXPECT_EQ(r.Block("point")["M"], 4);
  ASSERT_EQ(M(), 2);
  ExpectPoint(2, {2, 2});
  EXPECT_FLOAT_EQ(b["XCUR"].get<float>(), 2);  // the cursor on the new last point
  EXPECT_FLOAT_EQ(b["YCUR"].get<float>(), 2);
  EXPECT_EQ(Pixel(Px(5), Py(3.75)), 0);
  EXPECT_EQ(Midway({1, 1}, {2, 2}), 1);
}

// ---- Box, select, grid ----

TEST_F(DrawRun, BoxAfterAPenRecordReusesIt) {
  Run(WithList({{1, 1}, {kBrk + 3, kBrk + 1}}),
      "key B\nkey Right x4\nkey Up x4\nkey B\nkey Enter\nsnap box\nkey $\nkey Left x12\nsnap s\n");
  EXPECT_EQ(r.Block("box")["M"], 7);
  ASSERT_EQ(M(), 7);
  EXPECT_EQ(Entry(2).x, kBrk + 3);  // the record stays and carries the box's pen
  EXPECT_EQ(Entry(2).y, kBrk + 1);
  const Pt corners[] = {{5, 3.75}, {5, 4.75}, {6, 4.75}, {6, 3.75}, {5, 3.75}};
  for (int k = 0; k < 5; ++k) ExpectPoint(3 + k, corners[k]);
  // Redrawn, the box comes out in pen 3.
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 3);
  EXPECT_EQ(Midway({6, 3.75}, {6, 4.75}), 3);
}

TEST_F(DrawRun, SelectOnTheFirstPointOfALineRewritesItsBreak) {
  Run(WithList({{1, 1}, {kBrk, kBrk}, {5, 3.75}, {6, 3.75}}),
      "key S\ntype 2\nkey Enter\nkey Enter\nkey Left x8\nsnap s\n");
  ASSERT_EQ(M(), 4);
  EXPECT_EQ(Entry(2).x, kBrk + 2);
  EXPECT_EQ(Entry(2).y, kBrk + 1);
  EXPECT_EQ(Midway({5, 3.75}, {6, 3.75}), 2);
}

TEST(DrawGrid, IntervalAnswers) {
  struct Case {
    const char* name;
    std::string x_answer, y_answer;
    int gridon;
    double gridnx, gridny;
    bool beep;
  };
  const Case cases[] = {
      {"negative gives 1", "-3", "-3", 1, 1, 1, false},
      {"empty keeps the interval", "", "", 1, 2, 0.5, false},
      {"below one pixel is refused", ".001", "1", 0, 2, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = [](const std::string& text) {
      return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
    };
    const RunResult r =
        RunMain(WithList({}, {{"GRIDNX", 2}, {"GRIDNY", 0.5}}),
                "key G\nkey Enter\n" + answer(c.x_answer) + answer(c.y_answer) + "snap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    const json b = r.Block("s");
    EXPECT_EQ(b["GRIDON"], c.gridon);
    EXPECT_FLOAT_EQ(b["GRIDNX"].get<float>(), static_cast<float>(c.gridnx));
    EXPECT_FLOAT_EQ(b["GRIDNY"].get<float>(), static_cast<float>(c.gridny));
    bool beep = false;
    for (const std::string& t : r.Tones("s")) beep = beep || t.find(" 800 ") != std::string::npos;
    EXPECT_EQ(beep, c.beep);
  }
}

// ---- Measurement, circles and arcs ----

TEST_F(DrawRun, BoxFromOneOneToFourThreeShowsAreaSixAndPerimeterTen) {
  Run(WithList({}, {{"XCUR", 1}, {"YCUR", 1}, {"STEP", 1}}),
      "key B\nkey Right x3\nkey Up x2\nkey B\nsnap s\nkey Enter\n");
  EXPECT_EQ(r.At("s", 19, 68, 5), "AREA:");
  EXPECT_EQ(r.At("s", 20, 67, 3), "6  ");
  EXPECT_EQ(r.At("s", 21, 68, 10), "PERIMETER:");
  EXPECT_EQ(r.At("s", 22, 67, 3), "10 ");
  EXPECT_EQ(r.At("s", 6, 70, 10), "    OK?   ");
}

TEST_F(DrawRun, CircleThroughTheMenu) {
  Run(WithList({{2, 2}}), "key C\nkey Right x4\nkey C\nsnap ask\nkey Enter\nkey Left x8\nsnap s\n");
  EXPECT_EQ(r.At("ask", 7, 70, 10), "    OK?   ");
  EXPECT_EQ(r.At("ask", 20, 67, 8), "3.14159 ");
  EXPECT_EQ(r.At("ask", 22, 67, 8), "6.28318 ");
  EXPECT_EQ(r.At("ask", 23, 68, 7), "RADIUS:");
  EXPECT_EQ(r.At("ask", 24, 67, 2), "1 ");
  // One inch on the plot: 2 pi x 12 + 2 points after the break, closed on the first.
  EXPECT_TRUE(PlainBreak(2));
  EXPECT_NEAR(M() - 2, 2 * 3.14159 * 12 + 2, 1);
  for (int k = 3; k <= M(); ++k)
    EXPECT_NEAR(std::hypot(Entry(k).x - 5, Entry(k).y - 3.75), 1, 1e-5) << k;
  ExpectPoint(M(), Entry(3));
  for (const Pt p : {Pt{6, 3.75}, Pt{5, 4.75}, Pt{4, 3.75}, Pt{5, 2.75}})
    EXPECT_EQ(Near(Px(p.x), Py(p.y)), 1) << p.x << "," << p.y;
  EXPECT_EQ(Pixel(Px(5), Py(3.75)), 0);  // the centre mark went
}

TEST_F(DrawRun, CircleAnsweredNoLeavesNothing) {
  Run(WithList({{2, 2}}), "key C\nkey Right x4\nkey C\ntype N\nkey Enter\nkey Left x8\nsnap s\n");
  EXPECT_EQ(M(), 1);
  EXPECT_EQ(Near(Px(5), Py(4.75)), 0);
}

// A from (4, 3.75) to (6, 3.75); three centre steps up, "*" for the other part, "-" and
// one step back down: the centre ends at (5, 4.25) with the lower arc.
const char* const kArcKeys =
    "key Left x4\nkey A\nkey Right x8\nkey A\nkey Enter\nkey Enter\nkey Enter\nsnap up\n"
    "key *\nsnap other\nkey -\nkey Enter\nsnap down\nkey Q\nsnap ask\n";

TEST_F(DrawRun, ArcThroughTheMenu) {
  Run(WithList({{2, 2}}), std::string(kArcKeys) + "key Enter\nkey Left x8\nsnap s\n");
  // The values shown while stepping: radius, then the two angles in degrees.
  EXPECT_EQ(r.At("up", 14, 67, 14), "R=      1.2500");
  EXPECT_EQ(r.At("up", 15, 67, 13), "A1=   323.130");
  EXPECT_EQ(r.At("up", 16, 67, 13), "A2=   216.870");
  EXPECT_EQ(r.At("other", 15, 67, 13), "A1=   216.870");
  EXPECT_EQ(r.At("other", 16, 67, 13), "A2=   323.130");
  EXPECT_EQ(r.At("down", 14, 67, 14), "R=      1.1180");
  EXPECT_EQ(r.Block("up")["MENU"], 5);
  EXPECT_EQ(r.At("ask", 8, 70, 10), "    OK?   ");
  // The preview of the upper arc passed over the top; the kept arc is the lower one.
  const auto up = platform::ReadPng(r.out / "up.png");
  ASSERT_TRUE(up.has_value());
  const int top = Py(4.5 + 1.25);
  bool lit = false;
  for (int y = top - 1; y <= top + 1; ++y) lit = lit || up->pixels[y * 640 + Px(5)] != 0;
  EXPECT_TRUE(lit);
  ASSERT_GT(M(), 10);
  EXPECT_TRUE(PlainBreak(2));
  EXPECT_NEAR(Entry(3).x, 4, 1e-4);
  EXPECT_NEAR(Entry(3).y, 3.75, 1e-4);
  ExpectPoint(M(), {6, 3.75});  // exactly the second pick
  for (int k = 3; k <= M(); ++k) {
    EXPECT_NEAR(std::hypot(Entry(k).x - 5, Entry(k).y - 4.25), std::hypot(1, 0.5), 1e-4) << k;
    EXPECT_LE(Entry(k).y, 3.75 + 1e-4) << k;
  }
  EXPECT_EQ(Near(Px(5), Py(4.25 - std::hypot(1, 0.5))), 1);
  EXPECT_EQ(Near(Px(5), Py(5.75)), 0);  // the preview was erased
}

// The stepping keys' help fills rows 20 to 24 of the panel and nothing beyond it.
TEST_F(DrawRun, ArcSteppingHelpStaysInsideThePanel) {
  Run(WithList({{2, 2}}), std::string(kArcKeys) + "key Enter\nsnap s\n");
  const std::vector<std::string> help = {" Q  =QUIT    ", "RTN =ARC STEP ", " -  =DIRECTION",
                                         " *  =REVERSE  ", "NUM =STEP SZ."};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(r.At("up", 20 + i, 67, 14), help[i] + std::string(14 - help[i].size(), ' '));
  for (int row = 20; row <= 25; ++row)
    EXPECT_EQ(r.At("up", row, 1, 66), std::string(66, ' ')) << row;
}

TEST_F(DrawRun, ArcAnsweredNoLeavesNothing) {
  Run(WithList({{2, 2}}), std::string(kArcKeys) + "type N\nkey Enter\nsnap s\n");
  EXPECT_EQ(M(), 1);
  const int added = r.Block("ask")["M"].get<int>();
  ASSERT_GT(added, 10);
  // The dump shows a few entries past M: they held the arc and are zero now.
  const int shown = static_cast<int>(b["X"].size()) - 1;
  ASSERT_GE(shown, 4);
  for (int k = 2; k <= shown; ++k) EXPECT_EQ(Entry(k).x, 0) << k;
  EXPECT_EQ(Near(Px(5), Py(4.25 - std::hypot(1, 0.5))), 0);
}

// The centre stepped beyond the right edge: the larger part of the preview runs off the
// drawing area and stops at its frame.
TEST_F(DrawRun, ArcPreviewIsClippedToTheDrawingArea) {
  Run(WithList({}, {{"XCUR", 8}, {"YCUR", 2}, {"STEP", 1}}),
      "key A\nkey Up x3\nkey A\nkey Enter\nkey Enter\nkey Enter\nkey *\nsnap s\nkey Q\nkey "
      "Enter\n");
  int inside = 0, beyond = 0;
  for (int y = 1; y < 348; ++y) {
    for (int x = 480; x <= 526; ++x) inside += Pixel(x, y) == 1;
    for (int x = 528; x < 640; ++x) beyond += Pixel(x, y) == 1;
  }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(beyond, 0);
}

// ---- Redraw ----

TEST_F(DrawRun, EscapeDuringARedrawGivesAPartialPlotAndAFullRedrawClearsIt) {
  std::vector<Pt> zigzag;
  for (int i = 0; i < 300; ++i) zigzag.push_back({0.5 + i * 0.03, i % 2 == 0 ? 1.0 : 6.0});
  Run(WithList(zigzag), "burst $ Esc\nsnap partial\nkey $\nsnap s\n");
  EXPECT_EQ(r.At("partial", 24, 68, 12), "Partial Plot");
  const auto partial = platform::ReadPng(r.out / "partial.png");
  ASSERT_TRUE(partial.has_value());
  // The last segment was never reached, and the full redraw draws it.
  const int x_last = Px((zigzag[298].x + zigzag[299].x) / 2);
  for (int dx = -1; dx <= 1; ++dx)
    EXPECT_EQ(partial->pixels[static_cast<std::size_t>(Py(3.5)) * 640 + x_last + dx], 0);
  EXPECT_EQ(r.At("s", 24, 68, 12), std::string(12, ' '));
  EXPECT_EQ(Near(x_last, Py(3.5)), 1);
}

// ---- Pictures ----

// Every line type in pens 1 to 8 and pens 9 to 15 beside them, on limits smaller than the
// drawing so that every stroke is clipped, first with the dotted grid, then the solid one.
TEST(DrawPicture, LineTypesPensGridsAndClipping) {
  std::vector<Pt> list;
  for (int t = 1; t <= 8; ++t) {
    list.push_back({kBrk + t, kBrk + t});
    list.push_back({0, 0.7 * t});
    list.push_back({10, 0.7 * t + 0.6});
  }
  for (int p = 9; p <= 15; ++p) {
    list.push_back({kBrk + p, kBrk + 1});
    list.push_back({p - 7.5, 0});
    list.push_back({p - 7.2, 8});
  }
  const json block = WithList(list, {{"XMIN", 1},
                                     {"XMAX", 9},
                                     {"YMIN", 1},
                                     {"YMAX", 7},
                                     {"XCUR", 5},
                                     {"YCUR", 4},
                                     {"GRIDON", 1},
                                     {"DOTTED", 1},
                                     {"GRIDNX", 1},
                                     {"GRIDNY", 1}});
  const RunResult r = RunMain(
      block, "snap dotted\nkey G\nkey G\ntype N\nkey Enter\nkey Enter\nkey Enter\nsnap solid\n");
  for (const char* snap : {"dotted", "solid"}) {
    SCOPED_TRACE(snap);
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    const auto frame = platform::ReadPng(r.out / (std::string(snap) + ".png"));
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(test::MatchesGolden(
        *frame,
        std::filesystem::path(DS_SOURCE_DIR) / "tests/golden/draw" / (std::string(snap) + ".png")));
  }
  EXPECT_EQ(r.Block("dotted")["DOTTED"], 1);
  EXPECT_EQ(r.Block("solid")["DOTTED"], 0);
  EXPECT_EQ(r.Block("solid")["GRIDON"], 1);
}

}  // namespace
}  // namespace ds
