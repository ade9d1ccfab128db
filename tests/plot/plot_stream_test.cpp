// The plotter stream byte for byte: what the pass buffers, how HPGL draws are joined,
// pens and line types, the initialisation forms, parts, copies and Escape.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "output/plot_link.h"
#include "plot_fixture.h"

namespace ds::test {
namespace {

// Tests go in the order FivePoints, Pass, Send: the pass fills b.PLOTBUF, and SendPlot transmits
// what it finds there.
class Stream : public PlotFixture {
 protected:
  void FivePoints() {
    for (Single v : {10, 20, 30}) Add(v, v);
    Add(40, 20);
    Add(50, 20);
  }
  void Pass() { editor->PlotPass(); }
  // Returns the printer file's whole content, not just what this call added.
  std::string Send() {
    editor->plotter.SendPlot();
    return Printed();
  }
};

// The first move of a pass carries no STARTDRAW; only moves after a break record do.
TEST_F(Stream, FivePointPolylineIsOneMoveAndOnePenDownRun) {
  FivePoints();
  Pass();
  // Coordinates are user units times 101.6, so (40, 20) becomes 4064,2032. The four draws share a
  // single PD, and "^" closes the buffer.
  const std::vector<std::string> want = {
      "SP1;\rPU1016,1016;\rPD2032,2032,3048,3048,4064,2032,5080,2032;PU;\rPU;SP0;\r", "^"};
  EXPECT_EQ(Lines(), want);
  EXPECT_EQ(b.PlotText(1), "PU");
  EXPECT_EQ(b.PlotText(2), "PD");
  EXPECT_EQ(b.PlotText(3), "0");
  EXPECT_EQ(b.PlotText(4), "1");
  // The pass leaves drawing to the screen alone once the plot is built.
  EXPECT_EQ(editor->drawing.plot.SCREENONLY, 1);
}

TEST_F(Stream, SentStreamIsInitialisationBufferAndEnd) {
  FivePoints();
  Pass();
  // The 10 x 7.5 inch frame at 1016 units an inch gives 10160,7620. The buffer's closing "^" does
  // not reach the port.
  EXPECT_EQ(Send(),
            "IN;IP0,0,10160,7620PU0,0;\r\n"
            "SP1;\rPU1016,1016;\rPD2032,2032,3048,3048,4064,2032,5080,2032;PU;\rPU;SP0;\r;\r"
            "\r\n"
            "SP0;\r\r\n");
}

TEST_F(Stream, BoxFrameIsDrawnFirstWithTheChosenPen) {
  FivePoints();
  Pass();
  // Set after the pass on purpose: the frame is written by SendPlot ahead of the buffer and is not
  // part of PLOTBUF.
  editor->plotter.BOXFRAME = 1;
  editor->plotter.FRAMEPEN = "3";
  const std::string sent = Send();
  EXPECT_TRUE(
      sent.starts_with("IN;IP0,0,10160,7620PU0,0;\r\n"
                       "SP3;PU0,0;\r\n"
                       "PD0,7620,10160,7620,10160,0,0,0;\r\n"
                       "SP1;"))
      << sent;
}

TEST_F(Stream, CentredScalingOfModel75) {
  b.PlotText(21) = "75";
  FivePoints();
  Pass();
  // P1 and P2 lie half a frame either side of the centre (10160 / 2 = 5080, 7620 / 2 = 3810). SC
  // then maps 0..10160 by 0..7620 onto them, so the buffered coordinates can stay as they are.
  EXPECT_TRUE(Send().starts_with("IN;IP-5080,-3810,5080,3810PU;SC0,10160,0,7620;\r\n"));
}

struct RecordCase {
  const char* name;
  const char* lang;
  const char* dashset;
  const char* init;
  // A 0 puts plain kBrk in that half of the record, and no command is expected for it.
  int pen, type;
  const char* text;  // the record's command as buffered, up to the move after it
};

class Records : public Stream, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Records, BreakRecordsBecomePenAndLineTypeCommands) {
  const RecordCase& c = GetParam();
  b.PlotText(plottxt::kPlotLang) = c.lang;
  b.PlotText(22) = c.dashset;
  b.PlotText(plottxt::kPlotInit) = c.init;
  // Gives the other languages prefixes that are easy to spot: ";!T2;L15;!PU" is line type 2 with
  // length 15, with "!" before the type and again before the next move.
  if (std::string(c.lang) != "HPGL") {
    b.PlotText(10) = "T";
    b.PlotText(11) = "L";
    b.PlotText(44) = "!";
  }
  Add(10, 10);
  Add(20, 20);
  Break(c.pen, c.type);
  Add(30, 10);
  Add(40, 20);
  Pass();
  const std::string all = Lines()[0];
  // Cuts out what lies between the end of the draw to (20, 20), 9 characters long, and the
  // coordinates of the move to (30, 10). The slice therefore starts with the draw's ";" and ends
  // with the move's "PU".
  const std::size_t from = all.find("2032,2032") + 9;
  const std::size_t to = all.find("3048,1016");
  ASSERT_NE(to, std::string::npos) << all;
  EXPECT_EQ(all.substr(from, to - from), c.text) << all;
}

// Pen 12 comes out eight lower, as SP4. XPL with dash set 1 sends the type less one (6 gives T5),
// while APL sends 3 unchanged. Dash set 2 gives T1 for both 3 and 7, so the length alone tells
// them apart, 20 against 60.
INSTANTIATE_TEST_SUITE_P(
    Plot, Records,
    ::testing::Values(RecordCase{"Pen12IsPlotterPen4", "HPGL", "1", "IN;IP", 12, 0, ";SP4;\rPU"},
                      RecordCase{"LineType1IsLtAlone", "HPGL", "1", "IN;IP", 0, 1, ";LT;\rPU"},
                      RecordCase{"LineType4IsLt3Comma3", "HPGL", "1", "IN;IP", 0, 4, ";LT3,3;\rPU"},
                      RecordCase{"PenAndTypeTogether", "HPGL", "1", "IN;IP", 2, 3,
                                 ";SP2;\rLT2,2;\rPU"},
                      RecordCase{"DashSet1Type3", "XPL", "1", "", 0, 3, ";!T2;L15;!PU"},
                      RecordCase{"DashSet1Type6", "XPL", "1", "", 0, 6, ";!T5;L75;!PU"},
                      RecordCase{"DashSet2Type3", "XPL", "2", "", 0, 3, ";!T1;L20;!PU"},
                      RecordCase{"DashSet2Type7", "XPL", "2", "", 0, 7, ";!T1;L60;!PU"},
                      RecordCase{"OtherDashSet", "XPL", "3", "", 0, 4, ";!T3;L30;!PU"},
                      RecordCase{"SolidLengthZero", "XPL", "1", "", 0, 1, ";!T0;L0;!PU"},
                      RecordCase{"Ac1MakesLengthOne", "XPL", "1", "AC 1", 0, 1, ";!T0;L1;!PU"},
                      RecordCase{"AplCountsTypesFromOne", "APL", "1", "", 0, 3, ";!T3;L15;!PU"},
                      RecordCase{"DmplTypeDigit", "DMPL", "1", "", 0, 3, ";!T2;!PU"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Stream, EmptyPenSelectionSendsNoPenCommands) {
  b.PlotText(9) = "";
  FivePoints();
  Break(5, 0);
  Add(60, 60);
  Add(70, 60);
  Pass();
  editor->plotter.BOXFRAME = 1;
  editor->plotter.FRAMEPEN = "2";
  const std::string sent = Send();
  // SP0 is outside the pattern, since putting the pen away is not a selection. With the prefix
  // empty the frame line still carries the bare pen number, hence "2;PU0,0;" below.
  EXPECT_FALSE(std::regex_search(sent, std::regex("SP[1-8]"))) << sent;
  EXPECT_NE(sent.find("\r\n2;PU0,0;\r\n"), std::string::npos) << sent;
}

TEST_F(Stream, Pen12DrawsInColour12OnTheScreen) {
  Break(12, 0);
  // The line passes through x = 50, the pixel checked below: 527 * 50 / 100 rounds to 264, and 349
  // - 349 * 10 / 75 to 302.
  Add(10, 10);
  Add(90, 10);
  Pass();
  // (50, 10) is at screen (264, 302).
  EXPECT_EQ(machine->screen().Point(264, 302), 12);
  EXPECT_NE(Lines()[0].find("SP4;"), std::string::npos);
}

// A polyline long enough for several parts of two lines each.
class Parts : public Stream {
 protected:
  // The list holds no break record, so a part can end in the middle of the polyline. x runs from 5
  // to 94 and starts again at 5, which keeps every point inside the limits.
  void SetUp() override {
    Stream::SetUp();
    b.PLOTBUFMAX = 2;
    for (int k = 0; k < 120; ++k)
      Add(static_cast<Single>(k % 90 + 5), static_cast<Single>(k % 2 ? 60 : 10));
  }
};

TEST_F(Parts, EachPartEndsWithPartEndAndTheNextBeginsWithAMoveToWhereItStopped) {
  Pass();
  int parts = 1;
  std::vector<std::string> seen;
  for (;;) {
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.back(), "^");
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines[lines.size() - 2];
    // BUFFULL stays nonzero while points are left over; the last part is the one that also puts
    // the pen away.
    if (editor->drawing.plot.BUFFULL == 0) {
      EXPECT_TRUE(last.ends_with("PU;\rPU;SP0;\r")) << last;
      break;
    }
    EXPECT_TRUE(last.ends_with("PU;\r")) << last;
    // Read before the refill, because the next part must begin at the point where this one
    // stopped.
    const auto resume = static_cast<std::size_t>(editor->drawing.plot.RESUMEIDX);
    editor->plotter.RefillPlotBuffer();
    ++parts;
    // The part before ended with the pen up, so without this move the line would go on from the
    // wrong place.
    const std::string want = "PU" + std::to_string(std::lround(b.X[resume] * 101.6)) + "," +
                             std::to_string(std::lround(b.Y[resume] * 101.6)) + ";";
    EXPECT_TRUE(Lines()[0].starts_with(want)) << Lines()[0] << " wanted " << want;
    // Stops the loop if BUFFULL never clears.
    ASSERT_LT(parts, 50);
  }
  EXPECT_GT(parts, 2);
}

TEST_F(Parts, SentPlotCarriesEveryPointInOrder) {
  Pass();
  // The pass built just the first part, so SendPlot has to fetch the later ones itself.
  const std::string sent = Send();
  // Every point's plotter position occurs, in the order of the list.
  std::size_t at = 0;
  // The list counts from 1, so the search begins with the second point.
  for (int k = 2; k <= b.M; ++k) {
    const std::string pair = std::to_string(std::lround(b.X[k] * 101.6)) + "," +
                             std::to_string(std::lround(b.Y[k] * 101.6));
    const std::size_t found = sent.find(pair, at);
    ASSERT_NE(found, std::string::npos) << "point " << k;
    at = found;
  }
  EXPECT_TRUE(sent.ends_with("SP0;\r\r\n"));
}

class Dialogue : public Stream {};

TEST_F(Dialogue, AnotherCopyOfOneBufferResendsItWithoutANewPass) {
  FivePoints();
  Pass();
  // A new pass would see the changed point.
  b.X[3] = 33;
  // The answers are no frame, another copy, no frame again, no further copy: the frame question
  // comes back for each copy.
  backend->Type("N\rY\rN\rN\r");
  editor->PlotDialogue();
  const std::string sent = Printed();
  const std::size_t half = sent.size() / 2;
  EXPECT_EQ(sent.substr(0, half), sent.substr(half));
  // 33 * 101.6 is 3352.8, so a rebuilt plot would contain 3353.
  EXPECT_EQ(sent.find("3353"), std::string::npos);
  std::string question;
  for (int col = 67; col < 80; ++col)
    question += static_cast<char>(machine->screen().CharAt(15, col));
  EXPECT_EQ(question, "ANOTHER COPY?");
}

// After the first copy the buffer no longer holds the plot's beginning, so resending it as it
// stands would give a second copy without its start.
TEST_F(Dialogue, AnotherCopyOfACutShortPlotBuildsItAgain) {
  b.PLOTBUFMAX = 2;
  for (int k = 0; k < 60; ++k)
    Add(static_cast<Single>(k + 5), static_cast<Single>(k % 2 ? 60 : 10));
  Pass();
  backend->Type("N\rY\rN\rN\r");
  editor->PlotDialogue();
  const std::string sent = Printed();
  const std::size_t half = sent.size() / 2;
  EXPECT_EQ(sent.substr(0, half), sent.substr(half));
  // The point for k = 59 is (64, 60), which gives 6502,6096.
  EXPECT_NE(sent.find("6502,6096"), std::string::npos);  // the last point, in both copies
  EXPECT_EQ(editor->drawing.plot.CUTSHORT, 0);
}

TEST_F(Dialogue, EmptyFramePenIsAskedAgain) {
  FivePoints();
  Pass();
  // Yes to the frame, an empty pen, then pen 4, and no further copy.
  backend->Type("Y\r\r4\rN\r");
  editor->PlotDialogue();
  EXPECT_NE(Printed().find("SP4;PU0,0;"), std::string::npos);
  EXPECT_EQ(editor->plotter.FRAMEPEN, "4");
}

TEST_F(Dialogue, EscapeEndsThePartButTheJobIsClosed) {
  for (int k = 0; k < 400; ++k)
    Add(static_cast<Single>(k % 90 + 5), static_cast<Single>(k % 2 ? 60 : 10));
  Pass();
  // Makes sure lines are left unsent when Escape comes.
  ASSERT_GT(b.PLOTBUFN, 5);
  // Counting starts afresh here, so polls made before the sending do not bring Escape forward.
  backend->polls = 0;
  backend->escape_at_poll = 2;  // after the second line
  editor->plotter.SendPlot();
  const std::string sent = Printed();
  EXPECT_NE(sent.find(b.PLOTBUF[1]), std::string::npos);
  EXPECT_EQ(sent.find(b.PLOTBUF[2]), std::string::npos);
  // The closing commands still go out after Escape, so the plotter puts its pen away.
  EXPECT_TRUE(sent.ends_with("SP0;\r\r\n"));
}

// QUERY is recognised in either case and anywhere among the options after the four line settings;
// the remaining options keep their order and spelling.
TEST(PlotDevice, QueryIsOurOptionAndIsTakenOut) {
  struct Case {
    const char* text;
    const char* device;
    bool query;
  } cases[] = {
      {"COM1:9600,N,8,1,QUERY", "COM1:9600,N,8,1", true},
      {"COM1:9600,N,8,1,xon,query,CS100", "COM1:9600,N,8,1,xon,CS100", true},
      {"/dev/serial/by-id/usb-x:9600,N,8,1,RTSCTS", "/dev/serial/by-id/usb-x:9600,N,8,1,RTSCTS",
       false},
      {"COM2:QUERY", "COM2:QUERY", false},  // a speed field, not an option
  };
  for (const Case& c : cases) {
    const PlotDevice d = SplitPlotDevice(c.text);
    EXPECT_EQ(d.device, c.device) << c.text;
    EXPECT_EQ(d.query, c.query) << c.text;
  }
}

}  // namespace
}  // namespace ds::test
