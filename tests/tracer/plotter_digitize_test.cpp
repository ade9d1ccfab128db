// The plotter as digitiser on the printer port, a file here: the keys steer the pen in
// plotter units, the stream holds every move, the edges stop the pen, the step keeps its
// bounds, and the point table and the list take the digitised positions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"
#include "support/test_block.h"
#include "tracer/tracer.h"

namespace ds::tracer {
namespace {

namespace fs = std::filesystem;
using platform::Key;
using platform::Scan;

class PlotterDigitizer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempFolder(std::string("ds_pendig_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    platform::Settings s;
    s.lpt1 = (dir / "LPT1.PRN").string();
    machine = std::make_unique<platform::Machine>(s);
    backend = test::Install<test::ScriptedBackend>(*machine);
    machine->mouse().SetPresent(false);
    b = test::BasicBlock({.xmax = 10, .ymax = 8, .maxpts = 20});
    b.FRAMEW = b.PLOTW = 10, b.FRAMEH = b.PLOTH = 8;
    b.SCRMODE = 9;
    b.SNDLEN = 1;
    machine->screen().SetMode(9);
    const std::vector<std::pair<int, std::string>> texts = {
        {5, "HPGL"}, {6, "1016"}, {7, "PU"},     {8, "PD"}, {9, "SP"}, {12, "PU"}, {13, "PD"},
        {14, ";"},   {15, "PU;"}, {16, "IN;IP"}, {21, ""},  {23, "P"}, {24, ","},  {25, axes}};
    for (const auto& [pos, text] : texts) b.PlotText(pos) = text;
    tracer = std::make_unique<Tracer>(*machine, b);
  }
  void TearDown() override {
    tracer.reset();
    machine.reset();
    test::RemoveTempFolder(dir);
  }
  void Keys(std::initializer_list<Key> keys) {
    for (const Key& k : keys) backend->keys.push_back(k);
  }
  void Type(std::string_view text) { backend->Type(text); }
  void Repeat(Key k, int n) {
    for (int i = 0; i < n; ++i) backend->keys.push_back(k);
  }
  // Lines sent to the plotter so far.
  std::vector<std::string> Stream() {
    machine->files().CloseAll();
    std::ifstream in(dir / "LPT1.PRN", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  std::string Text(int row, int col, int len) {
    return test::ScreenText(machine->screen(), row, col, len);
  }

  std::string axes;
  fs::path dir;
  std::unique_ptr<platform::Machine> machine;
  test::ScriptedBackend* backend = nullptr;
  SharedBlock b;
  std::unique_ptr<Tracer> tracer;
};

const Key kRight = Key::Extended(Scan::kRight), kLeft = Key::Extended(Scan::kLeft),
          kUp = Key::Extended(Scan::kUp), kHome = Key::Extended(Scan::kHome),
          kEnter = Key::Char('\r');

TEST_F(PlotterDigitizer, LowerLeftCornerFromArrowKeysInQuarterInches) {
  Keys({kRight, kRight, kUp, kEnter});
  tracer->PlotterDigitize(1);
  const std::vector<std::string> sent = Stream();
  // The initialisation scaled to the paper, the first pen, then one move a key.
  const std::vector<std::string> want = {
      "IN;IP0,0,10160,8128PU0,0;", "SP1", "PU0,0;", "PU254,0;", "PU508,0;", "PU508,254;"};
  EXPECT_EQ(sent, want);
  EXPECT_FLOAT_EQ(tracer->frame.LLX, 0.5f);
  EXPECT_FLOAT_EQ(tracer->frame.LLY, 0.25f);
  EXPECT_FLOAT_EQ(tracer->pen.SAVEDLLX, 0.5f);
  EXPECT_EQ(tracer->pen.CORNERSTEP, 50);
  EXPECT_EQ(Text(1, 1, 31), "*** ALIGN PEN AT LOWER LEFT ***");
  EXPECT_EQ(Text(6, 1, 44), "Pen Position Measured from Lower Left Corner");
  EXPECT_EQ(Text(8, 5, 31), "HORIZONTAL =      0.5000 inches");
  EXPECT_EQ(Text(11, 5, 31), "VERTICAL   =      0.2500 inches");
  EXPECT_EQ(Text(14, 1, 32), "Press [+] for LARGER  step size.");
  EXPECT_EQ(Text(19, 1, 40), "Press [RETURN] to INDICATE frame corner.");
}

TEST_F(PlotterDigitizer, TheStepGrowsWithoutLimitAndNeverFallsBelowOne) {
  Repeat(Key::Char('+'), 5);
  Keys({kRight});
  Repeat(Key::Char('-'), 60);
  Keys({kRight, kEnter});
  tracer->PlotterDigitize(1);
  const std::vector<std::string> sent = Stream();
  ASSERT_GE(sent.size(), 2U);
  // 0.275 inch is 279.4 plotter units; the pen keeps its fraction, the move its whole part.
  EXPECT_EQ(sent[sent.size() - 2], "PU279,0;");
  EXPECT_EQ(sent.back(), "PU284,0;");  // 279.4 + 5.08
  EXPECT_EQ(b.DIGDIV, 1);
  EXPECT_EQ(b.DIGDIV0, 1);
  EXPECT_EQ(Text(3, 5, 25), "STEP SIZE =  0.005 inches");
}

struct DirectionCase {
  const char* name;
  std::string axes;
  Key key;
  float x, y;  // pen after the key, from (508, 508)
};

class Directions : public PlotterDigitizer, public ::testing::WithParamInterface<DirectionCase> {
 protected:
  void SetUp() override {
    axes = GetParam().axes;
    PlotterDigitizer::SetUp();
  }
};

// From (508, 508): two steps right and two up, then the key.
TEST_P(Directions, KeypadMovesThePen) {
  const DirectionCase& c = GetParam();
  Keys({kRight, kRight, kUp, kUp, c.key, kEnter});
  tracer->PlotterDigitize(1);
  EXPECT_FLOAT_EQ(tracer->pen.PENX, c.x);
  EXPECT_FLOAT_EQ(tracer->pen.PENY, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Keypad, Directions,
    ::testing::Values(DirectionCase{"Home", "", Key::Extended(Scan::kHome), 254, 762},
                      DirectionCase{"PgDn", "", Key::Extended(Scan::kPgDn), 762, 254},
                      DirectionCase{"End", "", Key::Extended(Scan::kEnd), 254, 254},
                      DirectionCase{"Down", "", Key::Extended(Scan::kDown), 508, 254},
                      DirectionCase{"OtherKeyStays", "", Key::Char('x'), 508, 508},
                      // Turned: the Right and Up keys of the set-up moved the pen up and
                      // left, so it starts at the edge; the turned Down moves right.
                      DirectionCase{"TurnedDown", "A", Key::Extended(Scan::kDown), 254, 508}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlotterDigitizer, TheEdgeStopsThePenWithTheLimitTonesAndSendsNothing) {
  Keys({kLeft, kEnter});
  tracer->PlotterDigitize(1);
  EXPECT_EQ(Stream().size(), 3U);  // the initialisation, the pen, the first move only
  EXPECT_EQ(tracer->pen.PENX, 0);
  tracer->pen.PENX = 10 * 1016 - 100;
  Repeat(kRight, 1);
  Keys({kEnter});
  tracer->PlotterDigitize(2);
  EXPECT_EQ(tracer->pen.PENX, 10160);  // held at the paper's right edge
}

TEST_F(PlotterDigitizer, AStepStoppedInXSkipsItsY) {
  Keys({kHome, kEnter});
  tracer->PlotterDigitize(1);
  EXPECT_EQ(tracer->pen.PENX, 0);
  EXPECT_EQ(tracer->pen.PENY, 0);
}

// Phase 0 on a frame 0..40/3 wide: one step right is 1/3 user unit.
class DataPhase : public PlotterDigitizer {
 protected:
  void SetUp() override {
    PlotterDigitizer::SetUp();
    b.XMIN = 0, b.XMAX = 40.0f / 3, b.YMIN = 0, b.YMAX = 8;
    b.DIGDIV = 50;
    tracer->frame.XUNITS = "MM";
    tracer->frame.YUNITS = "CM";
  }
};

TEST_F(DataPhase, PointsBreaksAndTheEraseKey) {
  Keys({kRight, Key::Char('*'), Key::Char('\t'), kUp, Key::Char('*'), Key::Char('*'),
        Key::Char('\x1b'), kEnter});
  Type("N\r");
  tracer->PlotterDigitize(0);
  ASSERT_EQ(tracer->NPTS, 3);
  EXPECT_FLOAT_EQ(b.X[1], 0.3333f);
  EXPECT_FLOAT_EQ(b.Y[1], 0);
  EXPECT_EQ(b.X[2], b.BRK);
  EXPECT_EQ(b.Y[2], b.BRK);
  EXPECT_FLOAT_EQ(b.X[3], 0.3333f);
  EXPECT_FLOAT_EQ(b.Y[3], 0.25f);
  EXPECT_EQ(b.X[4], 0);                             // the erased entry
  EXPECT_EQ(Text(1, 1, 10), std::string(10, ' '));  // N clears the screen
}

TEST_F(DataPhase, TheTableThePositionAndAnEmptyAnswerThatGoesOn) {
  Keys({kRight, Key::Char('*'), Key::Char('\t'), kEnter});
  Type("\r");  // an empty answer to CONTINUE DIGITIZING goes on
  EXPECT_THROW(tracer->PlotterDigitize(0), test::KeysUsedUp);
  EXPECT_EQ(tracer->NPTS, 2);
  EXPECT_EQ(Text(3, 44, 36), " POINT #      X              Y      ");
  EXPECT_EQ(Text(5, 44, 24), "   1       .3333       0");
  EXPECT_EQ(Text(6, 44, 30), "   2       999990       999990");
  EXPECT_EQ(Text(8, 5, 27), "HORIZONTAL =      0.3333 MM");
  EXPECT_EQ(Text(11, 5, 27), "VERTICAL   =      0.0000 CM");
  EXPECT_EQ(Text(1, 50, 23), std::string(23, ' '));  // the question blanked again
  EXPECT_EQ(Text(22, 1, 36), "Press [RETURN] to END the data set. ");
  EXPECT_EQ(Text(23, 1, 50), "XMIN =  0  XMAX =  13.33333  YMIN =  0  YMAX =  8 ");
  const std::vector<std::string> sent = Stream();
  ASSERT_GE(sent.size(), 2U);
  EXPECT_EQ(sent[sent.size() - 2], "PU254,0;");
  EXPECT_EQ(sent.back(), "PU254,0;");  // RETURN after the answer sends the position again
}

TEST_F(DataPhase, AFullListEndsThePhaseAndKeepsEndingIt) {
  b.MAXPTS = 2;
  Keys({kRight, Key::Char('*'), Key::Char('*')});
  Type("Y\r");  // the list is still full: the question comes again at once
  Type("N\r");
  tracer->PlotterDigitize(0);
  EXPECT_EQ(tracer->NPTS, 2);
  EXPECT_TRUE(backend->keys.empty());
}

TEST_F(PlotterDigitizer, TheUpperRightCornerAndTheCornerCheck) {
  tracer->pen.SAVEDLLX = tracer->pen.SAVEDLLY = 0.25f;
  tracer->pen.PENX = tracer->pen.PENY = 254;
  tracer->pen.CORNERSTEP = 50;
  Repeat(kRight, 4);
  Repeat(kUp, 3);
  Keys({kEnter});
  tracer->PlotterDigitize(2);
  EXPECT_FLOAT_EQ(b.PLOTW, 1.25f);
  EXPECT_FLOAT_EQ(b.PLOTH, 1);
  EXPECT_FLOAT_EQ(tracer->frame.LLX, 0.25f);
  const std::vector<std::string> sent = Stream();
  ASSERT_GE(sent.size(), 10U);
  // The pen goes down on each corner in turn and is raised by the move to the next; the
  // pen-down move to the corner makes the dot also where the start-draw text does not.
  ASSERT_GE(sent.size(), 15U);
  const std::vector<std::string> corners(sent.end() - 15, sent.end());
  const std::vector<std::string> want = {
      "PU254,254;",  "PD",           "PD254,254;", "PU1270,254;",  "PD",
      "PD1270,254;", "PU1270,1016;", "PD",         "PD1270,1016;", "PU254,1016;",
      "PD",          "PD254,1016;",  "PU254,254;", "PD",           "PD254,254;"};
  EXPECT_EQ(corners, want);
  EXPECT_EQ(Text(9, 27, 24), "VERIFY CORNER POSITIONS!");
  EXPECT_EQ(Text(11, 27, 31), "PRESS RETURN TO SKIP THE PAUSES");
  EXPECT_GE(backend->elapsed_s, 50);  // five pauses of ten seconds
}

// Every key typed ahead: the RETURN after the one that indicates the corner ends the corner
// check's first pause, and no pause follows; the pen still dots every corner.
struct TypedAhead : test::ScriptedBackend {
  void Idle(platform::Machine& m) override {
    ScriptedBackend::Idle(m);
    while (!keys.empty()) TypeNext(m);
  }
};

TEST_F(PlotterDigitizer, ReturnSkipsTheRestOfTheCornerChecksPauses) {
  backend = test::Install<TypedAhead>(*machine);
  tracer->pen.SAVEDLLX = tracer->pen.SAVEDLLY = 0.25f;
  tracer->pen.PENX = tracer->pen.PENY = 254;
  tracer->pen.CORNERSTEP = 50;
  Keys({kRight, kUp, kEnter, kEnter});
  tracer->PlotterDigitize(2);
  EXPECT_LT(backend->elapsed_s, 10);
  const std::vector<std::string> sent = Stream();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "PD"), 5);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "PD254,254;");
}

TEST_F(PlotterDigitizer, PenDownAndUpChangeTheMovesPrefix) {
  Keys({Key::Char('D'), kRight, Key::Char('U'), kRight, kEnter});
  tracer->PlotterDigitize(1);
  const std::vector<std::string> sent = Stream();
  const std::vector<std::string> tail(sent.end() - 4, sent.end());
  const std::vector<std::string> want = {"PD", "PD254,0;", "PU", "PU508,0;"};
  EXPECT_EQ(tail, want);
}

TEST_F(PlotterDigitizer, NumLockOnAsksOnceForTheKey) {
  machine->keyboard().SetNumLock(true);
  Keys({Key::Char('8'), Key::Char(' '), kRight, kEnter});
  tracer->PlotterDigitize(1);
  EXPECT_EQ(tracer->pen.NUMLOCKANS, " ");
  EXPECT_EQ(tracer->pen.PENX, 254);  // asked no more after the answer
}

// In the data phase PLOTW, PLOTH hold the upper-right corner; the centred scaling of a
// model "75" still spans the paper, or every move would land off by the difference.
TEST_F(DataPhase, TheScalingIsThePapersWhileTheFrameIsSmaller) {
  b.PlotText(21) = "75";
  b.PLOTW = 5.5f, b.PLOTH = 3.25f;
  Keys({kEnter});
  Type("N\r");
  tracer->PlotterDigitize(0);
  const std::vector<std::string> sent = Stream();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "IN;IP-5080,-4064,5080,4064PU;SC0,10160,0,8128;");
  EXPECT_FLOAT_EQ(b.PLOTW, 5.5f);
}

// The left button goes down at the first wait and stays down.
struct HeldLeftButton : test::ScriptedBackend {
  void Idle(platform::Machine& m) override {
    if (idles == 0) m.mouse().SetButtons(1);
    ScriptedBackend::Idle(m);
  }
};

TEST_F(DataPhase, AHeldMouseButtonDigitisesOnce) {
  backend = test::Install<HeldLeftButton>(*machine);
  machine->mouse().SetPresent(true);
  tracer->FindMouse();
  ASSERT_EQ(tracer->pen.MOUSEON, 1);
  Keys({Key::Char('x'), kEnter});
  Type("N\r");
  tracer->PlotterDigitize(0);
  EXPECT_EQ(tracer->NPTS, 1);
}

// The capture's retry on the same fixture (its block and screen): the next line piece starts
// where the list now ends.
using Retry = PlotterDigitizer;

TEST_F(Retry, APointAndItsBreakGoAndTheLineGoesOnFromTheEntryKept) {
  const std::vector<std::array<Single, 4>> entries = {
      {1, 1, 10, 10}, {2, 1, 30, 10}, {b.BRK, b.BRK, 30000, 30000}, {5, 5, 50, 50}};
  for (const auto& e : entries)
    tracer->AppendEntry(e[0], e[1], static_cast<Integer>(e[2]), static_cast<Integer>(e[3]));
  tracer->cap.LASTSX = tracer->cap.LASTSY = 50;
  tracer->RetryLast();
  EXPECT_EQ(tracer->NPTS, 2);
  EXPECT_EQ(tracer->cap.LASTSX, 30);
  EXPECT_EQ(tracer->cap.LASTSY, 10);
  tracer->RetryLast();  // now a line piece
  EXPECT_EQ(tracer->NPTS, 1);
  EXPECT_EQ(tracer->cap.LASTSX, 10);
}

}  // namespace
}  // namespace ds::tracer
