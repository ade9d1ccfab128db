// The cursor loop's point searches, audio switch and mouse in whole runs of MAIN, read back
// from the text rows, the block and the tones of each snap.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/shared_block.h"
#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::RunMain;
using test::RunResult;

constexpr const char* kMark = "\u25BA";  // code 16 as the text dump shows it

struct Pt {
  float x, y;
};

// A DRAW menu come back to with the limits 0..10 by 0..7.5 and the cursor at their centre
// (the centre of the screen); points, when given, become entries 1..n.
json Resumed(const std::vector<Pt>& points = {}, json more = json::object()) {
  json j = {{"SNDLEN", 1}, {"IU", 0}, {"PTRMODE", 0}};
  if (!points.empty()) {
    json xs = json::array({0}), ys = json::array({0});
    for (const Pt& p : points) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    j["X"] = xs;
    j["Y"] = ys;
    j["M"] = points.size();
  }
  j.update(more);
  return test::ResumedBlock(4, j);
}

float F(const json& b, const char* field) { return b[field].get<float>(); }
int I(const json& b, const char* field) { return static_cast<int>(b[field].get<float>()); }

// The point numbers listed at rows 14..18 of the panel.
std::set<int> Listed(const RunResult& r, const std::string& snap) {
  std::set<int> numbers;
  for (int row = 14; row <= 18; ++row) {
    std::istringstream words(r.At(snap, row, 67));
    for (std::string w; words >> w;)
      if (w != "#") numbers.insert(std::stoi(w));
  }
  return numbers;
}

struct ToneLine {
  long at;
  double hz;
  double len;
};

std::vector<ToneLine> ParseTones(const std::vector<std::string>& lines) {
  std::vector<ToneLine> tones;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    ToneLine t{};
    std::string what;
    in >> t.at >> what >> t.len;
    // Tunes are not tones of the loop; they keep hz 0.
    t.hz = what.find_first_not_of("0123456789.") == std::string::npos ? std::stod(what) : 0;
    tones.push_back(t);
  }
  return tones;
}

bool EdgeClick(const ToneLine& t) { return t.hz == 1700 && t.len == 2; }
// Silent: no length, or above what the ear takes (the lookup's raised tone).
bool Silent(const ToneLine& t) { return t.len == 0 || t.hz >= 10000; }

// ---- The point under the cursor and Backspace paging ----

TEST(CursorLookupRun, TwoPointsAtOneScreenPositionAreBothListed) {
  // 5.005 lies a quarter pixel off 5: the same screen position, another stored x.
  const RunResult r = RunMain(Resumed({{7, 2}, {5, 3.75f}, {5.005f, 3.75f}}), "snap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_EQ(r.At("s", 14, 67, 6), " # 2  ");
  EXPECT_EQ(r.At("s", 15, 67, 6), " # 3  ");
  EXPECT_EQ(r.At("s", 16, 67), std::string(14, ' '));
  const json b = r.Block("s");
  EXPECT_EQ(I(b, "IU"), 3);
  EXPECT_EQ(I(b, "PICKCOUNT"), 2);
  EXPECT_FLOAT_EQ(F(b, "XCUR"), 5.005f);  // the cursor takes the stored point
}

TEST(CursorLookupRun, BackspaceAlternatesBetweenCoincidentPoints) {
  struct Press {
    int row;  // where the mark stands
    int index;
    float xcur;
  };
  const std::vector<Press> presses{{14, 2, 5}, {15, 3, 5.005f}, {14, 2, 5}, {15, 3, 5.005f}};
  std::string keys;
  for (std::size_t k = 0; k < presses.size(); ++k)
    keys += "key Backspace\nsnap p" + std::to_string(k) + "\n";
  const RunResult r = RunMain(Resumed({{7, 2}, {5, 3.75f}, {5.005f, 3.75f}}), keys);
  for (std::size_t k = 0; k < presses.size(); ++k) {
    const std::string snap = "p" + std::to_string(k);
    const Press& p = presses[k];
    SCOPED_TRACE(snap);
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    EXPECT_EQ(r.At(snap, p.row, 68, 1), kMark);
    EXPECT_EQ(r.At(snap, p.row, 69, 3), " " + std::to_string(p.index) + " ");
    // The mark of the press before is gone.
    const int other = p.row == 14 ? 15 : 14;
    EXPECT_NE(r.At(snap, other, 68, 1), kMark);
    const json b = r.Block(snap);
    EXPECT_EQ(I(b, "IU"), p.index);
    EXPECT_FLOAT_EQ(F(b, "XCUR"), p.xcur);
    EXPECT_FLOAT_EQ(F(b, "YCUR"), 3.75f);
  }
  int paging_tones = 0;
  for (const ToneLine& t : ParseTones(r.Tones("p3"))) paging_tones += t.hz == 200 && t.len == 2;
  EXPECT_EQ(paging_tones, 4);
}

// ---- Escape: the nearest point strictly inside the limits ----

struct NearestCase {
  const char* name;
  std::vector<Pt> points;
  int iu;  // 0: nothing qualified, the cursor goes to the centre of the limits
};

TEST(CursorLookupRun, EscapeFindsTheNearestPointInsideTheLimits) {
  const std::vector<NearestCase> cases{
      {"NearerFirst", {{5.5f, 4}, {6.5f, 3.75f}}, 1},
      {"NearerLast", {{6.5f, 3.75f}, {5.5f, 4}}, 2},
      {"TieOnALineGoesToTheLaterIndex", {{6, 3.75f}, {4, 3.75f}}, 2},
      {"TieOnTheDiagonal", {{4, 2.75f}, {6, 4.75f}, {8, 7}}, 2},
      {"ThreeWayTie", {{5, 4.75f}, {5, 2.75f}, {4, 3.75f}, {1, 1}}, 3},
      {"OnTheLimitsNeverChosen", {{9.5f, 7}, {5, 0}, {5, 7.5f}, {0, 3.75f}, {10, 3.75f}}, 1},
      {"OutsideAndBreaksNeverChosen",
       {{5, -0.5f}, {9.5f, 7}, {kBrk, kBrk}, {5, 8}, {kBrk + 1, kBrk}, {-1, 3.75f}, {11, 3.75f}},
       2},
      {"NothingQualifies", {{5, 0}, {10, 3.7f}, {5.1f, 9}}, 0},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunMain(Resumed(c.points), "key Esc\nsnap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    const json b = r.Block("s");
    EXPECT_EQ(I(b, "IU"), c.iu);
    if (c.iu > 0) {
      const Pt& p = c.points[static_cast<std::size_t>(c.iu - 1)];
      EXPECT_FLOAT_EQ(F(b, "XCUR"), p.x);
      EXPECT_FLOAT_EQ(F(b, "YCUR"), p.y);
      // The lookup at the new position lists the point found.
      EXPECT_EQ(r.At("s", 14, 67, 2), " #");
      EXPECT_EQ(Listed(r, "s"), std::set<int>{c.iu});
    } else {
      EXPECT_FLOAT_EQ(F(b, "XCUR"), 5);
      EXPECT_FLOAT_EQ(F(b, "YCUR"), 3.75f);
      EXPECT_EQ(I(b, "IX"), I(b, "SCRCX"));
      EXPECT_EQ(I(b, "IY"), I(b, "SCRCY"));
      EXPECT_TRUE(Listed(r, "s").empty());
    }
    EXPECT_EQ(r.At("s", 25, 69, 9), std::string(9, ' '));  // "SEARCHING" is gone
  }
}

// ---- Audio off ----

// Lookup of two points, two pages, a step entry, Escape, a move against the edge and two
// menu changes: every kind of tone the loop gives.
const char* const kAudioScript =
    "key Backspace\nkey Backspace\ntype 3\nkey Enter\nkey Esc\nkey Right\nkey Right\n"
    "key F2\nkey F1\nsnap s\n";

TEST(CursorLookupRun, AudioOffSilencesAllButTheEdgeClick) {
  const auto drawing = std::vector<Pt>{{7, 2}, {5, 3.75f}, {5.005f, 3.75f}};
  struct AudioCase {
    const char* name;
    json more;
    std::string before;  // keys before the script; their own tones are not counted
    bool silent;
  };
  const std::vector<AudioCase> cases{
      {"AudioOn", {{"SNDLEN", 1}}, "", false},
      {"SndlenZero", {{"SNDLEN", 0}}, "", true},
      {"MinusKey", {{"SNDLEN", 1}}, "key -\n", true},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunMain(Resumed(drawing, c.more), c.before + "snap a\n" + kAudioScript);
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    const auto before = r.Tones("a").size();
    const auto all = ParseTones(r.Tones("s"));
    ASSERT_GE(all.size(), before);
    const std::vector<ToneLine> tones(all.begin() + static_cast<long>(before), all.end());
    const auto clicks = std::count_if(tones.begin(), tones.end(), EdgeClick);
    const auto audible = std::count_if(
        tones.begin(), tones.end(), [](const ToneLine& t) { return !Silent(t) && !EdgeClick(t); });
    EXPECT_EQ(clicks, 1);
    if (c.silent) {
      EXPECT_EQ(audible, 0);
      EXPECT_EQ(I(r.Block("s"), "SNDLEN"), 0);
    } else {
      EXPECT_GE(audible, 6);
    }
    // The run did what the script says whatever the sound.
    EXPECT_FLOAT_EQ(F(r.Block("s"), "STEP"), 3);
    EXPECT_EQ(r.At("s", 1, 68, 12), "MENU1 (DRAW)");
  }
}

TEST(CursorLookupRun, MinusKeyShowsAudioOffAndOnAgain) {
  const RunResult r = RunMain(Resumed(), "key -\nsnap off\nkey -\nsnap on\n");
  ASSERT_TRUE(r.Has("on")) << r.stderr_text;
  EXPECT_EQ(I(r.Block("off"), "SNDLEN"), 0);
  EXPECT_EQ(I(r.Block("on"), "SNDLEN"), 1);
  // The notice stands only for its pause.
  EXPECT_EQ(r.At("off", 20, 67, 13), std::string(13, ' '));
}

// ---- The limited search window ----

TEST(CursorLookupRun, LimitedSearchCoversFiveHundredAroundIu) {
  // 3000 points at (1, 1), joined to a few at the cursor's target (5, 3.75).
  const std::vector<int> at_target{400, 500, 501, 1200, 1500, 1501, 1600};
  std::vector<Pt> points(3000, Pt{1, 1});
  for (int i : at_target) points[static_cast<std::size_t>(i - 1)] = {5, 3.75f};
  // The cursor starts a step right of the target, on no point, with IU = 1000.
  const json block = Resumed(points, {{"XCUR", 5.25}, {"IU", 1000}});
  struct CinchCase {
    const char* name;
    std::string keys;
    std::set<int> listed;
  };
  const std::vector<CinchCase> cases{
      {"Limited", "key %\nkey Left\nsnap s\n", {501, 1200, 1500}},
      {"Unlimited", "key Left\nsnap s\n", {at_target.begin(), at_target.end()}},
      {"LimitedThenFree", "key %\nkey %\nkey Left\nsnap s\n", {at_target.begin(), at_target.end()}},
  };
  for (const CinchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunMain(block, c.keys);
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    EXPECT_EQ(Listed(r, "s"), c.listed);
    EXPECT_EQ(I(r.Block("s"), "IU"), *c.listed.rbegin());
    EXPECT_EQ(r.At("s", 20, 67, 13),
              c.keys.starts_with("key %\nkey Left") ? "  Zerir Oru. " : std::string(13, ' '));
  }
}

// ---- The mouse ----

// Limits whose mouse unit is 1/128 of a user unit (a 10 by 7.5 frame): with a step of 0.25,
// v = |counts| / 32 exactly.
json MouseBlock(int mode) {
  return Resumed({}, {{"XMAX", 7.8125},
                      {"YMAX", 5.859375},
                      {"XCUR", 3.90625},
                      {"YCUR", 2.9296875},
                      {"FRAMEW", 10},
                      {"FRAMEH", 7.5},
                      {"PTRMODE", mode}});
}

TEST(CursorMouseRun, ModeOneMovesByWholeStepsFromMotionCounts) {
  struct MotionCase {
    int mx, my;
    int steps_x, steps_y;  // steps right and down
  };
  const std::vector<MotionCase> cases{
      {64, 0, 2, 0},     // v = 2
      {4, 0, 1, 0},      // v = 0.125: a small motion still makes one step
      {3, 0, 0, 0},      // v = 0.09375: too small
      {-40, 32, -1, 1},  // v = 1.25 and exactly 1
      {0, -80, 0, -2},   // v = 2.5, upwards
      {-20, 0, -1, 0},   // v = 0.625
      {-3, 3, 0, 0},
  };
  std::string keys = "snap m0\n";
  for (std::size_t k = 0; k < cases.size(); ++k)
    keys += "motion " + std::to_string(cases[k].mx) + " " + std::to_string(cases[k].my) +
            "\nsnap m" + std::to_string(k + 1) + "\n";
  const RunResult r = RunMain(MouseBlock(1), keys);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string prev = "m" + std::to_string(k), snap = "m" + std::to_string(k + 1);
    SCOPED_TRACE("motion " + std::to_string(cases[k].mx) + " " + std::to_string(cases[k].my));
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    const json a = r.Block(prev), b = r.Block(snap);
    EXPECT_FLOAT_EQ(F(b, "XCUR") - F(a, "XCUR"), 0.25f * static_cast<float>(cases[k].steps_x));
    EXPECT_FLOAT_EQ(F(a, "YCUR") - F(b, "YCUR"), 0.25f * static_cast<float>(cases[k].steps_y));
  }
}

TEST(CursorMouseRun, ModeTwoFollowsThePointer) {
  struct PointerCase {
    int x, y;    // where the mouse is put
    int ix, iy;  // where the driver's ranges keep it; -1: the range's far end
  };
  const std::vector<PointerCase> cases{
      {100, 50, 100, 50}, {400, 300, 400, 300}, {0, 0, 6, 4}, {639, 349, -1, -1}};
  std::string keys;
  for (std::size_t k = 0; k < cases.size(); ++k)
    keys += "mouse " + std::to_string(cases[k].x) + " " + std::to_string(cases[k].y) +
            " 0\nsnap p" + std::to_string(k) + "\n";
  const RunResult r = RunMain(Resumed({}, {{"PTRMODE", 2}}), keys);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string snap = "p" + std::to_string(k);
    SCOPED_TRACE(snap);
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    const json b = r.Block(snap);
    // The ranges the set-up gives: 6 to SCRW - 6 and 4 to SCRH - 3.
    const int ix = cases[k].ix < 0 ? I(b, "SCRW") - 6 : cases[k].ix;
    const int iy = cases[k].iy < 0 ? I(b, "SCRH") - 3 : cases[k].iy;
    EXPECT_EQ(I(b, "IX"), ix);
    EXPECT_EQ(I(b, "IY"), iy);
    const float scalex = F(b, "SCALEX"), scaley = F(b, "SCALEY");
    EXPECT_FLOAT_EQ(F(b, "XCUR"), static_cast<float>(ix) / scalex);
    EXPECT_FLOAT_EQ(F(b, "YCUR"), (F(b, "SCRH") - static_cast<float>(iy)) / scaley);
  }
}

TEST(CursorMouseRun, ModeTwoBackOnTheFoundPointTakesItsExactPosition) {
  // Point 2 at (5, 3.75) lies at pixel (263, 174); (3, 3) is off every point.
  const RunResult r =
      RunMain(Resumed({{7, 2}, {5, 3.75f}}, {{"PTRMODE", 2}, {"XCUR", 3}, {"YCUR", 3}}),
              "mouse 263 174 0\nsnap on\nmouse 100 100 0\nsnap off\n"
              "mouse 263 174 0\nsnap back\n");
  struct Expect {
    const char* snap;
    float xcur, ycur;
    int ix, iy;
  };
  const std::vector<Expect> cases{{"on", 5, 3.75f, 263, 174},
                                  {"off", 100 / 52.6f, (348 - 100) / 46.4f, 100, 100},
                                  {"back", 5, 3.75f, 263, 174}};
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.snap);
    ASSERT_TRUE(r.Has(c.snap)) << r.stderr_text;
    const json b = r.Block(c.snap);
    EXPECT_EQ(I(b, "IU"), 2);
    EXPECT_FLOAT_EQ(F(b, "XCUR"), c.xcur);
    EXPECT_FLOAT_EQ(F(b, "YCUR"), c.ycur);
    EXPECT_EQ(I(b, "IX"), c.ix);
    EXPECT_EQ(I(b, "IY"), c.iy);
  }
}

// Keys typed ahead: the Up presses are all in the buffer when Escape jumps to the nearest
// point, and the readout must show that point, not where the cursor stood before.
TEST(CursorReadout, ShowsThePointTheCursorJumpedTo) {
  std::vector<Pt> pts;
  for (int i = 1; i <= 12; ++i) pts.push_back({0.5f * static_cast<float>(i), 1});
  pts.push_back({7.5f, 4});
  // Points 1 and 2 share the pixel (263, 174): Backspace pages from the one listed last.
  const std::vector<Pt> twins{{5, 3.75f}, {5.005f, 3.752f}};
  struct Case {
    const char* what;
    json block;
    std::string keys;
    int iu;
    std::string x, y;
  };
  const std::vector<Case> cases{
      {"Escape after a burst of Up", Resumed(pts, {{"XCUR", 7.5}, {"YCUR", 3.45}, {"STEP", 0.05}}),
       "burst Up Up Up Up Up Up Up Up Up Up Up Up Esc\n", 13, "X=      7.5000", "Y=      4.0000"},
      {"Escape from below", Resumed(pts, {{"XCUR", 7.5}, {"YCUR", 3}, {"STEP", 0.1}}),
       "burst Up Up Esc\n", 13, "X=      7.5000", "Y=      4.0000"},
      {"Backspace to the other point on the pixel",
       Resumed(twins, {{"XCUR", 5.005}, {"YCUR", 3.752}}), "key Backspace\n", 1, "X=      5.0000",
       "Y=      3.7500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = RunMain(c.block, c.keys + "snap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    EXPECT_EQ(I(r.Block("s"), "IU"), c.iu);
    EXPECT_EQ(r.At("s", 12, 67, 14), c.x);
    EXPECT_EQ(r.At("s", 13, 67, 14), c.y);
  }
}

TEST(CursorMouseRun, AtKeyCyclesThePointingModes) {
  // Mode 0 ignores the mouse; "@" goes to 1 (motion moves), 2 (the pointer leads), 0 again.
  const RunResult r = RunMain(Resumed(),
                              "snap start\nmouse 100 50 1\nmouse 100 50 0\nsnap k0\n"
                              "key @\nmotion 64 0\nsnap k1\n"
                              "key @\nmouse 100 50 0\nsnap k2\n"
                              "key @\nmotion 64 0\nmouse 400 300 1\nsnap k3\n");
  ASSERT_TRUE(r.Has("k3")) << r.stderr_text;
  const json k0 = r.Block("k0"), k1 = r.Block("k1"), k2 = r.Block("k2"), k3 = r.Block("k3");
  EXPECT_EQ(I(k0, "PTRMODE"), 0);
  EXPECT_FLOAT_EQ(F(k0, "XCUR"), 5);
  EXPECT_EQ(I(k0, "IX"), I(r.Block("start"), "IX"));
  EXPECT_EQ(I(k0, "M"), 0);
  EXPECT_EQ(I(k1, "PTRMODE"), 1);
  EXPECT_FLOAT_EQ(F(k1, "XCUR"), 5.5f);  // 64 counts of 0.01 are 2.56 steps of 0.25
  EXPECT_EQ(I(k2, "PTRMODE"), 2);
  EXPECT_EQ(I(k2, "IX"), 100);
  EXPECT_EQ(I(k2, "IY"), 50);
  EXPECT_EQ(I(k3, "PTRMODE"), 0);
  EXPECT_EQ(I(k3, "IX"), 100);
  EXPECT_EQ(F(k3, "XCUR"), F(k2, "XCUR"));
  EXPECT_EQ(I(k3, "MENU"), 1);
  EXPECT_EQ(I(k3, "M"), 0);  // the button gave no command
}

TEST(CursorMouseRun, FirstMoveAfterSwitchingToModeOneCountsOnlyItsOwnMotion) {
  // Counts gathered while another mode was on must not steer the first mode 1 step.
  struct StaleCase {
    const char* label;
    int mode;          // where the run starts
    const char* keys;  // motion in other modes, then "@" up to mode 1: the cursor stays
  };
  const std::vector<StaleCase> cases{
      {"moved in mode 0", 0, "motion -64 -96\nkey @\n"},
      {"moved in mode 2 and 0", 2, "motion -64 0\nkey @\nmotion 0 -96\nkey @\n"},
      {"moved in mode 2, from mode 1 round", 1, "key @\nmotion -64 -96\nkey @\nkey @\n"},
  };
  for (const StaleCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = RunMain(
        MouseBlock(c.mode), std::string("snap before\n") + c.keys + "motion 32 32\nsnap after\n");
    ASSERT_TRUE(r.Has("after")) << r.stderr_text;
    const json a = r.Block("before"), b = r.Block("after");
    EXPECT_EQ(I(b, "PTRMODE"), 1);
    EXPECT_FLOAT_EQ(F(b, "XCUR") - F(a, "XCUR"), 0.25f);  // one step right
    EXPECT_FLOAT_EQ(F(a, "YCUR") - F(b, "YCUR"), 0.25f);  // and one down
  }
}

struct ButtonCase {
  int buttons;
  const char* letter;
};

const std::vector<ButtonCase> kButtons{{1, "L"}, {2, "P"}, {3, "R"}};

TEST(CursorMouseRun, ButtonsInTheDrawMenuAreTakenAtOnce) {
  for (int mode : {1, 2}) {
    for (const ButtonCase& c : kButtons) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " buttons " + std::to_string(c.buttons));
      const json block = Resumed({{1, 1}, {2, 2}}, {{"PTRMODE", mode}});
      const std::string at = "300 174 ";
      const RunResult r = RunMain(block, "mouse " + at + std::to_string(c.buttons) +
                                             "\nsnap held\nmouse " + at + "0\nsnap up\n");
      ASSERT_TRUE(r.Has("up")) << r.stderr_text;
      const json held = r.Block("held"), up = r.Block("up");
      EXPECT_EQ(held["CMD"], c.letter);
      EXPECT_EQ(I(held, "NEXTMENU"), 0);
      EXPECT_EQ(up["CMD"], c.letter);
      EXPECT_EQ(I(up, "MENU"), 1);
      // The command ran once: LINES and POINTS add a break and a vertex, RETRY takes the
      // last point back.
      EXPECT_EQ(I(up, "M"), std::string(c.letter) == "R" ? 1 : 4);
      if (std::string(c.letter) != "R") {
        EXPECT_EQ(r.At("up", std::string(c.letter) == "L" ? 3 : 4, 68, 1), kMark);
      }
    }
  }
}

TEST(CursorMouseRun, ButtonsInAnotherMenuBringUpTheDrawMenu) {
  for (int mode : {1, 2}) {
    for (const ButtonCase& c : kButtons) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " buttons " + std::to_string(c.buttons));
      const json block = Resumed({{1, 1}, {2, 2}}, {{"PTRMODE", mode}, {"RESUMESEL", 5}});
      const RunResult r = RunMain(block, "snap edit\nmouse 300 174 " + std::to_string(c.buttons) +
                                             "\nsnap held\nmouse 300 174 0\nsnap up\n");
      ASSERT_TRUE(r.Has("up")) << r.stderr_text;
      EXPECT_EQ(r.At("edit", 1, 68, 12), "MENU2 (EDIT)");
      EXPECT_EQ(I(r.Block("held"), "NEXTMENU"), 1);
      const json up = r.Block("up");
      EXPECT_EQ(r.At("up", 1, 68, 12), "MENU1 (DRAW)");
      EXPECT_EQ(I(up, "MENU"), 1);
      EXPECT_EQ(I(up, "NEXTMENU"), 0);
      EXPECT_EQ(I(up, "M"), 2);  // no command of either menu ran
      // The EDIT loop ended: MENU 2 gives 400 Hz and 1000 Hz.
      const auto tones = ParseTones(r.Tones("up"));
      EXPECT_TRUE(std::any_of(tones.begin(), tones.end(),
                              [](const ToneLine& t) { return t.hz == 400 && t.len == 1; }));
      EXPECT_TRUE(std::any_of(tones.begin(), tones.end(),
                              [](const ToneLine& t) { return t.hz == 1000 && t.len == 2; }));
    }
  }
}

}  // namespace
}  // namespace ds
