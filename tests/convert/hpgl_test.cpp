// The plot interpreter on what hp2xx cannot judge, worked out by hand: label placement,
// PE's fractional form, dotted line types, what is skipped and how it is told, and the
// page of a plot around the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot_preview.h"
#include "plotter_model.h"

namespace ds::convert {
namespace {

struct Box {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};

vplot::Interpreter Read(const std::string& stream) {
  vplot::Interpreter in(vplot::Language::kHpgl);
  in.Feed(stream);
  in.Finish();
  return in;
}

Box StrokesBox(const vplot::Interpreter& in) {
  Box b;
  for (const vplot::Stroke& s : in.strokes()) {
    b.x0 = std::min({b.x0, s.x1, s.x2});
    b.y0 = std::min({b.y0, s.y1, s.y2});
    b.x1 = std::max({b.x1, s.x1, s.x2});
    b.y1 = std::max({b.y1, s.y1, s.y2});
  }
  return b;
}

double DownLength(const vplot::Interpreter& in) {
  double len = 0;
  for (const vplot::Stroke& s : in.strokes()) len += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  return len;
}

// SI 0.5,0.8 cm at 400 units a centimetre: characters 200 wide and 320 high in cells
// 300 by 640. A capital H fills its character's box exactly.
struct LabelCase {
  const char* name;
  std::string stream;
  Box box;              // of the strokes
  double pen_x, pen_y;  // where the pen is left
};

class Labels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Labels, StandWhereTheirOriginDirectionAndSizeSay) {
  const LabelCase& c = GetParam();
  const vplot::Interpreter in = Read("IN;IP0,0,10000,10000;SP1;SI0.5,0.8;" + c.stream);
  EXPECT_TRUE(in.unknown().empty());
  EXPECT_GE(in.labels(), 1);
  const Box b = StrokesBox(in);
  EXPECT_NEAR(b.x0, c.box.x0, 0.5);
  EXPECT_NEAR(b.y0, c.box.y0, 0.5);
  EXPECT_NEAR(b.x1, c.box.x1, 0.5);
  EXPECT_NEAR(b.y1, c.box.y1, 0.5);
  ASSERT_FALSE(in.moves().empty());
  EXPECT_NEAR(in.moves().back().x2, c.pen_x, 0.5);
  EXPECT_NEAR(in.moves().back().y2, c.pen_y, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Hpgl, Labels,
    ::testing::Values(
        LabelCase{"Plain", "PA1000,1000;LBHH\x03", {1000, 1000, 1500, 1320}, 1600, 1000},
        LabelCase{"CentredOrigin", "PA1000,1000;LO5;LBHH\x03", {750, 840, 1250, 1160}, 1600, 1000},
        LabelCase{
            "TopRightOriginOffset", "PA1000,1000;LO19;LBHH\x03", {400, 520, 900, 840}, 1600, 1000},
        LabelCase{"Upwards", "PA1000,1000;DI0,1;LBHH\x03", {680, 1000, 1000, 1500}, 1000, 1600},
        // DR's run and rise are percentages of P2 - P1: here 100 by 100, so 45 degrees.
        LabelCase{"RelativeDirection",
                  "IP0,0,10000,5000;PA1000,1000;DR1,2;LBH\x03",
                  {773.726, 1000, 1141.421, 1367.696},
                  1212.132,
                  1212.132},
        LabelCase{
            "RelativeSize", "SR1,2;PA1000,1000;LBH\x03", {1000, 1000, 1100, 1200}, 1150, 1000},
        LabelCase{"NewLineAndBackspace",
                  "PA1000,1000;LBH\r\nH\bH\x03",
                  {1000, 360, 1200, 1320},
                  1300,
                  360},
        LabelCase{
            "Terminator", "DT#;PA1000,1000;LBH#PA5000,5000;", {1000, 1000, 1200, 1320}, 5000, 5000},
        LabelCase{"CharacterPlot",
                  "PA1000,1000;CP2,1;LBH\x03;CP;LBH\x03",
                  {1600, 1000, 1800, 1960},
                  1900,
                  1000},
        LabelCase{"ScaledPosition",
                  "SC0,100,0,100;PA10,10;LBH\x03",
                  {1000, 1000, 1200, 1320},
                  1300,
                  1000}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Labels, SlantLeansTheCharacterAndLinesTypesDoNotBreakIt) {
  const vplot::Interpreter upright = Read("IN;SP1;SI0.5,0.8;PA1000,1000;LBH\x03");
  const vplot::Interpreter slanted = Read("IN;SP1;SI0.5,0.8;SL1;LT2,1;PA1000,1000;LBH\x03");
  // Leaning 45 degrees, the top of the H moves its height to the right.
  EXPECT_NEAR(StrokesBox(slanted).x1 - StrokesBox(upright).x1, 320, 0.5);
  EXPECT_EQ(slanted.strokes().size(), upright.strokes().size());
}

TEST(Encoded, FractionalFormAndPenFlag) {
  // PE : 2 (pen 2, encoded 4), > 2 (two fraction bits), then 1.25,0 (5 quarters, encoded
  // 10) relative, in seven-bit form so the text stays readable: '_' + n ends a number.
  const std::string pe = std::string("PE7:") + char(95 + 4) + ">" + char(95 + 4) + char(95 + 10) +
                         char(95 + 0) + "=" + char(95 + 8) + char(95 + 8) + ";";
  const vplot::Interpreter in = Read("IN;IP0,0,10000,10000;SC0,100,0,100;PA10,10;" + pe);
  EXPECT_TRUE(in.unknown().empty());
  ASSERT_EQ(in.strokes().size(), 2u);
  EXPECT_EQ(in.strokes()[0].pen, 2);
  EXPECT_DOUBLE_EQ(in.strokes()[0].x1, 1000);
  EXPECT_DOUBLE_EQ(in.strokes()[0].x2, 1125);  // 1.25 user units on from 10
  EXPECT_DOUBLE_EQ(in.strokes()[0].y2, 1000);
  EXPECT_DOUBLE_EQ(in.strokes()[1].x2, 100);  // absolute 1,1: 4 quarters each way
  EXPECT_DOUBLE_EQ(in.strokes()[1].y2, 100);
}

TEST(LineTypes, DotsAndDashesCountOnlyWhatThePenDraws) {
  // P1 to P2 is 10000 square, 14142 across: LT2,5 repeats every 707.1, half of it drawn.
  const vplot::Interpreter dashed = Read("IN;IP0,0,10000,10000;SP1;LT2,5;PA0,0;PD7000,0;");
  EXPECT_NEAR(DownLength(dashed), 10 * 707.107 / 2, 0.01);  // ten dashes, the last gap cut
  EXPECT_EQ(dashed.strokes().size(), 10u);
  // LT1: a dot at the start of each pattern; LT0: a dot on each point plotted.
  const vplot::Interpreter dots = Read("IN;IP0,0,10000,10000;SP1;LT1,5;PA0,0;PD2000,0;");
  std::vector<double> at;
  for (const vplot::Stroke& s : dots.strokes()) {
    EXPECT_EQ(s.x1, s.x2);
    at.push_back(s.x1);
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[1], 707.1, 0.1);
  const vplot::Interpreter points = Read("IN;SP1;LT0;PA0,0;PD100,0,100,100;LT;PD0,100;");
  ASSERT_EQ(points.strokes().size(), 3u);
  EXPECT_EQ(points.strokes()[1].x1, 100);
  EXPECT_EQ(points.strokes()[1].y1, 100);
  EXPECT_DOUBLE_EQ(DownLength(points), 100);  // the dots, then the solid line
}

TEST(Skipped, DeviceControlSymbolsCommentsAndFillsAreToldApartFromUnknowns) {
  const std::string stream =
      "\x1b.I81;;17:\x1b.N;19:\x1b.@4096;0:\x1b.B\x1b.(IN;CO\"a comment; PD\";SP1;"
      "SM*;PA100,100;PD200,200;SM;RA300,300;FP;BLPD9,9;\x03ZZ;PU;";
  const vplot::Interpreter in = Read(stream);
  EXPECT_EQ(in.unknown(), std::vector<std::string>{"ZZ"});
  const std::map<std::string, int> want = {{"ESC.(", 1}, {"ESC.@", 1}, {"ESC.B", 1},
                                           {"ESC.I", 1}, {"ESC.N", 1}, {"BL", 1},
                                           {"FP", 1},    {"RA", 1},    {"SM", 2}};
  EXPECT_EQ(in.skipped(), want);
  ASSERT_EQ(in.strokes().size(), 1u);
  EXPECT_EQ(in.strokes()[0].x2, 200);

  const Preview p = PreviewStream(stream, PreviewOptions{});
  EXPECT_EQ(p.stats.device_control, 5);
  const std::vector<std::string> warnings = PlotWarnings(p);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "1 unknown instructions skipped: ZZ");
  EXPECT_EQ(warnings[1], "2 symbol-mode (SM) marks not drawn");
  EXPECT_EQ(warnings[2], "3 instructions not drawn (fills, curves): BL 1 FP 1 RA 1");
  EXPECT_NE(StatsText(p.stats).find("device-control sequences skipped: 5\n"), std::string::npos);
}

TEST(Page, APlotAroundTheOriginIsShownWhole) {
  PreviewOptions o;
  o.frame_x = 10160, o.frame_y = 7620;
  const Preview centred = PreviewStream("IN;SP1;PU-2000,-1000;PD2000,1000;", o);
  EXPECT_DOUBLE_EQ(centred.figure.page.x0, -2000);
  EXPECT_DOUBLE_EQ(centred.figure.page.y0, -1000);
  EXPECT_DOUBLE_EQ(centred.figure.page.x1, 2000);
  EXPECT_DOUBLE_EQ(centred.figure.page.y1, 1000);
  // A plot within the frame keeps the frame as its page, as MAIN's plots do.
  const Preview framed = PreviewStream("IN;SP1;PU100,100;PD2000,1000;", o);
  EXPECT_DOUBLE_EQ(framed.figure.page.x0, 0);
  EXPECT_DOUBLE_EQ(framed.figure.page.x1, 10160);
  // Scaled: the statistics are the plotter's, not the user units'.
  const Preview scaled =
      PreviewStream("IN;IP0,0,10000,10000;SC0,1,0,1;SP1;PA0,0;PD1,0;PU;", PreviewOptions{});
  EXPECT_DOUBLE_EQ(scaled.stats.down_units, 10000);
}

}  // namespace
}  // namespace ds::convert
