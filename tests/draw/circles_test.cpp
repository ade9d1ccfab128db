// The circle and arc generator, the angle rule, the centre step, the preview arc and the
// acceptance question, on an editor over a headless machine. Limits 0..10 x 0..7.5 on a
// 10 x 7.5 inch frame at 1000 plotter units an inch: one user unit is one inch on the plot.
#include "commands/circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "commands/draw_menu.h"
#include "editor/editor.h"
#include "platform/machine.h"
#include "support/test_block.h"

namespace ds {
namespace {

constexpr Single kPi = 3.14159f;

class CirclesTest : public ::testing::Test {
 protected:
  CirclesTest() : m(platform::Settings{}), e(m, b) {
    m.screen().SetMode(9);
    b = test::BasicBlock({.xmax = 10, .ymax = 7.5f, .scrw = 525, .scrh = 346, .maxpts = 400});
    b.SCRMODE = 9;
    b.PI = kPi;
    b.SNDLEN = 1;
    b.BLANK = std::string(11, ' ');
    b.SCALEX = b.SCRW / 10.0f, b.SCALEY = b.SCRH / 7.5f;
    b.FRAMEW = 10, b.FRAMEH = 7.5f;
    b.PLOTUPI = 1000;
    b.PUNITX = b.PUNITY = 1000;
    b.PPIXX = b.PLOTUPI * b.FRAMEW / b.SCRW;
    b.PPIXY = b.PLOTUPI * b.FRAMEH / b.SCRH;
    b.STEP = 0.25f;
    b.X[0] = b.Y[0] = kBrk;
  }

  // One point at the end of the list, so that a figure has something to follow.
  void EndOn(Single x, Single y) {
    b.M = 1;
    b.X[1] = x;
    b.Y[1] = y;
  }
  void Circle(Single xc, Single yc, Single r) {
    e.circle.XREF = xc, e.circle.YREF = yc, e.draw.RADIUS = r;
    e.circle.ANGLE0 = 0;
    e.circle.ANGLE = 2 * kPi;
    e.GenerateFigure(false);
  }
  // The arc from (xa, ya) to (xe, ye) with the centre `steps` centre steps off the chord.
  void Arc(Single xa, Single ya, Single xe, Single ye, int steps) {
    e.circle.XA = xa, e.circle.YA = ya, e.circle.XE = xe, e.circle.YE = ye;
    e.circle.XREF = (xa + xe) * 0.5f;
    e.circle.YREF = (ya + ye) * 0.5f;
    e.CentreStep();
    e.circle.XREF += static_cast<Single>(steps) * e.circle.DXC;
    e.circle.YREF += static_cast<Single>(steps) * e.circle.DYC;
    e.ArcAngles();
    e.GenerateFigure(true);
  }
  struct Pt {
    Single x, y;
  };
  // The entries the generator added after M0 that are points.
  std::vector<Pt> Added() const {
    std::vector<Pt> pts;
    for (int k = static_cast<int>(b.M0) + 1; k <= b.M; ++k)
      if (b.X[k] < kBrk) pts.push_back({b.X[k], b.Y[k]});
    return pts;
  }
  bool IsPlainBreak(int k) const { return b.X[k] == kBrk && b.Y[k] == kBrk; }
  int LitPixels() {
    int n = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) n += m.screen().Point(x, y) != 0;
    return n;
  }

  platform::Machine m;
  SharedBlock b;
  Editor e;
};

TEST(VectorAngle, EachQuadrantAndTheAxes) {
  struct Case {
    Single dx, dy, angle;
  };
  const Case cases[] = {
      {1, 0, 0},
      {2, 2, kPi / 4},
      {0, 3, kPi / 2},
      {-1, 1, 3 * kPi / 4},
      {-4, 0, kPi},
      {-1, -1, 5 * kPi / 4},
      {0, -2, 3 * kPi / 2},
      {1, -1, 7 * kPi / 4},
      {0, 0, kPi},
      {3, 1, 0.3217506f},
      {-3, -1, kPi + 0.3217506f},
  };
  for (const Case& c : cases) {
    const Single a = VectorAngle(c.dx, c.dy, kPi);
    EXPECT_NEAR(a, c.angle, 2e-6) << c.dx << "," << c.dy;
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 2 * kPi);
  }
}

// 2 pi (10 r + 2) + 2 points, r the radius in plot inches: the density follows the plot
// scale, not the user units.
TEST_F(CirclesTest, CircleHasThePointCountOfItsPlotRadius) {
  struct Case {
    Single radius, punit, inches;
  };
  const Case cases[] = {{1, 1000, 1}, {0.5f, 1000, 0.5f}, {2, 1000, 2}, {1, 3000, 3}, {4, 250, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    SCOPED_TRACE(c.punit);
    b.PUNITX = c.punit;
    EndOn(1, 1);
    Circle(5, 4, c.radius);
    const std::vector<Pt> pts = Added();
    const double about = 2 * 3.14159 * (10 * c.inches + 2) + 2;
    EXPECT_NEAR(static_cast<double>(pts.size()), about, 1.0);
    EXPECT_EQ(b.M0, 1);
    EXPECT_EQ(b.M, static_cast<Single>(pts.size() + 2));
    // Every point on the circle, the first at angle 0, the last closing on the first.
    for (const Pt& p : pts)
      EXPECT_NEAR(std::hypot(p.x - 5, p.y - 4), c.radius, 1e-5f * c.radius + 1e-6f);
    EXPECT_FLOAT_EQ(pts.front().x, 5 + c.radius);
    EXPECT_FLOAT_EQ(pts.front().y, 4);
    EXPECT_EQ(pts.back().x, pts.front().x);
    EXPECT_EQ(pts.back().y, pts.front().y);
  }
}

TEST_F(CirclesTest, CircleRunsCounterClockwiseInEvenSteps) {
  EndOn(1, 1);
  Circle(5, 4, 1);
  const std::vector<Pt> pts = Added();
  ASSERT_GT(pts.size(), 10u);
  const double step = 1 / (10 + 1 / (2 * 3.14159) + 2);
  for (std::size_t k = 1; k + 1 < pts.size(); ++k) {
    double a0 = std::atan2(pts[k - 1].y - 4, pts[k - 1].x - 5);
    double a1 = std::atan2(pts[k].y - 4, pts[k].x - 5);
    if (a1 < a0) a1 += 2 * 3.141592653589793;
    EXPECT_NEAR(a1 - a0, step, 1e-5) << k;
  }
}

TEST_F(CirclesTest, CircleBeginsWithABreakUnlessTheListEndsOnTheLastArcStart) {
  struct Case {
    const char* name;
    Single last_x, last_y;
    bool breaks;
  };
  e.circle.XA = 2, e.circle.YA = 3;
  const Case cases[] = {{"on the arc start", 2, 3, false},
                        {"beside it in x", 2.0001f, 3, true},
                        {"beside it in y", 2, 3.0001f, true},
                        {"elsewhere", 7, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndOn(c.last_x, c.last_y);
    Circle(5, 4, 1);
    EXPECT_EQ(IsPlainBreak(2), c.breaks);
    EXPECT_EQ(b.M, static_cast<Single>(Added().size() + 1 + (c.breaks ? 1 : 0)));
  }
}

struct ArcCase {
  const char* name;
  Single xa, ya, xe, ye;
  int steps;
};

void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcEnds : public CirclesTest, public ::testing::WithParamInterface<ArcCase> {};

// The arc runs from the first pick and ends exactly on the second, in either direction
// and either part of the circle.
TEST_P(ArcEnds, StartNearTheFirstPickAndEndExactlyOnTheSecond) {
  const ArcCase& c = GetParam();
  for (Single reverse : {0.0f, 1.0f}) {
    for (Single dir : {1.0f, -1.0f}) {
      SCOPED_TRACE(reverse);
      SCOPED_TRACE(dir);
      e.circle.REVERSE = reverse;
      e.cursor.DIR = dir;
      EndOn(0.5f, 0.5f);
      Arc(c.xa, c.ya, c.xe, c.ye, c.steps);
      const std::vector<Pt> pts = Added();
      ASSERT_GE(pts.size(), 2u);
      EXPECT_TRUE(IsPlainBreak(2));
      EXPECT_NEAR(pts.front().x, c.xa, 1e-4);
      EXPECT_NEAR(pts.front().y, c.ya, 1e-4);
      EXPECT_EQ(pts.back().x, c.xe);
      EXPECT_EQ(pts.back().y, c.ye);
      for (const Pt& p : pts)
        EXPECT_NEAR(std::hypot(p.x - e.circle.XREF, p.y - e.circle.YREF), e.draw.RADIUS, 1e-4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chords, ArcEnds,
    ::testing::Values(ArcCase{"Horizontal", 2, 3, 6, 3, 3}, ArcCase{"Vertical", 4, 1, 4, 6, 2},
                      ArcCase{"Diagonal", 1, 1, 5, 4, 5}, ArcCase{"Falling", 2, 6, 7, 2, 1},
                      ArcCase{"HalfCircle", 3, 2, 7, 2, 0}, ArcCase{"LeftWards", 8, 3, 2, 4, 4}),
    [](const ::testing::TestParamInfo<ArcCase>& p) { return std::string(p.param.name); });

// "*" takes the other part of the circle; a second "*" gives the first arc back.
TEST_F(CirclesTest, ReverseSwapsToTheComplementaryArcAndBack) {
  auto arc = [&](Single reverse) {
    e.circle.REVERSE = reverse;
    EndOn(0.5f, 0.5f);
    Arc(2, 3, 6, 3, 3);
    return Added();
  };
  const std::vector<Pt> first = arc(0), other = arc(1), again = arc(0);
  // The centre lies above the chord (y = 3): one part bulges down, the other up, and
  // together they go round the circle once (each part brings its own two end points and
  // the extra step of its 1 / angle term).
  const Pt mid_first = first[first.size() / 2], mid_other = other[other.size() / 2];
  EXPECT_LT((mid_first.y - 3) * (mid_other.y - 3), 0);
  const double full = 2 * 3.14159 * (10 * e.draw.RADIUS + 2);
  EXPECT_NEAR(static_cast<double>(first.size() + other.size()), full + 6, 1.5);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(again[k].x, first[k].x);
    EXPECT_EQ(again[k].y, first[k].y);
  }
}

TEST_F(CirclesTest, CentreStepFollowsTheChordBisector) {
  struct Case {
    const char* name;
    Single xa, ya, xe, ye, dir, dxc, dyc;
  };
  const Case cases[] = {
      {"horizontal chord moves the centre vertically", 1, 2, 5, 2, 1, 0, 0.25f},
      {"nearly horizontal counts as horizontal", 1, 2, 5, 2.0005f, -1, 0, -0.25f},
      {"vertical chord moves the centre horizontally", 3, 1, 3, 6, 1, 0.25f, 0},
      {"vertical chord against DIR", 3, 1, 3, 6, -1, -0.25f, 0},
      {"diagonal", 0, 0, 2, 2, 1, 0.25f, -0.25f},
      {"steep", 0, 0, 1, 4, -1, -0.25f, 0.0625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.circle.XA = c.xa, e.circle.YA = c.ya, e.circle.XE = c.xe, e.circle.YE = c.ye,
    e.cursor.DIR = c.dir;
    e.CentreStep();
    EXPECT_FLOAT_EQ(e.circle.DXC, c.dxc);
    EXPECT_FLOAT_EQ(e.circle.DYC, c.dyc);
  }
}

TEST_F(CirclesTest, ArcAnglesRunFromTheEndToTheStartAndMeetHalfATurnApart) {
  e.circle.XA = 2, e.circle.YA = 3, e.circle.XE = 6, e.circle.YE = 3;
  e.circle.XREF = 4, e.circle.YREF = 5;
  e.ArcAngles();
  EXPECT_FLOAT_EQ(e.draw.RADIUS, std::sqrt(8.0f));
  EXPECT_NEAR(e.circle.ANGLE0, 7 * kPi / 4, 1e-5);  // towards (XE, YE)
  EXPECT_NEAR(e.circle.ANGLE, 5 * kPi / 4, 1e-5);   // towards (XA, YA)
  e.circle.REVERSE = 1;
  e.ArcAngles();
  EXPECT_NEAR(e.circle.ANGLE0, 5 * kPi / 4, 1e-5);
  EXPECT_NEAR(e.circle.ANGLE, 7 * kPi / 4, 1e-5);
  // Coinciding directions would give an empty arc: half a turn is added.
  e.circle.XE = 2, e.circle.YE = 3;
  e.ArcAngles();
  EXPECT_NEAR(e.circle.ANGLE - e.circle.ANGLE0, kPi, 1e-5);
}

TEST_F(CirclesTest, GeneratorStopsAtMaxptsWithABreakInTheLastSlot) {
  b.MAXPTS = 40;
  EndOn(1, 1);
  Circle(5, 4, 1);
  EXPECT_EQ(b.M, 40);
  EXPECT_TRUE(IsPlainBreak(40));
  EXPECT_EQ(Added().size(), 37u);             // entries 3 to 39
  EXPECT_EQ(m.screen().CharAt(25, 69), ' ');  // the message was shown and blanked again
  bool tune = false;
  for (const auto& t : m.speaker().log()) tune = tune || t.what == "L6MSO0A+P10L2C+";
  EXPECT_TRUE(tune);
}

// A full list takes no figure: the break the limit writes would land beyond MAXPTS.
TEST_F(CirclesTest, FullListTakesNothing) {
  struct Case {
    const char* name;
    Single m;
    bool on_arc_start;
    Single m_after;
  };
  const Case cases[] = {{"at MAXPTS", 40, false, 40},
                        {"one below, break needed", 39, false, 39},
                        {"one below on the arc start", 39, true, 40},
                        {"two below", 38, false, 40}};
  b.MAXPTS = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.M = c.m;
    const int k = static_cast<int>(c.m);
    b.X[k] = c.on_arc_start ? e.circle.XA : 1;
    b.Y[k] = c.on_arc_start ? e.circle.YA : 1;
    Circle(5, 4, 1);
    EXPECT_EQ(b.M, c.m_after);
    EXPECT_LE(b.M, b.MAXPTS);
    if (c.m_after > c.m) {
      EXPECT_TRUE(IsPlainBreak(40));
    }
  }
}

TEST_F(CirclesTest, PreviewArcIsDrawnAroundTheCentreAndErasedAgain) {
  e.circle.XA = 3, e.circle.YA = 3.75f, e.circle.XE = 7, e.circle.YE = 3.75f;
  e.circle.XREF = 5, e.circle.YREF = 3.75f;
  e.ArcAngles();  // counter-clockwise from (7, 3.75) to (3, 3.75): the upper half
  e.PreviewArc(2);
  // asp = 7 x 0.85 x 10 / (9 x 7.5) <= 1: the radius is along x, 2 inches = 105 pixels.
  // The centre pixel rounds half to even, as every conversion to an integer does.
  const int cx = static_cast<int>(std::nearbyint(5 * b.SCALEX));
  const int cy = static_cast<int>(std::nearbyint(b.SCRH - 3.75f * b.SCALEY));
  const int ry = static_cast<int>(std::lround(105 * 7 * 0.85 * 10 / (9 * 7.5)));
  EXPECT_EQ(m.screen().Point(cx, cy - ry), 2);  // the top of the arc
  EXPECT_EQ(m.screen().Point(cx, cy + ry), 0);  // the lower half is not part of it
  EXPECT_EQ(m.screen().Point(cx + 105, cy), 2);
  EXPECT_EQ(m.screen().Point(cx - 105, cy), 2);
  EXPECT_GT(LitPixels(), 150);
  e.PreviewArc(0);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(CirclesTest, AcceptanceKeepsOrDropsTheFigure) {
  struct Case {
    std::string keys;
    bool kept;
  };
  const Case cases[] = {
      {"\r", true}, {"Y\r", true}, {"OK\r", true}, {"N\r", false}, {"NO\r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    m.screen().Cls();
    EndOn(1, 1);
    Circle(5, 4, 1);
    e.drawing.DRFROM = b.M0;
    e.drawing.DRTO = b.M;
    e.drawing.DrawPass();
    const Single m_full = b.M;
    for (char k : c.keys) m.keyboard().Push(platform::Key::Char(k));
    EXPECT_EQ(e.AcceptFigure(8), c.kept);
    EXPECT_EQ(m.screen().CharAt(8, 74), 'O');
    EXPECT_EQ(b.M, c.kept ? m_full : 1);
    if (!c.kept) {
      for (int k = 2; k <= m_full; ++k) EXPECT_EQ(b.X[k], 0) << k;
      // The whole circle went from the screen.
      int lit = 0;
      for (int y = 0; y < 346; ++y)
        for (int x = 0; x < 525; ++x) lit += m.screen().Point(x, y) != 0;
      EXPECT_EQ(lit, 0);
    }
  }
}

}  // namespace
}  // namespace ds
