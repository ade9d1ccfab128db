// The OPER menu's arithmetic and commands on an editor over a scripted machine: the zoomed
// window, the turn, the filter's marks and compaction, the expansion, and what the commands
// leave in the list, the limits and on the screen. Limits 0..10 x 0..10 on a 500 x 300
// area (50 and 30 pixels a unit).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/limits.h"
#include "commands/oper_menu.h"
#include "editor/editor.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"

namespace ds {
namespace {

using List = test::Entries;
constexpr Single kB = kBrk;
// The speaker log is compared with this text as a whole, so a change to the error tune has to be
// made here as well.
constexpr const char* kTune = "L6MSO0A+P10L2C+";

// ---- The zoomed window ----

void ExpectWindow(const Window& got, const Window& want) {
  // These comparisons allow a few units in the last place, since the limits come from single
  // arithmetic.
  EXPECT_FLOAT_EQ(got.xmin, want.xmin);
  EXPECT_FLOAT_EQ(got.xmax, want.xmax);
  EXPECT_FLOAT_EQ(got.ymin, want.ymin);
  EXPECT_FLOAT_EQ(got.ymax, want.ymax);
}

// A positive f zooms in and a negative one zooms out; xc and yc become the centre of the wanted
// window.
struct ZoomCase {
  const char* name;
  Single f, xc, yc;
  Window want;
};

// The size is divided by f going in and multiplied by its amount going out: 10 by 8 with f = 2
// gives 5 by 4, with f = -2 it gives 20 by 16. Factors 1 and -1 keep the size and only move the
// centre.
TEST(ZoomedWindow, KeepsTheShapeAndCentresOnTheCursor) {
  const Window w{0, 10, 0, 8};
  const ZoomCase cases[] = {
      {"in at the centre", 2, 5, 4, {2.5f, 7.5f, 2, 6}},
      {"in at a corner", 2, 0, 0, {-2.5f, 2.5f, -2, 2}},
      {"out at the centre", -2, 5, 4, {-5, 15, -4, 12}},
      {"out off centre", -1, 1, 1, {-4, 6, -3, 5}},
      {"by one", 1, 3, 3, {-2, 8, -1, 7}},
  };
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectWindow(ZoomedWindow(w, c.f, c.xc, c.yc), c.want);
  }
}

TEST(ZoomedWindow, OutThenInAtTheCentreGivesTheFirstWindowBack) {
  const Window w{0, 10, 0, 7.5f};
  ExpectWindow(ZoomedWindow(ZoomedWindow(w, -2, 5, 3.75f), 2, 5, 3.75f), w);
}

// A result beyond the single range is not a window: all four limits 0, never infinities.
TEST(ZoomedWindow, AnOverflowGivesAllFourLimitsZero) {
  const Window w{0, 10, 0, 7.5f};
  // With -4e37 the width would be 10 * 4e37 = 4e38, beyond the largest single of about 3.4e38,
  // while the height of 3e38 would still fit. One axis that overflows is enough to make all four
  // limits 0.
  for (Single f : {-1e38f, -std::numeric_limits<Single>::infinity(), -4e37f}) {
    SCOPED_TRACE(f);
    ExpectWindow(ZoomedWindow(w, f, 5, 3.75f), Window{});
  }
}

// The width would be 1e-29, far below the spacing of singles near 5, so both limits of an axis
// round to the same number. The function returns that window; refusing it is left to the zoom
// command.
TEST(ZoomedWindow, AHugeFactorInGivesAWindowWithoutExtent) {
  const Window z = ZoomedWindow({0, 10, 0, 7.5f}, 1e30f, 5, 3.75f);
  EXPECT_EQ(z.xmax - z.xmin, 0);
  EXPECT_EQ(z.ymax - z.ymin, 0);
}

// ---- Arithmetic on the list ----

class ListArithmetic : public ::testing::Test {
 protected:
  ListArithmetic() : b(test::BasicBlock({.maxpts = 40})) {}
  void Set(const List& entries) {
    int k = 1;
    for (const auto& [x, y] : entries) {
      b.X[k] = x;
      b.Y[k] = y;
      // Each screen entry carries the number of its point, so a test can tell after a compaction
      // which point the entry came from.
      b.SX[k] = static_cast<Integer>(k);
      ++k;
    }
    b.M = static_cast<Single>(entries.size());
  }
  List Entries() const {
    List out;
    for (int k = 1; k <= b.M; ++k) out.emplace_back(b.X[k], b.Y[k]);
    return out;
  }
  SharedBlock b;
  // The caller owns the marks and hands them to FilterRange. Tests pass the same vector for
  // several lists, so marks left from one call must not count in the next.
  std::vector<char> marks;
};

// The x of each point is its entry number, so the list left by a filter reads as the numbers of
// the entries kept.
List Numbered(std::initializer_list<int> ks) {
  List out;
  for (int k : ks) out.emplace_back(static_cast<Single>(k), 0.0f);
  return out;
}

// The range includes both its ends and the angle is in radians, hence the factor on 90. The break
// is compared exactly, because turning it even slightly would make it an ordinary point.
TEST_F(ListArithmetic, RotateTurnsCounterClockwiseAndLeavesBreaks) {
  Set({{1, 0}, {kB, kB}, {3, 2}});
  RotatePoints(b, 1, 3, static_cast<Single>(90 * 0.01745329252), 0, 0);
  EXPECT_NEAR(b.X[1], 0, 1e-6);
  EXPECT_NEAR(b.Y[1], 1, 1e-6);
  EXPECT_EQ(b.X[2], kB);
  EXPECT_EQ(b.Y[2], kB);
  EXPECT_NEAR(b.X[3], -2, 1e-6);
  EXPECT_NEAR(b.Y[3], 3, 1e-6);
}

// The point lies one unit right of the centre (1, 1), so half a turn puts it one unit left, at (0,
// 1).
TEST_F(ListArithmetic, RotateAboutAnotherCentre) {
  Set({{2, 1}});
  RotatePoints(b, 1, 1, static_cast<Single>(180 * 0.01745329252), 1, 1);
  EXPECT_NEAR(b.X[1], 0, 1e-6);
  EXPECT_NEAR(b.Y[1], 1, 1e-6);
}

struct FilterCase {
  const char* name;
  List list;
  int first, last, n;
  List want;
};

// The count starts at the first entry of the range. Over 1..9 with n = 2 it meets 3, 5, 7 and 9,
// and 9 stays because it ends the range. Over 2..8 with n = 3 it meets 5 and 8, and only 5 goes.
TEST_F(ListArithmetic, FilterDropsEveryNthPointButLineEndsAndBreakSides) {
  const FilterCase cases[] = {
      {"every second", Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9}), 1, 9, 2,
       Numbered({1, 2, 4, 6, 8, 9})},
      {"every point", Numbered({1, 2, 3, 4, 5}), 1, 5, 1, Numbered({1, 5})},
      {"every third, inside the list", Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9}), 2, 8, 3,
       Numbered({1, 2, 3, 4, 6, 7, 8, 9})},
      {"across a break",
       {{1, 0}, {2, 0}, {3, 0}, {kB, kB}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
       1,
       8,
       1,
       {{1, 0}, {3, 0}, {kB, kB}, {5, 0}, {8, 0}}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.list);
    const int removed = FilterRange(b, marks, c.first, c.last, c.n);
    EXPECT_EQ(removed, static_cast<int>(c.list.size() - c.want.size()));
    EXPECT_EQ(Entries(), c.want);
  }
}

TEST_F(ListArithmetic, FilterMovesTheScreenEntriesWithTheirPoints) {
  Set(Numbered({1, 2, 3, 4, 5}));
  FilterRange(b, marks, 1, 5, 2);
  EXPECT_EQ(b.SX[3], 4);  // entry 4 moved down to 3, its screen entry with it
}

TEST_F(ListArithmetic, FilterKeepsTheRememberedRangeOnItsEntries) {
  Set(Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  struct Case {
    Single start, end, want_start, want_end;
  } cases[] = {{1, 9, 1, 6}, {5, 10, 4, 7}, {2, 4, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Set(Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    b.LASTSTART = c.start, b.LASTEND = c.end;
    FilterRange(b, marks, 1, 9, 2);  // removes 3, 5 and 7
    EXPECT_EQ(b.LASTSTART, c.want_start);
    EXPECT_EQ(b.LASTEND, c.want_end);
  }
}

// A coordinate that equals the negated break value is a coordinate, not a removal mark.
TEST_F(ListArithmetic, FilterKeepsAPointWhoseXIsTheNegatedBreakValue) {
  Set({{1, 0}, {2, 0}, {-kB, 7}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
  const int removed = FilterRange(b, marks, 1, 7, 3);  // marks 4 only
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(Entries(), (List{{1, 0}, {2, 0}, {-kB, 7}, {5, 0}, {6, 0}, {7, 0}}));
}

// The letters h and v choose the side of the cursor that moves, R or L across and U or D upwards
// or downwards; dx and dy are the distances.
struct ExpandCase {
  const char* name;
  char h;
  Single dx;
  char v;
  Single dy;
  List want;
};

// The axes are handled apart, about the cursor at (5, 5). For left and down, (1, 9) has only its x
// on the moving side, so it becomes (-1, 9). The break keeps its value in every case.
TEST_F(ListArithmetic, ExpandMovesThePointsBeyondTheCursor) {
  const List list = {{1, 1}, {kB, kB}, {9, 9}, {1, 9}};
  const ExpandCase cases[] = {
      {"right and up", 'R', 2, 'U', 3, {{1, 1}, {kB, kB}, {11, 12}, {1, 12}}},
      {"left and down", 'L', 2, 'D', 3, {{-1, -2}, {kB, kB}, {9, 9}, {-1, 9}}},
      {"left by nothing", 'L', 0, 'U', 1, {{1, 1}, {kB, kB}, {9, 10}, {1, 10}}},
      {"other letters", 'X', 5, 'Q', 5, list},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Set(list);
    ExpandPoints(b, 1, 4, c.h, c.dx, c.v, c.dy, 5, 5);
    EXPECT_EQ(Entries(), c.want);
  }
}

// ---- The commands ----

class OperTest : public test::EditorFixture {
 protected:
  // The plot size and the units per inch feed the plot scale checked after a zoom, and the Z
  // limits are the copy that a zoom of 0 brings back.
  OperTest() {
    b.MAXPTS = 40;
    b.MENU = 3;
    b.PLOTW = 10, b.PLOTH = 10, b.PLOTUPI = 1000;
    b.ZXMIN = 0, b.ZXMAX = 10, b.ZYMIN = 0, b.ZYMAX = 10;
    b.GRIDNX = 1, b.GRIDNY = 1;
  }
  // The cursor in the block and the editor's picked point are set alike, so a command finds the
  // same place through either.
  void At(Single x, Single y) {
    b.XCUR = e.XPICK = x;
    b.YCUR = e.YPICK = y;
  }
  void Keys(const std::string& text) { backend->Type(text); }
  List Entries() const {
    List out;
    for (int k = 1; k <= b.M; ++k) out.emplace_back(b.X[k], b.Y[k]);
    return out;
  }
  // The error tune sounded since the last Listen.
  bool Tune() {
    const auto& log = m.speaker().log();
    for (std::size_t i = heard_; i < log.size(); ++i)
      if (log[i].what == kTune) return true;
    return false;
  }
  // The log keeps growing within a test. A loop calls this before each case, or the tune of an
  // earlier case would pass for the present one.
  void Listen() { heard_ = m.speaker().log().size(); }
  std::size_t heard_ = 0;
  std::string Text(int row, int col, int len) {
    return test::ScreenText(m.screen(), row, col, len);
  }
  // Screen rows count downwards, so y is taken from 300: the point (8.5, 2) is pixel (425, 240).
  int Pixel(Single x, Single y) {
    return m.screen().Point(static_cast<int>(x * 50), static_cast<int>(300 - y * 30));
  }
  Window Limits() const { return {b.XMIN, b.XMAX, b.YMIN, b.YMAX}; }
};

TEST_F(OperTest, ZoomInSetsTheLimitsThePlotScaleAndShowsThem) {
  At(5, 5);
  Keys("2\r");
  e.OperZoom();
  ExpectWindow(Limits(), {2.5f, 7.5f, 2.5f, 7.5f});
  // The plot is 10 wide and the new window 5, so a drawing unit takes 2, times PLOTUPI: 2000.
  EXPECT_FLOAT_EQ(b.PUNITX, 10.0f / 5 * 1000);
  EXPECT_FLOAT_EQ(b.PUNITY, 10.0f / 5 * 1000);
  EXPECT_EQ(b.NEXTMENU, 0);  // the section tail redraws
  EXPECT_EQ(b.ZXMAX, 10);    // the zoom copy stays
}

TEST_F(OperTest, ZoomShowsTheNewLimitsWithoutAskingToChangeThem) {
  At(0, 0);
  Keys("-2\r");
  e.OperZoom();
  EXPECT_EQ(Text(1, 71, 7), "CURRENT");
  EXPECT_EQ(Text(2, 70, 9), "XY LIMITS");
  const char* names[] = {"XMIN:", "XMAX:", "YMIN:", "YMAX:"};
  // A number that is not negative is shown with a blank in the place of the sign, so both forms
  // fill four columns.
  const char* values[] = {"-10 ", " 10 ", "-10 ", " 10 "};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(3 + 2 * i, 70, 5), names[i]);
    EXPECT_EQ(Text(4 + 2 * i, 67, 4), values[i]);
  }
  EXPECT_EQ(Text(18, 69, 10), "          ");  // no "CHANGE THE" question
  EXPECT_EQ(e.lim.LIMMODE, 0);
}

// The cursor starts outside the copied window, so it has to move: the centre of 1..5 by 2..4 is
// (3, 3).
TEST_F(OperTest, ZoomZeroGivesTheZoomCopyAndTheCursorItsCentre) {
  b.ZXMIN = 1, b.ZXMAX = 5, b.ZYMIN = 2, b.ZYMAX = 4;
  At(9, 9);
  Keys("0\r");
  e.OperZoom();
  ExpectWindow(Limits(), {1, 5, 2, 4});
  EXPECT_EQ(b.XCUR, 3);
  EXPECT_EQ(b.YCUR, 3);
}

// Zero lies between these bounds too, but it has a meaning of its own, the return to the zoom
// copy, and is not refused.
TEST_F(OperTest, ZoomRefusesFactorsBetweenMinusOneAndOne) {
  for (const char* f : {"0.5\r", "-.5\r"}) {
    SCOPED_TRACE(f);
    Listen();
    At(5, 5);
    Keys(f);
    e.OperZoom();
    EXPECT_TRUE(Tune());
    ExpectWindow(Limits(), {0, 10, 0, 10});
  }
}

// A window that overflows or has no extent keeps the old one and shows the menu again.
TEST_F(OperTest, ZoomWithoutAWindowKeepsTheOldOne) {
  for (const char* f : {"1E30\r", "-1E38\r"}) {
    SCOPED_TRACE(f);
    Listen();
    // The previous round left 3 here. Resetting it shows that this round's refusal asked for the
    // menu again.
    b.NEXTMENU = 0;
    At(5, 5);
    Keys(f);
    e.OperZoom();
    EXPECT_TRUE(Tune());
    EXPECT_EQ(Limits().xmin, 0);
    ExpectWindow(Limits(), {0, 10, 0, 10});
    EXPECT_EQ(Limits().ymax, 10);
    EXPECT_EQ(b.NEXTMENU, 3);
  }
}

// The grid's switch-off cleared the screen: the refused zoom must have it redrawn.
TEST_F(OperTest, ZoomRefusedWithTheGridOnRedrawsAndKeepsTheGrid) {
  b.GRIDON = 1;
  At(5, 5);
  Keys("-1E38\r");
  e.OperZoom();
  EXPECT_EQ(b.NEXTMENU, 0);
  EXPECT_EQ(b.GRIDON, 1);
}

TEST_F(OperTest, ZoomSwitchesTheGridOnAgainForTheNewWindow) {
  b.GRIDON = 1;
  b.GRIDNX = 2, b.GRIDNY = 1;
  At(5, 5);
  Keys("2\r");
  e.OperZoom();
  EXPECT_EQ(b.GRIDON, 1);
  EXPECT_EQ(b.GRIDNX, 2);
  EXPECT_FLOAT_EQ(e.GRIDCX, 2.5f);  // 5 units across in intervals of 2
  EXPECT_FLOAT_EQ(e.GRIDCY, 5);
}

// The range is rounded and not cut: 2.6 becomes 3, so the third point turns as well. About (1, 5)
// a quarter turn takes (2, 5) to (1, 6) and (3, 5) to (1, 7), while entry 5 is outside the range.
TEST_F(OperTest, RotateRoundsTheRangeAndTurnsAboutTheCursor) {
  SetList({{1, 5}, {2, 5}, {3, 5}, {kB, kB}, {4, 4}});
  At(1, 5);
  Keys("1.4\r2.6\r90\r");
  e.OperRotate();
  EXPECT_EQ(b.ISTART, 1);
  EXPECT_EQ(b.IEND, 3);
  EXPECT_NEAR(b.X[2], 1, 1e-5);
  EXPECT_NEAR(b.Y[2], 6, 1e-5);
  EXPECT_NEAR(b.X[3], 1, 1e-5);
  EXPECT_NEAR(b.Y[3], 7, 1e-5);
  EXPECT_EQ(b.X[5], 4);
}

// Entries 1 and 2 have nothing between them to remove, a step of 0 never advances, and from 3 a
// step of 3 reaches 6, past the end at 5.
TEST_F(OperTest, FilterRefusals) {
  SetList({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  for (const char* keys : {"1\r2\r1\r", "1\r5\r0\r", "3\r5\r3\r"}) {
    SCOPED_TRACE(keys);
    Listen();
    Keys(keys);
    e.OperFilter();
    EXPECT_TRUE(Tune());
    EXPECT_EQ(b.M, 5);
  }
}

// The reference point (1, 1) goes to (6, 6), so the copy is shifted by (5, 5). Entry 4 separates
// it from the source with the source's own pen record, which makes 3 + 1 + 3 = 7 entries.
TEST_F(OperTest, CopyPlacesTheReferencePointOnTheCursorBehindAPenRecord) {
  SetList({{kBrk + 3, kBrk + 2}, {1, 1}, {2, 1}});
  b.IU = 2;  // the point looked up last; the cursor is elsewhere
  At(6, 6);
  Keys("1\r3\rY\r");
  e.OperCopy();
  ASSERT_EQ(b.M, 7);
  EXPECT_EQ(b.X[4], kBrk + 3);
  EXPECT_EQ(b.Y[4], kBrk + 2);
  EXPECT_EQ(b.X[5], kBrk + 3);  // the source's pen record, copied as it is
  EXPECT_EQ((List{{b.X[6], b.Y[6]}, {b.X[7], b.Y[7]}}), (List{{6, 6}, {7, 6}}));
  EXPECT_EQ(b.NEXTMENU, 3);
  EXPECT_EQ(Text(8, 70, 7), "    OK?");
}

// "N" erases the copy only: the last point of the drawing keeps its pixel.
TEST_F(OperTest, CopyAnsweredNoLeavesTheDrawingAsItWas) {
  SetList({{1, 1}, {3, 1}});
  // The point must be lit before the command, or finding it lit afterwards would prove nothing
  // about the erasing.
  ASSERT_NE(Pixel(3, 1), 0);
  b.IU = 1;
  At(6, 6);
  Keys("1\r2\rN\r");
  e.OperCopy();
  EXPECT_EQ(b.M, 2);
  EXPECT_NE(Pixel(3, 1), 0);
  EXPECT_NE(Pixel(1, 1), 0);
  // The shift from (1, 1) to the cursor is (5, 5), so this is where the copy of (3, 1) stood.
  EXPECT_EQ(Pixel(8, 6), 0);
}

// Entry 3 was looked up last, but the range is 1 to 2, so no point in it can be set on the cursor
// and the copy is refused.
TEST_F(OperTest, CopyWithoutAReferenceInTheRange) {
  SetList({{1, 1}, {2, 1}, {3, 1}});
  b.IU = 3;
  At(6, 6);
  Keys("1\r2\r");
  e.OperCopy();
  EXPECT_EQ(b.M, 3);
  EXPECT_EQ(Text(8, 70, 11), "CINCH A PT!");
  EXPECT_TRUE(Tune());
}

// Three more points alone would make 6 entries, already beyond the 5 allowed, so the refusal comes
// before anything is added.
TEST_F(OperTest, CopyRefusedWhenTheCopyWouldNotFit) {
  b.MAXPTS = 5;
  SetList({{1, 1}, {2, 1}, {3, 1}});
  b.IU = 1;
  Keys("1\r3\r");
  e.OperCopy();
  EXPECT_EQ(b.M, 3);
  EXPECT_TRUE(Tune());
}

// H reflects x about the cursor, 10 - 1 = 9 and 10 - 2 = 8, and leaves y; V does the same to y.
// Entry 3 is the break before the copy, recognised here by its screen entry.
TEST_F(OperTest, MirrorCopiesAboutTheCursorAndLeavesTheSource) {
  const List src = {{1, 1}, {2, 3}};
  struct Case {
    const char* keys;
    List copy;
  } cases[] = {{"1\r2\rH\rY\r", {{9, 1}, {8, 3}}}, {"1\r2\rV\rY\r", {{1, 9}, {2, 7}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetList(src);
    At(5, 5);
    Keys(c.keys);
    e.OperMirror();
    ASSERT_EQ(b.M, 5);
    EXPECT_EQ((List{{b.X[1], b.Y[1]}, {b.X[2], b.Y[2]}}), src);
    EXPECT_EQ(b.SX[3], b.SXBRK);
    EXPECT_EQ((List{{b.X[4], b.Y[4]}, {b.X[5], b.Y[5]}}), c.copy);
    EXPECT_NE(Pixel(c.copy[0].first, c.copy[0].second), 0);
    EXPECT_EQ(Text(9, 70, 7), "    OK?");
  }
}

TEST_F(OperTest, MirrorRefusals) {
  // The first answers give a letter that is neither H nor V, the second a range of a single point.
  for (const char* keys : {"1\r2\rX\r", "1\r1\rH\r"}) {
    SCOPED_TRACE(keys);
    SetList({{1, 1}, {2, 3}});
    Listen();
    Keys(keys);
    e.OperMirror();
    EXPECT_TRUE(Tune());
    EXPECT_EQ(b.M, 2);
    EXPECT_EQ(b.NEXTMENU, 3);
  }
}

TEST_F(OperTest, MirrorAnsweredNoTakesTheCopyAway) {
  SetList({{1, 1}, {2, 3}});
  At(5, 5);
  Keys("1\r2\rH\rN\r");
  e.OperMirror();
  EXPECT_EQ(b.M, 2);
  // The copy ran from (9, 1) to (8, 3), so its middle lay here and must be dark again.
  EXPECT_EQ(Pixel(8.5f, 2), 0);
}

// Each empty answer stands where the side letter is asked, before the distances 2 and 3. Only (9,
// 9) lies right of and above the cursor, so only it moves.
TEST_F(OperTest, ExpandEmptySidesAreRightAndUp) {
  SetList({{1, 1}, {9, 9}});
  At(5, 5);
  Keys("1\r2\r\r2\r\r3\r");
  e.OperExpand();
  EXPECT_EQ(Entries(), (List{{1, 1}, {11, 12}}));
}

}  // namespace
}  // namespace ds
