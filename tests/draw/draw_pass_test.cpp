// The drawing pass on a real Machine: clipping, screen positions, styles, pens, Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "draw_fixture.h"

namespace ds::test {
namespace {

using Pass = DrawFixture;

// The exit point is where P to Q crosses the limit: from (5, 5) to (7, 15), y reaches 10 after
// half the way, so x = 6 and the stroke ends at (6, 10). A negative bx skips the check beyond the
// edge, since above row 0 or left of column 0 there is no pixel to read.
struct LeaveCase {
  const char* name;
  Single px, py, qx, qy;  // P inside, Q outside
  Single ex, ey;          // where the stroke must end
  int bx, by;             // a screen pixel just beyond the exit, on the line's way
};

class LeavingClip : public DrawFixture, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingClip, EndsOnTheEdgeOnScreenAndPlotter) {
  const LeaveCase& c = GetParam();
  SetList({{c.px, c.py}, {c.qx, c.qy}});
  // With SCREENONLY at 1 nothing would reach the plot buffer, and the plotter check below would
  // fail.
  pass->plot.SCREENONLY = 0;
  DrawAll();
  EXPECT_EQ(Pixel(ScrX(c.px), ScrY(c.py)), 1);
  EXPECT_EQ(Pixel(ScrX(c.ex), ScrY(c.ey)), 1);
  if (c.bx >= 0) {
    EXPECT_EQ(Pixel(c.bx, c.by), 0);
  }
  // The last entry keeps the screen position the pen reached.
  // A position of x = 0 is taken for "outside" and becomes the break values.
  if (ScrX(c.ex) == 0) {
    EXPECT_EQ(b.SX[2], b.SXBRK);
  } else {
    EXPECT_EQ(b.SX[2], ScrX(c.ex));
    EXPECT_EQ(b.SY[2], ScrY(c.ey));
  }
  // The plotter has 100 units per user unit, so the exit at (6, 10) must appear as "PD600,1000".
  // The text has no terminator, because joined draws may follow in the same PD command.
  const std::string draw = "PD" + std::to_string(static_cast<int>(std::lround(c.ex * 100))) + "," +
                           std::to_string(static_cast<int>(std::lround(c.ey * 100)));
  EXPECT_NE(Plot().find(draw), std::string::npos) << Plot();
}

INSTANTIATE_TEST_SUITE_P(Edges, LeavingClip,
                         ::testing::Values(LeaveCase{"Top", 5, 5, 7, 15, 6, 10, -1, -1},
                                           LeaveCase{"Right", 5, 5, 15, 7, 10, 6, 502, 119},
                                           LeaveCase{"Bottom", 5, 5, 7, -5, 6, 0, 301, 302},
                                           LeaveCase{"Left", 5, 5, -5, 3, 0, 4, -1, -1},
                                           LeaveCase{"Vertical", 4, 5, 4, 12, 4, 10, -1, -1}),
                         [](const ::testing::TestParamInfo<LeaveCase>& p) {
                           // GoogleTest builds the test name from this text, so each name must be
                           // unique and consist of letters, digits or underscores.
                           return std::string(p.param.name);
                         });

// The first segment enters at (0, 5), so row 150 is lit from column 0 to 250. The clipped start is
// used for the stroke alone; entry 1 still gets the break values.
TEST_F(Pass, EnteringSegmentStartsOnTheEdge) {
  SetList({{-5, 5}, {5, 5}, {5, 8}});
  DrawAll();
  EXPECT_EQ(Pixel(0, ScrY(5)), 1);
  EXPECT_EQ(Pixel(250, ScrY(5)), 1);
  EXPECT_EQ(Pixel(250, ScrY(8)), 1);
  EXPECT_EQ(b.SX[1], b.SXBRK);  // the outside point is found nowhere on the screen
  EXPECT_EQ(b.SX[2], 250);
  EXPECT_EQ(b.SY[2], ScrY(5));
  EXPECT_EQ(b.SY[3], ScrY(8));
}

TEST_F(Pass, DiagonalWithBothEndsOutsideIsDrawnBetweenItsCrossings) {
  // Slope 0.25: crosses the left edge at y 2.25 and the right edge at y 4.75.
  SetList({{-1, 2}, {11, 5}});
  // Both crossings fall on half pixels, 300 - 67.5 = 232.5 and 300 - 142.5 = 157.5. In the default
  // rounding mode nearbyint takes ties to the even number, giving rows 232 and 158.
  DrawAll();
  EXPECT_EQ(Pixel(0, ScrY(2.25f)), 1);
  EXPECT_EQ(Pixel(500, ScrY(4.75f)), 1);
  EXPECT_EQ(Pixel(250, ScrY(3.5f)), 1);
  EXPECT_EQ(Pixel(505, ScrY(4.75f)), 0);
  EXPECT_EQ(Pixel(520, ScrY(4.85f)), 0);
  EXPECT_EQ(b.SX[1], b.SXBRK);
  // The two outside ends are recorded differently: the start gets the break values, the end gets
  // the edge position where the pen stopped.
  EXPECT_EQ(b.SX[2], 500);
  EXPECT_EQ(b.SY[2], ScrY(4.75f));
}

// Each crossing lies on two edges at once, so a corner must count as inside and must not be lost
// between the two edge tests.
TEST_F(Pass, CornerToCornerDiagonal) {
  SetList({{-1, -1}, {11, 11}});
  DrawAll();
  EXPECT_EQ(Pixel(0, 300), 1);
  EXPECT_EQ(Pixel(500, 0), 1);
  EXPECT_EQ(Pixel(250, 150), 1);
}

TEST_F(Pass, SegmentBesideACornerIsNotDrawn) {
  // y = x + 11 passes above the top-left corner (0, 10).
  SetList({{-2, 9}, {1, 12}});
  // The ends lie beyond different edges, so a test for one common side cannot reject this segment.
  // Its crossings do: the left edge at y = 11 and the top edge at x = -1, both beyond the limits.
  DrawAll();
  EXPECT_EQ(LitPixels(), 0);
  EXPECT_EQ(b.SX[1], b.SXBRK);
  EXPECT_EQ(b.SX[2], b.SXBRK);
  EXPECT_EQ(b.SY[2], b.SYBRK);
}

// The first two segments stay left of the limits, the last two stay above them. The last point is
// also too far right, so a point can be outside on two sides.
TEST_F(Pass, BothOutsideOnOneSideIsNotDrawn) {
  SetList({{-3, 2}, {-1, 8}, {-0.5f, 12}, {12, 11}, {15, 20}});
  DrawAll();
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(Pass, HorizontalWithBothEndsOutsideRunsEdgeToEdge) {
  SetList({{-5, 4}, {15, 4}});
  DrawAll();
  const int y = ScrY(4);
  EXPECT_EQ(Pixel(0, y), 1);
  EXPECT_EQ(Pixel(250, y), 1);
  EXPECT_EQ(Pixel(500, y), 1);
  EXPECT_EQ(Pixel(501, y), 0);
  EXPECT_EQ(b.SX[1], b.SXBRK);
  EXPECT_EQ(b.SX[2], 500);
  EXPECT_EQ(b.SY[2], y);
}

TEST_F(Pass, HorizontalOutsideTheLimitsIsNotDrawn) {
  SetList({{-5, 12}, {15, 12}});
  DrawAll();
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(Pass, VerticalWithBothEndsOutsideRunsEdgeToEdgeInBothDirections) {
  // One unbroken list goes up at x = 3 and down at x = 7; the joining segment at y = 15 lies
  // wholly outside. The columns are 3 * 50 = 150 and 7 * 50 = 350.
  SetList({{3, -5}, {3, 15}, {7, 15}, {7, -5}});
  DrawAll();
  for (int x : {150, 350}) {
    EXPECT_EQ(Pixel(x, 300), 1) << x;
    EXPECT_EQ(Pixel(x, 150), 1) << x;
    EXPECT_EQ(Pixel(x, 0), 1) << x;
    EXPECT_EQ(Pixel(x, 301), 0) << x;
  }
}

TEST_F(Pass, InsidePointsGetTheirScreenPositionsAndBreaksTheBreakValues) {
  SetList({{1, 1}, {2, 3}, {kBrk, kBrk}, {4, 4}, {6, 2}});
  DrawAll();
  EXPECT_EQ(b.SX[1], 50);
  EXPECT_EQ(b.SY[1], 270);
  EXPECT_EQ(b.SX[2], 100);
  EXPECT_EQ(b.SY[2], 210);
  EXPECT_EQ(b.SX[3], b.SXBRK);
  EXPECT_EQ(b.SY[3], b.SYBRK);
  EXPECT_EQ(b.SX[4], 200);
  EXPECT_EQ(b.SY[5], 240);
  // The break lifts the pen: nothing joins point 2 to point 4.
  EXPECT_EQ(Pixel(150, 195), 0);
  // This is halfway from point 4 at (200, 180) to point 5 at (300, 240), which shows that the pen
  // goes down again after the break.
  EXPECT_EQ(Pixel(250, 210), 1);
  EXPECT_EQ(pass->DRFROM, 0);
  EXPECT_EQ(pass->DRTO, 0);
}

TEST_F(Pass, EraseModeClearsWhatDrawModeDrew) {
  SetList({{1, 1}, {9, 9}, {9, 1}});
  DrawAll();
  // Without this check an empty first pass would let the erase test succeed.
  ASSERT_GT(LitPixels(), 0);
  pass->DRAWMODE = 0;
  pass->DrawPass();
  EXPECT_EQ(LitPixels(), 0);
}

// Types outside 2 to 8 fall back to solid, -1, while fractions between them give 0. Masks with the
// top bit set appear as negative numbers: -0x7778 has the low 16 bits 0x8888.
TEST(LineTypeMask, Table) {
  const std::vector<std::pair<Single, int>> cases = {
      {1, -1},      {0, -1},      {-3, -1},    {9, -1},      {2, 0x5555}, {3, 0x6666}, {4, 0x7777},
      {5, -0x7778}, {6, -0x090A}, {7, 0x7575}, {8, -0x00E8}, {2.5f, 0},   {7.75f, 0},
  };
  for (const auto& [t, mask] : cases) EXPECT_EQ(LineTypeMask(t), mask) << "type " << t;
}

struct StyleCase {
  Single type;
  std::uint16_t bits;
};

class LineStyles : public DrawFixture, public ::testing::WithParamInterface<StyleCase> {};

// The mask is read from its highest bit, one bit a pixel, and repeats after 16. For 0x6666 the
// bits start 0110, so columns 51 and 52 are lit and 53 and 54 are dark. The 32 pixels cover the
// repeat as well.
TEST_P(LineStyles, ScreenPixelsFollowTheMask) {
  b.PlotText(plottxt::kPlotLang) = "DMPL";  // types up to 8 (HPGL has six)
  SetList({{kBrk + 1, kBrk + GetParam().type}, {1, 5}, {9, 5}});
  DrawAll();
  const int y = ScrY(5);
  for (int k = 1; k < 32; ++k) {  // pixel 0 is the dot of the pen-up move
    const bool on = (GetParam().bits >> (15 - k % 16)) & 1;
    EXPECT_EQ(Pixel(50 + k, y), on ? 1 : 0) << "pixel " << k;
  }
  EXPECT_EQ(StyleBits(pass->LSTYLE), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(Types, LineStyles,
                         ::testing::Values(StyleCase{1, 0xFFFF}, StyleCase{2, 0x5555},
                                           StyleCase{3, 0x6666}, StyleCase{4, 0x7777},
                                           StyleCase{5, 0x8888}, StyleCase{6, 0xF6F6},
                                           StyleCase{7, 0x7575}, StyleCase{8, 0xFF18},
                                           StyleCase{2.5f, 0x0000}));

// The fixture's HPGL profile stays in force here, so type 7 is ignored and the style remains solid
// instead of becoming 0x7575.
TEST_F(Pass, HpglKnowsOnlySixLineTypes) {
  SetList({{kBrk + 1, kBrk + 7}, {1, 5}, {9, 5}});
  DrawAll();
  EXPECT_EQ(pass->LSTYLE, -1);
}

TEST_F(Pass, PensAreColoursInTheColourModes) {
  for (int pen : {1, 2, 7, 12, 15}) {
    machine->screen().Cls();
    SetList({{kBrk + static_cast<Single>(pen), kBrk}, {1, 5}, {9, 5}});
    DrawAll();
    EXPECT_EQ(Pixel(250, ScrY(5)), pen) << "pen " << pen;
    EXPECT_EQ(b.PEN, pen);
    EXPECT_EQ(b.SX[2], 50);  // the first point after the record is found on the screen
    EXPECT_EQ(b.SY[2], ScrY(5));
  }
}

// The plain break comes first and the pen record second, so the pass must go through both before
// the first point. Entry 2 gets the break values like any break, and the point at index 3 gets
// column 50.
TEST_F(Pass, LeadingBreaksAllTakeEffect) {
  SetList({{kBrk, kBrk}, {kBrk + 4, kBrk}, {1, 5}, {9, 5}});
  DrawAll();
  EXPECT_EQ(Pixel(250, ScrY(5)), 4);
  EXPECT_EQ(b.SX[2], b.SXBRK);
  EXPECT_EQ(b.SX[3], 50);
}

TEST_F(Pass, APlotStartsWithTheFirstRecordsPen) {
  SetList({{kBrk + 3, kBrk}, {1, 5}, {9, 5}});
  pass->plot.SCREENONLY = 0;
  DrawAll();
  EXPECT_EQ(Plot().find("SP1"), std::string::npos) << Plot();
  // Position 0 means that no command precedes the pen choice. Plotter y is not turned over as on
  // the screen: (1, 5) becomes 100,500. Plot() puts a "|" after each buffer entry, so a text is
  // found only if it lies within one entry.
  EXPECT_EQ(Plot().find("SP3;\rPU100,500;\rPD900,500;"), 0u) << Plot();
  // The plot ends with the profile's two end texts.
  EXPECT_NE(Plot().find(b.PlotText(plottxt::kEndA) + ";" + b.PlotText(plottxt::kEndB)),
            std::string::npos)
      << Plot();
  EXPECT_EQ(b.PLOTBUF[static_cast<std::size_t>(b.PLOTBUFN)], "^");
}

TEST_F(Pass, ASinglePointIsPlottedPenDown) {
  SetList({{5, 5}});
  pass->plot.SCREENONLY = 0;
  DrawAll();
  EXPECT_NE(Plot().find("PD500,500"), std::string::npos) << Plot();
  EXPECT_EQ(Pixel(250, 150), 1);
}

// DrawPass is called directly because DrawAll would reset the range to the whole list. The record
// at entry 1 lies before DRFROM, yet its pen 6 and type 3 must apply to the segment from entry 3
// to 4.
TEST_F(Pass, PenInEffectCarriesIntoAPartialPass) {
  SetList({{kBrk + 6, kBrk + 3}, {1, 5}, {5, 5}, {9, 5}});
  pass->DRFROM = 3;
  pass->DRTO = 4;
  pass->DrawPass();
  EXPECT_EQ(Pixel(ScrX(5) + 1, ScrY(5)), 6);  // 0x6666: the second pixel is on
  EXPECT_EQ(Pixel(ScrX(1) + 1, ScrY(5)), 0);  // before DRFROM: not drawn
  EXPECT_EQ(b.PEN, 6);
}

// The search starts at entry k itself and goes back for each value apart: k = 5 finds pen 9 there
// but type 2 at entry 1. Plain breaks are passed over, and pen 1 with type 1 stands when nothing
// is found.
TEST_F(Pass, PenInEffectScansBackForPenAndTypeApart) {
  SetList({{kBrk + 4, kBrk + 2}, {1, 1}, {kBrk, kBrk}, {2, 2}, {kBrk + 9, kBrk}, {3, 3}});
  const std::vector<std::tuple<Single, Single, Single>> cases = {
      {0, 1, 1}, {1, 4, 2}, {4, 4, 2}, {5, 9, 2}, {6, 9, 2}};
  for (const auto& [k, pen, type] : cases) {
    pass->PenInEffect(k);
    EXPECT_EQ(pass->SELPEN, pen) << "k " << k;
    EXPECT_EQ(pass->SELTYPE, type) << "k " << k;
  }
  // The old entries are still in the arrays, so a scan that ignored M would find pen 9 again.
  b.M = 0;
  pass->PenInEffect(6);
  EXPECT_EQ(pass->SELPEN, 1);
}

class ModeTwo : public DrawFixture {
 protected:
  // With 150 rows a user unit is 15 pixels high, so y = 5 lies on row 75.
  void SetUp() override { Init(2, 150); }
};

TEST_F(ModeTwo, EveryPenDrawsInColourOne) {
  SetList({{kBrk + 5, kBrk}, {1, 5}, {9, 5}});
  DrawAll();
  EXPECT_EQ(Pixel(250, ScrY(5)), 1);
  EXPECT_EQ(b.PEN, 1);
}

// The 400 points are one pixel column apart, which makes the pass long enough to be stopped
// midway. The count of 101 shows that polling ends with the poll that delivers Escape.
TEST_F(Pass, EscapeStopsALongPassWithThePartialPlotNotice) {
  std::vector<std::pair<Single, Single>> zigzag;
  for (int k = 0; k < 400; ++k) zigzag.push_back({0.02f * k + 1, k % 2 == 0 ? 2.0f : 8.0f});
  SetList(zigzag);
  backend->keys_from_poll = 100;
  backend->keys.push_back(platform::Key::Char('\x1b'));
  DrawAll();
  EXPECT_EQ(backend->polls, 101);
  EXPECT_EQ(panel->PARTIAL, 1);
  std::string notice;
  for (int col = 68; col < 80; ++col)
    notice += static_cast<char>(machine->screen().CharAt(24, col));
  EXPECT_EQ(notice, "Partial Plot");
  const auto& tones = machine->speaker().log();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[tones.size() - 2].what, "250");
  EXPECT_EQ(tones.back().what, "550");
  // Segments up to the Escape are drawn, the rest is not.
  EXPECT_EQ(Pixel(ScrX(zigzag[50].first), ScrY(zigzag[50].second)), 1);
  EXPECT_EQ(Pixel(ScrX(zigzag[300].first), ScrY(zigzag[300].second)), 0);
  EXPECT_EQ(pass->DRFROM, 0);

  // The one queued Escape has been used up, so the same list now runs to its end.
  DrawAll();  // a later full pass clears the flag
  EXPECT_EQ(panel->PARTIAL, 0);
  EXPECT_EQ(Pixel(ScrX(zigzag[300].first), ScrY(zigzag[300].second)), 1);
}

TEST_F(Pass, OtherKeysDoNotStopThePass) {
  SetList({{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}});
  backend->keys.push_back(platform::Key::Char('A'));
  DrawAll();
  EXPECT_EQ(panel->PARTIAL, 0);
  EXPECT_EQ(Pixel(ScrX(5), ScrY(1)), 1);
}

// The poll count matters besides the flag: with NOKEYS set, the waiting Escape must be left
// unread, not read and ignored.
TEST_F(Pass, LayerDrawingReadsNoKeys) {
  SetList({{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}});
  backend->keys.push_back(platform::Key::Char('\x1b'));
  pass->NOKEYS = 1;
  DrawAll();
  EXPECT_EQ(backend->polls, 0);
  EXPECT_EQ(panel->PARTIAL, 0);
}

}  // namespace
}  // namespace ds::test
