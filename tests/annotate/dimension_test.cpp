/*
 * Checks the geometry and the labels of dimensions without running the program. A table of known
 * points goes through MakeDimension, and the feet, extension lines, dimension line, heads and text
 * that come back are compared with values worked out by hand or by a second formula. The order of
 * the result's lines matters here: extension lines first, then the dimension line, then the two
 * heads. Single tests cover closed heads, a missing extension line, points with no distance
 * between them, label rounding and the letters of the kinds.
 */
#include "annotate/dimension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace ds::annotate {
namespace {

// The geometry is in doubles, so the bound only has to absorb rounding; coordinates here stay
// below ten.
constexpr double kEps = 1e-9;

void ExpectPoint(Point got, Point want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kEps) << what;
  EXPECT_NEAR(got.y, want.y, kEps) << what;
}

// The size is asserted first, so a short line ends this helper before a point past its end is
// read. The calling test still goes on.
void ExpectLine(const Polyline& got, const Polyline& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) ExpectPoint(got[i], want[i], what);
}

DimStyle Style() {
  DimStyle s;
  s.head = 0.2;
  s.decimals = 2;
  s.text.height = 0.3;
  return s;
}

struct DimCase {
  const char* name;
  DimKind kind;
  Point a, b, place;
  Point foot_a, foot_b;
  double distance;
  std::string label;
  double text_angle;
};

class Dimensions : public ::testing::TestWithParam<DimCase> {};

TEST_P(Dimensions, LinesAndTextOfKnownPoints) {
  const DimCase& c = GetParam();
  const DimStyle style = Style();
  const auto d = MakeDimension(c.a, c.b, c.place, c.kind, style);
  ASSERT_TRUE(d.has_value());
  ExpectPoint(d->foot_a, c.foot_a, "foot a");
  ExpectPoint(d->foot_b, c.foot_b, "foot b");
  EXPECT_NEAR(d->distance, c.distance, kEps);
  EXPECT_EQ(d->label, c.label);
  // Extension lines run from each point over its foot by half a head.
  ASSERT_EQ(d->lines.size(), 5u);
  // Goes on from the foot in the direction point to foot, by 0.1. It divides by the distance
  // between them, so no case in the table may have a point that lies on its own foot.
  auto beyond = [&](Point p, Point foot) {
    const double l = std::hypot(foot.x - p.x, foot.y - p.y);
    return Point{foot.x + (foot.x - p.x) / l * 0.1, foot.y + (foot.y - p.y) / l * 0.1};
  };
  ExpectLine(d->lines[0], {c.a, beyond(c.a, c.foot_a)}, "extension a");
  ExpectLine(d->lines[1], {c.b, beyond(c.b, c.foot_b)}, "extension b");
  ExpectLine(d->lines[2], {c.foot_a, c.foot_b}, "dimension line");
  // Open heads: three points, the tip in the middle on each foot, the wings 0.2 back
  // towards the other end.
  const Point u{(c.foot_b.x - c.foot_a.x) / c.distance, (c.foot_b.y - c.foot_a.y) / c.distance};
  // Half the width of a head whose wings stand 15 degrees off the line: 0.2 * tan 15 is about
  // 0.054. For the case Horizontal the wings at (1, 5) end near (1.2, 4.946) and (1.2, 5.054).
  const double spread = 0.2 * std::tan(15 * std::numbers::pi / 180);
  ExpectLine(d->lines[3],
             {{c.foot_a.x + 0.2 * u.x + spread * u.y, c.foot_a.y + 0.2 * u.y - spread * u.x},
              c.foot_a,
              {c.foot_a.x + 0.2 * u.x - spread * u.y, c.foot_a.y + 0.2 * u.y + spread * u.x}},
             "head a");
  ASSERT_EQ(d->lines[4].size(), 3u);
  ExpectPoint(d->lines[4][1], c.foot_b, "head b tip");
  // The label is the stroke text centred above the middle of the line, along it.
  fonts::TextStyle ts = style.text;
  ts.angle = c.text_angle;
  ts.align = fonts::Align::kCentre;
  // The anchor moves from the middle of the line by 0.15 along (-sin, cos), the upward side of the
  // text. In the case Vertical, at 90 degrees, (6, 2) becomes (5.85, 2), to the left of the line.
  const double r = c.text_angle * std::numbers::pi / 180;
  const Point anchor{(c.foot_a.x + c.foot_b.x) / 2 - std::sin(r) * 0.15,
                     (c.foot_a.y + c.foot_b.y) / 2 + std::cos(r) * 0.15};
  const auto want = fonts::LayOutText(c.label, anchor, ts);
  ASSERT_EQ(d->text.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ExpectLine(d->text[i], want[i], "text");
  EXPECT_EQ(d->All().size(), d->lines.size() + d->text.size());
}

// The two reversed cases swap the order of the points but keep the text at 0 and 90 degrees, so a
// label does not turn upside down with the direction of measuring.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dimensions,
    ::testing::Values(
        DimCase{"Horizontal",
                DimKind::kHorizontal,
                {1, 1},
                {4, 3},
                {2, 5},
                {1, 5},
                {4, 5},
                3,
                "3.00",
                0},
        DimCase{"HorizontalRightToLeft",
                DimKind::kHorizontal,
                {4, 3},
                {1, 1},
                {0, -1},
                {4, -1},
                {1, -1},
                3,
                "3.00",
                0},
        DimCase{
            "Vertical", DimKind::kVertical, {1, 1}, {4, 3}, {6, 0}, {6, 1}, {6, 3}, 2, "2.00", 90},
        DimCase{"VerticalDownwards",
                DimKind::kVertical,
                {1, 3},
                {4, 1},
                {-2, 0},
                {-2, 3},
                {-2, 1},
                2,
                "2.00",
                90},
        // Along (0,0)-(3,4): the normal (-0.8, 0.6), the line 5 off it.
        DimCase{"Aligned",
                DimKind::kAligned,
                {0, 0},
                {3, 4},
                {-4, 3},
                {-4, 3},
                {-1, 7},
                5,
                "5.00",
                53.13010235415598}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A closed head returns to its first point, which makes four points out of the three of an open
// one.
TEST(Dimension, ClosedHeadsCloseTheTriangle) {
  DimStyle s = Style();
  s.head_kind = Head::kClosed;
  const auto d = MakeDimension({0, 0}, {2, 0}, {0, 1}, DimKind::kHorizontal, s);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->lines[3].size(), 4u);
  EXPECT_EQ(d->lines[3].front(), d->lines[3].back());
}

// The place has y = 0, so the foot of (0, 0) is that point itself and gives an extension line no
// direction. Only b keeps one, from (2, 1) over its foot (2, 0) to -0.1.
TEST(Dimension, AFootOnItsPointHasNoExtensionLine) {
  const auto d = MakeDimension({0, 0}, {2, 1}, {1, 0}, DimKind::kHorizontal, Style());
  ASSERT_TRUE(d);
  ASSERT_EQ(d->lines.size(), 4u);  // one extension line, the line, two heads
  ExpectLine(d->lines[0], {{2, 1}, {2, -0.1}}, "extension b");
}

// What counts is the distance along the measured direction: equal x for horizontal, equal y for
// vertical, the same point for aligned. Points that are apart the other way still give nothing.
TEST(Dimension, NothingToMeasureGivesNoDimension) {
  EXPECT_FALSE(MakeDimension({1, 1}, {1, 5}, {0, 7}, DimKind::kHorizontal, Style()));
  EXPECT_FALSE(MakeDimension({1, 1}, {4, 1}, {7, 0}, DimKind::kVertical, Style()));
  EXPECT_FALSE(MakeDimension({2, 2}, {2, 2}, {3, 3}, DimKind::kAligned, Style()));
}

TEST(Dimension, LabelsWithDecimalsAndUnit) {
  // The number is rounded, not cut off, and an empty unit adds no blank after it.
  EXPECT_EQ(DistanceLabel(2.6, 0, ""), "3");
  EXPECT_EQ(DistanceLabel(2.345, 1, "MM"), "2.3 MM");
  EXPECT_EQ(DistanceLabel(1.0 / 3, 4, "IN"), "0.3333 IN");
  EXPECT_EQ(DistanceLabel(7, 9, ""), "7.000000");  // at most six decimals
  // A value that rounds to zero loses its sign; plain formatting would give -0.00.
  EXPECT_EQ(DistanceLabel(-0.0001, 2, ""), "0.00");
}

TEST(Dimension, KindLetters) {
  EXPECT_EQ(KindFromLetter('h'), DimKind::kHorizontal);
  EXPECT_EQ(KindFromLetter('V'), DimKind::kVertical);
  EXPECT_EQ(KindFromLetter('A'), DimKind::kAligned);
  EXPECT_EQ(KindFromLetter('Z'), std::nullopt);
}

}  // namespace
}  // namespace ds::annotate
