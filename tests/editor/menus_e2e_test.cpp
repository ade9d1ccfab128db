// The limits and frame dialogue, the key-in of coordinates, CLEAR, HELP and every
// hand-over of the I/O, MISC and ADOP menus, typed in MAIN headless. The outside programs
// are RECORDER under their names: it writes what it was given to DS_RECORD.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "shared/shared_block.h"
#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::ResumedBlock;
using test::RunMain;
using test::RunResult;

// The tune of a refused answer. Tests compare how often it was heard at two snaps, so that
// anything played before the first snap does not count.
constexpr const char* kAlertTune = "L6MSO0A+P10L2C+";

// The tones heard between two snaps, as "WHAT LENGTH".
std::vector<std::string> TonesBetween(const RunResult& r, const std::string& a,
                                      const std::string& b) {
  // Tones(snap) lists what was heard up to that snap, so the part of b's list beyond the length of
  // a's is what came in between. Snap b must therefore be taken after snap a.
  const auto before = r.Tones(a);
  auto after = r.Tones(b);
  std::vector<std::string> out;
  for (std::size_t i = before.size(); i < after.size(); ++i) {
    std::istringstream in(after[i]);
    double at = 0;
    std::string w, len;
    in >> at >> w >> len;
    // The time in the first field differs from run to run and is dropped, which lets the tests
    // compare with fixed texts such as "67 1".
    out.push_back(w + " " + len);
  }
  return out;
}

// One typed answer. An empty text becomes Enter alone, without a "type" line, and this is how the
// tests leave a question unanswered.
std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

float F(const json& b, const char* name) { return b[name].get<float>(); }
// The index is the one the drawing itself uses: points start at 1, and slot 0 is not a point.
float At(const json& b, const char* name, int i) {
  return b[name][static_cast<std::size_t>(i)].get<float>();
}

// Three points on a block of `maxpts` (0: the fresh block's own size, whose arrays the
// block file already has).
json Drawing(double resumesel, json more = json::object(), int maxpts = 0) {
  // The points are (1, 1), (2, 2) and (3, 1) in slots 1 to 3; slot 0 holds the break value.
  std::vector<double> x{kBrk, 1, 2, 3}, y{kBrk, 1, 2, 1};
  json j = {{"SNDLEN", 1}, {"BRK", kBrk}, {"M", 3}};
  if (maxpts > 0) {
    // With a MAXPTS of its own, the block needs all four arrays at the matching length, 8 entries
    // more than MAXPTS. Resizing only X and Y would leave SX and SY at the size of the fresh
    // block.
    const auto n = static_cast<std::size_t>(maxpts) + 8;
    x.resize(n, 0);
    y.resize(n, 0);
    j["MAXPTS"] = maxpts;
    j["SX"] = std::vector<int>(n, 0);
    j["SY"] = std::vector<int>(n, 0);
  }
  j["X"] = x;
  j["Y"] = y;
  // A case written with {} passes a null json, not an empty object, and update() throws on null.
  // Fields in `more` are laid over the defaults, so a case can also replace M.
  if (more.is_object()) j.update(more);
  return ResumedBlock(resumesel, j);
}

// The runtime's beeps (800 Hz, a quarter second) between two snaps; the I/O menu's own
// tone is 800 Hz too, but one tick long.
int Beeps(const RunResult& r, const std::string& a, const std::string& b) {
  // A quarter second is about 4.5 clock ticks at 18.2 ticks a second. Matching only the start of
  // the text lets further digits of the length follow, while a tone one tick long, "800 1", does
  // not match.
  int n = 0;
  for (const std::string& t : TonesBetween(r, a, b))
    if (t.rfind("800 4.5", 0) == 0) ++n;
  return n;
}

// ---- Limits and frame ----

json NineBySeven(json more = json::object()) {
  // A window of 90 by 70 on a frame of 9 by 7 inches gives 10 units to the inch on both axes,
  // which keeps the expected numbers of the limits and frame tests easy to work out. The cursor is
  // at (1, 1), away from the middle, so a test can see whether it was moved.
  json j = {{"XMIN", 0},   {"XMAX", 90},  {"YMIN", 0},   {"YMAX", 70}, {"FRAMEW", 9},
            {"FRAMEH", 7}, {"PLOTW", 9},  {"PLOTH", 7},  {"ZXMIN", 0}, {"ZXMAX", 90},
            {"ZYMIN", 0},  {"ZYMAX", 70}, {"SNDLEN", 1}, {"XCUR", 1},  {"YCUR", 1}};
  j.update(more);
  return ResumedBlock(2, j);
}

// X asks about the frame first and about the limits second. With N to both, the dialogue must go
// back to the I/O menu and leave window, frame and cursor as they were.
TEST(IoLimits, ShowsLimitsAndFrameAndADeclineChangesNothing) {
  const RunResult r = RunMain(NineBySeven(), "key X\nsnap asked\n" + Answer("N") + "snap limq\n" +
                                                 Answer("N") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const std::vector<std::pair<int, std::string>> rows{
      {1, "    CURRENT"},    {2, "   XY LIMITS"}, {3, "   XMIN:"},      {4, " 0"},
      {5, "   XMAX:"},       {6, " 90"},          {7, "   YMIN:"},      {8, " 0"},
      {9, "   YMAX:"},       {10, " 70"},         {14, "   CURRENT"},   {15, "  FRAME SIZE"},
      {16, " 9.00 X  7.00"}, {17, "    inches"},  {18, "  CHANGE THE"}, {19, "  FRAME SIZE"},
      {20, "       ?"}};
  for (const auto& [row, text] : rows)
    EXPECT_EQ(r.At("asked", row, 67, static_cast<int>(text.size())), text) << "row " << row;
  EXPECT_EQ(r.At("limq", 18, 69, 10), "CHANGE THE");
  EXPECT_EQ(r.At("limq", 19, 69, 10), "XY LIMITS?");
  EXPECT_EQ(r.At("limq", 14, 67, 14), std::string(14, ' '));  // the frame part is cleared
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
  const json b = r.Block("back");
  EXPECT_EQ(b["XMAX"], 90);
  EXPECT_EQ(b["YMAX"], 70);
  EXPECT_EQ(b["FRAMEW"], 9);
  EXPECT_EQ(b["XCUR"], 1);  // nothing changed: the cursor stays
  EXPECT_EQ(b["NEXTMENU"], 0);
}

// The answers run XMIN, XMAX, YMIN, YMAX, and a refused pair is typed again right after itself.
// The list must have exactly as many answers as the dialogue asks for, otherwise the rest would
// reach the I/O menu as commands.
struct LimitsCase {
  std::string name;
  std::vector<std::string> answers;  // after "N" to the frame and "Y" to the limits
  int refusals;
  float xmin, xmax, ymin, ymax;
};

// An empty limit is worked out from the scale of the other axis. With 10, empty, 0 and 140, the y
// span of 140 on 7 inches is 20 to the inch, so XMAX is 10 + 9 * 20 = 190. One empty limit is
// accepted, but not two. A pair that is empty or not rising is refused with the tune, and only
// that pair is asked again: in the last case the empty XMAX survives the reversed 7, 1 and becomes
// 9 from the span 1 to 8.
TEST(IoLimits, EmptyLimitsAndRefusals) {
  const std::vector<LimitsCase> cases{
      {"YMAX from the frame", {"0", "90", "0", ""}, 0, 0, 90, 0, 70},
      {"XMIN from the frame", {"", "90", "0", "70"}, 0, 0, 90, 0, 70},
      {"XMAX from the frame", {"10", "", "0", "140"}, 0, 10, 190, 0, 140},
      {"YMIN from the frame", {"0", "180", "", "70"}, 0, 0, 180, -70, 70},
      {"both x empty", {"", "", "0", "10", "0", "7"}, 1, 0, 10, 0, 7},
      {"XMAX not above XMIN", {"5", "5", "0", "10", "0", "7"}, 1, 0, 10, 0, 7},
      {"two empty", {"0", "", "", "5", "0", "5"}, 1, 0, 5.0f * 9 / 7, 0, 5},
      {"YMAX below YMIN", {"0", "9", "3", "2", "0", "7"}, 1, 0, 9, 0, 7},
      {"one x empty and y reversed", {"0", "", "7", "1", "1", "8"}, 1, 0, 9, 1, 8},
  };
  for (const LimitsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keys = "key X\n" + Answer("N") + Answer("Y");
    for (const std::string& a : c.answers) keys += Answer(a);
    keys += "snap done\n";
    const RunResult r = RunMain(NineBySeven(), "snap start\n" + keys);
    ASSERT_TRUE(r.Has("done")) << r.stderr_text;
    // Counting the tune proves more than the final limits do: a refusal too many or too few would
    // shift the answers that follow.
    EXPECT_EQ(r.Heard("done", kAlertTune) - r.Heard("start", kAlertTune), c.refusals);
    const json b = r.Block("done");
    EXPECT_FLOAT_EQ(F(b, "XMIN"), c.xmin);
    EXPECT_FLOAT_EQ(F(b, "XMAX"), c.xmax);
    EXPECT_FLOAT_EQ(F(b, "YMIN"), c.ymin);
    EXPECT_FLOAT_EQ(F(b, "YMAX"), c.ymax);
    // The zoom copy and the cursor follow the new window.
    EXPECT_FLOAT_EQ(F(b, "ZXMAX"), c.xmax);
    EXPECT_FLOAT_EQ(F(b, "ZYMIN"), c.ymin);
    EXPECT_FLOAT_EQ(F(b, "XCUR"), (c.xmin + c.xmax) / 2);
    EXPECT_FLOAT_EQ(F(b, "YCUR"), (c.ymin + c.ymax) / 2);
    EXPECT_EQ(r.At("done", 1, 68, 11), "MENU4 (I/O)");
  }
}

// The x pair 10, 20 is accepted and then has to wait for the y pair. The block must still show 0
// and 90 while YMIN is being asked and after 5, 1 is refused, so that no half-changed window can
// be seen.
TEST(IoLimits, NothingIsStoredUntilBothPairsPass) {
  const RunResult r =
      RunMain(NineBySeven(), "key X\n" + Answer("N") + Answer("Y") + Answer("10") + Answer("20") +
                                 "snap ypair\n" + Answer("5") + Answer("1") + "snap refused\n");
  ASSERT_TRUE(r.Has("refused")) << r.stderr_text;
  EXPECT_EQ(r.At("ypair", 20, 70, 5), "YMIN?");
  for (const char* snap : {"ypair", "refused"}) {
    const json b = r.Block(snap);
    EXPECT_EQ(b["XMIN"], 0) << snap;
    EXPECT_EQ(b["XMAX"], 90) << snap;
  }
}

TEST(IoLimits, AnEmptyLimitNeedsAFrame) {
  // A data file can leave the frame at 0: the empty limit cannot be computed.
  const RunResult r =
      RunMain(NineBySeven({{"FRAMEW", 0}, {"FRAMEH", 0}, {"PLOTW", 0}, {"PLOTH", 0}}),
              "snap start\nkey X\n" + Answer("N") + Answer("Y") + Answer("0") + Answer("90") +
                  Answer("0") + Answer("") + Answer("0") + Answer("70") + "snap done\n");
  ASSERT_TRUE(r.Has("done")) << r.stderr_text;
  // The empty YMAX is refused once, because a frame of 0 gives no scale. Only the y pair is asked
  // again, and with 0 and 70 both typed no frame is needed.
  EXPECT_EQ(r.Heard("done", kAlertTune) - r.Heard("start", kAlertTune), 1);
  EXPECT_FLOAT_EQ(F(r.Block("done"), "YMAX"), 70);
}

// The expected frame is checked in FRAMEW and FRAMEH and again in PLOTW and PLOTH. XMIN and YMIN
// stay 0 in these cases, so xmax and ymax describe the whole window.
struct FrameCase {
  std::string name;
  json more;
  std::vector<std::string> answers;  // WIDTH, HEIGHT, ...
  int beeps;
  float framew, frameh, xmax, ymax;
};

TEST(IoLimits, FrameSizes) {
  // The plotter's largest width and height are texts 17 and 18 of PLOTTXT. They are passed as text
  // because a profile can hold an empty entry or one that is not a number, which then sets no
  // maximum.
  auto texts = [](const std::string& w, const std::string& h, json more = json::object()) {
    std::vector<std::string> t(48);
    t[17] = w;
    t[18] = h;
    more["PLOTTXT"] = t;
    return more;
  };
  // An empty side keeps the ratio of the old frame: width 18 gives height 18 * 7 / 9 = 14. The
  // window grows with the frame so that the scale stays: 90 * 18 / 9 = 180. A width or height that
  // is refused costs one beep after both answers, and both are asked again. With an old frame of 0
  // there is no ratio to stretch by, so the window stays at 90 by 70.
  const std::vector<FrameCase> cases{
      {"defaults 9 by 7", texts("20", "15"), {"", ""}, 0, 9, 7, 90, 70},
      {"height from width, limits stretched", texts("20", "15"), {"18", ""}, 0, 18, 14, 180, 140},
      {"width from height", texts("20", "15"), {"", "14"}, 0, 18, 14, 180, 140},
      {"wider than the plotter", texts("10.5", "7.5"), {"18", "", "10", "7"}, 1, 10, 7, 100, 70},
      {"negative", texts("20", "15"), {"-2", "3", "4.5", "3.5"}, 1, 4.5f, 3.5f, 45, 35},
      {"no maximum in the profile", texts("", "ABC"), {"30", "20"}, 0, 30, 20, 300, 200},
      {"zero frame keeps the limits",
       texts("20", "15", {{"FRAMEW", 0}, {"FRAMEH", 0}}),
       {"9", "7"},
       0,
       9,
       7,
       90,
       70},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keys = "snap start\nkey X\n" + Answer("Y");
    for (const std::string& a : c.answers) keys += Answer(a);
    keys += "snap done\n";
    const RunResult r = RunMain(NineBySeven(c.more), keys);
    ASSERT_TRUE(r.Has("done")) << r.stderr_text;
    // A refused frame is told by the runtime's beep, not by the alert tune that refused limits
    // play, so this test counts beeps.
    EXPECT_EQ(Beeps(r, "start", "done"), c.beeps);
    const json b = r.Block("done");
    EXPECT_FLOAT_EQ(F(b, "FRAMEW"), c.framew);
    EXPECT_FLOAT_EQ(F(b, "FRAMEH"), c.frameh);
    EXPECT_FLOAT_EQ(F(b, "PLOTW"), c.framew);
    EXPECT_FLOAT_EQ(F(b, "PLOTH"), c.frameh);
    EXPECT_FLOAT_EQ(F(b, "XMAX"), c.xmax);
    EXPECT_FLOAT_EQ(F(b, "YMAX"), c.ymax);
    EXPECT_FLOAT_EQ(F(b, "ZXMAX"), c.xmax);
    EXPECT_FLOAT_EQ(F(b, "XCUR"), c.xmax / 2);
    // A changed frame asks no limits: the I/O menu comes back with the new scale.
    EXPECT_EQ(r.At("done", 1, 68, 11), "MENU4 (I/O)");
  }
}

// PLOTTXT is all empty here, so no maximum stands in the way of the width 18, and the empty height
// follows from the old ratio.
TEST(IoLimits, ZoomDisplayOnlyShows) {
  // The grid stays on across a frame change, with the intervals of the new window.
  const RunResult r = RunMain(NineBySeven({{"GRIDON", 1},
                                           {"GRIDNX", 10},
                                           {"GRIDNY", 10},
                                           {"PLOTTXT", std::vector<std::string>(48)}}),
                              "key X\n" + Answer("Y") + Answer("18") + Answer("") + "snap done\n");
  ASSERT_TRUE(r.Has("done")) << r.stderr_text;
  EXPECT_EQ(r.Block("done")["GRIDON"], 1);
  EXPECT_EQ(r.Block("done")["TEMPCOL"], 1);
}

// ---- Key-in ----

struct KeyInCase {
  // A key-in typed on the three points of Drawing. The keys start at the answer to POLAR?,
  // `points` names only the slots worth checking, and `refusals` counts the alert tune.
  std::string name;
  json more;
  std::string keys;  // after I/O K
  int m;
  std::vector<std::pair<int, std::pair<float, float>>> points;  // index -> (x, y)
  int refusals = 0;
  int maxpts = 0;
};

// START may be 1 to M + 1, so with three points 0 and 5 are refused, and each refusal goes back to
// POLAR?, which is why N is typed again. A point is stored only when its Y is in: X 9 with an
// empty Y leaves point 2 at (2, 2). Polar entry first adds a break and the cursor, then the
// points: from (1, 1), length 1 at 90 degrees gives (1, 2), and length 2 at 0 gives (3, 2), so M
// goes from 3 to 7.
TEST(IoKeyIn, CartesianAndPolarEntry) {
  const std::vector<KeyInCase> cases{
      {"append at M + 1",
       {},
       Answer("N") + Answer("4") + Answer("5") + Answer("6") + Answer(""),
       4,
       {{4, {5, 6}}, {3, {3, 1}}}},
      {"overwrite from inside the list, M does not shrink",
       {},
       Answer("N") + Answer("1") + Answer("7") + Answer("8") + Answer(""),
       3,
       {{1, {7, 8}}, {2, {2, 2}}}},
      {"an empty Y keeps the point",
       {},
       Answer("N") + Answer("2") + Answer("9") + Answer(""),
       3,
       {{2, {2, 2}}}},
      {"START refusals ask again",
       {},
       Answer("N") + Answer("0") + Answer("N") + Answer("5") + Answer("N") + Answer("4") +
           Answer("1") + Answer("1") + Answer(""),
       4,
       {{4, {1, 1}}},
       2},
      {"polar at 90 and 0 degrees from the cursor",
       {{"XCUR", 1}, {"YCUR", 1}},
       Answer("Y") + Answer("1") + Answer("90") + Answer("2") + Answer("0") + Answer(""),
       7,
       {{4, {static_cast<float>(kBrk), static_cast<float>(kBrk)}},
        {5, {1, 1}},
        {6, {1, 2}},
        {7, {3, 2}}}},
      {"polar with an empty first length adds nothing",
       {{"XCUR", 0}, {"YCUR", 0}},
       Answer("Y") + Answer(""),
       3,
       {{3, {3, 1}}}},
      {"polar with a zero first length adds nothing",
       {},
       Answer("Y") + Answer("0"),
       3,
       {{3, {3, 1}}}},
      // A fresh block has MAXPTS 16000.
      {"polar at capacity stops with M within MAXPTS",
       {{"M", 15999}},
       Answer("Y"),
       15999,
       {{15999, {0, 0}}},
       1},  // the tune of " MAX. LIMIT "

  };
  for (const KeyInCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunMain(Drawing(2, c.more, c.maxpts),
                                "snap start\nkey K\nsnap asked\n" + c.keys + "snap done\n");
    ASSERT_TRUE(r.Has("done")) << r.stderr_text;
    // The blanks after the question belong to the check: they clear what the menu had on the rest
    // of the row.
    EXPECT_EQ(r.At("asked", 3, 70, 11), "POLAR?     ");
    EXPECT_EQ(r.Heard("done", kAlertTune) - r.Heard("start", kAlertTune), c.refusals);
    const json b = r.Block("done");
    EXPECT_EQ(b["M"], c.m);
    for (const auto& [i, p] : c.points) {
      EXPECT_FLOAT_EQ(At(b, "X", i), p.first) << "X(" << i << ")";
      EXPECT_FLOAT_EQ(At(b, "Y", i), p.second) << "Y(" << i << ")";
    }
    EXPECT_EQ(r.At("done", 1, 68, 11), "MENU4 (I/O)");
  }
}

// The prompts carry the index of the point being typed, and after Y it moves from 4 to 5. The two
// answers are told apart by ear: a low tone of 67 after X and a higher one of 150 after Y, each
// one tick long.
TEST(IoKeyIn, PromptsAndTones) {
  const RunResult r =
      RunMain(Drawing(2), "key K\n" + Answer("N") + "snap start\n" + Answer("4") + "snap x\n" +
                              Answer("5") + "snap y\n" + Answer("6") + "snap next\n");
  ASSERT_TRUE(r.Has("next")) << r.stderr_text;
  EXPECT_EQ(r.At("start", 3, 70, 11), "START=     ");
  EXPECT_EQ(r.At("x", 3, 70, 8), "X(4)=?  ");
  EXPECT_EQ(r.At("y", 3, 70, 8), "Y(4)=?  ");
  EXPECT_EQ(r.At("next", 3, 70, 8), "X(5)=?  ");
  EXPECT_EQ(TonesBetween(r, "x", "y"), std::vector<std::string>{"67 1"});
  EXPECT_EQ(TonesBetween(r, "y", "next"), std::vector<std::string>{"150 1"});
}

// ---- MISC C ----

TEST(MiscClear, ClearsAndStaysOrRestarts) {
  // None of these fields has its cleared value, so each check below sees a real change, or sees
  // that a field was left alone.
  const json more = {{"LAYERNAME", "BASE"}, {"FRZNO", 3},  {"FRZTOP", 4},
                     {"GRIDNX", 5},         {"GRIDNY", 6}, {"GRIDON", 1}};
  {
    // CLEAR without the restart empties the point arrays as well as the count, and takes away the
    // layer name. The freeze fields are not part of it.
    SCOPED_TRACE("no restart");
    const RunResult r = RunMain(
        Drawing(6, more), "key C\n" + Answer("Y") + "snap restart\n" + Answer("N") + "snap done\n");
    ASSERT_TRUE(r.Has("done")) << r.stderr_text;
    EXPECT_EQ(r.At("restart", 5, 70, 8), "RESTART?");
    const json b = r.Block("done");
    EXPECT_EQ(b["M"], 0);
    EXPECT_EQ(b["M0"], 0);
    EXPECT_EQ(b["LAYERNAME"], "");
    EXPECT_EQ(b["LAYERSON"], 0);
    EXPECT_EQ(b["SAVEFILE"], "SCRATCH.DAT");
    EXPECT_EQ(At(b, "X", 1), 0);
    EXPECT_EQ(At(b, "Y", 3), 0);
    EXPECT_EQ(b["FRZNO"], 3);  // kept without the restart
    EXPECT_EQ(r.At("done", 1, 68, 12), "MENU5 (MISC)");
  }
  {
    // With the restart the freeze and grid fields go back to their starting values too, which is
    // the difference from the block above.
    SCOPED_TRACE("restart through BENDER");
    const RunResult r =
        RunMain(Drawing(6, more), "key C\n" + Answer("Y") + Answer("Y") + "snap done\n");
    ASSERT_TRUE(r.Has("done")) << r.stderr_text;
    const json b = r.Block("done");
    EXPECT_EQ(b["M"], 0);
    EXPECT_EQ(b["FRZNO"], 0);
    EXPECT_EQ(b["FRZTOP"], 0);
    EXPECT_EQ(b["GRIDNX"], 1);
    EXPECT_EQ(b["GRIDNY"], 1);
    EXPECT_EQ(b["GRIDON"], 0);
    // BENDER started from the editor leaves the editor's RESUMESEL: back in MISC.
    EXPECT_EQ(r.At("done", 1, 68, 12), "MENU5 (MISC)");
  }
}

// ---- Hand-overs ----

struct HandOverCase {
  // One way out of a menu to an outside program and back. `program` is the name RECORDER must have
  // been started under, and `scratch` applies to both scratch files at once.
  std::string name;
  double resumesel;  // where the run starts
  std::string keys;
  std::string program;
  json given;        // fields RECORDER must have seen
  bool scratch;      // SCRATCH.DAT and SCRATCH.PIC written before the start
  std::string back;  // the panel title after the return
};

// The record holds one JSON object to a line, one for each start of RECORDER. A record that was
// never written gives an empty list, so the caller's count check fails with a clear message.
std::vector<json> Records(const std::filesystem::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line));
  return out;
}

// DS_PROGRAM_PATH leads MAIN to RECORDER in place of the real program. RECORDER's record shows the
// block as it was handed over, and the snap shows it after the return. RESUMESEL 11 with NEXTMENU
// 0 is what brings MAIN back to ADOP, since a NEXTMENU other than 0 would override the entry.
TEST(HandOvers, EachEntryStartsItsProgramAndComesBack) {
  const std::vector<HandOverCase> cases{
      {"ADOP S",
       11,
       "key S\n" + Answer("Y") + Answer("N"),
       "HUSK",
       {{"RESUMESEL", 11}, {"NEXTMENU", 0}, {"SAVEFILE", "SCRATCH.DAT"}, {"CMD", "E"}},
       false,
       "MENU6 (ADOP)"},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The outside program runs in the run's folder, so the record lands there.
    const RunResult r =
        RunMain(Drawing(c.resumesel), "snap start\n" + c.keys + "snap back\n", {},
                {{"DS_PROGRAM_PATH", DS_RECORDER_DIR}, {"DS_RECORD", "record.jsonl"}});
    ASSERT_TRUE(r.Has("back")) << r.stderr_text;
    const std::vector<json> seen = Records(r.dir / "record.jsonl");
    // Exactly one record: a second start of the program after the return would show up here.
    ASSERT_EQ(seen.size(), 1u);
    const json& s = seen[0];
    EXPECT_EQ(s["name"], c.program);
    for (const auto& [k, v] : c.given.items()) EXPECT_EQ(s[k], v) << k;
    EXPECT_EQ(s["M"], 3);
    EXPECT_EQ(s["scratch_dat"], c.scratch);
    EXPECT_EQ(s["scratch_pic"], c.scratch);
    EXPECT_EQ(r.At("back", 1, 68, static_cast<int>(c.back.size())), c.back);
    EXPECT_EQ(r.Block("back")["M"], 3);
    EXPECT_FLOAT_EQ(At(r.Block("back"), "X", 2), 2);
  }
}

// All three ADOP commands ask before they leave the editor, and N must lead back to the same menu.
TEST(HandOvers, RefusedAdopConfirmationShowsAdopAgain) {
  for (const char* key : {"D", "S", "C"}) {
    SCOPED_TRACE(key);
    const RunResult r =
        RunMain(Drawing(11), std::string("key ") + key + "\n" + Answer("N") + "snap back\n");
    ASSERT_TRUE(r.Has("back")) << r.stderr_text;
    EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
  }
}

// Each case gives the entry, the key, the row of the menu where SURE? appears, and the title
// expected after N. The question takes the place of the command's own text in columns 69 to 80, so
// the row differs from command to command.
TEST(HandOvers, RefusedConfirmationsShowTheirMenuAtOnce) {
  const std::vector<std::tuple<double, std::string, int, std::string>> cases{
      {2, "D", 4, "MENU4 (I/O)"},
      {6, "C", 5, "MENU5 (MISC)"},
      {6, "A", 6, "MENU5 (MISC)"},
      {6, "T", 7, "MENU5 (MISC)"},
      {6, "H", 9, "MENU5 (MISC)"}};
  for (const auto& [resumesel, key, row, title] : cases) {
    SCOPED_TRACE(key);
    const RunResult r =
        RunMain(Drawing(resumesel), "key " + key + "\nsnap sure\n" + Answer("N") + "snap back\n");
    ASSERT_TRUE(r.Has("back")) << r.stderr_text;
    EXPECT_EQ(r.At("sure", row, 69, 12), " SURE?      ");
    EXPECT_EQ(r.At("back", 1, 68, static_cast<int>(title.size())), title);
    EXPECT_EQ(r.Block("back")["M"], 3);
    // The question comes before anything is saved: a refusal must leave no scratch drawing behind.
    EXPECT_FALSE(std::filesystem::exists(r.data / "SCRATCH.DAT"));
  }
}

// A picture that cannot be found must cost one beep and nothing else: the I/O menu returns and the
// drawing keeps its three points.
TEST(HandOvers, ScreenMergeOfAMissingPicture) {
  const RunResult r =
      RunMain(Drawing(2), "key L\nsnap merge\n" + Answer("Y") + Answer("NOPIC") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("merge", 20, 67, 13), "SCREEN MERGE?");
  // "NO FILE(S) " goes with its beep; the I/O menu's panel then takes the rows again.
  EXPECT_EQ(Beeps(r, "merge", "back"), 1);
  EXPECT_EQ(r.At("back", 1, 68, 11), "MENU4 (I/O)");
  EXPECT_EQ(r.Block("back")["M"], 3);
}

TEST(HandOvers, AdopConfigComesBackToAdop) {
  const RunResult r = RunMain(Drawing(11), "key C\n" + Answer("Y") + "snap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
  EXPECT_EQ(r.Block("back")["M"], 3);
}

// No DS_PROGRAM_PATH is set for this run, so HUSK is not found and the prompt appears. Enter looks
// for the program again and, still without it, comes back to the prompt; Escape gives up and
// returns to ADOP with the drawing intact.
TEST(HandOvers, AMissingProgramAsksForItsDiskette) {
  const RunResult r = RunMain(Drawing(11), "key S\n" + Answer("Y") + Answer("N") +
                                               "snap prompt\nkey Enter\nsnap retry\n"
                                               "key Esc\nsnap back\n");
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  const std::vector<std::pair<int, std::string>> rows{
      {3, "HUSK"},         {5, "REPLACE"},      {6, "PROGRAM"},        {7, "DISKETTE WITH"},
      {8, "DIMENSIONING"}, {9, "DISKETTE AND"}, {10, "PRESS RETURN."}, {12, "(ESC) TO EXIT"}};
  for (const auto& [row, text] : rows)
    EXPECT_EQ(r.At("prompt", row, 67, static_cast<int>(text.size())), text) << "row " << row;
  EXPECT_EQ(r.At("prompt", 1, 67, 14), std::string(14, ' '));
  // These two tones accompany one showing of the prompt. Hearing the pair once between the snaps
  // means one new try for one Enter.
  const std::vector<std::string> twice{"200 3", "500 5"};
  EXPECT_EQ(TonesBetween(r, "prompt", "retry"), twice);  // Enter tried again
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU6 (ADOP)");
  EXPECT_EQ(r.Block("back")["M"], 3);
}

// ---- HELP ----

// The screen and what it tells: a drawing, Tab in the EDIT menu, the pages, Escape.
void ExpectHelpAndReturn(const RunResult& r) {
  // Both callers must run kHelpKeys, whose snap names are read here. The title at "back" is EDIT
  // because F2 was pressed before Tab: HELP has to return to the menu it was called from, not to
  // the DRAW menu the run started in.
  ASSERT_TRUE(r.Has("back")) << r.stderr_text;
  EXPECT_EQ(r.At("help", 1, 37, 7), "H E L P");
  EXPECT_EQ(r.At("help", 3, 2, 11), "CURSOR KEYS");
  EXPECT_EQ(r.At("page2", 3, 2, 12), "MENU1 (DRAW)");
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU2 (EDIT)");
}
constexpr const char* kHelpKeys =
    "key F2\nkey Tab\nsnap help\nkey Space\nsnap page2\nkey Esc\nsnap back\n";

// HELP leaves the editor's screen, so the point list is checked after the return as well as the
// menu. Point 3 is the last one and would be the first to go if the list came back short.
TEST(Help, TabShowsHelpAndComesBackToTheDrawing) {
  const RunResult r = RunMain(Drawing(4), kHelpKeys);
  ExpectHelpAndReturn(r);
  const json b = r.Block("back");
  EXPECT_EQ(b["M"], 3);
  EXPECT_FLOAT_EQ(At(b, "X", 3), 3);
  EXPECT_NE(b["CMD"], "HELP");  // 16000 points: the screen arrays were not cut
}

// What the page of the menus says a command does is what it does: DELETE takes one point,
// ERASE takes a range out of the list (not only off the screen), LENGTH measures no area.
TEST(Help, MenuPageTellsWhatTheCommandsDo) {
  const RunResult r = RunMain(Drawing(4), kHelpKeys);
  ASSERT_TRUE(r.Has("page2")) << r.stderr_text;
  struct Case {
    int row;
    std::string text;
  };
  // Each text is compared from column 40 of the second help page. A change in the wording or the
  // order of that page must be made here too.
  const std::vector<Case> cases{{7, "D  DELETE   the current point"},
                                {9, "E  ERASE    remove a range"},
                                {16, "L  LENGTH   lengths and angles"}};
  for (const Case& c : cases)
    EXPECT_EQ(r.At("page2", c.row, 40, static_cast<int>(c.text.size())), c.text) << c.row;
}

TEST(Help, ScreenArraysCutForHelpComeBackWhole) {
  // A fresh install with a small point list: no block, no program path.
  test::RunOptions o;
  // The run goes through BENDER because max_points is read from its configuration; a resumed block
  // would bring its own MAXPTS.
  o.program = "BENDER";
  o.keys = kHelpKeys;
  o.prepare = [](const std::filesystem::path& data) {
    // BENDER's configuration file of this run: XDG_CONFIG_HOME is the run's "config".
    const std::filesystem::path dir = data.parent_path() / "config" / "draftstation";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "bender.toml") << "max_points = 2000\n";
  };
  const RunResult r = test::HeadlessRun(o);
  ExpectHelpAndReturn(r);
  const json b = r.Block("back");
  // The limit must still be the configured 2000 after HELP, even though the screen arrays were cut
  // on the way.
  EXPECT_EQ(b["MAXPTS"], 2000);
  // CMD still holds "HELP" here, while in the run with 16000 points it does not: it marks that the
  // arrays were cut for this call.
  EXPECT_EQ(b["CMD"], "HELP");
  // SX is sized by the points in use plus 8, not by MAXPTS: with M at 0 that makes 8 entries
  // instead of 2008.
  EXPECT_EQ(b["SX"].size(), b["M"].get<std::size_t>() + 8);
}

}  // namespace
}  // namespace ds
