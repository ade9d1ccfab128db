// Calibration and the conversions: the tolerance filter keeps values on their grid, the
// two-corner calibration gives the user units it should, and the saved frame of existing
// data maps tablet inches onto its limits.
#include "tracer/transform.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace ds::tracer {
namespace {

// Input value, grid step and the grid value expected back.
struct TolCase {
  Single v, tol, want;
};

class Tolerance : public ::testing::TestWithParam<TolCase> {};

// The filter goes to the next grid line at or below the value, not toward zero: 2.74 on a 0.5 grid
// is 5.48 steps, so 5 steps or 2.5, while -0.2 is -0.4 steps and goes down to -0.5. The comparison
// is exact, so a result one float step off the literal fails.
TEST_P(Tolerance, SnapsDownAndKeepsValuesOnTheGrid) {
  const TolCase& k = GetParam();
  EXPECT_EQ(ToleranceFilter(k.v, k.tol), k.want) << k.v << " / " << k.tol;
}

INSTANTIATE_TEST_SUITE_P(Tablet, Tolerance,
                         ::testing::Values(TolCase{2.74f, 0.5f, 2.5f}, TolCase{-0.2f, 0.5f, -0.5f},
                                           // On the grid: single-precision quotients of these
                                           // fall just below the whole number.
                                           TolCase{2.0f, 0.001f, 2.0f},
                                           TolCase{50.0f, 0.001f, 50.0f}, TolCase{0.3f, 0.1f, 0.3f},
                                           TolCase{1.9999f, 0.001f, 1.999f},
                                           TolCase{-1.0005f, 0.001f, -1.001f},
                                           TolCase{7.0f, 25.0f, 0.0f}));

// A 10 by 8 inch frame on a 527 by 349 screen, with 1016 plotter steps to the inch. The tests set
// the limits and corners themselves.
SharedBlock Paper() {
  SharedBlock b;
  b.FRAMEW = 10, b.FRAMEH = 8;
  b.SCRW = 527, b.SCRH = 349;
  b.GRIDNX = 1, b.GRIDNY = 1;
  b.PlotText(plottxt::kPlotRes) = "1016";
  return b;
}

// The two corners read at (1, 1) and (9, 7) inches and typed as (0, 0) and (100, 60).
TEST(Calibration, TwoCornersGiveUserUnitsAndTheLimitsOfThePaper) {
  SharedBlock b = Paper();
  FrameFields f;
  // The lower left corner lives in the frame fields, but the upper right one is held in the
  // block's PLOTW and PLOTH until the widening replaces them with the paper size.
  f.LLX = 1, f.LLY = 1, b.PLOTW = 9, b.PLOTH = 7;
  f.LLUX = 0, f.LLUY = 0, f.URUX = 100, f.URUY = 60;
  ASSERT_TRUE(CornersInOrder(b, f));
  b.XMIN = f.LLUX, b.XMAX = f.URUX, b.YMIN = f.LLUY, b.YMAX = f.URUY;
  // 100 units over 8 inches is 12.5 an inch and 60 over 6 is 10, so the one inch margin on every
  // side moves the limits out to -12.5..112.5 and -10..70.
  WidenToPaper(b, f);
  EXPECT_FLOAT_EQ(b.XMIN, -12.5f);
  EXPECT_FLOAT_EQ(b.XMAX, 112.5f);
  EXPECT_FLOAT_EQ(b.YMIN, -10);
  EXPECT_FLOAT_EQ(b.YMAX, 70);
  EXPECT_EQ(b.ZXMIN, b.XMIN);
  EXPECT_EQ(b.ZYMAX, b.YMAX);
  EXPECT_EQ(f.LLX, 0);
  EXPECT_EQ(b.PLOTW, 10);
  // The cursor starts at the middle of the widened limits.
  EXPECT_FLOAT_EQ(b.XCUR, 50);
  EXPECT_FLOAT_EQ(b.YCUR, 30);
  // The tablet screen's scale set-up, then a reading of (5, 4) inches.
  ScaleFactors(b, f);
  // 5 * 12.5 - 12.5 = 50 and 4 * 10 - 10 = 30.
  TabletToUser(b, f, 5, 4);
  EXPECT_EQ(ToleranceFilter(b.XCUR, 0.001f), 50);
  EXPECT_EQ(ToleranceFilter(b.YCUR, 0.001f), 30);
}

struct OrderCase {
  const char* name;
  Single llx, lly, urx, ury, llux, lluy, urux, uruy;
  bool ok;
};

class Order : public ::testing::TestWithParam<OrderCase> {};

// Both the inch readings and the typed user values must strictly increase on each axis; equal
// values are refused as well as reversed ones.
TEST_P(Order, CornersMustBeRightOfAndAbove) {
  const OrderCase& k = GetParam();
  SharedBlock b = Paper();
  FrameFields f;
  f.LLX = k.llx, f.LLY = k.lly, b.PLOTW = k.urx, b.PLOTH = k.ury;
  f.LLUX = k.llux, f.LLUY = k.lluy, f.URUX = k.urux, f.URUY = k.uruy;
  EXPECT_EQ(CornersInOrder(b, f), k.ok);
}

INSTANTIATE_TEST_SUITE_P(Calibration, Order,
                         ::testing::Values(OrderCase{"Good", 1, 1, 9, 7, 0, 0, 100, 60, true},
                                           OrderCase{"SameUserX", 1, 1, 9, 7, 5, 0, 5, 60, false},
                                           OrderCase{"SameInchY", 1, 7, 9, 7, 0, 0, 100, 60, false},
                                           OrderCase{"Swapped", 9, 7, 1, 1, 0, 0, 100, 60, false},
                                           OrderCase{"UserDown", 1, 1, 9, 7, 0, 60, 100, 0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Calibration, ReadingsAreTabletInchesWhateverTheSavedLowerLimits) {
  SharedBlock b = Paper();
  FrameFields f;
  b.ZXMIN = -40, b.ZYMIN = 12;  // an earlier drawing's paper frame
  f.CALMODE = 1;
  // Limits equal to the paper's inches make one unit one inch, so only the offset can change the
  // result.
  b.XMIN = 0, b.XMAX = b.PLOTW = 10, b.YMIN = 0, b.YMAX = b.PLOTH = 8;
  ScaleFactors(b, f);
  TabletToUser(b, f, 2.5f, 3.25f);
  EXPECT_FLOAT_EQ(b.XCUR, 2.5f);
  EXPECT_FLOAT_EQ(b.YCUR, 3.25f);
  f.CALMODE = 0;  // digitising proper adds the saved lower limits
  // The same reading now gives -40 + 2.5 and 12 + 3.25, with no new call of ScaleFactors.
  TabletToUser(b, f, 2.5f, 3.25f);
  EXPECT_FLOAT_EQ(b.XCUR, -37.5f);
  EXPECT_FLOAT_EQ(b.YCUR, 15.25f);
}

TEST(ContinuedData, SavedLimitsOverThePaperMapTabletInchesOntoThem) {
  SharedBlock b = Paper();
  FrameFields f;
  b.ZXMIN = b.XMIN = -12.5f, b.ZXMAX = b.XMAX = 112.5f;
  b.ZYMIN = b.YMIN = -10, b.ZYMAX = b.YMAX = 70;
  // The corners are worked back from the limits at 12.5 units an inch: -12.5 gives -1 and 112.5
  // gives 9, which still span 10 inches.
  CornersFromLimits(b, f);
  EXPECT_FLOAT_EQ(f.LLX, -1);
  EXPECT_FLOAT_EQ(b.PLOTW, 9);
  ScaleFactors(b, f);
  // 10 inches over 125 units is 0.08 inch a unit, times 1016 steps.
  EXPECT_FLOAT_EQ(b.PUNITX, 0.08f * 1016);
  TabletToUser(b, f, 5, 4);
  EXPECT_EQ(ToleranceFilter(b.XCUR, 0.001f), 50);
  EXPECT_EQ(ToleranceFilter(b.YCUR, 0.001f), 30);
}

TEST(Scale, GridScaleAndPlotterCorner) {
  SharedBlock b = Paper();
  FrameFields f;
  b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 8, b.GRIDNX = 4, b.GRIDNY = 2;
  GridScale(b, f);
  EXPECT_FLOAT_EQ(f.GRIDCX, 2.5f);
  EXPECT_FLOAT_EQ(f.GRIDCY, 4);
  EXPECT_FLOAT_EQ(b.SCALEX, 52.7f);
  f.LLX = 1.2345f, f.LLY = 0.5f;
  b.PLOTW = 10, b.PLOTH = 8;
  ScaleFactors(b, f);
  // 1.2345 * 1016 is 1254.25, kept as a whole plotter step.
  EXPECT_EQ(f.LLPX, 1254);
  EXPECT_EQ(f.LLPY, 508);
  // Limits with no width leave no scale to compute, which must surface as a RunError.
  b.XMAX = b.XMIN;
  EXPECT_THROW(ScaleFactors(b, f), RunError);
}

TEST(Screen, FarOffPositionsStayInTheIntegerRange) {
  SharedBlock b = Paper();
  b.XMIN = 0, b.YMIN = 0, b.SCALEX = 52.7f, b.SCALEY = 43.625f;
  b.XCUR = 5, b.YCUR = 4;
  UserToScreen(b);
  EXPECT_EQ(b.IX, 264);  // 263.5: halves go to even, as the runtime rounds
  EXPECT_EQ(b.IY, 174);  // 174.5
  // Screen y runs down, so a far negative user y also ends at the upper bound.
  b.XCUR = 1e9f, b.YCUR = -1e9f;
  UserToScreen(b);
  EXPECT_EQ(b.IX, 32767);
  EXPECT_EQ(b.IY, 32767);
}

}  // namespace
}  // namespace ds::tracer
