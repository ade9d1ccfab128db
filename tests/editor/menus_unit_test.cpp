// The arithmetic of the limits dialogue and of the polar key-in.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/key_in.h"
#include "commands/limits.h"

namespace ds {
namespace {

// One row of the table: emptyset picks the limit that counts as missing, 1 for xmin, 2 for xmax, 3
// for ymin and 6 for ymax. When filled is false the four limits are not compared, so their values
// in that row do not matter.
struct EmptyCase {
  Single emptyset;
  Single plotw, ploth;
  bool filled;
  Single xmin, xmax, ymin, ymax;  // what the limits become from 0, 90, 0, 70
};

TEST(LimitsArithmetic, TheEmptyLimitKeepsTheFrameProportions) {
  const EmptyCase cases[] = {
      {1, 9, 7, true, -0, 90, 0, 70},   // XMIN = 90 - 70 * 9 / 7
      {2, 9, 7, true, 0, 90, 0, 70},    // XMAX = 70 * 9 / 7 + 0
      {3, 9, 7, true, 0, 90, 0, 70},    // YMIN = 70 - 90 * 7 / 9
      {6, 18, 7, true, 0, 90, 0, 35},   // YMAX = 90 * 7 / 18
      {2, 18, 7, true, 0, 180, 0, 70},  // XMAX = 70 * 18 / 7
      {6, 0, 7, false, 0, 90, 0, 70},   // no frame width: nothing to divide by
      {3, 9, -1, false, 0, 90, 0, 70},  // a negative height either
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.emptyset << " " << c.plotw << "x" << c.ploth);
    Single xmin = 0, xmax = 90, ymin = 0, ymax = 70;
    // The missing limit starts at 12345, which no row expects, so a fill that reports success
    // without writing it fails. With emptyset 6 on an 18 by 7 frame, ymax must go from 12345 to
    // 35.
    if (c.emptyset == 1) xmin = 12345;
    if (c.emptyset == 2) xmax = 12345;
    if (c.emptyset == 3) ymin = 12345;
    if (c.emptyset == 6) ymax = 12345;
    EXPECT_EQ(FillEmptyLimit(c.emptyset, c.plotw, c.ploth, xmin, xmax, ymin, ymax), c.filled);
    if (!c.filled) continue;
    EXPECT_FLOAT_EQ(xmin, c.xmin);
    EXPECT_FLOAT_EQ(xmax, c.xmax);
    EXPECT_FLOAT_EQ(ymin, c.ymin);
    EXPECT_FLOAT_EQ(ymax, c.ymax);
  }
}

// Empty text, letters, zero and negative numbers all give 0, while a leading blank is tolerated.
TEST(LimitsArithmetic, OnlyAPositiveNumberIsAFrameMaximum) {
  const std::pair<const char*, Single> cases[] = {
      {"10.5", 10.5f}, {"7.5", 7.5f}, {"", 0}, {"ABC", 0}, {"0", 0}, {"-3", 0}, {" 20", 20}};
  for (const auto& [text, want] : cases) {
    SharedBlock b;
    b.PlotText(18) = text;
    EXPECT_FLOAT_EQ(FrameMaximum(b, 18), want) << "'" << text << "'";
  }
}

struct PolarCase {
  Single x0, y0, length, angle;
  Single x, y;
};

TEST(KeyInArithmetic, PolarStepsAreRoundedToFourDecimals) {
  const PolarCase cases[] = {
      {0, 0, 1, 90, 0, 1},   // the cosine's residue is gone
      {0, 0, 2, 0, 2, 0},    //
      {1, 1, 1, 180, 0, 1},  //
      {0, 0, 1, 45, 0.7071f, 0.7071f},
      {0, 0, 1, 270, 0, -1},
      {5, 5, 1, 30, 5.866f, 5.5f},
      {0, 0, 1, -90, 0, -1},
  };
  for (const PolarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " at " << c.angle);
    Single x = -1, y = -1;
    PolarStep(c.x0, c.y0, c.length, c.angle, x, y);
    // Near 0 this comparison allows only a few of the smallest float steps, so even a residue such
    // as 6e-17 from the cosine of 90 degrees fails unless it is rounded away.
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    // Never more than four decimals.
    EXPECT_FLOAT_EQ(std::round(x * 10000) / 10000, x);
    EXPECT_FLOAT_EQ(std::round(y * 10000) / 10000, y);
  }
}

}  // namespace
}  // namespace ds
