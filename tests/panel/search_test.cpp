/*
 * Checks the searches behind the cursor on small hand-made lists, and the mouse calls on a
 * simulated mouse. The searches answer through reference arguments: the caller sets the start
 * values, and a search that finds nothing leaves them alone or, for screen positions, gives 0.
 * Lists count from 1, and index 0 is filler that must not be found. Two further tests pin the
 * distance arithmetic to cutting toward zero, where normal rounding would give another single.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "panel/video_cursor.h"
#include "platform/mouse.h"
#include "shared/shared_block.h"

namespace ds {
namespace {

struct NearestCase {
  const char* name;
  std::vector<float> x, y;  // index 0 is the sentinel
  float x0, y0;
  int first, last;
  float xlo, ylo, xhi, yhi;
  int want_idx;  // -1: left as it was
  float want_min;
};

class NearestScanTable : public ::testing::TestWithParam<NearestCase> {};

// min starts at kBrk, so a point counts only if its squared distance does not exceed that. The
// last check fixes where the scan stops: one past the last index, or one past first if first is
// already beyond last.
TEST_P(NearestScanTable, FindsTheNearestInsideTheWindow) {
  const NearestCase& c = GetParam();
  float min = kBrk;
  int idx = -1;
  int i = c.first;
  NearestScan(min, idx, c.x0, c.y0, i, c.last, c.x, c.y, c.xlo, c.ylo, c.xhi, c.yhi);
  EXPECT_EQ(idx, c.want_idx);
  EXPECT_FLOAT_EQ(min, c.want_min);
  EXPECT_EQ(i, std::max(c.first, c.last) + 1);
}

// Distances are squared: from (4,4) the point (5,5) gives 1 + 1 = 2 and beats (2,2) with 8. On a
// tie the later point wins. Points on the edge are outside, except that x = 0 passes an upper
// bound of 0, as ZeroBelowZeroBound shows. The body runs before the end test, so first 3 with last
// 2 still examines point 3: (9 - 3)^2 = 36. In BeyondTheBound the square, 3000^2 = 9000000, is
// above the starting minimum, so the point is not taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestScanTable,
    ::testing::Values(
        NearestCase{"Nearest", {kBrk, 1, 5, 2}, {kBrk, 1, 5, 2}, 4, 4, 1, 3, 0, 0, 10, 10, 2, 2},
        NearestCase{
            "LaterWinsTie", {kBrk, 3, 5, 5}, {kBrk, 4, 4, 6}, 4, 5, 1, 3, 0, 0, 10, 10, 3, 2},
        NearestCase{"TieAtFirstTwo", {kBrk, 2, 6}, {kBrk, 1, 1}, 4, 1, 1, 2, 0, 0, 10, 10, 2, 4},
        NearestCase{"AllOutside", {kBrk, 20, -1}, {kBrk, 1, 1}, 4, 1, 1, 2, 0, 0, 10, 10, -1, kBrk},
        NearestCase{"OnTheEdgeIsOutside",
                    {kBrk, 0, 10, 5},
                    {kBrk, 5, 5, 10},
                    5,
                    5,
                    1,
                    3,
                    0,
                    0,
                    10,
                    10,
                    -1,
                    kBrk},
        NearestCase{"BreakSkipped",
                    {kBrk, kBrk + 2, 8},
                    {kBrk, kBrk, 8},
                    0,
                    0,
                    1,
                    2,
                    -1,
                    -1,
                    100,
                    100,
                    2,
                    128},
        NearestCase{"RangeLimits",
                    {kBrk, 1, 2, 3, 4},
                    {kBrk, 0.5f, 0.5f, 0.5f, 0.5f},
                    1,
                    0.5f,
                    2,
                    3,
                    0,
                    0,
                    10,
                    10,
                    2,
                    1},
        NearestCase{"FirstBeyondLastRunsOnce",
                    {kBrk, 1, 2, 3},
                    {kBrk, 1, 1, 1},
                    9,
                    1,
                    3,
                    2,
                    0,
                    0,
                    10,
                    10,
                    3,
                    36},
        NearestCase{"BeyondTheBound",
                    {kBrk, 2000},
                    {kBrk, 5},
                    -1000,
                    5,
                    1,
                    1,
                    -1e4f,
                    0,
                    1e4f,
                    10,
                    -1,
                    kBrk},
        NearestCase{"ZeroBelowZeroBound", {kBrk, 0}, {kBrk, 1}, -1, 1, 1, 1, -5, 0, 0, 2, 1, 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

// With one ulp as the epsilon, the exact square is about 1 + 7201.54 ulp. Cutting gives 7201 and
// rounding gives 7202, so the two methods differ here by one single.
TEST(NearestScan, DistanceIsCutNotRounded) {
  // (1 + 3600 ulp)^2 lies above the midpoint of two singles: rounding would go up.
  const float d = 1.0f + 3600 * std::numeric_limits<float>::epsilon();
  const std::vector<float> x{kBrk, d};
  const std::vector<float> y{kBrk, 0.0f};
  float min = kBrk;
  int idx = 0;
  int i = 1;
  NearestScan(min, idx, 0, 0, i, 1, x, y, -10, -10, 10, 10);
  // The product of two singles needs at most 48 bits, so a double holds it exactly. The checks
  // below then allow just one value for min: the largest single not above the square.
  const double exact = static_cast<double>(d) * d;
  ASSERT_EQ(idx, 1);
  EXPECT_LE(static_cast<double>(min), exact);
  EXPECT_GT(static_cast<double>(std::nextafter(min, 2.0f)), exact);
  EXPECT_LT(min, d * d) << "the rounded square is the single above";
}

// Singles just below 100 are about 7.6e-6 apart, so rounding would swallow the 1e-7 and give
// exactly 100, with a square of 10000.
TEST(NearestScan, SmallDifferenceFromALargerValueIsCut) {
  // 100 - 1e-7 cut toward zero is the single below 100, so the square stays below 10000.
  const std::vector<float> x{kBrk, 100.0f};
  const std::vector<float> y{kBrk, 0.0f};
  float min = kBrk;
  int idx = 0;
  int i = 1;
  NearestScan(min, idx, 1e-7f, 0, i, 1, x, y, -1e4f, -1, 1e4f, 1);
  ASSERT_EQ(idx, 1);
  EXPECT_LT(min, 10000.0f);
}

// fx0 and fy0 are what the caller already holds before the scan. A value other than 0 means that
// coordinate has been found and must not be searched again.
struct BreakCase {
  const char* name;
  std::vector<float> x, y;
  int start;
  int fx0, fy0;  // found values on entry
  int want_x, want_y;
};

class BreakScanTable : public ::testing::TestWithParam<BreakCase> {};

// The scan runs from start down to index 1 and looks for x and y separately, so the two results
// may be different indices.
TEST_P(BreakScanTable, FindsTheHighestBreakAtOrBelow) {
  const BreakCase& c = GetParam();
  int fx = c.fx0;
  int fy = c.fy0;
  BreakScanBack(c.start, c.x, c.y, kBrk, fx, fy);
  EXPECT_EQ(fx, c.want_x);
  EXPECT_EQ(fy, c.want_y);
}

// A value must lie strictly above kBrk to count; kBrk itself is passed over. In Independent the
// scan from 4 finds x at index 3 and y only at 1. Index 0 is not examined even when it holds kBrk
// + 5, which leaves 0 free to mean that nothing was found. In FoundIsKept the 7 stays although x
// matches at index 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakScanTable,
    ::testing::Values(
        BreakCase{"Both", {kBrk, kBrk + 2, 1, 2}, {kBrk, kBrk + 1, 1, 2}, 3, 0, 0, 1, 1},
        BreakCase{"Independent",
                  {kBrk, kBrk + 2, 1, kBrk + 3, 4},
                  {kBrk, kBrk + 1, 1, 3, 4},
                  4,
                  0,
                  0,
                  3,
                  1},
        BreakCase{"PlainBreakIsNotAbove", {kBrk, kBrk, 1}, {kBrk, kBrk, 1}, 2, 0, 0, 0, 0},
        BreakCase{"OnlyIndexOne", {kBrk + 5, 1, kBrk + 5}, {kBrk + 5, 1, kBrk + 5}, 1, 0, 0, 0, 0},
        BreakCase{"IndexOneFound", {kBrk + 5, kBrk + 1, 3}, {kBrk + 5, kBrk + 1, 3}, 1, 0, 0, 1, 1},
        BreakCase{"ZeroExaminesNothing", {kBrk + 5, kBrk + 1}, {kBrk + 5, kBrk + 1}, 0, 0, 0, 0, 0},
        BreakCase{"StartIncluded", {kBrk, 1, kBrk + 1}, {kBrk, kBrk + 1, 1}, 2, 0, 0, 2, 1},
        BreakCase{"FoundIsKept", {kBrk, kBrk + 1, kBrk + 1}, {kBrk, kBrk + 1, 1}, 2, 7, 0, 7, 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct PosCase {
  const char* name;
  std::vector<std::int16_t> sx, sy;
  int first, last;
  std::int16_t a, b;
  int want;
};

class ScreenPosTable : public ::testing::TestWithParam<PosCase> {};

// i is both input and output: it goes in as the index to start from and comes out as one past the
// match, or 0 if there is none.
TEST_P(ScreenPosTable, FindsTheNextMatch) {
  const PosCase& c = GetParam();
  int i = c.first;
  ScreenPosSearch(i, c.last, c.a, c.b, c.sx, c.sy);
  EXPECT_EQ(i, c.want);
}

// The first three cases are one walk through the same list. Starting at 1 finds index 1 and gives
// 2, starting at 2 finds index 3 and gives 4, and starting at 4 gives 0. A caller can thus pass
// the result back to get the next match. Unlike NearestScan, a start beyond last examines nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPosTable,
    ::testing::Values(PosCase{"First", {0, 5, 7, 5}, {0, 6, 6, 6}, 1, 3, 5, 6, 2},
                      PosCase{"Next", {0, 5, 7, 5}, {0, 6, 6, 6}, 2, 3, 5, 6, 4},
                      PosCase{"None", {0, 5, 7, 5}, {0, 6, 6, 6}, 4, 3, 5, 6, 0},
                      PosCase{"LastIncluded", {0, 1, 2, 9}, {0, 1, 2, 9}, 1, 3, 9, 9, 4},
                      PosCase{"PastLastIgnored", {0, 1, 2, 9}, {0, 1, 2, 9}, 1, 2, 9, 9, 0},
                      PosCase{"FirstBeyondLast", {0, 9, 9}, {0, 9, 9}, 3, 2, 9, 9, 0},
                      PosCase{"BothMustMatch", {0, 9, 3, 9}, {0, 3, 9, 9}, 1, 3, 9, 9, 4}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Function 0 is the reset. Without a driver it must answer 0 in m1, and m2 starts at 5 so that the
// -1 written there can be seen.
TEST(MouseCall, WithoutADriverResetAnswersNone) {
  platform::Mouse mouse;
  mouse.SetPresent(false);
  MouseLink link(mouse);
  link.LibraryInit();
  int m1 = 0, m2 = 5, m3 = 0, m4 = 0;
  link.MouseCall(m1, m2, m3, m4);
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(m2, -1);
}

// Function 4 sets the pointer position and function 3 reads it back. The arguments are cleared
// between the two calls, so 100 and 60 can only come from the mouse. Buttons 3 means both the
// first and the second are down.
TEST(MouseCall, PassesTheRegistersBothWays) {
  platform::Mouse mouse;
  MouseLink link(mouse);
  link.LibraryInit();
  int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  link.MouseCall(m1, m2, m3, m4);
  EXPECT_EQ(m1, -1);  // reset: a driver is there
  m1 = 4, m2 = 0, m3 = 100, m4 = 60;
  link.MouseCall(m1, m2, m3, m4);
  mouse.SetButtons(3);
  m1 = 3, m2 = 0, m3 = 0, m4 = 0;
  link.MouseCall(m1, m2, m3, m4);
  EXPECT_EQ(m2, 3);
  EXPECT_EQ(m3, 100);
  EXPECT_EQ(m4, 60);
}

// For function 9 the fourth argument is an array of 32 words, and m2 and m3 are the hot spot. The
// words rise in steps of 3, from 0 to 93, so a shifted or swapped word would be noticed.
TEST(MouseCall, GraphicsCursorTakesTheMaskAndKeepsIt) {
  platform::Mouse mouse;
  MouseLink link(mouse);
  std::array<std::int16_t, 32> mask{};
  for (std::size_t k = 0; k < mask.size(); ++k) mask[k] = static_cast<std::int16_t>(k * 3);
  int m1 = 9, m2 = 7, m3 = 5;
  link.MouseCall(m1, m2, m3, mask);
  EXPECT_EQ(mouse.cursor_mask(), mask);
  EXPECT_EQ(mouse.hot_x(), 7);
  EXPECT_EQ(mouse.hot_y(), 5);
  EXPECT_EQ(mask[0], 0) << "function 9 leaves the fourth value alone";
}

}  // namespace
}  // namespace ds
