// The OPER menu through headless runs of MAIN on a drawing of two parts: a zigzag (points
// 1 to 9 between y 1 and 2) and, behind a break, a line at y 6 (11 to 13). The cursor
// starts at 5, 3.75, off the drawing, and moves with arrow keys by STEP .25 on limits
// 0..10 x 0..7.5 over the 526 x 348 drawing area: 52.6 and 46.4 pixels a unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/drawing_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::Pt;

const Pt kB{kBrk, kBrk};

const std::vector<Pt> kDrawing = {{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 2}, {7, 1},
                                  {8, 2}, {9, 1}, kB,     {1, 6}, {3, 6}, {5, 6}};

// Keys that answer a range prompt with start and end.
std::string Range(const std::string& start, const std::string& end) {
  // Every prompt reads until Enter, so a range takes two typed lines.
  return "type " + start + "\nkey Enter\ntype " + end + "\nkey Enter\n";
}
// An empty text sends Enter alone, which answers a prompt with nothing typed.
std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

class OperRun : public test::DrawingRun {
 protected:
  // The keys on the drawing in the OPER menu, then the snap "s".
  void Oper(const std::string& keys, json more = json::object()) {
    Run(test::ListBlock(1, kDrawing, std::move(more)), keys + "snap s\n");
  }
  // The block's numbers come back as doubles; both sides are narrowed to float so that they
  // compare in the precision the limits have here.
  void ExpectLimits(const json& block, double xmin, double xmax, double ymin, double ymax) const {
    EXPECT_FLOAT_EQ(block["XMIN"].get<float>(), static_cast<float>(xmin));
    EXPECT_FLOAT_EQ(block["XMAX"].get<float>(), static_cast<float>(xmax));
    EXPECT_FLOAT_EQ(block["YMIN"].get<float>(), static_cast<float>(ymin));
    EXPECT_FLOAT_EQ(block["YMAX"].get<float>(), static_cast<float>(ymax));
  }
};

// The numbers count from 1 like the entries of the drawing, hence k - 1 into the vector.
std::vector<Pt> Take(const std::vector<Pt>& list, std::initializer_list<int> ks) {
  std::vector<Pt> out;
  for (int k : ks) out.push_back(list[static_cast<std::size_t>(k - 1)]);
  return out;
}

// ---- ZOOM ----

TEST_F(OperRun, ZoomInHalvesTheWindowAboutTheCursor) {
  // Factor 2 divides the window's 10 by 7.5 units to 5 by 3.75 and centres it on the cursor (5,
  // 3.75): 5 - 2.5 = 2.5 and 3.75 - 1.875 = 1.875 are the lower limits.
  Oper("key Z\nsnap ask\n" + Answer("2"));
  EXPECT_EQ(r.At("ask", 3, 69, 11), " FAC =     ");
  ExpectLimits(b, 2.5, 7.5, 1.875, 5.625);
  ExpectList(kDrawing);
  // The plot scale must follow the window, so it is worked out from the new width of 5 and height
  // of 3.75.
  const float upi = b["PLOTUPI"].get<float>();
  EXPECT_FLOAT_EQ(b["PUNITX"].get<float>(), upi / 5.0f * b["PLOTW"].get<float>());
  EXPECT_FLOAT_EQ(b["PUNITY"].get<float>(), upi / 3.75f * b["PLOTH"].get<float>());
  // Point (4, 2) at twice the scale: 105.2 and 92.8 pixels a unit from 2.5, 1.875.
  EXPECT_EQ(Near(158, 336), 1);
  EXPECT_EQ(r.At("s", 1, 68, 12), "MENU3 (OPER)");
}

// A negative factor widens: -2 gives 20 by 15 units about the same cursor. The cursor has not
// moved, so factor 2 brings back the first window.
TEST_F(OperRun, ZoomOutAndBackGivesTheFirstWindow) {
  Oper("key Z\n" + Answer("-2") + "snap out\nkey Z\n" + Answer("2"));
  ExpectLimits(r.Block("out"), -5, 15, -3.75, 11.25);
  ExpectLimits(b, 0, 10, 0, 7.5);
}

TEST_F(OperRun, ZoomZeroGivesTheZoomCopy) {
  // The more argument sets the zoom copy apart from the present limits, so the result shows which
  // window was taken. The cursor goes to its middle, 20 / 2 and 15 / 2.
  Oper("key Z\n" + Answer("0"), {{"ZXMIN", 0}, {"ZXMAX", 20}, {"ZYMIN", 0}, {"ZYMAX", 15}});
  ExpectLimits(b, 0, 20, 0, 15);
  EXPECT_EQ(b["XCUR"], 10);
  EXPECT_EQ(b["YCUR"], 7.5);
}

// Each refusal keeps the window; a good factor after them still works.
TEST_F(OperRun, ZoomRefusalsThenAGoodFactor) {
  std::string keys;
  // Sizes below 1 are refused with either sign. 1E30 would leave a width that vanishes beside 5 in
  // single precision, making both limits equal, and -1E38 would overflow it, since 10 x 1E38 is
  // above about 3.4E38.
  const std::vector<std::string> refused = {"0.5", "-0.5", "1E30", "-1E38"};
  for (std::size_t i = 0; i < refused.size(); ++i)
    keys += "key Z\n" + Answer(refused[i]) + "snap r" + std::to_string(i) + "\n";
  Oper(keys + "key Z\n" + Answer("2"));
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(refused[i]);
    const std::string snap = "r" + std::to_string(i);
    ExpectLimits(r.Block(snap), 0, 10, 0, 7.5);
    // The count of tunes runs on through the whole session, so refusal i must show i + 1.
    EXPECT_EQ(ErrorTunes(snap), static_cast<long>(i) + 1);
  }
  ExpectLimits(b, 2.5, 7.5, 1.875, 5.625);
}

// A window a millionth of the first: the drawing far outside it is no error.
TEST_F(OperRun, ZoomFarInStillDraws) {
  Oper("key Z\n" + Answer("1E6"));
  // The width is 10 / 1E6 = 1E-5. Single precision steps by about 5E-7 near 5, hence the wide
  // tolerance.
  EXPECT_NEAR(b["XMAX"].get<double>() - b["XMIN"].get<double>(), 1e-5, 1e-6);
  EXPECT_EQ(r.At("s", 1, 68, 12), "MENU3 (OPER)");
  EXPECT_EQ(b["M"], 13);
}

TEST_F(OperRun, ZoomKeepsTheGridOnWithItsIntervals) {
  Oper("key Z\n" + Answer("2"), {{"GRIDON", 1}, {"GRIDNX", 1}, {"GRIDNY", 1}, {"DOTTED", 0}});
  EXPECT_EQ(b["GRIDON"], 1);
  EXPECT_EQ(b["GRIDNX"], 1);
  // The grid line x = 3 of the zoomed window, away from the drawing: 0.5 x 105.2 pixels in.
  EXPECT_NE(Near(53, 100), 0);
}

// ---- ROTATE ----

TEST_F(OperRun, RotateNinetyWithFractionalIndices) {
  // The indices are rounded, not cut: 1.4 gives 1 and 2.6 gives 3.
  Oper("key R\n" + Range("1.4", "2.6") + "snap ask\n" + Answer("90"));
  EXPECT_EQ(r.At("ask", 4, 69, 11), " ANGLE=    ");
  EXPECT_EQ(b["ISTART"], 1);
  EXPECT_EQ(b["IEND"], 3);
  // About the cursor (5, 3.75): (x, y) -> (5 - (y - 3.75), 3.75 + (x - 5)).
  const std::vector<Pt> turned = {{7.75, -0.25}, {6.75, 0.75}, {7.75, 1.75}};
  // For point 2, (2, 2) gives x = 5 - (2 - 3.75) = 6.75 and y = 3.75 + (2 - 5) = 0.75.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(Entry(k).x, turned[k - 1].x, 1e-5) << k;
    EXPECT_NEAR(Entry(k).y, turned[k - 1].y, 1e-5) << k;
  }
  // Point 4 lies just past the range and must stay where it was.
  ExpectPoint(4, {4, 2});
  EXPECT_EQ(Midway({6.75, 0.75}, {7.75, 1.75}), 1);
}

// ---- FILTER ----

TEST_F(OperRun, FilterEverySecondPoint) {
  Oper("key F\n" + Range("1", "9") + "snap ask\n" + Answer("2"));
  EXPECT_EQ(r.At("ask", 6, 70, 11), "INTERV=    ");
  // Interval 2 drops 3, 5 and 7. The first and last points of the range stay whatever the
  // interval, and the entries from 10 on are outside it.
  ExpectList(Take(kDrawing, {1, 2, 4, 6, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(Midway({2, 2}, {4, 2}), 1);
  // The old leg from (2, 2) to (3, 1) must be gone from the screen as well as from the list.
  EXPECT_EQ(Midway({2, 2}, {3, 1}), 0);
}

TEST_F(OperRun, FilterAcrossABreakKeepsTheLineEnds) {
  Oper("key F\n" + Range("1", "13") + Answer("1"));
  // Interval 1 keeps no inner point, so 2 to 8 and 12 go. The break splits the range into two
  // lines, each of which keeps its own two ends.
  ExpectList(Take(kDrawing, {1, 9, 10, 11, 13}));
}

TEST_F(OperRun, FilterRefusals) {
  // Three refusals: a range of only two points, an interval of 0 and an interval of 13 on nine
  // points.
  Oper("key F\n" + Range("1", "2") + Answer("1") + "snap short\nkey F\n" + Range("1", "9") +
       Answer("0") + "snap zero\nkey F\n" + Range("1", "9") + Answer("13") + "snap far\n");
  long tunes = 0;
  for (const char* snap : {"short", "zero", "far"}) {
    SCOPED_TRACE(snap);
    EXPECT_EQ(ErrorTunes(snap), ++tunes);
    EXPECT_EQ(r.Block(snap)["M"], 13);
  }
}

// ---- LENGTH ----

TEST_F(OperRun, LengthShowsEachLegAndTheTotal) {
  // The first L only sets the starting place and shows the help; each later L measures from the
  // place of the one before. Four steps of .25 make a leg of 1, and the total counts the path
  // walked, so it reaches 4 although the cursor ends where it began.
  Oper(
      "key L\nsnap help\nkey Down x4\nkey L\nsnap down\nkey Left x4\nkey L\nsnap left\n"
      "key Right x4\nkey L\nsnap right\nkey Up x4\nkey L\n");
  const std::string help[] = {"   MOVE CURSOR", "   TO THE NEXT", "   POSITION   ", "   & PRESS L"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(r.At("help", 20 + i, 67, static_cast<int>(help[i].size())), help[i]);
  struct Leg {
    const char* snap;
    const char* angle;
    const char* total;
  } legs[] = {{"down", "270.000", "1"},
              {"left", "180.000", "2"},
              {"right", "  0.000", "3"},
              {"s", " 90.000", "4"}};
  // Angles run anticlockwise from the right, so down is 270. The last leg, upwards, is read from
  // the closing snap.
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.snap);
    EXPECT_EQ(r.At(leg.snap, 19, 69, 6), "ANGLE:");
    EXPECT_EQ(r.At(leg.snap, 20, 68, 7), leg.angle);
    EXPECT_EQ(r.At(leg.snap, 21, 67, 14), "  DISTANCE:   ");
    EXPECT_EQ(r.At(leg.snap, 22, 67, 2), "1 ");
    EXPECT_EQ(r.At(leg.snap, 23, 69, 10), "TOTALS:   ");
    EXPECT_EQ(r.At(leg.snap, 24, 67, 2), std::string(leg.total) + " ");
  }
}

TEST_F(OperRun, LengthTotalStartsAgainWhenTheMenuIsEntered) {
  // F3 enters the menu again, so the next L is a first one. The two steps after it give .5, where
  // a total carried over would show 1.5.
  Oper("key L\nkey Down x4\nkey L\nkey F3\nkey L\nkey Down x2\nkey L\n");
  EXPECT_EQ(r.At("s", 22, 67, 4), ".5  ");
  EXPECT_EQ(r.At("s", 24, 67, 4), ".5  ");
}

TEST_F(OperRun, LengthRunsAnotherLetterAtOnce) {
  Oper("key L\nkey Down x4\nkey L\nkey Z\n");
  EXPECT_EQ(r.At("s", 3, 69, 11), " FAC =     ");
  EXPECT_EQ(r.At("s", 24, 67, 2), "1 ");  // the panel was not printed again
}

// ---- COPY ----

// The cursor onto point 13 (5, 6), which the lookup finds, then free above it at 5, 6.5.
const std::string kToCopyPlace = "key Up x9\nkey Up x2\n";

TEST_F(OperRun, CopyPutsTheLookedUpPointOnTheCursor) {
  // The cursor passes point 13 at 3.75 + 9 x .25 = 6 and stops at 6.5. The point stays looked up
  // after the cursor leaves it, and the copy moves by the distance between them, 0 and 0.5.
  Oper(kToCopyPlace + "key C\n" + Range("11", "13") + "snap ask\n" + Answer("Y"));
  EXPECT_EQ(r.At("ask", 8, 70, 10), "    OK?   ");
  std::vector<Pt> want = kDrawing;
  // The break before a copy is stored as kBrk + 1, which differs from the break inside the
  // drawing.
  want.push_back({kBrk + 1, kBrk + 1});
  for (const Pt& p : Take(kDrawing, {11, 12, 13})) want.push_back({p.x, p.y + 0.5});
  ExpectList(want);
  EXPECT_EQ(Midway({1, 6.5}, {3, 6.5}), 1);
  EXPECT_EQ(Midway({1, 6}, {3, 6}), 1);
}

TEST_F(OperRun, CopyAnsweredNoLeavesTheDrawing) {
  Oper(kToCopyPlace + "key C\n" + Range("11", "13") + Answer("N"));
  ExpectList(kDrawing);
  // Refusing must take the copy off the screen without damaging the original line just below it.
  EXPECT_EQ(Midway({1, 6.5}, {3, 6.5}), 0);
  EXPECT_EQ(Near({5, 6}), 1);
  EXPECT_EQ(Midway({3, 6}, {5, 6}), 1);
}

TEST_F(OperRun, CopyWithoutALookedUpPointInTheRange) {
  // The looked-up point is 13, outside 1 to 9, so there is nothing to measure the shift from.
  Oper(kToCopyPlace + "key C\n" + Range("1", "9") + "snap cinch\n");
  EXPECT_EQ(ErrorTunes("cinch"), 1);
  ExpectList(kDrawing);
}

// ---- MIRROR ----

TEST_F(OperRun, MirrorHorizontallyAndVertically) {
  // The mirror line passes through the cursor: H turns x into 10 - x, so 1 becomes 9, and V turns
  // y into 7.5 - y, so 6 becomes 1.5. The empty last answer counts as yes.
  struct Case {
    const char* mode;
    std::vector<Pt> copy;
    Pt between;
  } cases[] = {{"H", {{9, 6}, {7, 6}}, {8, 6}}, {"V", {{1, 1.5}, {3, 1.5}}, {2, 1.5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Oper("key M\n" + Range("11", "12") + "snap ask\n" + Answer(c.mode) + "snap ok\n" + Answer(""));
    EXPECT_EQ(r.At("ask", 9, 70, 11), "V OR H?    ");
    EXPECT_EQ(r.At("ok", 9, 70, 11), "    OK?    ");
    std::vector<Pt> want = kDrawing;
    want.push_back({kBrk + 1, kBrk + 1});
    want.insert(want.end(), c.copy.begin(), c.copy.end());
    ExpectList(want);
    EXPECT_EQ(Near(c.between), 1);
    EXPECT_EQ(Midway({1, 6}, {3, 6}), 1);
  }
}

TEST_F(OperRun, MirrorRefusalsAndNo) {
  // An unknown mode and a range of one point each sound the tune; the third mirror is valid and is
  // refused only at its last question.
  Oper("key M\n" + Range("11", "12") + Answer("X") + "snap mode\nkey M\n" + Range("11", "11") +
       Answer("H") + "snap one\nkey M\n" + Range("11", "12") + Answer("H") + Answer("N"));
  EXPECT_EQ(ErrorTunes("mode"), 1);
  EXPECT_EQ(ErrorTunes("one"), 2);
  EXPECT_EQ(r.Block("mode")["M"], 13);
  EXPECT_EQ(r.Block("one")["M"], 13);
  ExpectList(kDrawing);
  EXPECT_EQ(Near({8, 6}), 0);
}

// ---- EXPAND ----

TEST_F(OperRun, ExpandLeftAndUp) {
  Oper("key E\n" + Range("1", "13") + "snap h\n" + Answer("L") + "snap x\n" + Answer("1") +
       "snap v\n" + Answer("U") + "snap y\n" + Answer("0.5"));
  EXPECT_EQ(r.At("h", 10, 68, 12), "  L OR R?   ");
  EXPECT_EQ(r.At("x", 10, 70, 11), "X =?       ");
  EXPECT_EQ(r.At("v", 10, 70, 9), "U OR D?  ");
  EXPECT_EQ(r.At("y", 10, 70, 11), "Y =?       ");
  std::vector<Pt> want;
  for (const Pt& p : kDrawing) {
    // Breaks are carried over unchanged, since shifting one would turn it into an ordinary point.
    if (p.x == kBrk) {
      want.push_back(p);
      continue;
    }
    // Only points strictly beyond the cursor move: those at x = 5 keep their x. Point 11 goes from
    // (1, 6) to (0, 6.5), while point 1 goes to (0, 1) because it lies below the cursor.
    want.push_back({p.x < 5 ? p.x - 1 : p.x, p.y > 3.75 ? p.y + 0.5 : p.y});
  }
  ExpectList(want);
  EXPECT_EQ(Midway({0, 6.5}, {2, 6.5}), 1);
}

}  // namespace
}  // namespace ds
