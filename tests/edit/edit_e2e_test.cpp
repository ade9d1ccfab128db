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

#include "platform/png.h"
#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::RunResult;

constexpr double kBrk = 999990;
const char* const kTune = "L6MSO0A+P10L2C+";

struct Pt {
  double x, y;
  bool operator==(const Pt&) const = default;
};
const Pt kB{kBrk, kBrk};

const std::vector<Pt> kDrawing = {{1, 1}, {3, 1}, {5, 3.75}, {7, 1}, {9, 1}, kB,
                                  {1, 6}, {5, 6}, {9, 6},    kB,     {5, 5}};

json Block(const std::vector<Pt>& entries, json more = json::object()) {
  json x = json::array({kBrk}), y = json::array({kBrk});
  for (const Pt& p : entries) {
    x.push_back(p.x);
    y.push_back(p.y);
  }
  json j = {{"M", entries.size()}, {"X", x}, {"Y", y}};
  j.update(more);
  return test::ResumedBlock(5, j);
}

int Px(double x) { return static_cast<int>(std::nearbyint(static_cast<float>(x) * 52.6f)); }
int Py(double y) { return static_cast<int>(std::nearbyint(348 - static_cast<float>(y) * 46.4f)); }

class EditRun : public ::testing::Test {
 protected:
  void Run(const std::string& keys, const std::vector<Pt>& entries = kDrawing,
           json more = json::object()) {
    r = test::RunMain(Block(entries, std::move(more)), keys + "snap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    b = r.Block("s");
    frame = platform::ReadPng(r.out / "s.png");
    ASSERT_TRUE(frame.has_value());
  }
  int M() const { return b["M"].get<int>(); }
  std::vector<Pt> List() const {
    std::vector<Pt> out;
    for (int k = 1; k <= M(); ++k)
      out.push_back({b["X"][k].get<double>(), b["Y"][k].get<double>()});
    return out;
  }
  void ExpectList(const std::vector<Pt>& want) const {
    const std::vector<Pt> got = List();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_FLOAT_EQ(static_cast<float>(got[k].x), static_cast<float>(want[k].x)) << k + 1;
      EXPECT_FLOAT_EQ(static_cast<float>(got[k].y), static_cast<float>(want[k].y)) << k + 1;
    }
  }
  void ExpectRange(double start, double end) const {
    EXPECT_EQ(b["LASTSTART"].get<double>(), start);
    EXPECT_EQ(b["LASTEND"].get<double>(), end);
  }
  bool Tune(const std::string& snap = "s") const {
    const std::vector<std::string> tones = r.Tones(snap);
    return std::any_of(tones.begin(), tones.end(),
                       [](const std::string& t) { return t.find(kTune) != std::string::npos; });
  }
  int Pixel(int x, int y) const {
    return frame->pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
  }
  // The colour lit at or right beside the pixel of a user point, else 0.
  int Near(Pt p) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (const int c = Pixel(Px(p.x) + dx, Py(p.y) + dy); c != 0) return c;
    return 0;
  }
  int Midway(Pt p, Pt q) const { return Near({(p.x + q.x) / 2, (p.y + q.y) / 2}); }

  RunResult r;
  json b;
  std::optional<platform::Frame> frame;
};

std::vector<Pt> With(std::vector<Pt> list, int k, Pt p) {
  list[static_cast<std::size_t>(k - 1)] = p;
  return list;
}
std::vector<Pt> Without(std::vector<Pt> list, std::initializer_list<int> ks) {
  std::vector<int> sorted(ks);
  std::sort(sorted.rbegin(), sorted.rend());
  for (int k : sorted) list.erase(list.begin() + (k - 1));
  return list;
}
std::vector<Pt> Inserted(std::vector<Pt> list, int k, Pt p) {
  list.insert(list.begin() + (k - 1), p);
  return list;
}

// ---- MOVE ----

TEST_F(EditRun, MoveTakesTheCurrentPointToTheFreeCursor) {
  Run("key Right x4\nkey M\n");
  ExpectList(With(kDrawing, 3, {6, 3.75}));
  EXPECT_EQ(b["IU"], 3);
  EXPECT_EQ(Midway({3, 1}, {6, 3.75}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
  EXPECT_EQ(r.At("s", 3, 68, 1), " ");  // the marker is blanked
}

TEST_F(EditRun, MoveOntoAnotherPointTakesThePointLookedUpBefore) {
  Run("key Up x5\nkey M\n");
  ExpectList(With(kDrawing, 3, {5, 5}));
  EXPECT_EQ(Midway({3, 1}, {5, 5}), 1);
  EXPECT_EQ(Midway({5, 5}, {7, 1}), 1);
  EXPECT_EQ(Near({5, 3.75}), 0);
}

TEST_F(EditRun, MoveOfTheLonePointChangesOnlyItsPlace) {
  Run("key Up x5\nkey Left\nkey M\n");
  ExpectList(With(kDrawing, 11, {4.75, 5}));
  EXPECT_EQ(Near({4.75, 5}), 1);
  EXPECT_EQ(Pixel(Px(5), Py(5)), 0);
}

TEST_F(EditRun, MoveWithoutACurrentPointPlaysTheErrorTune) {
  Run("key Left\nkey M\n", {{1, 1}, {2, 2}}, {{"IU", 0}});
  ExpectList({{1, 1}, {2, 2}});
  EXPECT_TRUE(Tune());
}

// ---- INSERT and DELETE ----

TEST_F(EditRun, InsertPutsTheCursorBeforeTheCurrentPointAndTheRangeFollows) {
  Run("key Left x4\nkey I\n", kDrawing, {{"LASTSTART", 3}, {"LASTEND", 5}});
  ExpectList(Inserted(kDrawing, 3, {4, 3.75}));
  ExpectRange(4, 6);
  EXPECT_EQ(Midway({3, 1}, {4, 3.75}), 1);
  EXPECT_EQ(Midway({4, 3.75}, {5, 3.75}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

TEST_F(EditRun, InsertWithoutACurrentPointPlaysTheErrorTune) {
  Run("key Left\nkey I\n", {{1, 1}, {2, 2}}, {{"IU", 0}});
  ExpectList({{1, 1}, {2, 2}});
  EXPECT_TRUE(Tune());
}

TEST_F(EditRun, DeleteJoinsTheNeighbours) {
  Run("key D\n");
  ExpectList(Without(kDrawing, {3}));
  EXPECT_EQ(b["IU"], 0);
  EXPECT_EQ(Midway({3, 1}, {7, 1}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

TEST_F(EditRun, DeleteOfTheLastPointAfterABreakTakesTheBreakToo) {
  Run("key Up x5\nkey D\n");
  ExpectList(Without(kDrawing, {10, 11}));
  EXPECT_EQ(Near({5, 5}), 0);
}

TEST_F(EditRun, DeleteOffThePointIsRefused) {
  Run("key Right\nkey D\n");
  ExpectList(kDrawing);
  EXPECT_TRUE(Tune());
}

// ---- LINEDIT ----

TEST_F(EditRun, LineEditInsideALineCutsItWithABreak) {
  Run("key L\nsnap ask\ntype Y\nkey Enter\n");
  EXPECT_EQ(r.At("ask", 9, 70, 11), "REMOVE?    ");
  ExpectList(Inserted(kDrawing, 3, kB));
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
  EXPECT_EQ(Midway({5, 3.75}, {7, 1}), 1);
}

TEST_F(EditRun, LineEditAtALinesEndRemovesThatPoint) {
  Run("key Right x16\nkey Down x11\nkey L\ntype Y\nkey Enter\n");
  ExpectList(Without(kDrawing, {5}));
  EXPECT_EQ(Midway({7, 1}, {9, 1}), 0);
}

TEST_F(EditRun, LineEditOnALinesFirstPointJoinsItOnlyOnYes) {
  Run("key Left x16\nkey Up x9\nkey L\nsnap ask\ntype N\nkey Enter\nsnap no\nkey L\ntype "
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
  Run("key Down x2\nkey T\ntype 3\nkey Enter\ntype 4\nkey Enter\n");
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

TEST_F(EditRun, TranslateWithTheReferenceOutsideTheRangeIsRefused) {
  Run("key Down x2\nkey T\ntype 7\nkey Enter\ntype 9\nkey Enter\n");
  ExpectList(kDrawing);
  EXPECT_TRUE(Tune());
}

// ---- ERASE ----

TEST_F(EditRun, EraseInTheMiddleOfALineJoinsItsNeighbours) {
  Run("key E\ntype 3\nkey Enter\ntype 4\nkey Enter\n");
  ExpectList(Without(kDrawing, {3, 4}));
  ExpectRange(2, 3);
  EXPECT_EQ(b["IU"], 0);
  EXPECT_EQ(Midway({3, 1}, {9, 1}), 1);
  EXPECT_EQ(Midway({3, 1}, {5, 3.75}), 0);
}

TEST_F(EditRun, EraseOfABadRangeIsRefused) {
  Run("key E\ntype 0\nkey Enter\ntype 4\nkey Enter\n");
  ExpectList(kDrawing);
  EXPECT_TRUE(Tune());
}

// ---- FIND ----

TEST_F(EditRun, FindStepsThroughThePointsAndStopsAtBothEnds) {
  Run("key F\nsnap ask\ntype 10\nkey Enter\nsnap brk\nkey +\nkey +\nsnap top\nkey Q\n"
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

TEST_F(EditRun, FindRemembersARangeWithTwoSlashes) {
  Run("key F\ntype 7\nkey Enter\nkey /\nkey +\nkey +\nkey /\nkey Q\n");
  ExpectRange(7, 9);
}

TEST_F(EditRun, FindOfANumberPastTheListIsRefused) {
  Run("key F\ntype 12\nkey Enter\n");
  EXPECT_TRUE(Tune());
  EXPECT_EQ(b["IU"], 3);
}

// ---- SCALE ----

TEST_F(EditRun, ScaleWithZeroAndMinusOneMirrorsYAboutTheCursor) {
  Run("key S\ntype 7\nkey Enter\ntype 9\nkey Enter\nsnap fx\ntype 0\nkey Enter\nsnap fy\ntype "
      "-1\nkey Enter\n");
  EXPECT_EQ(r.At("fx", 10, 70, 6), "X FAC=");
  EXPECT_EQ(r.At("fy", 10, 70, 6), "Y FAC=");
  std::vector<Pt> want = kDrawing;
  for (int k = 7; k <= 9; ++k) want[k - 1].y = 1.5;
  ExpectList(want);
  EXPECT_EQ(Midway({1, 1.5}, {5, 1.5}), 1);
  EXPECT_EQ(Midway({1, 6}, {5, 6}), 0);
}

}  // namespace
}  // namespace ds
