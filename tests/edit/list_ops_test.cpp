// The list operations and the EDIT commands on an editor over a scripted machine: what
// they leave in the list, the current point, the remembered range and the screen at the
// edges of the list. Limits 0..10 x 0..10 on a 500 x 300 area (50 and 30 pixels a unit).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/edit_menu.h"
#include "editor/editor.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"

namespace ds {
namespace {

using List = test::Entries;
constexpr Single kB = kBrk;

class EditTest : public test::EditorFixture {
 protected:
  EditTest() {
    b.MAXPTS = 40;
    b.MENU = 2;
  }

  // The cursor onto point k, as the point lookup leaves it.
  void OnPoint(int k) {
    b.IU = static_cast<Integer>(k);
    b.IX = b.SX[k];
    b.IY = b.SY[k];
    b.XCUR = b.X[k];
    b.YCUR = b.Y[k];
  }
  List Entries() const {
    List out;
    for (int k = 1; k <= b.M; ++k) out.emplace_back(b.X[k], b.Y[k]);
    return out;
  }
  int Px(Single x) const { return static_cast<int>(x * 50); }
  int Py(Single y) const { return static_cast<int>(300 - y * 30); }
  int Pixel(Single x, Single y) { return m.screen().Point(Px(x), Py(y)); }
  std::string Text(int row, int col, int len) {
    return test::ScreenText(m.screen(), row, col, len);
  }

  // A pause of 2500 units (one millisecond each) let pass since the last call.
  bool Held() {
    bool held = false;
    for (double s : backend->stretches_s) held = held || s == 2.5;
    backend->stretches_s.clear();
    return held;
  }
};

const List kLine = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};

// ---- The list operations ----

TEST_F(EditTest, InsertEntryFillsTheEntryByCommandAndTheRangeFollows) {
  struct Case {
    const char* cmd;
    Single x, y;  // what entry 3 holds afterwards
  };
  const Case cases[] = {{"I", 7, 8}, {"P", 3, 3}, {"L", kB, kB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    SetList(kLine);
    b.CMD = c.cmd;
    e.edit.XINS = 7, e.edit.YINS = 8;
    b.IU = 3;
    b.LASTSTART = 3, b.LASTEND = 5;
    ASSERT_TRUE(e.InsertEntry());
    EXPECT_EQ(b.M, 7);
    EXPECT_EQ(b.X[3], c.x);
    EXPECT_EQ(b.Y[3], c.y);
    EXPECT_EQ(b.X[4], 3);  // the old entry 3 and all after it one up
    EXPECT_EQ(b.X[7], 6);
    EXPECT_EQ(b.LASTSTART, 4);
    EXPECT_EQ(b.LASTEND, 6);
  }
}

// IU survives ERASE and FILTER: one above M would pull the stale entry behind the list
// into it; one below 1 would shift the sentinel.
TEST_F(EditTest, InsertEntryRefusesACurrentPointOutsideTheListAndAFullList) {
  struct Case {
    const char* name;
    Integer iu;
    Single maxpts;
  };
  const Case cases[] = {{"above M", 7, 40},
                        {"far above M", 20, 40},
                        {"zero", 0, 40},
                        {"negative", -1, 40},
                        {"full", 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList(kLine);
    b.X[7] = 9, b.Y[7] = 9;  // a stale entry behind the list
    b.MAXPTS = c.maxpts;
    b.CMD = "I";
    b.IU = c.iu;
    EXPECT_FALSE(e.InsertEntry());
    EXPECT_EQ(b.M, 6);
    EXPECT_EQ(Entries(), kLine);
    b.MAXPTS = 40;
  }
}

TEST_F(EditTest, DeleteEntryDropsATrailingBreakAndKeepsTheRangeInTheList) {
  SetList({{1, 1}, {2, 2}, {kB, kB}, {5, 5}});
  b.IU = 4;
  b.LASTSTART = 2, b.LASTEND = 4;
  ASSERT_TRUE(e.DeleteEntry());
  EXPECT_EQ(b.M, 2);
  EXPECT_EQ(b.IU, 0);
  EXPECT_EQ(b.LASTSTART, 2);
  EXPECT_EQ(b.LASTEND, 2);
}

TEST_F(EditTest, DeleteEntryRefusesAnIndexOutsideTheList) {
  for (Integer iu : {Integer{0}, Integer{7}}) {
    SCOPED_TRACE(iu);
    SetList(kLine);
    b.X[0] = kB;
    b.IU = iu;
    EXPECT_FALSE(e.DeleteEntry());
    EXPECT_EQ(Entries(), kLine);
    EXPECT_EQ(b.X[0], kB);
  }
}

// At IU = 2 the entry before the erased range is the sentinel, which is no point: the
// first point is left unlit, as its only segment was erased.
TEST_F(EditTest, EraseAroundTakesEntriesBelowOneAsBreaks) {
  SetList(kLine);
  b.X[0] = 0, b.Y[0] = 0;  // whatever index 0 holds, it is not a point of the list
  b.IU = 2;
  e.EraseAround(0);
  EXPECT_EQ(b.KPTS, 2);
  EXPECT_EQ(Pixel(1, 1), 0);
  EXPECT_EQ(Pixel(1.5, 1.5), 0);
  EXPECT_EQ(Pixel(2, 2), 1);  // point 2 stays joined to point 3
}

// Before point 1 there is no segment: the one after it stays on the screen.
TEST_F(EditTest, EraseAroundTheFirstPointErasesNothingOfItsLine) {
  SetList(kLine);
  b.IU = 1;
  e.EraseAround(0);
  EXPECT_EQ(Pixel(1.5, 1.5), 1);
}

// A stale entry behind the list must not be erased towards: here it lies on another line.
TEST_F(EditTest, EraseAroundTheLastPointStopsAtTheListsEnd) {
  SetList({{1, 8}, {9, 8}, {kB, kB}, {4, 4}, {5, 5}});
  b.X[6] = 5, b.Y[6] = 9;  // stale: the stroke from point 5 to it crosses y = 8 at x = 5
  b.SX[6] = 250, b.SY[6] = 30;
  b.IU = 5;
  e.EraseAround(1);
  EXPECT_EQ(Pixel(5, 8), 1);
  EXPECT_EQ(Pixel(4.5, 4.5), 0);
}

TEST_F(EditTest, RedrawRangeAboveFiveHundredEntriesDrawsNothing) {
  SetList(kLine);
  b.ISTART = 1, b.IEND = 600;
  b.NEXTMENU = 0;
  e.edit.RANGEERASED = 0;
  EXPECT_FALSE(e.RedrawRange());
  EXPECT_EQ(b.NEXTMENU, 0);
  b.IEND = 6;
  b.LASTSTART = 1, b.LASTEND = 6;
  EXPECT_TRUE(e.RedrawRange());
  EXPECT_EQ(b.NEXTMENU, 2);
}

// ---- The commands at the list's edges ----

TEST_F(EditTest, DeleteOffThePointHoldsCinchAPtLongEnoughToRead) {
  SetList(kLine);
  b.IU = 3;
  b.IX = 1, b.IY = 1;
  e.EditDelete();
  EXPECT_EQ(Text(5, 70, 11), "CINCH A PT!");
  EXPECT_EQ(b.NEXTMENU, 2);
  EXPECT_EQ(b.M, 6);
  EXPECT_TRUE(Held());
}

TEST_F(EditTest, LineEditNeverLeavesTheCurrentPointBelowZero) {
  SetList(kLine);
  OnPoint(6);  // the last point of its line: k = 1
  backend->Type("Y\r");
  e.EditLineEdit();
  EXPECT_EQ(b.M, 5);
  EXPECT_EQ(b.IU, 0);
}

TEST_F(EditTest, LineEditOnAFullListCutsNothing) {
  SetList(kLine);
  b.MAXPTS = 6;
  OnPoint(4);  // inside the line: k = 0 needs a break
  backend->Type("Y\r");
  e.EditLineEdit();
  EXPECT_EQ(Entries(), kLine);
  EXPECT_EQ(Pixel(3.5, 3.5), 1);  // the segment stays on the screen as in the list
}

TEST_F(EditTest, LineEditOnPointOneNeverReachesEntryZero) {
  struct Case {
    const char* name;
    List list;
    std::string keys;  // nothing is asked when empty
    List want;
  };
  const Case cases[] = {
      {"inside a line: nothing to cut", kLine, "", kLine},
      {"alone, answered N", {{1, 1}, {kB, kB}, {5, 5}}, "N\r", {{1, 1}, {kB, kB}, {5, 5}}},
      {"alone, answered Y", {{1, 1}, {kB, kB}, {5, 5}}, "Y\r", {{kB, kB}, {5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList(c.list);
    b.X[0] = kB, b.Y[0] = kB;
    OnPoint(1);
    backend->Type(c.keys);
    e.EditLineEdit();
    EXPECT_TRUE(backend->keys.empty());
    EXPECT_EQ(Entries(), c.want);
    EXPECT_EQ(b.X[0], kB);
    EXPECT_EQ(Text(9, 70, 7), c.keys.empty() ? std::string(7, ' ') : "REMOVE?");
    m.screen().Locate(9, 70);
    m.screen().Print(std::string(11, ' '));
  }
}

// REMOVE with k = e + 2f: e when the current point ends its line, f when the point before
// it starts one.
TEST_F(EditTest, LineEditRemoveByTheEndsOfTheLine) {
  struct Case {
    const char* name;
    List list;
    int iu;
    List want;
  };
  const Case cases[] = {
      {"k = 0: cut", kLine, 3, {{1, 1}, {2, 2}, {kB, kB}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {"k = 1: the line's last point goes",
       {{1, 1}, {2, 2}, {3, 3}, {kB, kB}, {5, 5}},
       3,
       {{1, 1}, {2, 2}, {kB, kB}, {5, 5}}},
      {"k = 2: the line's first point goes",
       {{1, 1}, {kB, kB}, {2, 2}, {3, 3}, {4, 4}},
       4,
       {{1, 1}, {kB, kB}, {3, 3}, {4, 4}}},
      {"k = 3: a two-point line goes",
       {{1, 1}, {kB, kB}, {2, 2}, {3, 3}, {kB, kB}, {5, 5}},
       4,
       {{1, 1}, {kB, kB}, {kB, kB}, {5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList(c.list);
    OnPoint(c.iu);
    backend->Type("Y\r");
    e.EditLineEdit();
    EXPECT_EQ(Entries(), c.want);
    EXPECT_EQ(b.NEXTMENU, 2);
  }
}

// The range moves by the reference point's offset to the cursor and is cut loose only
// where it was joined to a point.
TEST_F(EditTest, TranslateCutsTheRangeLooseWhereItWasJoined) {
  const List list = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {kB, kB}, {6, 6}};
  struct Case {
    const char* name;
    std::string range;
    List want;
  };
  const Case cases[] = {
      {"inside a line",
       "2\r3\r",
       {{1, 1}, {2, 2}, {kB, kB}, {1, 2}, {2, 3}, {kB, kB}, {3, 3}, {4, 4}, {kB, kB}, {6, 6}}},
      {"from the line's start",
       "1\r2\r",
       {{0, 1}, {1, 2}, {kB, kB}, {2, 2}, {3, 3}, {4, 4}, {kB, kB}, {6, 6}}},
      {"to the line's end",
       "3\r4\r",
       {{1, 1}, {2, 2}, {3, 3}, {kB, kB}, {2, 3}, {3, 4}, {kB, kB}, {6, 6}}},
      {"the whole list", "1\r6\r", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {kB, kB}, {5, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList(list);
    backend->Type(c.range);
    const int first = c.range[0] - '0';
    OnPoint(first);
    b.XCUR = b.X[first] - 1;  // the reference point goes one left, the cursor off it
    b.YCUR = b.Y[first];
    b.IX -= 50;
    e.EditTranslate();
    EXPECT_EQ(Entries(), c.want);
  }
}

// Other points at the old place keep its pixel lit; the panel stays through the next clear.
TEST_F(EditTest, MoveOfOneOfTwoCoincidentPointsKeepsTheOldPixel) {
  SetList({{1, 1}, {3, 3}, {kB, kB}, {3, 3}, {5, 1}});
  OnPoint(2);
  b.PICKCOUNT = 2;
  b.XCUR = 3, b.YCUR = 5;
  b.IX = 150, b.IY = 150;
  e.EditMove();
  EXPECT_EQ(b.X[2], 3);
  EXPECT_EQ(b.Y[2], 5);
  EXPECT_EQ(b.SX[2], 150);
  EXPECT_EQ(Pixel(3, 3), 1);
  EXPECT_EQ(Pixel(2, 3), 1);  // the new segment from point 1
  EXPECT_EQ(b.KEEPPANEL, 1);
  EXPECT_EQ(e.SHOWAGAIN, 1);
}

// Four entries are needed and only three are free: the point would go in and its break be
// refused, joining the neighbour to the moved range.
TEST_F(EditTest, TranslateTestsTheRoomForAllItsCutsFirst) {
  SetList(kLine);
  b.MAXPTS = 9;
  OnPoint(3);
  b.IUPREV2 = 3;
  b.XCUR = 8, b.YCUR = 2;  // the cursor off the point: IU is the reference
  b.IX = 400, b.IY = 240;
  backend->Type("3\r4\r");
  e.EditTranslate();
  EXPECT_EQ(b.M, 6);
  EXPECT_EQ(Entries(), kLine);
  EXPECT_TRUE(Held());
  b.MAXPTS = 10;
  backend->Type("3\r4\r");
  e.EditTranslate();
  EXPECT_EQ(b.M, 10);
}

TEST_F(EditTest, EraseOfTheListsEndLeavesNothingBehindIt) {
  SetList({{1, 8}, {9, 8}, {kB, kB}, {4, 4}, {5, 5}});
  b.X[6] = 5, b.Y[6] = 9;  // stale: a stroke from point 5 to it would cross y = 8
  b.SX[6] = 250, b.SY[6] = 30;
  OnPoint(5);
  backend->Type("4\r5\r");
  e.EditErase();
  EXPECT_EQ(b.M, 3);
  EXPECT_EQ(b.IU, 0);
  EXPECT_EQ(Pixel(5, 8), 1);
  EXPECT_LE(b.LASTEND, b.M);
}

// 500 entries or more are not erased piece by piece: the screen is cleared and the
// section tail draws everything again.
TEST_F(EditTest, ScaleOfALargeRangeClearsTheScreenForTheWholeRedraw) {
  struct Case {
    int points;
    bool cleared;
  };
  for (const Case c : {Case{499, false}, Case{500, true}}) {
    SCOPED_TRACE(c.points);
    b.MAXPTS = 600;
    const auto n = static_cast<std::size_t>(b.MAXPTS) + 8;
    b.X.assign(n, 0), b.Y.assign(n, 0), b.SX.assign(n, 0), b.SY.assign(n, 0);
    List zigzag;
    for (int k = 0; k < c.points; ++k) zigzag.emplace_back(1 + k * 0.01f, k % 2 == 0 ? 2 : 8);
    SetList(zigzag);
    b.XCUR = 5, b.YCUR = 5;
    backend->Type("1\r" + std::to_string(c.points) + "\r2\r2\r");
    e.EditScale();
    EXPECT_FLOAT_EQ(b.Y[1], -1);  // 5 - (5 - 2) x 2
    EXPECT_EQ(b.NEXTMENU, c.cleared ? 0 : 2);
    int lit = 0;
    for (int x = 40; x < 300; ++x) lit += m.screen().Point(x, Py(5)) != 0;
    EXPECT_EQ(lit == 0, c.cleared);  // y = 5 is crossed by every new stroke
  }
}

// A point on the edge of the cursor window gets no mark; stepping on must not put one.
TEST_F(EditTest, FindRemovesOnlyAMarkItShowed) {
  SetList({{8, 5}, {kB, kB}, {2, 5}});
  b.CLIPR = 400;  // point 1 at x = 400 is outside the cursor window
  b.MARKIMG = {};
  for (int x = 0; x < 5; ++x) m.screen().PSet(100 + x, 101, 15);
  for (int y = 0; y < 3; ++y) m.screen().PSet(102, 100 + y, 15);
  const std::vector<std::int16_t> image = m.screen().Get(100, 100, 104, 102);
  std::copy_n(image.begin(), std::min(image.size(), b.MARKIMG.size()), b.MARKIMG.begin());
  SetList({{8, 5}, {kB, kB}, {2, 5}});
  auto lit_near = [&](int cx, int cy) {
    int n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) n += m.screen().Point(x, y) != 0;
    return n;
  };
  const int before = lit_near(400, 150);
  backend->Type("1\r++Q");  // point 1 (no mark), the break (no mark), point 3 (marked)
  e.EditFind();
  EXPECT_EQ(lit_near(400, 150), before);
  EXPECT_EQ(e.edit.FINDMARK, 0);
  EXPECT_EQ(lit_near(100, 150), 1);  // point 3's mark went with Q; its pixel stays
  EXPECT_EQ(b.XCUR, 2);
}

}  // namespace
}  // namespace ds
