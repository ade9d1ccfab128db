// The frame outline, its inch ticks and the grid lines on the screen.
#include "panel/frame_grid.h"

#include <gtest/gtest.h>

#include "draw_fixture.h"

namespace ds::test {
namespace {

class Frame : public DrawFixture {
 protected:
  void SetUp() override {
    Init(9, 300);
    b.FRAMEW = 10;
    b.FRAMEH = 5;
    b.GRIDNX = 2;
    b.GRIDNY = 5;
  }
  Single cx() const { return (b.XMAX - b.XMIN) / b.GRIDNX; }
  Single cy() const { return (b.YMAX - b.YMIN) / b.GRIDNY; }
};

TEST_F(Frame, OutlineAndInchTicks) {
  DrawFrame(*panel, cx(), cy());
  EXPECT_EQ(Pixel(0, 0), 1);
  EXPECT_EQ(Pixel(501, 301), 1);
  EXPECT_EQ(Pixel(250, 301), 1);
  // Ticks along the top and bottom rows: INT(501 k / 10) + 1.
  for (int k = 1; k <= 10; ++k) {
    const int x = 501 * k / 10 + 1;
    EXPECT_EQ(Pixel(x, 1), 1) << k;
    EXPECT_EQ(Pixel(x, 300), 1) << k;
  }
  EXPECT_EQ(Pixel(53, 1), 0);
  // Along the sides: 300 - 300 k / 5.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(Pixel(2, 300 - 60 * k), 1) << k;
    EXPECT_EQ(Pixel(499, 300 - 60 * k), 1) << k;
  }
  EXPECT_EQ(Pixel(2, 100), 0);
  EXPECT_EQ(Pixel(100, 150), 0);  // no grid while GRIDON is 0
}

TEST_F(Frame, BorderOneDrawsInBackground) {
  b.BORDER = 1;
  DrawFrame(*panel, cx(), cy());
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(Frame, SolidGridOnTheMultiplesOfTheIntervals) {
  b.GRIDON = 1;
  b.TEMPCOL = 1;
  DrawFrame(*panel, cx(), cy());
  // x interval 2 on 0..10: five lines at INT(501 k / 5).
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(Pixel(501 * k / 5, 100), 1) << k;
  EXPECT_EQ(Pixel(150, 100), 0);
  // y interval 5: lines at 150 and 0, from x 0 to SCRW - 3.
  EXPECT_EQ(Pixel(0, 150), 1);
  EXPECT_EQ(Pixel(497, 150), 1);
  EXPECT_EQ(Pixel(498, 150), 0);
}

TEST_F(Frame, GridFollowsAShiftedWindow) {
  b.GRIDON = 1;
  b.TEMPCOL = 1;
  b.XMIN = 1, b.XMAX = 11;  // lines at x = 2, 4, ... 10: 1/10 of the way in, then 2/10
  DrawFrame(*panel, cx(), cy());
  EXPECT_EQ(Pixel(static_cast<int>(501 * 0.5f / 5), 100), 1);
  EXPECT_EQ(Pixel(static_cast<int>(501 * 1.5f / 5), 100), 1);
  EXPECT_EQ(Pixel(501 / 5, 100), 0);
}

TEST_F(Frame, DottedGridUsesEveryFourthPixel) {
  b.GRIDON = 1;
  b.DOTTED = 1;
  b.TEMPCOL = 0;
  DrawGrid(*panel, cx(), cy());
  const int x = 501 / 5 + 1;
  EXPECT_EQ(Pixel(x, 0), 1);
  EXPECT_EQ(Pixel(x, 1), 0);
  EXPECT_EQ(Pixel(x, 4), 1);
  EXPECT_EQ(Pixel(1, 150), 1);
  EXPECT_EQ(Pixel(2, 150), 0);
  EXPECT_EQ(Pixel(5, 150), 1);
}

}  // namespace
}  // namespace ds::test
