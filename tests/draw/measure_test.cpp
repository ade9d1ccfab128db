// LENGTH's angle rule: counter-clockwise from +x, 0 <= angle < 360.
#include "commands/measure.h"

#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace ds {
namespace {

// A negative result is brought up by 360: (2,-5) gives about -68.2, so 291.8. A zero move has no
// direction and counts as 0.
TEST(MoveAngle, Quadrants) {
  struct Case {
    Single dx, dy, angle;
  };
  const Case cases[] = {
      {0, -1, 270}, {-1, 0, 180}, {0, 0, 0},  {-1, 1, 135},  {1, -1, 315},
      {1, 0, 0},    {0, 2, 90},   {1, 1, 45}, {-1, -1, 225}, {2, -5, 291.8014f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MoveAngle(c.dx, c.dy), c.angle, 1e-3) << c.dx << "," << c.dy;
    // The upper bound is strict, so 360 itself must come out as 0.
    EXPECT_GE(MoveAngle(c.dx, c.dy), 0);
    EXPECT_LT(MoveAngle(c.dx, c.dy), 360);
  }
}

TEST(MoveAngle, ShownInThePanelFormat) {
  EXPECT_EQ(rt::FormatUsing("###.###", MoveAngle(0, -3)), "270.000");
  EXPECT_EQ(rt::FormatUsing("###.###", MoveAngle(-2, 2)), "135.000");
}

}  // namespace
}  // namespace ds
