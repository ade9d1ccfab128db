// The panel services on a headless machine: what each one leaves on the text screen and
// in the speaker's log.
#include "panel/panel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {
namespace {

class PanelTest : public ::testing::Test {
 protected:
  PanelTest() : m(platform::Settings{}), p(m, b) {
    b.SCRMODE = 9;
    b.FGCOL = 15;
    b.DISPSET = {0};
    // Both axes start at the same scale, 90 / 9 = 70 / 7 = 10; ScaleDisplay changes YMAX to make
    // them differ.
    b.XMAX = 90, b.YMAX = 70, b.FRAMEW = 9, b.FRAMEH = 7;
    b.STEP = 0.25f;
    b.BLANK = std::string(11, ' ');
    b.PANEL[2] = "MENU1 (DRAW)";
    m.screen().SetMode(9);
  }
  std::string Text(int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
      // A cell holding 0 reads as a blank, so expectations need not tell an unwritten cell from
      // one overwritten with a space.
      const auto ch = m.screen().CharAt(row, c);
      s += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return s;
  }
  std::size_t Tones() { return m.speaker().log().size(); }

  // The panel is built from the machine and the block, so both must stay declared before it.
  platform::Machine m;
  SharedBlock b;
  Panel p;
};

// The count is one digit shorter the second time, so the trailing blanks printed with it must
// cover the fifth digit of 10000.
TEST_F(PanelTest, CountFallingBelowTenThousandLeavesNoStaleDigit) {
  b.M = 10000;
  p.MenuPanel();
  EXPECT_EQ(Text(11, 70, 11), " PTS=10000 ");
  b.M = 9999;
  b.KEEPPANEL = 1;  // the panel is not blanked in between
  p.MenuPanel();
  EXPECT_EQ(Text(11, 70, 11), " PTS=9999  ");
}

// The first call uses up KEEPPANEL and leaves both the text and NEXTMENU alone; the second blanks
// the panel and resets NEXTMENU to 0.
TEST_F(PanelTest, KeepPanelSkipsExactlyOneClear) {
  p.PrintAt(5, 67, "KEEP ME");
  b.KEEPPANEL = 1;
  b.NEXTMENU = 3;
  p.PanelClear();
  EXPECT_EQ(Text(5, 67, 7), "KEEP ME");
  EXPECT_EQ(b.KEEPPANEL, 0);
  EXPECT_EQ(b.NEXTMENU, 3);
  p.PanelClear();
  EXPECT_EQ(Text(5, 67, 7), "       ");
  EXPECT_EQ(b.NEXTMENU, 0);
}

TEST_F(PanelTest, ClearLeavesTheLastCellOfRow24) {
  p.PrintAt(24, 80, "Z");
  p.PanelClear();
  EXPECT_EQ(Text(24, 67, 13), std::string(13, ' '));
  EXPECT_EQ(Text(24, 80, 1), "Z");
}

struct ScaleCase {
  float ymax;
  std::string cmd;
  std::string row21, row22;
};

// Each scale is the limit divided by the frame size: 140 / 7 gives 20 for y against 90 / 9 = 10
// for x. Equal scales share one line, different ones take two, and the commands P and S suppress
// both.
TEST_F(PanelTest, ScaleDisplay) {
  const ScaleCase cases[] = {
      {70, "", " 1:    10.0000", std::string(14, ' ')},
      {140, "", "x1:    10.0000", "y1:    20.0000"},
      {140, "P", std::string(14, ' '), std::string(14, ' ')},
      {140, "S", std::string(14, ' '), std::string(14, ' ')},
      {140, "L", "x1:    10.0000", "y1:    20.0000"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ymax) + " CMD=" + c.cmd);
    b.YMAX = c.ymax;
    b.CMD = c.cmd;
    // The same call wipes the previous case's rows and prints the new scales, so the cases do not
    // affect each other.
    p.PanelClear();
    EXPECT_EQ(Text(21, 67, 14), c.row21);
    EXPECT_EQ(Text(22, 67, 14), c.row22);
  }
}

TEST_F(PanelTest, MenuPanelLayout) {
  for (int i = 3; i <= 10; ++i) b.PANEL[static_cast<std::size_t>(i)] = "ITEM " + std::to_string(i);
  b.M = 12;
  p.CINCHLTD = 1;
  p.MenuPanel();
  EXPECT_EQ(Text(1, 67, 14), " MENU1 (DRAW) ");
  EXPECT_EQ(Text(2, 68, 10), "STEP= .25 ");
  EXPECT_EQ(Text(3, 70, 6), "ITEM 3");
  EXPECT_EQ(Text(10, 70, 7), "ITEM 10");
  EXPECT_EQ(Text(11, 70, 8), " PTS=12 ");
  EXPECT_EQ(Text(20, 67, 12), "  Zerir Oru.");
}

// Printing starts with PANEL[1], and PROW ends on the row after the last line: 5 + 2 = 7.
TEST_F(PanelTest, PanelPrintAdvancesTheRow) {
  b.PANEL[1] = "ONE";
  b.PANEL[2] = "TWO";
  p.PROW = 5, p.PCOL = 67, p.PLINES = 2;
  p.PanelPrint();
  EXPECT_EQ(Text(5, 67, 3), "ONE");
  EXPECT_EQ(Text(6, 67, 3), "TWO");
  EXPECT_EQ(p.PROW, 7);
}

TEST_F(PanelTest, LineClearBlanksToTheEndOfEachRow) {
  for (int r = 3; r <= 5; ++r) p.PrintAt(r, 60, std::string(20, 'X'));
  p.LineClear(3, 4, 70);
  // Ten X remain in columns 60 to 69, and columns 70 to 80 are blank.
  EXPECT_EQ(Text(3, 60, 21), "XXXXXXXXXX           ");
  EXPECT_EQ(Text(4, 70, 11), std::string(11, ' '));
  EXPECT_EQ(Text(5, 70, 10), std::string(10, 'X'));
}

TEST_F(PanelTest, AudioOffSilencesTonesButNotTheAlertTune) {
  b.SNDLEN = 0;
  p.PartialPlotNotice();
  // With SNDLEN at 0 the length is 0 too, and a tone of no length adds nothing to the log.
  p.Tone(680, 2 * b.SNDLEN);
  EXPECT_EQ(Tones(), 0u);
  EXPECT_EQ(p.PARTIAL, 1);
  EXPECT_EQ(Text(24, 68, 12), "Partial Plot");
  p.AlertTune();
  ASSERT_EQ(Tones(), 1u);
  EXPECT_EQ(m.speaker().log()[0].what, "L6MSO0A+P10L2C+");
  b.SNDLEN = 1;
  p.PartialPlotNotice();
  // The log is cumulative: one entry from the alert tune plus two from this notice.
  EXPECT_EQ(Tones(), 3u);
}

TEST_F(PanelTest, MaxLimitShowsThenClearsItsMessage) {
  p.MaxLimit();
  // The message stays for its pause and is then overwritten from column 69.
  EXPECT_EQ(Text(25, 68, 12), "  " + std::string(10, ' '));
  EXPECT_EQ(Tones(), 1u);
}

TEST_F(PanelTest, ScreenSetupAppliesThePanelColours) {
  b.PALFG = 9, b.PALBG = 1, b.PALHI = 15;
  p.ScreenSetup();
  EXPECT_EQ(m.screen().mode(), 9);
  EXPECT_EQ(m.screen().foreground(), 15);
  const platform::Frame f = m.screen().Render();
  // A fresh screen in the same mode supplies the default colours to compare against.
  const platform::Frame def = [] {
    platform::Screen s;
    s.SetMode(9);
    return s.Render();
  }();
  EXPECT_NE(f.colours[1], def.colours[1]);
  EXPECT_NE(f.colours[8], def.colours[8]);
}

TEST_F(PanelTest, ScreenSetupKeepsDefaultsForColoursTheModeCannotShow) {
  b.SCRMODE = 10;
  b.DISPSET = {1};
  b.PALFG = 9;  // beyond mode 10's pseudo-colours
  b.FGCOL = 0;
  EXPECT_NO_THROW(p.ScreenSetup());
  // A foreground of 0 is raised to 1 in the block itself.
  EXPECT_EQ(b.FGCOL, 1);
}

}  // namespace
}  // namespace ds
