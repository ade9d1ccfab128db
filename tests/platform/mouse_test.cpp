/*
 * Exercises the mouse emulation as a calling program would: Call loads the four registers, issues
 * the interrupt and returns whatever the driver left in them. State lives in the Mouse object
 * between calls, so a test typically resets with function 0, changes something by register call or
 * by host-side methods, and reads it back with function 3 or 11.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

namespace ds::platform {
namespace {

MouseRegs Call(Mouse& m, int ax, int bx = 0, int cx = 0, int dx = 0) {
  MouseRegs r{ax, bx, cx, dx};
  m.Int33(r);
  return r;
}

TEST(MouseDriver, ResetReportsTheDriverAndTwoButtons) {
  Mouse m;
  m.SetHeightSource([] { return 350; });
  const MouseRegs r = Call(m, 0);
  EXPECT_EQ(r.ax, -1);
  EXPECT_EQ(r.bx, 2);
  EXPECT_FALSE(m.visible());
  const MouseRegs s = Call(m, 3);
  // The reset puts the pointer in the middle: 640 / 2 = 320 across and, with 350 lines from the
  // height source, 350 / 2 = 175 down.
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.dx, 175);
  Call(m, 4, 0, 639, 349);
  EXPECT_EQ(Call(m, 3).dx, 349);  // the reset's range covers the 350 lines
}

TEST(MouseDriver, WithoutADriverNothingAnswers) {
  Mouse m;
  m.SetPresent(false);
  EXPECT_EQ(Call(m, 0).ax, 0);
  const MouseRegs r = Call(m, 3, 7, 8, 9);
  EXPECT_EQ(r.bx, 7);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dx, 9);
}

TEST(MouseDriver, ShowCounterNeedsAsManyShowsAsHides) {
  Mouse m;
  Call(m, 0);
  struct Step {
    int fn;
    bool visible;
  };
  // Works like a counter at -1 after the reset, visible at 0 and capped there: the second show
  // adds nothing, so one hide is enough, but two hides (-2) need two shows.
  const Step steps[] = {{1, true},  {1, true},  {2, false}, {1, true},
                        {2, false}, {2, false}, {1, false}, {1, true}};
  for (const Step& s : steps) {
    Call(m, s.fn);
    EXPECT_EQ(m.visible(), s.visible);
  }
}

TEST(MouseDriver, PositionButtonsAndRanges) {
  Mouse m;
  Call(m, 0);
  struct Case {
    int ax, bx, cx, dx;
    int want_x, want_y;  // position read back with function 3
  };
  // The cases run in order on one mouse, so the ranges set by earlier rows still clamp later ones.
  const Case cases[] = {
      {4, 0, 100, 50, 100, 50},  // set position
      {7, 0, 6, 522, 100, 50},   // x range leaves a position inside it alone
      {8, 0, 4, 197, 100, 50},
      {4, 0, 0, 0, 6, 4},  // clamped to the ranges
      {4, 0, 600, 300, 522, 197},
      {7, 0, 300, 200, 300, 197},  // reversed limits are swapped; the position follows
  };
  for (const Case& c : cases) {
    Call(m, c.ax, c.bx, c.cx, c.dx);
    const MouseRegs r = Call(m, 3);
    EXPECT_EQ(r.cx, c.want_x) << "function " << c.ax;
    EXPECT_EQ(r.dx, c.want_y) << "function " << c.ax;
  }
  m.SetButtons(3);
  EXPECT_EQ(Call(m, 3).bx, 3);
  m.MoveTo(1000, -5);
  EXPECT_EQ(m.x(), 300);
  EXPECT_EQ(m.y(), 4);
}

TEST(MouseDriver, MotionCountsAreReadOnceAndSigned) {
  Mouse m;
  Call(m, 0);
  m.AddMotion(5, -3);
  m.AddMotion(2, -1);
  MouseRegs r = Call(m, 11);
  EXPECT_EQ(r.cx, 7);
  EXPECT_EQ(r.dx, -4);
  r = Call(m, 11);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
}

TEST(MouseDriver, HostMotionIsCountedAtTheRatioOfFunction15) {
  Mouse m;
  Call(m, 0);
  Call(m, 15, 0, 8, 8);
  m.HostMotion(10, -4);
  MouseRegs r = Call(m, 11);
  EXPECT_EQ(r.cx, 10);
  EXPECT_EQ(r.dx, -4);
  // At 16 and 4 counts per 8 pixels, x gives 3 * 2 + 0.5 * 2 = 7 and y gives 3 * 0.5 + 1 * 0.5 =
  // 2.
  Call(m, 15, 0, 16, 4);
  m.HostMotion(3, 3);
  m.HostMotion(0.5, 1);  // fractions add up
  r = Call(m, 11);
  EXPECT_EQ(r.cx, 7);
  EXPECT_EQ(r.dx, 2);
}

TEST(MouseDriver, GraphicsCursorTakesTheMaskAndHotSpot) {
  Mouse m;
  Call(m, 0);
  std::array<std::int16_t, 32> mask{};
  mask.fill(-1);
  mask[16 + 5] = 0x3838;
  m.SetCursorMask(mask);
  EXPECT_EQ(m.cursor_mask()[21], 0);  // not before function 9
  Call(m, 9, 7, 5);
  EXPECT_EQ(m.hot_x(), 7);
  EXPECT_EQ(m.hot_y(), 5);
  EXPECT_EQ(m.cursor_mask()[21], 0x3838);
  EXPECT_EQ(m.cursor_mask()[0], -1);
}

TEST(MouseDriver, UnknownFunctionsLeaveTheRegisters) {
  Mouse m;
  const MouseRegs r = Call(m, 12, 1, 2, 3);
  EXPECT_EQ(r.ax, 12);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 2);
  EXPECT_EQ(r.dx, 3);
}

}  // namespace
}  // namespace ds::platform
