// Hatch lines, regions and areas of known shapes, and the values table, on blocks made in
// the test.
#include "figures/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figures/area.h"
#include "figures/stipple.h"
#include "figures/tally.h"
#include "support/test_block.h"

namespace ds {
namespace {

using figures::Pt;
using figures::Segment;
using Ring = std::vector<Pt>;

Ring Square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
}

// A block whose point list holds the polylines, each after a plain break.
SharedBlock WithLines(const std::vector<Ring>& lines, Single maxpts = 200) {
  SharedBlock b = test::BasicBlock({.maxpts = maxpts});
  std::size_t i = 0;
  for (const Ring& r : lines) {
    ++i;
    b.X[i] = b.Y[i] = kBrk;
    for (const Pt& p : r) {
      ++i;
      b.X[i] = static_cast<Single>(p.x);
      b.Y[i] = static_cast<Single>(p.y);
    }
  }
  b.M = static_cast<Single>(i);
  return b;
}

void ExpectSegment(const Segment& s, Pt a, Pt b) {
  EXPECT_NEAR(s.a.x, a.x, 1e-6);
  EXPECT_NEAR(s.a.y, a.y, 1e-6);
  EXPECT_NEAR(s.b.x, b.x, 1e-6);
  EXPECT_NEAR(s.b.y, b.y, 1e-6);
}

TEST(Hatching, SquareAtRightAnglesGivesEdgeToEdgeLines) {
  const auto lines = figures::HatchLines({Square(0, 0, 10)}, 1, 0);
  ASSERT_EQ(lines.size(), 10u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    const double y = static_cast<double>(k) + 0.5;
    ExpectSegment(lines[k], {0, y}, {10, y});
  }
}

TEST(Hatching, VerticalLinesRunUpTheSquare) {
  const auto lines = figures::HatchLines({Square(0, 0, 4)}, 1, 90);
  ASSERT_EQ(lines.size(), 4u);
  // At 90 degrees the normal points to -x: the offsets (k + 1/2) run from x = 3.5 down.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double x = 3.5 - static_cast<double>(k);
    ExpectSegment(lines[k], {x, 0}, {x, 4});
  }
}

TEST(Hatching, AHoleSplitsTheLinesThatCrossIt) {
  const auto lines = figures::HatchLines({Square(0, 0, 10), Square(3, 3, 4)}, 1, 0);
  ASSERT_EQ(lines.size(), 14u);  // 6 whole lines and 4 lines in two pieces
  std::size_t n = 0;
  for (int k = 0; k < 10; ++k) {
    const double y = k + 0.5;
    SCOPED_TRACE(y);
    if (y > 3 && y < 7) {
      ExpectSegment(lines[n++], {0, y}, {3, y});
      ExpectSegment(lines[n++], {7, y}, {10, y});
    } else {
      ExpectSegment(lines[n++], {0, y}, {10, y});
    }
  }
}

TEST(Hatching, AnIslandInAHoleIsHatchedAgain) {
  const auto lines =
      figures::HatchLines({Square(0, 0, 10), Square(2, 2, 6), Square(4, 4, 2)}, 1, 0);
  // y = 4.5 and 5.5 cross the outline, the hole and the island: three pieces each.
  std::size_t at_45 = 0;
  for (const Segment& s : lines)
    if (std::fabs(s.a.y - 4.5) < 1e-9) ++at_45;
  EXPECT_EQ(at_45, 3u);
}

TEST(Hatching, DiagonalLinesEndOnTheOutline) {
  const auto lines = figures::HatchLines({Square(0, 0, 10)}, 1, 45);
  ASSERT_FALSE(lines.empty());
  for (const Segment& s : lines) {
    for (const Pt& p : {s.a, s.b}) {
      const bool on_edge = std::fabs(p.x) < 1e-6 || std::fabs(p.x - 10) < 1e-6 ||
                           std::fabs(p.y) < 1e-6 || std::fabs(p.y - 10) < 1e-6;
      EXPECT_TRUE(on_edge) << p.x << " " << p.y;
    }
    EXPECT_NEAR(s.b.y - s.a.y, s.b.x - s.a.x, 1e-6);  // along 45 degrees
  }
  // The diagonal of 14.14 at a spacing of 1: 14 lines.
  EXPECT_EQ(lines.size(), 14u);
}

TEST(Hatching, CrossedAddsTheLinesAtRightAngles) {
  const auto lines = Hatch({Square(0, 0, 4)}, {.spacing = 1, .angle = 0, .crossed = true});
  ASSERT_EQ(lines.size(), 8u);
  ExpectSegment(lines[0], {0, 0.5}, {4, 0.5});
  ExpectSegment(lines[4], {3.5, 0}, {3.5, 4});
}

TEST(Hatching, SelfCrossingOutlineHatchesBothLoops) {
  // A bow tie: the loops meet at (5, 5); the even-odd rule fills both.
  const Ring bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  const auto lines = figures::HatchLines({bow}, 1, 90);
  ASSERT_EQ(lines.size(), 10u);
  for (const Segment& s : lines) {
    // Each vertical line runs between the two diagonals, on the side away from x = 5.
    const double x = s.a.x;
    const double half = std::fabs(x - 5);
    EXPECT_NEAR(std::fabs(s.b.y - s.a.y), 2 * half, 1e-6) << x;
  }
}

TEST(Polylines, ClosedOnlyWhenItEndsOnItsStart) {
  const SharedBlock b = WithLines({Square(1, 1, 2), {{1, 1}, {2, 1}, {2, 2}}, {{5, 5}}});
  const auto lines = figures::PolylinesOf(b, 1, static_cast<int>(b.M));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_EQ(lines[0].from, 2);
  EXPECT_EQ(lines[0].to, 6);
  EXPECT_FALSE(lines[1].closed);
  EXPECT_FALSE(lines[2].closed);
  EXPECT_EQ(figures::PolylineAt(b, 4).from, 2);
  EXPECT_EQ(figures::PolylineAt(b, 1).from, 0);  // a break lies on no polyline
}

struct AreaCase {
  const char* name;
  std::vector<Ring> rings;
  double area, perimeter, cx, cy;
  std::size_t regions, holes;
};

TEST(Areas, KnownShapes) {
  const std::vector<AreaCase> cases{
      {"rectangle", {{{1, 1}, {5, 1}, {5, 3}, {1, 3}, {1, 1}}}, 8, 12, 3, 2, 1, 0},
      {"triangle", {{{0, 0}, {6, 0}, {0, 3}, {0, 0}}}, 9, 9 + std::sqrt(45.0), 2, 1, 1, 0},
      // The square's moment less the hole's: (100 x 5 - 16 x 4) / 84.
      {"holed square", {Square(0, 0, 10), Square(2, 2, 4)}, 84, 56, 436.0 / 84, 436.0 / 84, 1, 1},
      {"bow tie",
       {{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}},
       50,
       20 + 2 * std::sqrt(200.0),
       5,
       5,
       1,
       0},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SharedBlock b = WithLines(c.rings);
    const AreaReport r = MeasureAreas(b);
    ASSERT_EQ(r.regions.size(), c.regions);
    const auto& g = r.regions[0];
    EXPECT_EQ(g.holes.size(), c.holes);
    EXPECT_NEAR(g.area, c.area, 1e-6);
    EXPECT_NEAR(g.perimeter, c.perimeter, 1e-5);
    EXPECT_NEAR(g.cx, c.cx, 1e-6);
    EXPECT_NEAR(g.cy, c.cy, 1e-6);
    EXPECT_NEAR(r.total, c.area, 1e-6);
  }
}

TEST(Areas, TheRememberedRangeWhenItHoldsOutlines) {
  SharedBlock b = WithLines({Square(0, 0, 2), Square(5, 5, 3)});
  b.LASTSTART = 7;  // the second square's break onwards
  b.LASTEND = b.M;
  AreaReport r = MeasureAreas(b);
  ASSERT_EQ(r.regions.size(), 1u);
  EXPECT_NEAR(r.total, 9, 1e-9);
  b.LASTSTART = 1, b.LASTEND = 3;  // no closed polyline in it: the whole drawing
  r = MeasureAreas(b);
  EXPECT_EQ(r.regions.size(), 2u);
  EXPECT_NEAR(r.total, 13, 1e-9);
}

TEST(Areas, TableRowsAndTotal) {
  const SharedBlock b = WithLines({{{1, 1}, {5, 1}, {5, 3}, {1, 3}, {1, 1}}});
  const figures::Table t = AreaTable(MeasureAreas(b));
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(t.rows[0],
            "   1     2     6       8.0000      12.0000       3.0000       2.0000     0");
  EXPECT_EQ(t.foot, "TOTAL                  8.0000   (HOLES SUBTRACTED)");
}

TEST(HatchEntries, PenRecordAndTwoPointsEach) {
  SharedBlock b = WithLines({Square(0, 0, 4)});
  const Single m0 = b.M;
  AppendHatch(b, {{{0, 0.5}, {4, 0.5}}, {{0, 1.5}, {4, 1.5}}}, 3);
  ASSERT_EQ(b.M, m0 + 6);
  const auto i = static_cast<std::size_t>(m0) + 1;
  EXPECT_EQ(b.X[i], kBrk + 3);
  EXPECT_EQ(b.Y[i], kBrk + 1);
  EXPECT_EQ(b.SX[i], b.SXBRK);
  EXPECT_EQ(b.X[i + 1], 0);
  EXPECT_EQ(b.Y[i + 1], 0.5f);
  EXPECT_EQ(b.X[i + 2], 4);
  EXPECT_EQ(b.X[i + 3], kBrk + 3);
  AppendHatch(b, {{{0, 0}, {1, 1}}}, 0);  // pen 0: a plain break
  EXPECT_EQ(b.X[i + 6], kBrk);
  EXPECT_EQ(b.Y[i + 6], kBrk);
}

// A list with a point, a plain break, a pen record and points.
SharedBlock ValuesBlock() {
  SharedBlock b = test::BasicBlock({});
  const std::vector<std::pair<Single, Single>> e{
      {1, 2}, {kBrk, kBrk}, {kBrk + 3, kBrk + 2}, {4.5f, -1.25f}, {0.1f, 7}};
  for (std::size_t i = 0; i < e.size(); ++i) {
    b.X[i + 1] = e[i].first;
    b.Y[i + 1] = e[i].second;
  }
  b.M = static_cast<Single>(e.size());
  return b;
}

TEST(Values, TableMarksBreaksAndPens) {
  const figures::Table t = TallyTable(ValuesBlock());
  const std::vector<std::string> want{
      "     1        1.0000        2.0000", "     2  BREAK",
      "     3  BREAK   PEN 3  TYPE 2",      "     4        4.5000       -1.2500",
      "     5        0.1000        7.0000",
  };
  EXPECT_EQ(t.rows, want);
}

TEST(Values, CsvReadsBackTheSingles) {
  const std::vector<std::string> want{
      "INDEX,X,Y,KIND,PEN,TYPE", "1,1,2,POINT,,",  "2,,,BREAK,,", "3,,,PEN,3,2",
      "4,4.5,-1.25,POINT,,",     "5,0.1,7,POINT,,"};
  EXPECT_EQ(TallyCsv(ValuesBlock()), want);
}

TEST(Values, NearestSkipsBreaks) {
  const SharedBlock b = ValuesBlock();
  EXPECT_EQ(NearestEntry(b, 4, -1), 4);
  EXPECT_EQ(NearestEntry(b, 0, 6), 5);
  // Break records sit near 999990: a far point still finds a point, not a break.
  EXPECT_EQ(NearestEntry(b, 999990, 999990), 5);
  SharedBlock empty = test::BasicBlock({});
  EXPECT_EQ(NearestEntry(empty, 0, 0), 0);
}

}  // namespace
}  // namespace ds
