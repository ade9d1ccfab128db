// The virtual plotter's picture of far-off strokes is the picture of those strokes cut to
// the page, and a plotter whose origin is the paper's centre scales onto its own corners.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plotter_model.h"

namespace vplot {
namespace {

// Two parameterised suites exercise the plotter model, one through drawing and one through
// interpretation. The first renders a stroke and its hand-cut twin with the same size and page,
// then compares the pixel buffers exactly. The second feeds an HPGL stream to an interpreter set
// up with corners either side of zero and compares the ends of the one stroke it records.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FarCase {
  const char* name;
  Page page;
  Stroke far;
  std::vector<Stroke> cut;  // the same stroke cut to the page by hand; none if it misses
};

class FarOff : public ::testing::TestWithParam<FarCase> {};

// A page of 100 by 100 units on 101 by 101 pixels: a unit a pixel.
TEST_P(FarOff, DrawsWhatLiesOnThePage) {
  const FarCase& c = GetParam();
  const ds::platform::Frame far = Render({c.far}, 101, 101, c.page);
  const ds::platform::Frame cut = Render(c.cut, 101, 101, c.page);
  int lit = 0;
  for (std::uint8_t p : cut.pixels) lit += p != 0;
  // Checks the reference picture first, since two blank pictures would also compare equal. An
  // empty cut must light nothing, any other at least one pixel.
  EXPECT_EQ(lit > 0, !c.cut.empty());
  EXPECT_EQ(far.pixels, cut.pixels);
}

constexpr Page kPage{0, 0, 100, 100};

// Cut ends follow from the slope: Shallow rises 2e9 over 6e9, a third, so it is at y = 10 where x
// = 0 and at 10 + 100/3 where x = 100. Misses runs along x + y = 250, while the page's corner
// reaches only 200. In Largest even the difference of the two ends, 3.4e308, overflows a double.
// An end that is infinite or not a number drops the whole stroke, though its other end is on the
// page.
INSTANTIATE_TEST_SUITE_P(
    Render, FarOff,
    ::testing::Values(
        FarCase{"Across", kPage, {1, -1e9, 40, 1e9, 40}, {{1, 0, 40, 100, 40}}},
        FarCase{"Down", kPage, {2, 30, 1e9, 30, -1e9}, {{2, 30, 100, 30, 0}}},
        FarCase{"Diagonal", kPage, {3, -1e9, -1e9, 1e9, 1e9}, {{3, 0, 0, 100, 100}}},
        FarCase{"Shallow",
                kPage,
                {4, -3e9, -1e9 + 10, 3e9, 1e9 + 10},
                {{4, 0, 10, 100, 10 + 100.0 / 3}}},
        FarCase{"FromThePage", kPage, {5, 50, 50, 50 + 2e12, 50 + 1e12}, {{5, 50, 50, 100, 75}}},
        FarCase{"IntoThePage", kPage, {6, -1e9, 20, 60, 20}, {{6, 0, 20, 60, 20}}},
        FarCase{"Huge", kPage, {7, -1e300, 50, 1e300, 50}, {{7, 0, 50, 100, 50}}},
        FarCase{"Largest", kPage, {8, 20, -1.7e308, 20, 1.7e308}, {{8, 20, 0, 20, 100}}},
        FarCase{"Misses", kPage, {9, -1e9, 1e9 + 250, 1e9, -1e9 + 250}, {}},
        FarCase{"FarDot", kPage, {10, 1e9, 1e9, 1e9, 1e9}, {}},
        FarCase{"ToInfinity", kPage, {11, -kInf, 50, 50, 50}, {}},
        FarCase{"NotANumber", kPage, {12, std::nan(""), 50, 50, 50}, {}},
        FarCase{
            "CentredPage", Page{-50, -50, 50, 50}, {13, -1e9, 0, 1e9, 0}, {{13, -50, 0, 50, 0}}}),
    [](const auto& p) { return std::string(p.param.name); });

struct OriginCase {
  const char* name;
  const char* stream;
  Stroke expected;
};

class CentredOrigin : public ::testing::TestWithParam<OriginCase> {};

// A 10 x 7.5 inch paper with 0,0 in its middle.
TEST_P(CentredOrigin, PointsAndScalingStandOnThatPaper) {
  const OriginCase& c = GetParam();
  vplot::Setup setup;
  // At 1016 plotter units an inch, half of 10 inches is 5080 and half of 7.5 is 3810.
  setup.p1_x = -5080, setup.p1_y = -3810;
  setup.p2_x = 5080, setup.p2_y = 3810;
  Interpreter in(Language::kHpgl, setup);
  in.Feed(c.stream);
  in.Finish();
  // Stops here on any other count, because the next line indexes the first stroke; it also shows
  // that the PU move is not recorded as one.
  ASSERT_EQ(in.strokes().size(), 1u);
  const Stroke& s = in.strokes()[0];
  EXPECT_DOUBLE_EQ(s.x1, c.expected.x1);
  EXPECT_DOUBLE_EQ(s.y1, c.expected.y1);
  EXPECT_DOUBLE_EQ(s.x2, c.expected.x2);
  EXPECT_DOUBLE_EQ(s.y2, c.expected.y2);
}

// IR takes percentages of the paper: 25% of 10160 is 2540, so P1's x is -5080 + 2540 = -2540, and
// likewise y is -3810 + 1905 = -1905. A bare IP returns to the setup's corners, not to the
// 0,0,10,10 set just before.
INSTANTIATE_TEST_SUITE_P(
    Setup, CentredOrigin,
    ::testing::Values(OriginCase{"PlotterUnits", "IN;SP1;PU0,0;PD100,0;", {1, 0, 0, 100, 0}},
                      OriginCase{"ScaledOntoTheCorners",
                                 "IN;SP1;SC0,100,0,100;PU0,0;PD100,100;",
                                 {1, -5080, -3810, 5080, 3810}},
                      OriginCase{"RelativeToTheCorners",
                                 "IN;SP1;IR25,25,75,75;SC0,1,0,1;PU0,0;PD1,1;",
                                 {1, -2540, -1905, 2540, 1905}},
                      OriginCase{"IpWithoutPointsGoesBack",
                                 "IN;SP1;IP0,0,10,10;IP;SC0,1,0,1;PU0,0;PD1,1;",
                                 {1, -5080, -3810, 5080, 3810}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vplot
