// The plotter side of the pass: break records as pen and line-type commands, moves and
// draws, the joining of HPGL draws into one pen-down run.
#include "panel/plot_buffer.h"

#include <gtest/gtest.h>

#include "draw_fixture.h"
#include "support/hpgl_profile.h"

namespace ds::test {
namespace {

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    b.BRK = kBrk;
    b.SCRMODE = 9;
    b.PLOTBUFMAX = 20;
    test::SetHpglProfile(b);
    buf.SCREENONLY = 0;
  }
  std::string Record(Single x, Single y) {
    b.PLOTBUF.assign(1, "");
    b.PLOTBUFN = 0;
    buf.RUNOPEN = 0;
    buf.PlotRecord(x, y);
    return b.PLOTBUF[0];
  }
  SharedBlock b;
  PlotBuffer buf{b};
};

TEST_F(Records, PensAndLineTypesOnAnHpglPlotter) {
  struct Case {
    Single x, y;
    const char* text;
    Single colour, style;
  };
  const Case cases[] = {
      {kBrk + 3, kBrk, "SP3;\r", 3, -1},
      {kBrk + 12, kBrk, "SP4;\r", 12, -1},  // pens 9 to 16 reuse plotter pens 1 to 8
      {kBrk + 16, kBrk, "SP8;\r", 16, -1},
      {kBrk, kBrk + 1, "LT;\r", 1, -1},  // type 1: solid
      {kBrk, kBrk + 4, "LT3,3;\r", 1, 0x7777},
      {kBrk, kBrk + 7, "", 1, -1},   // HPGL has types 1 to 6 only
      {kBrk + 17, kBrk, "", 1, -1},  // no pen 17
      {kBrk, kBrk, "", 1, -1},       // a plain break carries nothing
  };
  for (const Case& c : cases) {
    buf.CURCOL = 1;
    buf.CURSTYLE = -1;
    EXPECT_EQ(Record(c.x, c.y), c.text) << c.x - kBrk << "," << c.y - kBrk;
    EXPECT_EQ(buf.CURCOL, c.colour);
    EXPECT_EQ(buf.CURSTYLE, c.style);
  }
}

TEST_F(Records, NoPenCommandsWithoutPenSelection) {
  b.PlotText(9) = "";
  EXPECT_EQ(Record(kBrk + 5, kBrk), "");
  EXPECT_EQ(buf.CURCOL, 5);
}

TEST_F(Records, ScreenModeTwoDrawsEveryPenInColourOne) {
  b.SCRMODE = 2;
  EXPECT_EQ(Record(kBrk + 12, kBrk), "SP4;\r");
  EXPECT_EQ(buf.CURCOL, 1);
}

TEST_F(Records, OtherLanguagesChooseThePatternLengthByTheDashSet) {
  b.PlotText(plottxt::kPlotLang) = "XY";
  b.PlotText(44) = "@";
  struct Case {
    const char* dashset;
    const char* lang;
    const char* init;
    Single type;
    const char* text;
  };
  const Case cases[] = {
      {"1", "XY", "", 3, "@LT2;PL15;"},  // t = 2: length 15
      {"1", "XY", "", 1, "@LT0;PL0;"},   {"1", "XY", "AC 1", 1, "@LT0;PL1;"},
      {"2", "XY", "", 4, "@LT1;PL30;"},  // every dash is type 1, told apart by length
      {"2", "XY", "", 1, "@LT0;PL0;"},   {"3", "XY", "", 5, "@LT4;PL40;"},
      {"1", "APL", "", 3, "@LT3;PL15;"},  // APL counts types from 1
      {"1", "XY", "", 8, "@LT7;PL200;"},
  };
  b.PlotText(plottxt::kLtLen) = "PL";  // the pattern length's instruction of such a plotter
  for (const Case& c : cases) {
    b.PlotText(22) = c.dashset;
    b.PlotText(plottxt::kPlotLang) = c.lang;
    b.PlotText(plottxt::kPlotInit) = c.init;
    EXPECT_EQ(Record(kBrk, kBrk + c.type), c.text) << c.dashset << " " << c.type;
  }
}

TEST_F(Records, DmplTypesAreOneDigit) {
  b.PlotText(plottxt::kPlotLang) = "DMPL";
  EXPECT_EQ(Record(kBrk, kBrk + 8), "LT7;");
  EXPECT_EQ(buf.CURSTYLE, LineTypeMask(8));
}

TEST_F(Records, NothingIsBufferedForTheScreenOnly) {
  buf.SCREENONLY = 1;
  EXPECT_EQ(Record(kBrk + 3, kBrk + 2), "");
  EXPECT_EQ(buf.CURCOL, 3);  // the screen side still acts
  EXPECT_EQ(buf.CURSTYLE, LineTypeMask(2));
  buf.PlotMoveDraw(0, 10, 10);
  buf.EndPlotPass();
  EXPECT_EQ(b.PLOTBUF[0], "");
  EXPECT_EQ(b.PLOTBUFN, 0);
}

TEST_F(Records, HpglDrawsJoinIntoOnePenDownRun) {
  b.PLOTBUF.assign(1, "");
  b.PLOTBUFN = 0;
  buf.PlotMoveDraw(0, 100, 100);
  for (int k = 2; k <= 5; ++k) buf.PlotMoveDraw(1, 100.0f * k, 100.7f * k);
  buf.PlotMoveDraw(0, 7, 7);
  EXPECT_EQ(b.PLOTBUF[0], "PU100,100;\rPD200,201,300,302,400,402,500,503;PU7,7;\r");
}

TEST_F(Records, LongRunsCloseTheLineAndFillTheBuffer) {
  b.PLOTBUF.assign(1, "");
  b.PLOTBUFN = 0;
  b.PLOTBUFMAX = 2;
  buf.PlotMoveDraw(0, 0, 0);
  int k = 0;
  while (buf.BUFFULL == 0 && k < 1000) {
    buf.POINTIDX = static_cast<Single>(k);
    buf.PlotMoveDraw(1, 1000 + k, 2000 + k);
    ++k;
  }
  ASSERT_EQ(buf.BUFFULL, 1);
  EXPECT_EQ(b.PLOTBUFN, 2);
  EXPECT_EQ(buf.RESUMEIDX, k - 1);
  for (int n = 0; n < 2; ++n) {
    const std::string& line = b.PLOTBUF[static_cast<std::size_t>(n)];
    EXPECT_LE(line.size(), 127u);  // 123 and the closing texts
    EXPECT_EQ(line.substr(line.size() - 2), ";\r") << line;
  }
  // Every line after the first opens its own pen-down command.
  EXPECT_EQ(b.PLOTBUF[1].substr(0, 2), "PD");
  EXPECT_EQ(b.PLOTBUF[2].substr(0, 2), "PD");
}

}  // namespace
}  // namespace ds::test
