// The display adapter: modes, colours as rendered, text overlay, drawing primitives, pages.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "platform/errors.h"
#include "platform/fonts.h"
#include "support/line_reference.h"
#include "support/run_error.h"

namespace ds::platform {
namespace {

// Drives one Screen through its public calls and checks what comes back: pixels, characters,
// attributes, rendered frames and error numbers. Point reads attribute numbers from the page being
// drawn on, while Render gives the page being shown, with its colour table. The tests choose a
// mode before they draw, because the mode sets height, text cell, attribute count and pages, and
// choosing it also clears earlier state. Lines are checked against a separate reference plane, the
// other shapes against worked positions. A refused call must raise error 5, and 0 from ErrorOf
// means that the call went through.
constexpr double kPi = std::numbers::pi;

using test::ErrorOf;

// The test framework builds a new fixture for each test, so nothing drawn in one reaches the next.
// Inside a test the loops share s and need SetMode or Cls between cases.
class ScreenTest : public ::testing::Test {
 protected:
  // The x positions set along row y from x0 to x1.
  std::vector<int> SetAlongRow(int y, int x0, int x1) const {
    std::vector<int> xs;
    for (int x = x0; x <= x1; ++x) {
      // Point answers -1 off the screen, which is also not 0, so the range must stay on the
      // screen.
      if (s.Point(x, y) != 0) xs.push_back(x);
    }
    return xs;
  }
  // Both corners are included, and x1, y1 must be the upper left one, or the loops run over
  // nothing and the answer is false.
  bool AnyIn(int x1, int y1, int x2, int y2) const {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (s.Point(x, y) != 0) return true;
      }
    }
    return false;
  }
  // Reads the page being drawn on, and only works in a graphics mode, since Point raises an error
  // in mode 0.
  int CountSet() const {
    int n = 0;
    for (int y = 0; y < s.height(); ++y) {
      for (int x = 0; x < s.width(); ++x) n += s.Point(x, y) != 0;
    }
    return n;
  }
  Screen s;
};

TEST_F(ScreenTest, ModesHaveTheirGeometry) {
  struct Case {
    int mode, height, cell, attributes, pages;
  };
  for (const Case& c : {Case{0, 350, 14, 16, 2}, Case{2, 200, 8, 2, 1}, Case{8, 200, 8, 16, 2},
                        Case{9, 350, 14, 16, 2}, Case{10, 350, 14, 4, 1}}) {
    SCOPED_TRACE(c.mode);
    s.SetMode(c.mode);
    EXPECT_EQ(s.mode(), c.mode);
    EXPECT_EQ(s.width(), 640);
    EXPECT_EQ(s.height(), c.height);
    EXPECT_EQ(s.cell_height(), c.cell);
    EXPECT_EQ(s.attributes(), c.attributes);
    EXPECT_EQ(s.pages(), c.pages);
    // The frame must follow the mode's height too: a caller that sizes its picture from Render
    // never asks height().
    EXPECT_EQ(s.Render().height, c.height);
  }
  for (int bad : {-1, 1, 3, 7, 11, 12}) EXPECT_EQ(ErrorOf([&] { s.SetMode(bad); }), 5) << bad;
}

TEST_F(ScreenTest, LineStyleMasksArePixelExact) {
  s.SetMode(9);
  // The highest bit of the style goes with the first pixel: 0xAAAA is 1010..., so steps 0, 2, 4
  // and so on are set.
  s.Line(0, 10, 31, 10, 15, 0xAAAA);
  std::vector<int> even;
  for (int x = 0; x < 32; x += 2) even.push_back(x);
  EXPECT_EQ(SetAlongRow(10, 0, 40), even);

  // 0xF0F0 is four on, four off. The 20 pixels use all 16 bits and then the first four again,
  // which sets 16 to 19.
  s.Line(0, 20, 19, 20, 15, 0xF0F0);
  EXPECT_EQ(SetAlongRow(20, 0, 40), (std::vector<int>{0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19}));

  // The pattern restarts with every call, runs from the first point given, repeats every 16.
  s.Line(0, 30, 4, 30, 15, 0x8000);
  // Only the top bit is set, so pixel 5 shows that the pattern began anew; carried on from the
  // line before, this line would be blank.
  s.Line(5, 30, 9, 30, 15, 0x8000);
  // Drawn from right to left: steps 0 and 1 are x 39 and 38, and steps 16 and 17 are x 23 and 22.
  s.Line(39, 30, 20, 30, 15, 0xC000);
  EXPECT_EQ(SetAlongRow(30, 0, 40), (std::vector<int>{0, 5, 22, 23, 38, 39}));

  // Steep lines count along y.
  s.Line(100, 0, 103, 15, 15, 0xAAAA);
  // The line takes 16 steps down and only 3 across, so the style advances once a row: even rows
  // get one pixel, odd rows none, eight in all.
  int set = 0;
  for (int y = 0; y <= 15; ++y) {
    int row_hits = 0;
    for (int x = 100; x <= 103; ++x) row_hits += s.Point(x, y) != 0;
    EXPECT_EQ(row_hits, y % 2 == 0 ? 1 : 0) << y;
    set += row_hits;
  }
  EXPECT_EQ(set, 8);
}

TEST_F(ScreenTest, SolidLineHasOnePixelPerMajorStepAndBothEnds) {
  s.SetMode(8);
  s.Line(10, 10, 30, 17, 4);
  EXPECT_EQ(s.Point(10, 10), 4);
  EXPECT_EQ(s.Point(30, 17), 4);
  // The longer distance is 20 in x, which makes 21 pixels with both ends.
  EXPECT_EQ(CountSet(), 21);
  // The total alone would also fit a column with two pixels and another with none, so each column
  // is counted.
  for (int x = 10; x <= 30; ++x) {
    int hits = 0;
    for (int y = 10; y <= 17; ++y) hits += s.Point(x, y) == 4;
    EXPECT_EQ(hits, 1) << x;
  }
}

TEST_F(ScreenTest, LinesMatchThePixelByPixelWalk) {
  // Solid lines inside the view take a walk without per-pixel tests; lines with a style or
  // an end outside the view do not. Every pixel of both must be the plain walk's.
  s.SetMode(9);
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937 gen(350);
  // Ends reach about 40 past each edge of the 640 by 350 screen, and colours run past 15, so
  // clipping and colour masking are exercised as well.
  std::uniform_int_distribution<int> x(-40, 680), y(-40, 390), colour(0, 20), kind(0, 3);
  for (int round = 0; round < 40; ++round) {
    line_reference::Plane ref;
    // The new reference plane starts without a view, so one left by the round before has to go
    // first.
    s.ViewOff();
    s.Cls();
    // Rounds 3, 7, 11 and so on draw through a view, and the reference gets the same four limits.
    if (round % 4 == 3) {
      s.View(20, 10, 520, 300);
      ref.view_x1 = 20, ref.view_y1 = 10, ref.view_x2 = 520, ref.view_y2 = 300;
    }
    for (int k = 0; k < 60; ++k) {
      const int x1 = x(gen), y1 = y(gen);
      const int k2 = kind(gen);
      // Long lines, short ones, horizontal and vertical ones.
      const int x2 = k2 == 1 ? x1 + x(gen) % 5 : k2 == 2 ? x1 : x(gen);
      // The remainder keeps its sign in C++, so kind 1 moves the end by -4 to 4 in x and by -3 to
      // 3 in y. Kind 2 is vertical, kind 3 horizontal, and kind 0 has a free end.
      const int y2 = k2 == 1 ? y1 - y(gen) % 4 : k2 == 3 ? y1 : y(gen);
      const std::uint16_t style = k % 3 == 0 ? 0xF0F0 : 0xFFFF;
      const int c = colour(gen);
      s.Line(x1, y1, x2, y2, c, style);
      // The reference is handed the attribute as the screen should store it: colour 20 keeps its
      // low four bits and becomes 4.
      ref.Line(x1, y1, x2, y2, static_cast<std::uint8_t>(c & 15), style);
    }
    for (int py = 0; py < 350; ++py) {
      for (int px = 0; px < 640; ++px) {
        // The whole screen is read even when a view is set, so pixels that leaked out of the view
        // are caught. ASSERT ends the test at the first difference instead of reporting thousands.
        ASSERT_EQ(s.Point(px, py), ref.pixels[static_cast<std::size_t>(py) * 640 + px])
            << "round " << round << " at " << px << "," << py;
      }
    }
  }
}

TEST_F(ScreenTest, LinesAcrossTheScreenMatchThePixelByPixelWalk) {
  // Every slope the screen has, from two opposite corners: the longest walks are where
  // a counted minor step would drift first.
  s.SetMode(9);
  struct End {
    int x, y;
  };
  std::vector<End> border;
  // Every fifth, and the ends of each side.
  for (int x = 0; x < 640; x += 5) border.push_back({x, 349}), border.push_back({x, 0});
  for (int y = 0; y < 350; y += 5) border.push_back({639, y}), border.push_back({0, y});
  border.push_back({639, 0});
  // The loops stop at x 635 and y 345, so this corner comes only from here.
  border.push_back({639, 349});
  border.push_back({0, 349});
  // Starting from both corners walks the slopes in opposite directions, where ties in rounding
  // could fall differently.
  for (const End from : {End{0, 0}, End{639, 349}}) {
    for (const End to : border) {
      s.Cls();
      line_reference::Plane ref;
      s.Line(from.x, from.y, to.x, to.y, 7, 0xFFFF);
      ref.Line(from.x, from.y, to.x, to.y, 7, 0xFFFF);
      // The second start corner lies right of and below the other ends, so the smaller and larger
      // coordinate must be sorted out before the box between them is scanned.
      for (int y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y) {
        for (int x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x) {
          ASSERT_EQ(s.Point(x, y), ref.pixels[static_cast<std::size_t>(y) * 640 + x])
              << from.x << "," << from.y << " to " << to.x << "," << to.y << " at " << x << ","
              << y;
        }
      }
    }
  }
}

TEST_F(ScreenTest, BoxWalksTheOutlineOnceWithTheStyleCarryingOn) {
  s.SetMode(9);
  s.Box(20, 15, 10, 10, 2);
  // The corners are given in reverse order. The box is 11 wide and 6 high: two full rows of 11,
  // plus the 4 rows between them with a pixel on each side, 30 in all.
  EXPECT_EQ(CountSet(), 2 * 11 + 2 * 4);
  EXPECT_EQ(s.Point(15, 12), 0);
  EXPECT_EQ(s.Point(10, 15), 2);
  s.Cls();
  s.Box(0, 0, 3, 3, 1, 0xAAAA);
  std::vector<std::pair<int, int>> set;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (s.Point(x, y)) set.emplace_back(x, y);
    }
  }
  // The outline has 12 pixels. Counted once round from 0,0, the even steps are 0,0 then 2,0 then
  // 3,1 then 3,3 then 1,3 then 0,2. Going round the other way gives the same six, so the test
  // fixes that the style carries on at the corners, not the direction. The list is in scan order
  // because the loops collect it row by row.
  EXPECT_EQ(set,
            (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {3, 1}, {0, 2}, {1, 3}, {3, 3}}));
}

TEST_F(ScreenTest, ViewClipsDrawingAndPointAnswersOutsideTheScreen) {
  s.SetMode(9);
  s.View(10, 10, 20, 20);
  s.Line(0, 15, 30, 15, 3);
  s.PSet(5, 5, 3);
  s.FillBox(18, 18, 40, 40, 4);
  // Both edges of the view belong to it: a line from 0 to 30 keeps 10 to 20.
  EXPECT_EQ(SetAlongRow(15, 0, 30).front(), 10);
  EXPECT_EQ(SetAlongRow(15, 0, 30).back(), 20);
  EXPECT_EQ(s.Point(5, 5), 0);
  EXPECT_EQ(s.Point(20, 20), 4);
  EXPECT_EQ(s.Point(21, 20), 0);
  // 639 is the last column, so a view reaching 640 is refused rather than cut to fit.
  EXPECT_EQ(ErrorOf([&] { s.View(0, 0, 640, 10); }), 5);
  s.ViewOff();
  s.PSet(5, 5, 3);
  EXPECT_EQ(s.Point(5, 5), 3);
  s.Cls();
  EXPECT_EQ(CountSet(), 0);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 350}}) EXPECT_EQ(s.Point(x, y), -1);
  EXPECT_EQ(s.Point(639, 349), 0);
  // Mode 8 has 200 rows, so row 200, which mode 9 has, now lies off the screen.
  s.SetMode(8);
  EXPECT_EQ(s.Point(0, 200), -1);
  EXPECT_EQ(s.Point(0, 199), 0);
}

TEST_F(ScreenTest, ColoursBeyondTheModeKeepTheirLowBits) {
  s.SetMode(10);
  // Mode 10 has four attributes, so two bits remain: 6 is 110 in binary and becomes 10, which is
  // 2.
  s.PSet(1, 1, 6);
  EXPECT_EQ(s.Point(1, 1), 2);
  // Without a colour the foreground is used, which is 3 after entering mode 10.
  s.PSet(2, 2);
  EXPECT_EQ(s.Point(2, 2), 3);
}

TEST_F(ScreenTest, CircleReachesItsRadiiByAspect) {
  s.SetMode(9);
  struct Case {
    double aspect;
    int rx, ry;
  };
  // An aspect up to 1 shrinks the y radius and one above 1 shrinks the x radius: 2.0 gives 100 / 2
  // = 50 across. A negative aspect stands for the mode's default, here (4/3)(350/640) = 0.729, so
  // 73 rows.
  for (const Case& c :
       {Case{1.0, 100, 100}, Case{0.5, 100, 50}, Case{2.0, 50, 100}, Case{-1.0, 100, 73}}) {
    SCOPED_TRACE(c.aspect);
    s.Cls();
    s.Circle(320, 175, 100, 15, 0.0, 2 * kPi, c.aspect);
    EXPECT_EQ(s.Point(320 + c.rx, 175), 15);
    EXPECT_EQ(s.Point(320 - c.rx, 175), 15);
    EXPECT_EQ(s.Point(320, 175 - c.ry), 15);
    EXPECT_EQ(s.Point(320, 175 + c.ry), 15);
    // One pixel beyond the radius must be blank, which catches a curve that is too large, and a
    // blank centre shows that a full turn draws no radius lines.
    EXPECT_EQ(s.Point(320 + c.rx + 1, 175), 0);
    EXPECT_EQ(s.Point(320, 175 - c.ry - 1), 0);
    EXPECT_EQ(s.Point(320, 175), 0);
  }
  s.SetMode(2);
  s.Circle(320, 100, 120, 1);  // default aspect (4/3)(200/640): y radius 50
  EXPECT_EQ(s.Point(320, 50), 1);
  EXPECT_EQ(s.Point(440, 100), 1);
}

TEST_F(ScreenTest, ArcsRunCounterClockwiseAndWrapThroughZero) {
  s.SetMode(9);
  s.Circle(320, 175, 100, 15, 0.0, kPi / 2, 1.0);
  EXPECT_EQ(s.Point(420, 175), 15);
  EXPECT_EQ(s.Point(320, 75), 15);
  // The box surrounds the arc's point at 45 degrees: 100 times 0.707 is about 71, so x is near 391
  // and y near 104. Screen rows grow downwards, hence the minus for y.
  EXPECT_TRUE(AnyIn(385, 99, 396, 110));
  EXPECT_FALSE(AnyIn(0, 0, 319, 349));
  EXPECT_FALSE(AnyIn(321, 176, 639, 349));
  s.Cls();
  // The start is larger than the end, so the arc passes through angle 0: from the bottom by the
  // right side to the top, leaving the left side blank.
  s.Circle(320, 175, 100, 15, 1.5 * kPi, kPi / 2, 1.0);
  EXPECT_EQ(s.Point(420, 175), 15);
  EXPECT_EQ(s.Point(320, 275), 15);
  EXPECT_EQ(s.Point(220, 175), 0);
  s.Cls();
  // Angles away from the axes, to check rounded end points: 0.5 gives the pixel 408,127 and 1.0
  // gives 374,91.
  const double a = 0.5;
  const double b = 1.0;
  s.Circle(320, 175, 100, 15, a, b, 1.0);
  EXPECT_EQ(s.Point(320 + static_cast<int>(std::lround(100 * std::cos(a))),
                    175 - static_cast<int>(std::lround(100 * std::sin(a)))),
            15);
  EXPECT_EQ(s.Point(320 + static_cast<int>(std::lround(100 * std::cos(b))),
                    175 - static_cast<int>(std::lround(100 * std::sin(b)))),
            15);
}

TEST_F(ScreenTest, NegativeAnglesDrawTheRadiusLines) {
  s.SetMode(9);
  // The minus only asks for the radius line, and the arc itself uses the angle without its sign:
  // from straight up, a quarter turn to the left.
  s.Circle(320, 175, 100, 15, -kPi / 2, -kPi, 1.0);
  EXPECT_EQ(s.Point(320, 125), 15);  // radius to the start, straight up
  EXPECT_EQ(s.Point(270, 175), 15);  // radius to the end, to the left
  EXPECT_EQ(s.Point(370, 175), 0);
  EXPECT_EQ(s.Point(420, 175), 0);
  EXPECT_TRUE(AnyIn(244, 99, 255, 110));
  EXPECT_FALSE(AnyIn(321, 0, 639, 174));
}

TEST_F(ScreenTest, CircleRejectsAnglesPastAFullTurn) {
  s.SetMode(9);
  // A full turn is about 6.2832, so 6.3 is just too far, with either sign. Exactly a full turn is
  // still allowed, as the last check shows.
  EXPECT_EQ(ErrorOf([&] { s.Circle(10, 10, 5, 1, 6.3, 1.0); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Circle(10, 10, 5, 1, 0.0, -6.3); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Circle(10, 10, -5, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Circle(10, 10, 5, 1, -2 * kPi, 2 * kPi); }), 0);
}

TEST_F(ScreenTest, GraphicsInTextModeIsIllegal) {
  s.SetMode(0);
  const std::vector<std::int16_t> img{8, 1, 0};
  // Calls that only read, such as Get and Point, are refused as well. The number printed on
  // failure is the position in this list.
  const std::vector<std::function<void()>> calls = {
      [&] { s.PSet(1, 1); },          [&] { s.Line(0, 0, 5, 5); },   [&] { s.Box(0, 0, 5, 5); },
      [&] { s.FillBox(0, 0, 5, 5); }, [&] { s.Circle(50, 50, 10); }, [&] { s.View(0, 0, 10, 10); },
      [&] { s.Get(0, 0, 7, 0); },     [&] { s.Put(0, 0, img); },     [&] { (void)s.Point(1, 1); }};
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ErrorOf(calls[i]), 5) << i;
}

// Colours as rendered, after a mode's default palette and after changes.
TEST_F(ScreenTest, PaletteAndColourSelectShowInRender) {
  struct Case {
    const char* what;
    int mode;
    std::function<void(Screen&)> change;
    int attr;
    bool blink_on;
    Rgb expected;
  };
  const Rgb black{0, 0, 0}, white{0xFF, 0xFF, 0xFF}, grey{0xAA, 0xAA, 0xAA};
  // Mode 9 colours have two bits for each of red, green and blue, worth 0xAA and 0x55. Colour 36
  // is 100100 in binary, both red bits, hence 0xFF; 63 sets all six and gives white. In mode 10 an
  // attribute can differ between the two blink phases, so some rows name the phase they look at.
  const std::vector<Case> cases = {
      {"mode 9 default brown", 9, [](Screen&) {}, 6, true, {0xAA, 0x55, 0x00}},
      {"mode 9 default dark grey", 9, [](Screen&) {}, 8, true, {0x55, 0x55, 0x55}},
      {"mode 9 palette 63", 9, [](Screen& x) { x.Palette(1, 63); }, 1, true, white},
      {"mode 9 palette 36", 9, [](Screen& x) { x.Palette(2, 36); }, 2, true, {0xFF, 0, 0}},
      {"mode 9 colour bg", 9, [](Screen& x) { x.Color(3, 1); }, 0, true, {0, 0, 0xAA}},
      {"mode 9 reset",
       9,
       [](Screen& x) { x.Palette(6, 0), x.ResetPalette(); },
       6,
       true,
       {0xAA, 0x55, 0}},
      {"mode 8 default brown", 8, [](Screen&) {}, 6, true, {0xAA, 0x55, 0x00}},
      {"mode 8 yellow", 8, [](Screen& x) { x.Palette(1, 14); }, 1, true, {0xFF, 0xFF, 0x55}},
      {"mode 10 on", 10, [](Screen&) {}, 1, false, grey},
      {"mode 10 blink off phase", 10, [](Screen&) {}, 2, false, black},
      {"mode 10 blink on phase", 10, [](Screen&) {}, 2, true, grey},
      {"mode 10 high", 10, [](Screen&) {}, 3, true, white},
      {"mode 10 high to off", 10, [](Screen& x) { x.Palette(1, 6); }, 1, true, black},
      {"mode 10 high to off, first", 10, [](Screen& x) { x.Palette(1, 6); }, 1, false, white},
      {"mode 2 default", 2, [](Screen&) {}, 1, true, white},
      {"mode 2 background", 2, [](Screen&) {}, 0, true, black},
      {"mode 2 select green", 2, [](Screen& x) { x.SetColourSelect(2); }, 1, true, {0, 0xAA, 0}},
      {"mode 2 port 3D9h", 2, [](Screen& x) { x.Out(0x3D9, 4); }, 1, true, {0xAA, 0, 0}},
      {"mode 2 colour", 2, [](Screen& x) { x.Color(9); }, 1, true, {0x55, 0x55, 0xFF}},
      {"mode 2 palette off", 2, [](Screen& x) { x.Palette(1, 0); }, 1, true, black},
      {"mode 0 default", 0, [](Screen&) {}, 7, true, grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the mode again restores its default palette, even if the number is the same. Without
    // that, a row that changes the palette would colour the rows after it.
    s.SetMode(c.mode);
    c.change(s);
    EXPECT_EQ(s.Render(c.blink_on).colours[c.attr], c.expected);
  }
}

TEST_F(ScreenTest, VisibleChangesMoveTheGeneration) {
  s.SetMode(9);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"pset", [&] { s.PSet(1, 1, 2); }},
      {"palette", [&] { s.Palette(1, 9); }},
      {"print", [&] { s.Print("x"); }},
      {"poke", [&] { s.Poke(0xA000, 0, 0xFF); }},
      {"colour select", [&] { s.Out(0x3D9, 3); }},
      {"pages", [&] { s.SetPages(0, 1); }},
  };
  // The changes run in list order on one screen, and each is compared with the value just before
  // it. The test asks for a different number, not for a step of one.
  for (const auto& [what, change] : changes) {
    const auto before = s.generation();
    change();
    EXPECT_NE(s.generation(), before) << what;
  }
  // Reading must leave the number alone, or a caller that redraws whenever it moves would never
  // come to rest.
  const auto before = s.generation();
  (void)s.Point(1, 1);
  (void)s.Render();
  EXPECT_EQ(s.generation(), before);
}

TEST_F(ScreenTest, PaletteAndColourRangesPerMode) {
  struct Case {
    int mode, attr, colour;
    bool ok;
  };
  // The rows sit at the limits: attributes 0 to 15 with colours 0 to 63 in mode 9, 0 to 3 with 0
  // to 8 in mode 10, 0 to 15 for both in mode 8, and 0 to 1 for both in mode 2.
  for (const Case& c :
       {Case{9, 15, 63, true}, Case{9, 16, 0, false}, Case{9, 0, 64, false}, Case{10, 3, 8, true},
        Case{10, 4, 0, false}, Case{10, 0, 9, false}, Case{8, 15, 15, true}, Case{8, 0, 16, false},
        Case{2, 1, 1, true}, Case{2, 2, 0, false}, Case{2, 0, 2, false}, Case{9, -1, 0, false}}) {
    s.SetMode(c.mode);
    EXPECT_EQ(ErrorOf([&] { s.Palette(c.attr, c.colour); }), c.ok ? 0 : 5)
        << c.mode << " " << c.attr << " " << c.colour;
  }
  s.SetMode(9);
  EXPECT_EQ(ErrorOf([&] { s.Color(16); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Color(1, 64); }), 5);
  s.SetMode(10);
  EXPECT_EQ(ErrorOf([&] { s.Color(4); }), 5);
  s.Color(2);
  EXPECT_EQ(s.foreground(), 2);
  s.SetMode(2);
  // Mode 2 takes no second argument at all, so even a background of 0 is refused.
  EXPECT_EQ(ErrorOf([&] { s.Color(1, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Color(16); }), 5);
}

TEST_F(ScreenTest, PrintFillsTheGridAndWraps) {
  s.SetMode(9);
  s.Locate(3, 5);
  s.Print("AB");
  EXPECT_EQ(s.CharAt(3, 5), 'A');
  EXPECT_EQ(s.CharAt(3, 6), 'B');
  // A cell never printed to answers 0, not a space.
  EXPECT_EQ(s.CharAt(3, 7), 0);
  EXPECT_EQ(s.cursor_col(), 7);
  // The second argument ends the line after the text: C goes to column 7, then the cursor moves to
  // column 1 of row 4.
  s.Print("C", true);
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
  s.Locate(5, 79);
  s.Print("xyz");
  EXPECT_EQ(s.CharAt(5, 79), 'x');
  EXPECT_EQ(s.CharAt(5, 80), 'y');
  EXPECT_EQ(s.CharAt(6, 1), 'z');
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_EQ(ErrorOf([&] { s.Locate(r, c); }), 5);
    EXPECT_EQ(ErrorOf([&] { (void)s.CharAt(r, c); }), 5);
  }
}

TEST_F(ScreenTest, ScrollsOnlyAtTheLastCellOrALineEndOnRow25) {
  s.SetMode(9);
  s.Locate(1, 1);
  s.Print("top");
  s.Locate(2, 1);
  s.Print("A");
  // Filling column 80 of row 24 and ending a line there only lead to row 25, so "top" must still
  // be in row 1 afterwards.
  s.Locate(24, 80);
  s.Print("x");
  s.Locate(24, 1);
  s.Print("line", true);
  s.Locate(25, 79);
  s.Print("a");
  EXPECT_EQ(s.CharAt(1, 1), 't');
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 80);
  const int h = s.cell_height();
  int a_pixels = 0;
  for (int y = h; y < 2 * h; ++y) {
    for (int x = 0; x < 8; ++x) a_pixels += s.Point(x, y) != 0;
  }
  // Without pixels in row 2 the comparison after the scroll would pass as 0 equals 0.
  ASSERT_GT(a_pixels, 0);

  s.Print("b");  // row 25, column 80: the screen moves up one text row
  EXPECT_EQ(s.CharAt(1, 1), 'A');
  EXPECT_EQ(s.CharAt(24, 79), 'a');
  EXPECT_EQ(s.CharAt(24, 80), 'b');
  EXPECT_EQ(s.CharAt(25, 79), 0);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
  int moved = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 8; ++x) moved += s.Point(x, y) != 0;
  }
  EXPECT_EQ(moved, a_pixels);

  s.Print("end", true);  // a line end on row 25 scrolls again
  EXPECT_EQ(s.CharAt(24, 1), 'e');
  EXPECT_EQ(s.CharAt(23, 80), 'b');
}

TEST_F(ScreenTest, TextIsDrawnWithTheModesFontInTheForeground) {
  struct Case {
    int mode;
    const std::uint8_t* font;
    int cell;
    int fg;
  };
  for (const Case& c : {Case{9, kFont8x14.data(), 14, 15}, Case{8, kFont8x8.data(), 8, 15},
                        Case{2, kFont8x8.data(), 8, 1}, Case{10, kFont8x14.data(), 14, 3}}) {
    SCOPED_TRACE(c.mode);
    s.SetMode(c.mode);
    // The box covers exactly the cell at row 2, column 2, which is x 8 to 15 and one cell height
    // of rows, so a print that only adds lit pixels would fail.
    s.FillBox(8, c.cell, 15, 2 * c.cell - 1, 1);  // old pixels under the cell are replaced
    s.Locate(2, 2);
    s.Print("\x10");
    int lit = 0;
    for (int y = 0; y < c.cell; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The font holds one byte per pixel row, so code 16 starts at 16 times the cell height,
        // and the highest bit is the leftmost pixel.
        const bool on = c.font[16 * c.cell + y] & (0x80 >> x);
        EXPECT_EQ(s.Point(8 + x, c.cell + y), on ? c.fg : 0) << x << "," << y;
        lit += on;
      }
    }
    EXPECT_GT(lit, 10);
  }
}

// Code 16 marks the menu line: it must be the solid right-pointing triangle, not the arrow.
TEST_F(ScreenTest, Code16IsTheRightPointingTriangle) {
  for (auto [font, cell] : {std::pair{kFont8x8.data(), 8}, {kFont8x14.data(), 14}}) {
    SCOPED_TRACE(cell);
    const std::uint8_t* g = font + 16 * cell;
    std::vector<int> widths;
    for (int y = 0; y < cell; ++y) {
      if (g[y] == 0) continue;
      EXPECT_TRUE(g[y] & 0x80) << "row " << y << " does not start at the left edge";
      // Ones counted from the left edge equal all ones only when the row is unbroken: 11110000
      // gives 4 and 4, but 11011000 gives 2 and 4.
      EXPECT_EQ(std::countl_one(g[y]), std::popcount(g[y])) << "row " << y << " has a gap";
      widths.push_back(std::popcount(g[y]));
    }
    ASSERT_GE(widths.size(), 5u);
    // This finds the first of the widest rows. Widths may repeat but must not shrink before it or
    // grow after it, which makes the shape a triangle with its tip in the middle.
    const auto peak = std::ranges::max_element(widths);
    EXPECT_TRUE(std::is_sorted(widths.begin(), peak + 1));
    EXPECT_TRUE(std::is_sorted(peak, widths.end(), std::greater<>()));
    EXPECT_GE(*peak, 6);
    EXPECT_NE(std::vector(g, g + cell), std::vector(font + 26 * cell, font + 27 * cell));
  }
}

TEST_F(ScreenTest, TextModeKeepsAttributesAndBlinks) {
  s.SetMode(0);
  s.Color(14, 1);
  s.Locate(1, 1);
  s.Print("Hi");
  // The background sits in the high four bits and the foreground in the low four: 1 and 14 give
  // 0x1E.
  EXPECT_EQ(s.AttrAt(1, 1), 0x1E);
  // Adding 16 to the foreground asks for blinking, which is kept as the top bit: 0x80 + 0x40 + 15
  // is 0xCF.
  s.Color(16 + 15, 4);
  s.Print("!");
  EXPECT_EQ(s.AttrAt(1, 3), 0xCF);
  const Frame on = s.Render(true);
  const Frame off = s.Render(false);
  // Copies eight pixels of one pixel row. The column counts from 0 here, so 2 is the "!" in text
  // column 3.
  auto cell = [](const Frame& f, int col, int y) {
    return std::vector(f.pixels.begin() + y * 640 + col * 8,
                       f.pixels.begin() + y * 640 + col * 8 + 8);
  };
  // One foreground pixel anywhere in the cell is enough for the on phase, while in the off phase
  // every pixel must be background.
  bool lit_on = false;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool glyph = kFont8x14['H' * 14 + y] & (0x80 >> x);
      EXPECT_EQ(on.pixels[y * 640 + x], glyph ? 14 : 1);
    }
    for (auto p : cell(on, 2, y)) lit_on |= p == 15;
    for (auto p : cell(off, 2, y)) EXPECT_EQ(p, 4);
  }
  EXPECT_TRUE(lit_on);
  EXPECT_EQ(cell(on, 0, 5), cell(off, 0, 5));
  EXPECT_EQ(ErrorOf([&] { s.Color(32); }), 5);
}

TEST_F(ScreenTest, PagesKeepTheirOwnPixelsAndCopy) {
  s.SetMode(9);
  // The first number is the page drawn on, the second the page shown. Point therefore sees the new
  // pixel, but Render does not until page 1 is shown.
  s.SetPages(1, 0);
  s.PSet(100, 100, 9);
  s.Locate(1, 1);
  s.Print("P");
  EXPECT_EQ(s.Point(100, 100), 9);
  EXPECT_EQ(s.Render().pixels[100 * 640 + 100], 0);
  s.SetPages(1, 1);
  EXPECT_EQ(s.Render().pixels[100 * 640 + 100], 9);
  s.SetPages(0, 0);
  EXPECT_EQ(s.Point(100, 100), 0);
  EXPECT_EQ(s.CharAt(1, 1), 0);
  s.PCopy(1, 0);
  EXPECT_EQ(s.Point(100, 100), 9);
  EXPECT_EQ(s.CharAt(1, 1), 'P');
  EXPECT_EQ(ErrorOf([&] { s.SetPages(2, 0); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.PCopy(0, 2); }), 5);
  // These modes have page 0 alone, so page 1 is refused whether it is drawn on, shown or copied
  // to.
  for (int single : {2, 10}) {
    s.SetMode(single);
    EXPECT_EQ(ErrorOf([&] { s.SetPages(1, 0); }), 5);
    EXPECT_EQ(ErrorOf([&] { s.SetPages(0, 1); }), 5);
    EXPECT_EQ(ErrorOf([&] { s.PCopy(0, 1); }), 5);
  }
}

TEST_F(ScreenTest, ModeChangeClearsAndResets) {
  s.SetMode(9);
  s.PSet(1, 1, 3);
  s.Palette(1, 0);
  s.View(5, 5, 10, 10);
  s.Locate(4, 4);
  s.SetMode(9);
  EXPECT_EQ(s.Point(1, 1), 0);
  EXPECT_EQ(s.Render().colours[1], (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(s.cursor_row(), 1);
  // This pixel lies outside the old view of 5 to 10, so it only appears if the mode change dropped
  // the view.
  s.PSet(0, 0, 2);
  EXPECT_EQ(s.Point(0, 0), 2);
}

}  // namespace
}  // namespace ds::platform
