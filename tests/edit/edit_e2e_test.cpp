// The EDIT menu through headless runs of MAIN on a drawing of three parts: a peak (points
// 1 to 5, its top on the cursor's start at 5, 3.75), a straight line (7 to 9) and a lone
// point (11). The cursor moves with arrow keys by STEP .25 on limits 0..10 x 0..7.5 over
// the 526 x 348 drawing area: 52.6 and 46.4 pixels a unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/drawing_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::Pt;

const Pt kB{kBrk, kBrk};

// Entries are counted from 1, as the editor does: the breaks are entries 6 and 10, and the lone
// point is entry 11.
const std::vector<Pt> kDrawing = {{1, 1}, {3, 1}, {5, 3.75}, {7, 1}, {9, 1}, kB,
                                  {1, 6}, {5, 6}, {9, 6},    kB,     {5, 5}};

// Each test runs a key script from a prepared block and then compares the list, the block b and
// the pixels at the snap "s".
class EditRun : public test::DrawingRun {
 protected:
  // The keys on the drawing in the EDIT menu, then the snap "s".
  void Edit(const std::string& keys, const std::vector<Pt>& entries = kDrawing,
            json more = json::object()) {
    // Fields in more go into the starting block, such as a remembered range or IU.
    Run(test::ListBlock(5, entries, std::move(more)), keys + "snap s\n");
  }
  void ExpectRange(double start, double end) const {
    EXPECT_EQ(b["LASTSTART"].get<double>(), start);
    EXPECT_EQ(b["LASTEND"].get<double>(), end);
  }
  // True when an error tune was played by the time of the snap.
  bool Tune() const { return ErrorTunes("s") > 0; }
};

// These helpers take the list by value, so kDrawing stays unchanged, and k is the editor's index,
// one above the vector's.
std::vector<Pt> With(std::vector<Pt> list, int k, Pt p) {
  list[static_cast<std::size_t>(k - 1)] = p;
  return list;
}
// Erases from the highest index down, so the lower ones stay valid: for {10, 11} entry 11 goes
// first. The other way round the second erase would be off by one.
std::vector<Pt> Without(std::vector<Pt> list, std::initializer_list<int> ks) {
  std::vector<int> sorted(ks);
  std::sort(sorted.rbegin(), sorted.rend());
  for (int k : sorted) list.erase(list.begin() + (k - 1));
  return list;
}
// The new point becomes entry k and the old entry k moves to k + 1.
std::vector<Pt> Inserted(std::vector<Pt> list, int k, Pt p) {
  list.insert(list.begin() + (k - 1), p);
  return list;
}

// ---- MOVE ----

TEST_F(EditRun, MoveTakesTheCurrentPointToTheFreeCursor) {
  // Four steps of .25 take the cursor from x = 5 to 6. Point 3 stays current although the cursor
  // has left it.
  Edit("key Right x4\nkey M\n");
  ExpectList(With(kDrawing, 3, {6, 3.75}));
  EXPECT_EQ(b["IU"], 3);
  EXPECT_EQ(Midway({3, 1}, {6, 3.75}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
  EXPECT_EQ(r.At("s", 3, 68, 1), " ");  // the marker is blanked
}

// Five steps up put the cursor on point 11 at (5,5). The command still moves point 3, current
// before that lookup, so the two points now coincide.
TEST_F(EditRun, MoveOntoAnotherPointTakesThePointLookedUpBefore) {
  Edit("key Up x5\nkey M\n");
  ExpectList(With(kDrawing, 3, {5, 5}));
  EXPECT_EQ(Midway({3, 1}, {5, 5}), 1);
  EXPECT_EQ(Midway({5, 5}, {7, 1}), 1);
  EXPECT_EQ(Near({5, 3.75}), 0);
}

// The same way up, but one step further left. The cursor is now off every point, and point 11, the
// last one passed, is the current one that moves.
TEST_F(EditRun, MoveOfTheLonePointChangesOnlyItsPlace) {
  Edit("key Up x5\nkey Left\nkey M\n");
  ExpectList(With(kDrawing, 11, {4.75, 5}));
  EXPECT_EQ(Near({4.75, 5}), 1);
  EXPECT_EQ(Pixel(test::Px(5), test::Py(5)), 0);
}

// ---- INSERT and DELETE ----

TEST_F(EditRun, InsertPutsTheCursorBeforeTheCurrentPointAndTheRangeFollows) {
  // The new entry goes in at 3, so a remembered range of 3 to 5 has to become 4 to 6 to name the
  // same points.
  Edit("key Left x4\nkey I\n", kDrawing, {{"LASTSTART", 3}, {"LASTEND", 5}});
  ExpectList(Inserted(kDrawing, 3, {4, 3.75}));
  ExpectRange(4, 6);
  EXPECT_EQ(Midway({3, 1}, {4, 3.75}), 1);
  EXPECT_EQ(Midway({4, 3.75}, {5, 3.75}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

// A zero-length segment now joins entries 3 and 4; both strokes of the peak must survive it.
TEST_F(EditRun, InsertOnTheCurrentPointPutsADuplicateBeforeIt) {
  Edit("key I\n");
  ExpectList(Inserted(kDrawing, 3, {5, 3.75}));
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 1);
  EXPECT_EQ(Midway({5, 3.75}, {7, 1}), 1);
}

// No point is current afterwards. Index 3 now names the old point 4, so keeping it would aim the
// next command at the wrong point.
TEST_F(EditRun, DeleteJoinsTheNeighbours) {
  Edit("key D\n");
  ExpectList(Without(kDrawing, {3}));
  EXPECT_EQ(b["IU"], 0);
  EXPECT_EQ(Midway({3, 1}, {7, 1}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

// Without its last point the break at entry 10 would end the list and separate nothing.
TEST_F(EditRun, DeleteOfTheLastPointAfterABreakTakesTheBreakToo) {
  Edit("key Up x5\nkey D\n");
  ExpectList(Without(kDrawing, {10, 11}));
  EXPECT_EQ(Near({5, 5}), 0);
}

// ---- LINEDIT ----

TEST_F(EditRun, LineEditInsideALineCutsItWithABreak) {
  // Point 3 has neighbours on both sides, so no point is removed: a break goes in before it and
  // only the stroke from point 2 disappears.
  Edit("key L\nsnap ask\ntype Y\nkey Enter\n");
  EXPECT_EQ(r.At("ask", 9, 70, 11), "REMOVE?    ");
  ExpectList(Inserted(kDrawing, 3, kB));
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
  EXPECT_EQ(Midway({5, 3.75}, {7, 1}), 1);
}

TEST_F(EditRun, LineEditAtALinesEndRemovesThatPoint) {
  // 16 steps right and 11 down lead to (9,1), the last point of the first line. The break after it
  // already ends the line, so the point goes and no break is added.
  Edit("key Right x16\nkey Down x11\nkey L\ntype Y\nkey Enter\n");
  ExpectList(Without(kDrawing, {5}));
  EXPECT_EQ(Midway({7, 1}, {9, 1}), 0);
}

TEST_F(EditRun, LineEditOnALinesFirstPointJoinsItOnlyOnYes) {
  // The cursor goes to (1,6), entry 7, just after a break, so the question is REPLACE? instead. N
  // leaves all 11 entries; Y drops the break and joins (9,1) to (1,6).
  Edit(
      "key Left x16\nkey Up x9\nkey L\nsnap ask\ntype N\nkey Enter\nsnap no\nkey L\ntype "
      "Y\nkey Enter\n");
  EXPECT_EQ(r.At("ask", 9, 70, 11), "REPLACE?   ");
  EXPECT_EQ(r.Block("no")["M"], 11);
  ExpectList(Without(kDrawing, {6}));
  EXPECT_EQ(Midway({9, 1}, {1, 6}), 1);
}

// ---- TRANSL ----

// Points 3 and 4 move half a unit down, the reference point 3 onto the cursor; the line
// before them ends at their old start and the line after them begins at their old end.
TEST_F(EditRun, TranslateOfTheMiddleOfALineCutsItLoose) {
  // The offset is 3.25 - 3.75 = -0.5. Four entries are added, a point and a break at each cut,
  // which makes 15. The moved points are now entries 5 and 6, as the range shows.
  Edit("key Down x2\nkey T\ntype 3\nkey Enter\ntype 4\nkey Enter\n");
  ExpectList({{1, 1},
              {3, 1},
              {5, 3.75},
              kB,
              {5, 3.25},
              {7, 0.5},
              kB,
              {7, 1},
              {9, 1},
              kB,
              {1, 6},
              {5, 6},
              {9, 6},
              kB,
              {5, 5}});
  ExpectRange(5, 6);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 1);
  EXPECT_EQ(Midway({5, 3.25}, {7, 0.5}), 1);
  EXPECT_EQ(Midway({7, 1}, {9, 1}), 1);
  EXPECT_EQ(Midway({5, 3.75}, {7, 1}), 0);
}

// ---- ERASE ----

TEST_F(EditRun, EraseInTheMiddleOfALineJoinsItsNeighbours) {
  // The range becomes 2 to 3, the two neighbours now joined, because the erased indices name other
  // points by then.
  Edit("key E\ntype 3\nkey Enter\ntype 4\nkey Enter\n");
  ExpectList(Without(kDrawing, {3, 4}));
  ExpectRange(2, 3);
  EXPECT_EQ(b["IU"], 0);
  EXPECT_EQ(Midway({3, 1}, {9, 1}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

// ---- FIND ----

TEST_F(EditRun, FindStepsThroughThePointsAndStopsAtBothEnds) {
  // Entry 10 is a break, marked B and shown with its raw coordinate. The second plus at point 11
  // and the second minus at point 1 change nothing; the index doesn't wrap around.
  Edit(
      "key F\nsnap ask\ntype 10\nkey Enter\nsnap brk\nkey +\nkey +\nsnap top\nkey Q\n"
      "key F\ntype 2\nkey Enter\nkey -\nkey -\nsnap bottom\nkey Q\n");
  EXPECT_EQ(r.At("ask", 8, 69, 11), " PT #?     ");
  EXPECT_EQ(r.At("brk", 8, 70, 8), "PT = 10 ");
  EXPECT_EQ(r.At("brk", 8, 79, 1), "B");
  EXPECT_EQ(r.At("brk", 12, 69, 12), " 999990.0000");
  EXPECT_EQ(r.At("brk", 21, 67, 14), " +  = INDEX UP");
  EXPECT_EQ(r.At("brk", 22, 67, 14), " -  = INDEX DN");
  EXPECT_EQ(r.At("brk", 23, 67, 8), "Q = QUIT");
  EXPECT_EQ(r.At("top", 8, 70, 8), "PT = 11 ");
  EXPECT_EQ(r.At("top", 8, 79, 1), " ");
  EXPECT_EQ(r.At("top", 12, 69, 12), "      5.0000");
  EXPECT_EQ(r.At("top", 13, 69, 12), "      5.0000");
  EXPECT_EQ(r.At("bottom", 8, 70, 7), "PT = 1 ");
  EXPECT_EQ(r.At("bottom", 13, 69, 12), "      1.0000");
  // Q leaves the cursor on the point shown.
  EXPECT_FLOAT_EQ(b["XCUR"].get<float>(), 1);
  EXPECT_FLOAT_EQ(b["YCUR"].get<float>(), 1);
  ExpectList(kDrawing);
}

// The first slash takes the point shown as the start, 7, and the second, two points on, takes 9 as
// the end.
TEST_F(EditRun, FindRemembersARangeWithTwoSlashes) {
  Edit("key F\ntype 7\nkey Enter\nkey /\nkey +\nkey +\nkey /\nkey Q\n");
  ExpectRange(7, 9);
}

// ---- SCALE ----

TEST_F(EditRun, ScaleWithZeroAndMinusOneMirrorsYAboutTheCursor) {
  // Scaling works on the distance to the cursor: y = 6 becomes 3.75 - (6 - 3.75) = 1.5. An x
  // factor of 0 leaves x alone; used as a plain factor it would pull all three points to x = 5.
  Edit(
      "key S\ntype 7\nkey Enter\ntype 9\nkey Enter\nsnap fx\ntype 0\nkey Enter\nsnap fy\ntype "
      "-1\nkey Enter\n");
  EXPECT_EQ(r.At("fx", 10, 70, 6), "X FAC=");
  EXPECT_EQ(r.At("fy", 10, 70, 6), "Y FAC=");
  std::vector<Pt> want = kDrawing;
  for (int k = 7; k <= 9; ++k) want[k - 1].y = 1.5;
  ExpectList(want);
  EXPECT_EQ(Midway({1, 1.5}, {5, 1.5}), 1);
  EXPECT_EQ(Midway({1, 6}, {5, 6}), 0);
}

// ---- Refusals ----

// Each refusal plays the error tune and leaves the drawing and the current point alone.
TEST_F(EditRun, RefusedCommandsLeaveTheDrawingAsItWas) {
  struct Case {
    const char* name;
    std::string keys;
    bool no_current_point;  // the block starts with IU = 0 and the cursor off the list
  };
  const Case cases[] = {
      {"move without a current point", "key Left\nkey M\n", true},
      {"insert without a current point", "key Left\nkey I\n", true},
      {"delete off the point", "key Right\nkey D\n", false},
      {"translate about a point outside the range",
       "key Down x2\nkey T\ntype 7\nkey Enter\ntype 9\nkey Enter\n", false},
      {"erase from index 0", "key E\ntype 0\nkey Enter\ntype 4\nkey Enter\n", false},
      {"find past the list", "key F\ntype 12\nkey Enter\n", false},
  };
  // Neither point lies under the cursor's start, so no lookup can set a current point.
  const std::vector<Pt> off_cursor = {{1, 1}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pt>& list = c.no_current_point ? off_cursor : kDrawing;
    // Both lists start with IU = 0. On kDrawing the cursor starts on point 3 and the lookup makes
    // it current, hence the 3 expected below. The translate case depends on this: point 3 is
    // outside the range 7 to 9.
    Edit(c.keys, list, {{"IU", 0}});
    ExpectList(list);
    EXPECT_TRUE(Tune());
    EXPECT_EQ(b["IU"], c.no_current_point ? 0 : 3);
  }
}

}  // namespace
}  // namespace ds
