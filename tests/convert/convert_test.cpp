// The converter's parts: the circle density of DXF arcs, point lists to polylines and back,
// plot statistics of a known stream, and every bad input refused with nothing written.
#include "convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bender/bender.h"
#include "convert_fixture.h"
#include "dxf_io.h"
#include "plot_preview.h"
#include "plotter_model.h"
#include "point_data.h"
#include "render.h"
#include "shared/block_file.h"
#include "shared/shared_block.h"

namespace ds::convert {
namespace {

using test::ConvertDir;
using test::Put;
using test::Slurp;
namespace fs = std::filesystem;

// Sets the two paths and leaves all else at its default. A test that needs pens, a capacity, a
// language or a block sets it on the result before calling Convert.
ConvertOptions Options(const fs::path& in, const fs::path& out) {
  ConvertOptions o;
  o.in = in;
  o.out = out;
  return o;
}

// ---- The editor's circle density ----

struct CircleCase {
  // The two fields multiply to the radius in inches on the paper, which the point count follows.
  // {1, 1} and {10, 0.1} both give 1 inch and so expect the same count.
  float r;  // radius in drawing units
  float in_per_unit;
};

// Needs no folder, since FigurePoints is called directly.
class CircleDensity : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleDensity, AboutTwoPiTimesTenRPlusTwoPointsClosedOnTheFirst) {
  const CircleCase c = GetParam();
  // The last two arguments, divided, give in_per_unit back: 1000 * 0.1 over 1000 is 0.1 inch a
  // unit.
  const std::vector<Point> pts =
      FigurePoints(3, 4, c.r, 0, 2 * 3.14159f, false, 1000 * c.in_per_unit, 1000);
  // For a radius of 10 units at 0.1 inch each this is 1 inch, so expected becomes 6.28318 * (10 +
  // 0.159 + 2) + 2, about 78.4 points. The tolerance of 1 allows for the fraction of a step left
  // over at the end.
  const double rin = c.r * c.in_per_unit;
  // The step 1 / (10 r + 1 / 2pi + 2) fits 2pi / step steps, plus the first and the closing point.
  const double expected = 2 * 3.14159 * (10 * rin + 1 / (2 * 3.14159) + 2) + 2;
  EXPECT_NEAR(static_cast<double>(pts.size()), expected, 1.0);
  // The end angle 2 * 3.14159 is about 5e-6 short of a full turn, so a last point worked out from
  // it would miss the first by more than this comparison allows. It passes only if the figure
  // closes on the first point itself.
  EXPECT_DOUBLE_EQ(pts.front().x, pts.back().x);
  EXPECT_DOUBLE_EQ(pts.front().y, pts.back().y);
  // The tolerance grows with the radius and has a small floor: 0.01001 for a radius of 100,
  // 0.000015 for 0.05.
  for (const Point& p : pts) EXPECT_NEAR(std::hypot(p.x - 3, p.y - 4), c.r, 1e-4 * c.r + 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Radii, CircleDensity,
                         ::testing::Values(CircleCase{1, 1}, CircleCase{10, 0.1f},
                                           CircleCase{2.5f, 1}, CircleCase{0.05f, 1},
                                           CircleCase{100, 0.05f}));

// 30 to 120 degrees stays clear of the jump atan2 makes at 180, so plain comparison of the angles
// shows the direction of travel.
TEST(ArcPoints, RunCounterClockwiseAndEndExactlyOnTheEndPoint) {
  const float a0 = 30 * 0.01745329252f, a1 = 120 * 0.01745329252f;
  const std::vector<Point> pts = FigurePoints(0, 0, 2, a0, a1, true, 1016, 1016);
  ASSERT_GT(pts.size(), 3u);
  // Compared as floats because the angles and the expected sines and cosines are single precision.
  EXPECT_FLOAT_EQ(static_cast<float>(pts.front().x), 2 * std::cos(a0));
  EXPECT_FLOAT_EQ(static_cast<float>(pts.back().x), 2 * std::cos(a1));
  EXPECT_FLOAT_EQ(static_cast<float>(pts.back().y), 2 * std::sin(a1));
  // Stops before the last point, which is placed on the end angle and has been checked by itself
  // above.
  for (std::size_t i = 1; i + 1 < pts.size(); ++i)
    EXPECT_GT(std::atan2(pts[i].y, pts[i].x), std::atan2(pts[i - 1].y, pts[i - 1].x));
}

TEST(ArcPoints, AnArcOverTheZeroAngleWrapsCounterClockwise) {
  // 300 to 60 degrees: through 0, not the long way round.
  const std::vector<Point> pts =
      FigurePoints(0, 0, 1, 300 * 0.01745329252f, 60 * 0.01745329252f, true, 1016, 1016);
  // cos 60 is 0.5, the smallest x on the short way through 0, and 0.49 leaves room for rounding.
  // The long way through 180 degrees would reach x = -1.
  for (const Point& p : pts) EXPECT_GT(p.x, 0.49);
}

// Every curve comes in as dense as the editor draws a circle of its length and turning on
// the paper: its step 1 / (10 r + 1 / sweep + 2) makes 10 L + 2 T + 1 steps for L inches
// drawn and T radians turned, so 10 L + 2 T + 2.5 points, give or take the last step.
struct CurveCase {
  // Becomes the suffix of the test's name, so it has to be unique and hold no spaces or
  // punctuation.
  const char* name;
  // Split at white space into code and value pairs, so a value can't contain a space.
  const char* groups;  // the entity's codes and values, after a line from 0,0 to 100,0
  bool above;  // only its run above y = 20 (a hatch's or polyline's closing line lies there)
};

// Takes the folder from ConvertDir and only the parameter from WithParamInterface; TestWithParam
// would bring in a second Test base.
class CurveDensity : public ConvertDir, public ::testing::WithParamInterface<CurveCase> {};

// Reads one curve through ReadDxf, measures the length and turning of the polyline that comes out,
// and checks its point count against the rule. Because the measure is taken from the points
// themselves, one formula serves each kind of curve.
TEST_P(CurveDensity, FollowsTheEditorsCircleRule) {
  const CurveCase& c = GetParam();
  // The leading LINE makes the drawing 100 units wide, which fixes the scale, and it takes
  // lines[0], so the curve under test is lines[1].
  std::istringstream groups(std::string("0 SECTION 2 ENTITIES 0 LINE 8 0 10 0 20 0 11 100 21 0 ") +
                            c.groups + " 0 ENDSEC 0 EOF");
  std::string text;
  for (std::string code, value; groups >> code >> value;) text += code + "\n" + value + "\n";
  Put(dir / "C.DXF", text);
  DxfOptions o;
  o.frame_width_in = 10;  // 100 units across 10 inches: 0.1 inch a unit
  const DxfImport imp = ReadDxf(dir / "C.DXF", o);
  ASSERT_EQ(imp.figure.lines.size(), 2u);
  std::vector<Point> p = imp.figure.lines[1].points;
  // Cuts out the curved run together with one neighbour on each side, the points where it meets y
  // = 20. If points 5 to 20 lie above, points 4 to 21 are kept. The margin of 1e-6 keeps points of
  // the straight edge from counting as above through rounding.
  if (c.above) {
    std::size_t first = p.size(), last = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].y > 20 + 1e-6) first = std::min(first, i), last = i;
    ASSERT_LT(first, p.size());
    // The slice begins at first - 1, which would wrap round to a huge index if first were 0.
    ASSERT_GT(first, 0u);
    p = std::vector<Point>(p.begin() + static_cast<std::ptrdiff_t>(first - 1),
                           p.begin() + static_cast<std::ptrdiff_t>(last + 2));
  }
  // Length is summed in inches at 0.1 a unit, and turning as the absolute change of heading
  // between neighbouring segments, so bends to the left and right of a spline add up instead of
  // cancelling.
  double inches = 0, turned = 0, heading = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
    inches += std::hypot(dx, dy) * 0.1;
    const double h = std::atan2(dy, dx);
    // The first segment has no heading before it. The remainder folds the change into -pi to pi,
    // so going from 3.1 to -3.1 counts as 0.08 and not as 6.2.
    if (i > 1) turned += std::fabs(std::remainder(h - heading, 2 * 3.14159265358979));
    heading = h;
  }
  // The Bulge case is a half circle of radius 10 units, 1 inch: L and T are both about 3.14, which
  // gives 31.4 + 6.3 + 2.5, about 40 points.
  EXPECT_NEAR(static_cast<double>(p.size()), 10 * inches + 2 * turned + 2.5, 1.5)
      << inches << " inches, " << turned << " radians";
}

// The hatch edges and the bulge are half turns standing on y = 20 and are measured only above it;
// the straight edge that closes a hatch there isn't part of the curve and would spoil the measure.
// The other curves are measured whole.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CurveDensity,
    ::testing::Values(
        CurveCase{"Ellipse", "0 ELLIPSE 8 0 10 50 20 20 11 20 21 0 40 0.25 41 0 42 6.283185307",
                  false},
        CurveCase{"EllipseArc", "0 ELLIPSE 8 0 10 50 20 20 11 0 21 30 40 0.5 41 1 42 4", false},
        CurveCase{"Spline",
                  "0 SPLINE 8 0 70 8 71 3 72 8 73 4 74 0 40 0 40 0 40 0 40 0 40 1 40 1 40 1 "
                  "40 1 10 10 20 10 10 20 20 40 10 40 20 -10 10 60 20 30",
                  false},
        CurveCase{"FitSpline",
                  "0 SPLINE 8 0 70 8 71 3 72 0 73 0 74 4 11 10 21 10 11 30 21 30 11 50 21 5 "
                  "11 80 21 25",
                  false},
        CurveCase{"HatchArcEdge",
                  "0 HATCH 8 0 10 0 20 0 30 0 210 0 220 0 230 1 2 SOLID 70 1 71 0 91 1 92 1 "
                  "93 2 72 2 10 50 20 20 40 10 50 0 51 180 73 1 72 1 10 40 20 20 11 60 "
                  "21 20 97 0 75 0 76 1 98 0",
                  true},
        CurveCase{"HatchEllipseEdge",
                  "0 HATCH 8 0 10 0 20 0 30 0 210 0 220 0 230 1 2 SOLID 70 1 71 0 91 1 92 1 "
                  "93 2 72 3 10 50 20 20 11 20 21 0 40 0.5 50 0 51 180 73 1 72 1 10 30 "
                  "20 20 11 70 21 20 97 0 75 0 76 1 98 0",
                  true},
        CurveCase{"Bulge", "0 LWPOLYLINE 8 0 90 2 70 0 10 60 20 20 42 1 10 40 20 20", true}),
    [](const ::testing::TestParamInfo<CurveCase>& i) { return std::string(i.param.name); });

// ---- Point lists and polylines ----

PointList List(std::vector<std::pair<float, float>> entries) {
  // Entries are stored as given, break and pen records included, and the limits are always 0 to 10
  // by 0 to 5, whatever the points are.
  PointList l;
  for (auto [x, y] : entries) l.x.push_back(x), l.y.push_back(y);
  l.xmin = 0, l.xmax = 10, l.ymin = 0, l.ymax = 5;
  return l;
}

// Each case gives the angles as the DXF holds them and the degrees they must come down to. 1e9 is
// 2777777 full turns and 280 degrees, so -1e9 is 80; 400 becomes 40 and 720 becomes 0.
TEST_F(ConvertDir, ArcAnglesAreNormalisedOnceAndEqualAnglesMakeAFullTurn) {
  struct Case {
    const char *a0, *a1;
    double from_deg, to_deg;
  };
  for (const Case& c : {Case{"400", "10", 40, 10}, Case{"30", "30", 30, 30},
                        Case{"1e9", "-1e9", 280, 80}, Case{"-90", "720", 270, 0}}) {
    Put(dir / "A.DXF", test::Dxf({{0, "SECTION"},
                                  {2, "ENTITIES"},
                                  {0, "ARC"},
                                  {8, "0"},
                                  {10, "2"},
                                  {20, "2"},
                                  {40, "0.5"},
                                  {50, c.a0},
                                  {51, c.a1},
                                  {0, "ENDSEC"},
                                  {0, "EOF"}}));
    const DxfImport imp = ReadDxf(dir / "A.DXF", DxfOptions{});
    ASSERT_EQ(imp.figure.lines.size(), 1u) << c.a0;
    const std::vector<Point>& p = imp.figure.lines[0].points;
    ASSERT_GE(p.size(), 3u) << c.a0;
    const double k = 3.14159265358979 / 180;
    // The ends alone can't tell a full turn from no turn, or one direction from the other; the
    // sweep summed below does that.
    EXPECT_NEAR(p.front().x, 2 + 0.5 * std::cos(c.from_deg * k), 1e-5) << c.a0;
    EXPECT_NEAR(p.front().y, 2 + 0.5 * std::sin(c.from_deg * k), 1e-5) << c.a0;
    EXPECT_NEAR(p.back().x, 2 + 0.5 * std::cos(c.to_deg * k), 1e-5) << c.a0;
    EXPECT_NEAR(p.back().y, 2 + 0.5 * std::sin(c.to_deg * k), 1e-5) << c.a0;
    // Counter-clockwise all the way: the sweep is what the normalised angles leave.
    double sweep = 0;
    // Adds up signed steps, each folded into -pi to pi, so passing 180 degrees causes no jump and
    // a clockwise run would come out negative.
    for (std::size_t i = 1; i < p.size(); ++i) {
      const double a = std::atan2(p[i - 1].y - 2, p[i - 1].x - 2);
      const double b = std::atan2(p[i].y - 2, p[i].x - 2);
      sweep += std::remainder(b - a, 2 * 3.14159265358979);
    }
    // 280 to 80 leaves -200, so 160 degrees are wanted; 40 to 10 wants 330. Equal angles leave 0,
    // which also takes the 360, hence <= and not <.
    double want = c.to_deg - c.from_deg;
    if (want <= 0) want += 360;
    EXPECT_NEAR(sweep / k, want, 0.1) << c.a0;
  }
}

TEST(ArcPoints, AStepTooSmallToDrawIsBoundedByTheCapacity) {
  // A radius so large on the paper that the step is lost in single precision.
  EXPECT_THROW(FigurePoints(0, 0, 1e30f, 0, 6, true, 1016, 1016, 500), ConvertError);
  // Equal angles given straight to FigurePoints make no turn, just the first and the end point.
  // The full turn of an ARC with equal angles, tested above, is what ReadDxf makes of it.
  EXPECT_EQ(FigurePoints(0, 0, 1, 1, 1, true, 1016, 1016).size(), 2u);
}

// TEXT placed as its justification says: the strokes' box against the alignment point.
struct TextCase {
  const char* name;
  // Added to the entity one pair at a time, so the order given here is the order in the file.
  std::vector<std::pair<int, std::string>> groups;  // after 0 TEXT, 8 0, 40 2, 1 HI
  // With a height of 2 the strokes of HI are about 2.6 wide. Right aligned at 30,10 they fill 27.4
  // to 30, and centred there 28.7 to 31.3 by 9 to 11.
  double x0, y0, x1, y1;  // the box the strokes must fill, within 0.4 (the glyphs' margins)
};

// Reads each case from a fresh T.DXF and compares the box around all strokes. A turned or mirrored
// text moves the box to the other side of its insertion point, so the box shows these too.
TEST_F(ConvertDir, TextIsPlacedByItsJustification) {
  const std::vector<TextCase> cases = {
      {"left on the baseline", {{10, "10"}, {20, "10"}}, 10, 10, 12.6, 12},
      {"right", {{10, "0"}, {20, "0"}, {11, "30"}, {21, "10"}, {72, "2"}}, 27.4, 10, 30, 12},
      {"middle", {{10, "0"}, {20, "0"}, {11, "30"}, {21, "10"}, {72, "4"}}, 28.7, 9, 31.3, 11},
      {"top", {{10, "0"}, {20, "0"}, {11, "30"}, {21, "10"}, {73, "3"}}, 30, 8, 32.6, 10},
      {"turned a quarter", {{10, "10"}, {20, "10"}, {50, "90"}}, 8, 10, 10, 12.6},
      {"mirrored", {{10, "10"}, {20, "10"}, {71, "2"}}, 7.4, 10, 10, 12},
  };
  for (const TextCase& c : cases) {
    std::string entity = test::Dxf({{0, "TEXT"}, {8, "0"}, {40, "2"}, {1, "HI"}});
    for (const auto& [code, value] : c.groups) entity += test::Dxf({{code, value}});
    Put(dir / "T.DXF", test::Dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + entity +
                           test::Dxf({{0, "ENDSEC"}, {0, "EOF"}}));
    DxfOptions o;
    // Without this option TEXT is skipped with a warning and there would be no strokes to measure.
    o.text = true;
    const DxfImport imp = ReadDxf(dir / "T.DXF", o);
    // Starts inside out, so the first point sets all four sides. If no strokes came in, the huge
    // values stay and the comparisons fail.
    Rect box{1e9, 1e9, -1e9, -1e9};
    for (const Polyline& line : imp.figure.lines)
      for (const Point& p : line.points) {
        box.x0 = std::min(box.x0, p.x), box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x), box.y1 = std::max(box.y1, p.y);
      }
    EXPECT_NEAR(box.x0, c.x0, 0.4) << c.name;
    EXPECT_NEAR(box.y0, c.y0, 0.4) << c.name;
    EXPECT_NEAR(box.x1, c.x1, 0.4) << c.name;
    EXPECT_NEAR(box.y1, c.y1, 0.4) << c.name;
  }
}

// An entry at kBrk or above ends the current line, and the excess in x picks the pen: kBrk + 3
// gives pen 3, while the + 2 in y has no effect on it. Neither the break at the start nor the pen
// record at the end, which no point follows, makes an empty line.
TEST(PointPolylines, BreaksSeparateAndPenRecordsColourWhatFollows) {
  const Figure f = FigureOfPoints(List({{kBrk, kBrk},
                                        {1, 1},
                                        {2, 2},
                                        {kBrk + 3, kBrk + 2},
                                        {4, 4},
                                        {5, 5},
                                        {6, 6},
                                        {kBrk, kBrk},
                                        {7, 7},
                                        {kBrk + 12, kBrk}}));
  ASSERT_EQ(f.lines.size(), 3u);
  // No record has named a pen yet, so the line gets pen 1.
  EXPECT_EQ(f.lines[0].pen, 1);
  EXPECT_EQ(f.lines[0].points.size(), 2u);
  EXPECT_EQ(f.lines[1].pen, 3);
  EXPECT_EQ(f.lines[1].points.size(), 3u);
  EXPECT_EQ(f.lines[2].pen, 3);             // a plain break keeps the pen
  EXPECT_EQ(f.lines[2].points.size(), 1u);  // an isolated point
  EXPECT_DOUBLE_EQ(f.page.x1, 10);
  EXPECT_FALSE(f.paper_in.has_value());
}

// The list opens with a pen record, later lines of the same pen are parted by a plain kBrk, and a
// new pen gets a new record. The last line, whose flag is true, is left out: neither 0 nor 9
// appears in the expected list.
TEST(PointPolylines, BackToAListWithAPenRecordWhereThePenChanges) {
  Figure f;
  f.page = {0, 0, 10, 5};
  f.lines = {{2, false, {{1, 1}, {2, 2}}},
             {2, false, {{3, 3}}},
             {5, false, {{4, 4}, {5, 5}}},
             {5, true, {{0, 0}, {9, 9}}}};
  const PointList l = PointsOfFigure(f);
  const std::vector<float> want_x = {kBrk + 2, 1, 2, kBrk, 3, kBrk + 5, 4, 5};
  EXPECT_EQ(l.x, want_x);
  EXPECT_EQ(l.y[0], kBrk);
  EXPECT_EQ(l.y[5], kBrk);
}

// Pins the exact bytes at the start of the file, then reads the whole back, so writer and reader
// can't drift together into another format unnoticed.
TEST_F(ConvertDir, PointDataWrittenByTheSystemsWriterReadsBackTheSame) {
  PointList l = List({{kBrk + 2, kBrk}, {1.5f, -2.25f}, {1234567, 0.001f}});
  l.frame_in = Point{10, 7.5};
  const std::vector<std::uint8_t> bytes = PointDataBytes(l, 10);
  const std::string text(bytes.begin(), bytes.end());
  // A positive number has a space where a negative one has its minus sign, and lines end in CR LF.
  // The first two lines take 17 and 12 characters; the cut at 33 leaves just the first digits of
  // 1234567, whose full form is checked only by reading it back.
  EXPECT_EQ(text.substr(0, 33), " 999992, 999990\r\n 1.5,-2.25\r\n 123");
  Put(dir / "A.DAT", text);
  const PointList back = ReadPointData(dir / "A.DAT", 10);
  EXPECT_EQ(back.x, l.x);
  EXPECT_EQ(back.y, l.y);
  ASSERT_TRUE(back.frame_in.has_value());
  EXPECT_DOUBLE_EQ(back.frame_in->y, 7.5);
  // Three entries against a capacity of 2: the writer refuses instead of dropping the rest.
  EXPECT_THROW(PointDataBytes(l, 2), ConvertError);
}

// ---- The pen table ----

TEST(PenTable, LayersToPens) {
  // Names are folded to capitals, spaces round names and numbers are ignored, and so is the empty
  // item after the last comma.
  const auto t = ParsePenTable(" walls=1, Doors = 16 ,");
  EXPECT_EQ(t.at("WALLS"), 1);
  EXPECT_EQ(t.at("DOORS"), 16);
  // Pens run from 1 to 16 in whole numbers, so 0, 17 and 2.5 are refused, as are a missing name, a
  // missing number and a word for a number.
  for (const char* bad : {"walls", "=3", "walls=0", "walls=17", "walls=x", "walls=2.5"})
    EXPECT_THROW(ParsePenTable(bad), ConvertError) << bad;
}

// ---- Plot statistics, worked out by hand ----

TEST(PlotStatistics, AKnownHpglStream) {
  // Pen 1: a right angle from 0,0 (1000 + 1000 down); up 1000 to 2000,1000; down 1000;
  // pen 2: up 2000 to 0,2000 (straight left), down 1000. Then the pen is put away.
  const std::string stream =
      "SP1;PU0,0;PD1000,0,1000,1000;PU2000,1000;PD2000,2000;SP2;PU0,2000;PD0,3000;PU;SP0;\r\n^\r\n";
  PreviewOptions o;
  // 1016 units an inch is 400 units a centimetre, which makes the lengths below come out even.
  o.units_per_in = 1016;
  o.down_cm_s = 10;
  o.up_cm_s = 20;
  const Preview p = PreviewStream(stream, o);
  // A stroke is one run with the pen down: the right angle is a single stroke of two segments, the
  // other two strokes have one each.
  EXPECT_EQ(p.stats.strokes, 3);
  EXPECT_EQ(p.stats.segments, 4);
  EXPECT_DOUBLE_EQ(p.stats.down_units, 4000);
  EXPECT_DOUBLE_EQ(p.stats.up_units, 3000);
  // SP1 and SP2 count; putting the pen away with SP0 doesn't.
  EXPECT_EQ(p.stats.pen_changes, 2);
  // The closing line with ^ isn't taken for an unknown instruction.
  EXPECT_EQ(p.stats.unknown, 0);
  // 4000 units = 10 cm at 10 cm/s; 3000 units = 7.5 cm at 20 cm/s.
  EXPECT_NEAR(p.stats.seconds, 1.0 + 0.375, 1e-9);
  // The text rounds the time to one decimal, so 1.375 s appears as 1.4 s.
  const std::string text = StatsText(p.stats);
  EXPECT_NE(text.find("pen-down length: 4000 units (10.00 cm)"), std::string::npos) << text;
  EXPECT_NE(text.find("pen-up travel: 3000 units (7.50 cm)"), std::string::npos) << text;
  EXPECT_NE(text.find("estimated time: 1.4 s"), std::string::npos) << text;
}

TEST(PlotStatistics, AKnownDmplStreamWithADiagonal) {
  // Up to 300,400 (500 travel), down along a 3-4-5 diagonal to 600,800 (500) and on
  // to 600,0 (800); home from there is 600 more travel.
  const std::string stream = ";: EC1 A P1 U300,400 D600,800,600,0 P3 H @ ";
  // The speeds stay at their defaults, and the time expected below uses 38.1 cm/s for pen-down and
  // pen-up alike: 2400 units are 2.4 inches or 6.096 cm, which takes 0.16 s.
  PreviewOptions o;
  o.lang = vplot::Language::kDmpl;
  o.units_per_in = 1000;
  const Preview p = PreviewStream(stream, o);
  EXPECT_EQ(p.stats.strokes, 1);
  EXPECT_DOUBLE_EQ(p.stats.down_units, 1300);
  // The way home after H counts as travel, on top of the 500 units to the first point.
  EXPECT_DOUBLE_EQ(p.stats.up_units, 500 + 600);
  EXPECT_EQ(p.stats.pen_changes, 2);
  EXPECT_NEAR(p.stats.seconds, (1300 + 1100) / 1000.0 * 2.54 / 38.1, 1e-9);
}

// Unknown instructions are skipped and counted as long as something in the stream moves the pen;
// with nothing else in it the stream is an error.
TEST(PlotStatistics, UnknownInstructionsAreCountedAndAStreamOfNothingElseRefused) {
  const Preview p = PreviewStream("PU0,0;ZZ1;PD10,0;QQ;", PreviewOptions{});
  EXPECT_EQ(p.stats.unknown, 2);
  EXPECT_THROW(PreviewStream("ZZ1;QQ;", PreviewOptions{}), ConvertError);
  EXPECT_EQ(GuessLanguage(";: EC1 A U 1,1 D 2,2 @"), vplot::Language::kDmpl);
  EXPECT_EQ(GuessLanguage("IN;SP1;PU0,0;"), vplot::Language::kHpgl);
}

TEST_F(ConvertDir, TheBlocksPlotterProfileGivesTheLanguageAndResolution) {
  bender::Config c;
  c.plotter = bender::Plotter::kDmpl;
  // This text of the block holds the plotter's units per inch. At 500 the stroke of 1000 units is
  // 2 inches, the 5.08 cm looked for below.
  c.plot_texts[6] = "500";
  WriteBlockFile(dir / "dmpl.blk", bender::NewBlock(c));
  // Read as HPGL this would be unknown instructions only; as DMPL it is one stroke.
  Put(dir / "S.PLT", "U0,0 D1000,0 @ ");
  ConvertOptions o = Options(dir / "S.PLT", dir / "S.SVG");
  o.block = dir / "dmpl.blk";
  const ConvertReport r = Convert(o);
  EXPECT_NE(r.stats.find("pen-down length: 1000 units (5.08 cm)"), std::string::npos) << r.stats;
  // Without the block and with HPGL named outright, the same file has no instruction the plotter
  // knows, which shows that the language came from the block before.
  o.block.clear();
  o.lang = "hpgl";
  EXPECT_THROW(Convert(o), ConvertError);
}

// ---- The preview and the virtual plotter's picture agree ----

TEST(PreviewPicture, MatchesTheVirtualPlottersPictureWithinOnePixel) {
  std::string stream = "SP1;PU100,100;PD9000,200,8000,7000,100,100;SP3;PU5000,500;PD5100,6900;";
  for (int i = 0; i < 20; ++i)
    stream += "PU" + std::to_string(300 + i * 400) + ",3000;PD" + std::to_string(500 + i * 380) +
              "," + std::to_string(3500 + i * 150) + ";";
  PreviewOptions o;
  // The same extents go to vplot::Render below; with different ones the two pictures would be
  // scaled differently and couldn't match.
  o.extent_x = 10160, o.extent_y = 7620;
  const Preview p = PreviewStream(stream, o);
  vplot::Interpreter vp(vplot::Language::kHpgl);
  vp.Feed(stream);
  vp.Finish();
  const int w = 528, h = 350;
  const platform::Frame theirs = vplot::Render(vp.strokes(), w, h, 10160, 7620);

  RenderOptions r;
  r.width_px = w, r.height_px = h;
  // The other picture is made from the plotter's strokes alone, so pen-up travel would show as
  // extra lit pixels here.
  r.show_travel = false;
  const std::vector<std::uint8_t> png = RenderPicture(p.figure, r);
  ASSERT_GT(png.size(), 8u);
  const auto ours = test::DecodeRgbPng(png);
  // PixelsApart walks both pictures by the size of the first, so the sizes must agree before it
  // runs.
  ASSERT_EQ(ours.width, w);
  ASSERT_EQ(ours.height, h);
  // Turns the plotter's one value per pixel into lit or unlit. Pen colours are dropped on purpose:
  // only the place of the lines is compared.
  test::RgbPicture pen{w, h, {}};
  for (std::uint8_t attribute : theirs.pixels)
    pen.pixels.push_back(attribute != 0 ? 0xFFFFFFu : 0u);
  // Two blank pictures would also have no pixels apart, so a fair number must be lit.
  EXPECT_GT(test::LitPixels(ours), 1000);
  EXPECT_EQ(test::PixelsApart(ours, pen), 0);
}

// ---- Bad input: a clear message and no output file ----

struct BadCase {
  const char* name;
  const char* in_name;
  std::string in_text;
  const char* out_name;
  const char* message;  // part of the error text
  // Both defaults are given by position, so a case that wants strict has to write the 0 for maxpts
  // first.
  int maxpts = 0;
  bool strict = false;
};

class BadInput : public ConvertDir, public ::testing::WithParamInterface<BadCase> {};

// Point data of n points, the END line and the limits, 0 to 100 by 0 to 5. Given more than MAXPTS
// it tests the capacity; with 3 points it is a valid input for cases where only the output is
// wrong.
std::string ManyPoints(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " " + std::to_string(i) + ", 1\r\n";
  return s + "END,END\r\n 0             100           0             5 \r\n";
}

TEST_P(BadInput, IsRefusedWithAClearMessageAndNoOutput) {
  const BadCase& c = GetParam();
  Put(dir / c.in_name, c.in_text);
  ConvertOptions o;
  o.in = dir / c.in_name;
  o.out = dir / c.out_name;
  o.maxpts = c.maxpts;
  o.strict = c.strict;
  // Only ConvertError counts as a refusal. Any other exception leaves the test body and fails the
  // test.
  try {
    Convert(o);
    ADD_FAILURE() << c.name << ": converted";
  } catch (const ConvertError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
  // Checked after the catch, so it also covers a run that converted by mistake.
  EXPECT_FALSE(fs::exists(o.out)) << c.name;
  // Nothing else is left beside it either: no temporary file.
  int files = 0;
  // The one file expected is the input written above.
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1) << c.name;
}

// A line on each of n layers L0, L1 ...
std::string ManyLayers(int n) {
  // Each layer holds one upright line at its own x. Sixteen layers go over the limit of 15; two
  // are within it, so that case can fail only on the directory's name.
  std::string entities;
  for (int i = 0; i < n; ++i)
    entities += test::Dxf({{0, "LINE"},
                           {8, "L" + std::to_string(i)},
                           {10, std::to_string(i)},
                           {20, "0"},
                           {11, std::to_string(i)},
                           {21, "5"}});
  return test::Dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + entities +
         test::Dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

// Twenty characters from the start of "CIRCLE" end just after the centre's x, so the text stops on
// a whole pair but lacks the rest of the circle, ENDSEC and EOF.
const std::string kCutDxf =
    test::LineTextCircle().substr(0, test::LineTextCircle().find("CIRCLE") + 20);

// The strict cases hold input that otherwise converts: the same DXF text gives just a warning in a
// test further down, and the HPGL has real moves beside its two unknown instructions. Without
// those moves the message would be the one about a stream that moves no pen.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"truncated dxf", "CUT.DXF", kCutDxf, "OUT.DAT", "cut short"},
        BadCase{"unknown entities, strict", "U.DXF", test::LineTextCircle(), "OUT.DAT",
                "1 TEXT skipped: give --text", 0, true},
        BadCase{"unknown hpgl, strict", "U.PLT", "PU0,0;PD5,5;ZZ;QQ1;", "OUT.PNG",
                "2 unknown instructions", 0, true},
        BadCase{"only unknown hpgl", "U.PLT", "PQ0,0;ZZ;", "OUT.SVG", "moves no pen"},
        BadCase{"only unknown hpgl named", "U.PLT", "IN;PQ0,0;ZZ;", "OUT.SVG",
                "U.PLT: the stream moves no pen: 2 instructions unknown to a HPGL plotter "
                "skipped: PQ ZZ"},
        BadCase{"empty dat", "E.DAT", "", "OUT.SVG", "empty"},
        BadCase{"empty dxf", "E.DXF", "\n", "OUT.DAT", "empty"},
        BadCase{"empty plot", "E.PLT", "\r\n^\r\n", "OUT.PDF", "empty"},
        BadCase{"dat beyond maxpts", "BIG.DAT", ManyPoints(50), "OUT.DXF", "do not fit MAXPTS 40",
                40},
        BadCase{"dxf beyond maxpts", "C.DXF", test::LineTextCircle(), "OUT.DAT",
                "do not fit MAXPTS 30", 30},
        BadCase{"dat without end", "N.DAT", " 1, 2\r\n 3, 4\r\n", "OUT.PNG", "no END line"},
        BadCase{"dat to dat", "A.DAT", ManyPoints(3), "B.DAT", "both point data"},
        BadCase{"plot to dxf", "A.PLT", "PU0,0;PD1,1;", "B.DXF", "SVG, .PDF or .PNG"},
        BadCase{"unknown output", "A.DAT", ManyPoints(3), "B.TXT", "unknown output format"},
        BadCase{"not a dxf", "X.DXF", "hello\nworld\n", "OUT.DAT", "cut short"},
        BadCase{"dat to layers", "A.DAT", ManyPoints(3), "LAYER.DIR", "made from a DXF"},
        BadCase{"sixteen layers to layers", "L.DXF", ManyLayers(16), "LAYER.DIR",
                "16 layers: a layered drawing holds at most 15"},
        BadCase{"layers not named LAYER.DIR", "L.DXF", ManyLayers(2), "PLAN.DIR",
                "a layered drawing's directory is named LAYER.DIR"},
        BadCase{"an empty layer directory", "LAYER.DIR", "\r\n", "OUT.SVG",
                "no layer in the directory"},
        BadCase{"a layer directory naming a missing file", "LAYER.DIR", "1,1,\"\",\"GONE\"\r\n",
                "OUT.SVG", "GONE.DAT"}),
    [](const ::testing::TestParamInfo<BadCase>& i) {
      // Test names may hold only letters, digits and underscores, so "empty dat" becomes
      // empty_dat. Names must still differ after this.
      std::string n = i.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The drawing needs more than 30 points, so Convert fails with an older output in place. That file
// must keep its content, so the target can't be emptied or replaced before the conversion has
// succeeded.
TEST_F(ConvertDir, AFailedConversionLeavesAnOldOutputAsItWas) {
  Put(dir / "OUT.DAT", "old");
  Put(dir / "C.DXF", test::LineTextCircle());
  ConvertOptions o = Options(dir / "C.DXF", dir / "OUT.DAT");
  o.maxpts = 30;
  EXPECT_THROW(Convert(o), ConvertError);
  EXPECT_EQ(Slurp(dir / "OUT.DAT"), "old");
}

TEST_F(ConvertDir, UnknownEntitiesAreSkippedAndCountedInAWarning) {
  Put(dir / "C.DXF", test::LineTextCircle());
  ConvertOptions o = Options(dir / "C.DXF", dir / "OUT.DAT");
  // Written in small letters while the layers are Walls and Doors: names match whatever their
  // case.
  o.pens = "walls=3,doors=5";
  const ConvertReport r = Convert(o);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "1 TEXT skipped: give --text");
  const PointList l = ReadPointData(o.out, 100);
  // The line in pen 3, then the circle in pen 5 from its first point round to it again.
  EXPECT_EQ(l.x[0], kBrk + 3);
  EXPECT_EQ(l.x[1], 0);
  EXPECT_EQ(l.x[2], 10);
  EXPECT_EQ(l.x[3], kBrk + 5);
  // The circle has its centre at 5,2 and radius 1, and starts at angle 0, which is 6,2. The same
  // point ends the list.
  EXPECT_EQ(l.x[4], 6);
  EXPECT_EQ(l.x.back(), 6);
  EXPECT_EQ(l.y.back(), 2);
  // The count in the report includes the two pen records, not just the drawn points.
  EXPECT_EQ(r.points, static_cast<int>(l.x.size()));
  // Limits from the extents: the line 0..10 by 0..5 holds the circle 4..6 by 1..3.
  EXPECT_EQ(l.xmin, 0);
  EXPECT_EQ(l.xmax, 10);
  EXPECT_EQ(l.ymax, 5);
}

// Goes from point data to DXF and back and expects the identical list. It therefore opens with a
// pen record, as PointsOfFigure does, and covers a change of pen, a line of a single point, a
// plain break within one pen and a fraction.
TEST_F(ConvertDir, OurDxfReadsBackThroughOurImportToTheSamePolylines) {
  PointList l = List({{kBrk + 2, kBrk},
                      {1, 1},
                      {9, 1},
                      {9, 4},
                      {kBrk + 4, kBrk},
                      {2, 3},
                      {kBrk, kBrk},
                      {5, 2},
                      {6, 2.5f}});
  const std::vector<std::uint8_t> bytes = PointDataBytes(l, 100);
  Put(dir / "A.DAT", std::string(bytes.begin(), bytes.end()));
  ConvertOptions o = Options(dir / "A.DAT", dir / "A.DXF");
  Convert(o);
  ConvertOptions back = Options(dir / "A.DXF", dir / "B.DAT");
  // In the DXF the pens show as layers PEN2 and PEN4; this table turns them back into pens 2 and 4
  // so the records match.
  back.pens = "PEN2=2,PEN4=4";
  Convert(back);
  const PointList r = ReadPointData(dir / "B.DAT", 100);
  EXPECT_EQ(r.x, l.x);
  EXPECT_EQ(r.y, l.y);
}

}  // namespace
}  // namespace ds::convert
