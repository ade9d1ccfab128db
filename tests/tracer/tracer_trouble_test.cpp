// TRACER through the real programs when something goes wrong: a tablet that goes away, one
// that is silent, records in another format, a port that is not there, and the plotter's
// step and corner dots. No screen may hold the user without a word, and no error may drop
// the points taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tracer/tracer_run.h"

namespace ds::test {
namespace {

// The drawing of two points continued: a single point at (5, 4) inches behind its break and
// a line point at (6, 4), then the tablet goes away (15 records and 6 still ones sent).
TEST(Trouble, AnUnpluggedTabletKeepsThePointsTaken) {
  VirtualTablet t(
      "4.9 3.9 0 x3\n5 4 0 x3\n5 4 2 x3\n6 4 0 x3\n6 4 1 x3\n6.5 4 0 hold\n",
      {"--format", "2", "--rate", "400", "--mode", "unplugged", "--unplug-after", "21"});
  ASSERT_FALSE(t.slave.empty());
  const RunResult r =
      RunWith(Block(2, "0.001", kTwoPoints, 300),
              kToKeptDrawing + Waits(40) + "snap panel\nkey Enter\nsnap menu2\ntype Q\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("panel", 10, 27, 25), "ERROR =  68 IN LINE  400 ");
  EXPECT_EQ(r.At("panel", 11, 27, 21), "COM1 IS NOT CONNECTED");
  EXPECT_EQ(r.At("panel", 12, 27, 24), "PRESS RETURN TO CONTINUE");
  EXPECT_EQ(r.At("panel", 14, 27, 17), "5 POINTS ARE KEPT");
  EXPECT_EQ(r.Block("panel")["M"], 5);
  EXPECT_EQ(r.At("menu2", 10, 20, 13), "D = DIGITIZER");
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  const nlohmann::json b = r.Block("final");
  const std::vector<std::pair<float, float>> want = {
      {10, 20}, {90, 50}, {999990, 999990}, {50, 30}, {62.5f, 30}};
  ASSERT_EQ(b["M"], want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(b["X"][i + 1].get<float>(), want[i].first) << i + 1;
    EXPECT_FLOAT_EQ(b["Y"][i + 1].get<float>(), want[i].second) << i + 1;
  }
}

struct MisfitCase {
  const char* name;
  const char* keys;  // to the tablet loop
  nlohmann::json more;
  int kept;  // M back in MAIN
  friend void PrintTo(const MisfitCase& c, std::ostream* os) { *os << c.name; }
};

class Misfits : public ::testing::TestWithParam<MisfitCase> {};

// The block says format 1 and the tablet sends format 2: the panel says so in time, and
// Escape goes back to the device menu, where Q hands the drawing back as it was.
TEST_P(Misfits, ThePanelSaysTheRecordsDoNotFitAndEscapeLeaves) {
  const MisfitCase& c = GetParam();
  VirtualTablet t("5 4 0 hold\n", {"--format", "2", "--rate", "400"});
  ASSERT_FALSE(t.slave.empty());
  const RunResult r =
      RunWith(Block(1, "0.001", c.more),
              std::string(c.keys) + Waits(25) + "snap trap\nkey Esc\nsnap menu2\ntype Q\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("trap", 21, 67, 14), "RECORDS DO NOT");
  EXPECT_EQ(r.At("trap", 22, 67, 12), "FIT FORMAT 1");
  // What arrives: the fields of "5000,4000,0" one at a time, as format 1 reads them.
  const std::string sample = r.At("trap", 23, 67, 4);
  EXPECT_TRUE(sample == "5000" || sample == "4000" || sample == "0   ") << sample;
  EXPECT_EQ(r.At("trap", 24, 67, 14), "ESC KEY = MENU");
  EXPECT_EQ(r.At("menu2", 8, 20, 43), "WHAT ARE YOU USING FOR A DIGITIZING DEVICE?");
  EXPECT_EQ(r.At("final", 1, 67, 14), " MENU4 (I/O)  ");
  EXPECT_EQ(r.Block("final")["M"], c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Tablet, Misfits,
    ::testing::Values(MisfitCase{"InCalibration", "type D\ntype Y\nkey Enter\ntype D\nkey Enter\n",
                                 nlohmann::json::object(), 0},
                      MisfitCase{"WithTheDrawingKept",
                                 "type D\ntype Y\nkey Enter\ntype D\ntype N\nkey Enter\n",
                                 kTwoPoints, 2}),
    [](const auto& p) { return std::string(p.param.name); });

struct SilentCase {
  const char* name;
  const char* init;  // DIGINIT: with none, the first wait for the tablet is a record read
  int waits;         // before Escape
  friend void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }
};

class SilentEscape : public ::testing::TestWithParam<SilentCase> {};

// A silent tablet: an Escape typed while TRACER waits for it goes back to the device menu,
// before the error panel comes.
TEST_P(SilentEscape, GoesBackToTheDeviceMenu) {
  const SilentCase& c = GetParam();
  VirtualTablet t("1 1 0\n", {"--mode", "silent"});
  nlohmann::json b = Block(2, "0.001", {}, 300);
  b["PLOTTXT"][46] = c.init;
  const RunResult r = RunWith(b, kToTablet + Waits(c.waits) + "key Esc\nsnap menu2\n", t);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("menu2", 8, 20, 43), "WHAT ARE YOU USING FOR A DIGITIZING DEVICE?");
}

INSTANTIATE_TEST_SUITE_P(Tablet, SilentEscape,
                         ::testing::Values(SilentCase{"AtOnce", "", 0},
                                           SilentCase{"AfterAWait", "", 1},
                                           SilentCase{"InitAfterAWait", "INIT", 1}),
                         [](const auto& p) { return std::string(p.param.name); });

struct WordsCase {
  const char* name;
  nlohmann::json texts;  // PLOTTXT positions (1-based) changed
  nlohmann::json more;   // block fields changed
  const char* keys;      // to the error panel
  bool tablet;           // a virtual tablet on COM1
  const char* line;      // "ERROR = n IN LINE k"
  const char* words;
  friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorWords : public ::testing::TestWithParam<WordsCase> {};

// The numbered line of the error panel, and beside it what it means in words.
TEST_P(ErrorWords, ThePanelSaysTheErrorInWords) {
  const WordsCase& c = GetParam();
  VirtualTablet t("5 4 0 hold\n", {"--format", "2"});
  nlohmann::json b = Block(2, "0.001", c.more);
  for (const auto& [pos, text] : c.texts.items()) b["PLOTTXT"][std::stoi(pos) - 1] = text;
  RunOptions o;
  o.program = "MAIN";
  o.block = b;
  o.keys = std::string(c.keys) + "snap panel\nkey Enter\nsnap menu2\ntype Q\n";
  o.env["DS_COM2"] = "/nonexistent/ttyX";
  o.env["DS_COM4"] = "/nonexistent/ttyY";
  if (c.tablet) o.env["DS_COM1"] = t.slave;
  const RunResult r = HeadlessRun(o);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("panel", 10, 27, static_cast<int>(std::string(c.line).size())), c.line);
  EXPECT_EQ(r.At("panel", 11, 27, 30), (c.words + std::string(30, ' ')).substr(0, 30));
  EXPECT_EQ(r.At("panel", 12, 27, 24), "PRESS RETURN TO CONTINUE");
  EXPECT_EQ(r.At("menu2", 10, 20, 13), "D = DIGITIZER");
}

const char* const kTabletKeys = "type D\ntype Y\nkey Enter\ntype D\nkey Enter\n";

INSTANTIATE_TEST_SUITE_P(
    Panel, ErrorWords,
    ::testing::Values(
        // The defaults a fresh install has: the tablet on COM2, which nothing stands behind.
        WordsCase{"TabletPortNotThere",
                  {{"33", "COM2:9600,N,8,1,CS0,DS0,TO300"}},
                  nlohmann::json::object(),
                  kTabletKeys,
                  false,
                  "ERROR =  68 IN LINE  400 ",
                  "COM2 IS NOT CONNECTED"},
        WordsCase{"PlotterPortNotThere",
                  {{"23", "S"}},
                  {{"PLOTDEV", "COM4:9600,N,8,1,CS0,DS0"}},
                  "type D\ntype Y\nkey Enter\ntype P\ntype N\nkey Enter\nkey Enter\n",
                  false,
                  "ERROR =  68 IN LINE  200 ",
                  "COM4 IS NOT CONNECTED"},
        WordsCase{"NoSuchFormat",
                  {{"46", "7"}},
                  nlohmann::json::object(),
                  kTabletKeys,
                  true,
                  "ERROR =  5 IN LINE  410 ",
                  "NO DIGITIZER FORMAT 7"}),
    [](const auto& p) { return std::string(p.param.name); });

// The drawing continued on the plotter: no corner phase sets the step, so it is the one the
// last run kept in DIGDIV0 (0.15 inch here), not the bare minimum.
TEST(PlotterTrouble, AContinuedDrawingTakesTheStepKept) {
  nlohmann::json more = kTwoPoints;
  more["DIGDIV0"] = 30;
  more["DIGDIV"] = 0;
  const RunResult r = RunPlotter(
      "type D\ntype Y\nkey Enter\ntype P\ntype N\nkey Enter\nkey Enter\n"
      "snap data\nkey Right\nkey Enter\ntype N\nkey Enter\n",
      more, "PA");
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("data", 1, 1, 32), "*** PLOTTER DIGITIZING INPUT ***");
  EXPECT_EQ(r.At("data", 3, 5, 25), "STEP SIZE =  0.150 inches");
  const std::vector<std::string> sent = Lines(Slurp(r.data / "LPT1.PRN"));
  const std::vector<std::string> moves = {"PU0,0;", "PU152,0;"};  // 30 / 200 of 1016
  EXPECT_NE(std::search(sent.begin(), sent.end(), moves.begin(), moves.end()), sent.end());
  const nlohmann::json b = r.Block("final");
  EXPECT_EQ(b["DIGDIV0"], 30);
  EXPECT_EQ(b["M"], 2);
}

// The HPGL profile's start-draw text is "PA", which lowers no pen: the corner check still
// dots the four corners of the frame, as the virtual plotter sees them.
TEST(PlotterTrouble, TheCornerCheckDotsTheCornersWithTheHpglProfile) {
  const std::string keys =
      "type D\ntype Y\nkey Enter\ntype P\ntype Y\nkey Enter\nkey Enter\n"
      "key Right x2\nkey Up\nkey Enter\n"       // lower left (0.5, 0.25) inches
      "key Right x20\nkey Up x12\nkey Enter\n"  // upper right (5.5, 3.25)
      "type N\nkey Enter\n"
      "type 0\nkey Enter\ntype 100\nkey Enter\ntype 0\nkey Enter\ntype 80\nkey Enter\n"
      "key Enter\nkey Enter\nkey Enter\ntype N\nkey Enter\n";
  const RunResult r = RunPlotter(keys, nlohmann::json::object(), "PA");
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const nlohmann::json rep = PlotterReport(r);
  ASSERT_TRUE(rep.is_object());
  EXPECT_TRUE(rep["unknown"].empty()) << rep["unknown"];
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{508, 254}, {5588, 254}, {5588, 3302}, {508, 3302}}) {
    bool dot = false;
    for (const auto& st : rep["strokes"])
      dot = dot || (st[1] == x && st[2] == y && st[3] == x && st[4] == y);
    EXPECT_TRUE(dot) << x << "," << y << " " << rep["strokes"];
  }
}

}  // namespace
}  // namespace ds::test
