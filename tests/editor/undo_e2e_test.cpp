// Undo and redo through the real programs: a drawing made from BENDER's cold start with
// DRAW, EDIT, OPER, a smoothing by FAIRE and a text by SCRIBE, taken back step by step to
// the empty drawing and done again to the end, each state compared with the block dumped
// when it was first made; and a long history on a drawing near 32,000 points.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::HeadlessRun;
using test::RunOptions;
using test::RunResult;

// The fields an undo gives back besides the point list.
const char* const kDrawingFields[] = {
    "M",      "M0",    "XMIN",      "XMAX",    "YMIN",      "YMAX",      "ZXMIN",  "ZXMAX",
    "ZYMIN",  "ZYMAX", "FRAMEW",    "FRAMEH",  "PLOTW",     "PLOTH",     "GRIDON", "GRIDNX",
    "GRIDNY", "CPT",   "LASTSTART", "LASTEND", "LAYERNAME", "LAYERDRIVE"};

// The drawing of `got` equals that of `want`: the fields and the entries 0 to M of the four
// arrays (the screen positions are those the redraw gives the restored limits).
void ExpectSameDrawing(const json& got, const json& want) {
  for (const char* f : kDrawingFields) EXPECT_EQ(got[f], want[f]) << f;
  const int m = want["M"].get<int>();
  for (const char* a : {"X", "Y", "SX", "SY"}) {
    for (int i = 0; i <= m; ++i) EXPECT_EQ(got[a][i], want[a][i]) << a << "(" << i << ")";
  }
}

std::string Answer(const std::string& text) {
  return (text.empty() ? "" : "type " + text + "\n") + "key Enter\n";
}

// From the cursor's start at (5, 3.75), STEP .25; one change between two snaps.
const std::vector<std::string> kSteps = {
    "key L\n",                // the first vertex
    "key Right x8\nkey L\n",  // three more, one step each
    "key Up x6\nkey L\n",
    "key Left x4\nkey L\n",
    "key Down x10\nkey Right x4\nkey B\nkey Right x6\nkey Down x4\nkey B\n" + Answer("Y"),
    // EDIT M: the cursor onto vertex 4 (6, 5.25), then the point a unit down.
    "key F2\nkey Left x10\nkey Up x14\nkey Down x4\nkey M\n",
    "key F3\nkey Z\n" + Answer("2"),                              // the window zoomed in
    "key F3\nkey S\n" + Answer("1") + Answer("4") + Answer("2"),  // FAIRE smooths 1..4
    // SCRIBE: the text "L", height 1, every other answer its default, placed at the cursor.
    "key F5\nkey T\n" + Answer("Y") + Answer("L") + Answer("1") + Answer("") + Answer("") +
        Answer("") + Answer("") + "key Enter\nkey Esc\n",
};

std::string Snap(const std::string& name) { return "snap " + name + "\n"; }

// The keys from BENDER's cold start, the empty drawing; or, given a block, from MAIN on it.
RunResult Keys(const std::string& keys, const json& block = nullptr) {
  RunOptions o;
  if (block.is_null()) {
    o.program = "BENDER";
  } else {
    o.block = block;
  }
  o.keys = keys;
  return HeadlessRun(o);
}

TEST(Undo, EveryChangeBackToTheEmptyDrawingAndForwardAgain) {
  const int n = static_cast<int>(kSteps.size());
  std::string keys = Snap("s0");
  for (int k = 1; k <= n; ++k)
    keys += kSteps[static_cast<std::size_t>(k - 1)] + Snap("s" + std::to_string(k));
  for (int k = 1; k <= n + 1; ++k) keys += "key Ctrl+Z\n" + Snap("u" + std::to_string(k));
  for (int k = 1; k <= n + 1; ++k) keys += "key Ctrl+Y\n" + Snap("r" + std::to_string(k));
  const RunResult r = Keys(keys);
  ASSERT_TRUE(r.Has("r" + std::to_string(n + 1))) << r.stderr_text;
  // The steps did what they are meant to: FAIRE and SCRIBE added points, ZOOM moved the
  // limits.
  EXPECT_GT(r.Block("s8")["M"].get<int>(), r.Block("s7")["M"].get<int>());
  EXPECT_GT(r.Block("s9")["M"].get<int>(), r.Block("s8")["M"].get<int>());
  EXPECT_NE(r.Block("s7")["XMIN"], r.Block("s6")["XMIN"]);
  EXPECT_EQ(r.Block("s0")["M"], 0);

  const std::vector<std::string> names = {"",    "LINES", "LINES", "LINES", "LINES",
                                          "BOX", "MOVE",  "ZOOM",  "FAIRE", "SCRIBE"};
  for (int k = 1; k <= n; ++k) {
    SCOPED_TRACE("undo " + std::to_string(k));
    const std::string u = "u" + std::to_string(k);
    ExpectSameDrawing(r.Block(u), r.Block("s" + std::to_string(n - k)));
    EXPECT_EQ(r.At(u, 20, 67, 13),
              ("UNDO " + names[static_cast<std::size_t>(n - k + 1)]).append(13, ' ').substr(0, 13));
    EXPECT_EQ(r.Heard(u, "880"), k);
  }
  // One more finds nothing: the error tune, the drawing stays empty.
  const std::string last_u = "u" + std::to_string(n + 1);
  EXPECT_EQ(r.At(last_u, 20, 67, 13), "UNDO NONE    ");
  EXPECT_EQ(r.Heard(last_u, "L6MSO0A+P10L2C+"),
            r.Heard("u" + std::to_string(n), "L6MSO0A+P10L2C+") + 1);
  ExpectSameDrawing(r.Block(last_u), r.Block("s0"));
  for (int k = 1; k <= n; ++k) {
    SCOPED_TRACE("redo " + std::to_string(k));
    const std::string rk = "r" + std::to_string(k);
    ExpectSameDrawing(r.Block(rk), r.Block("s" + std::to_string(k)));
    EXPECT_EQ(r.At(rk, 20, 67, 13),
              ("REDO " + names[static_cast<std::size_t>(k)]).append(13, ' ').substr(0, 13));
  }
  EXPECT_EQ(r.At("r" + std::to_string(n + 1), 20, 67, 13), "REDO NONE    ");
}

TEST(Undo, ANewChangeAfterAnUndoDropsTheRedoSteps) {
  const RunResult r = Keys(
      "key L\nkey Right x4\nkey L\nkey Right x4\nkey L\nsnap three\n"
      "key Ctrl+Z\nsnap back\nkey Up x4\nkey L\nsnap other\nkey Ctrl+Y\nsnap redo\n"
      "key Ctrl+Z\nsnap undo\n");
  ASSERT_TRUE(r.Has("undo")) << r.stderr_text;
  EXPECT_EQ(r.Block("back")["M"], 2);
  // The vertex after the undo goes on from the line's end as it stands.
  EXPECT_EQ(r.Block("other")["M"], 3);
  EXPECT_EQ(r.Block("other")["Y"][3], 4.75);
  EXPECT_EQ(r.At("redo", 20, 67, 13), "REDO NONE    ");
  ExpectSameDrawing(r.Block("redo"), r.Block("other"));
  ExpectSameDrawing(r.Block("undo"), r.Block("back"));
}

// Keys that are not a menu's wait for a command do nothing with Ctrl+Z: the box's second
// corner is still asked for, and the undo comes only when the menu waits again.
TEST(Undo, TheKeysWaitForTheMenu) {
  const RunResult r = Keys("key B\nkey Right x4\nkey Ctrl+Z\nsnap corner\nkey Down x4\nkey B\n" +
                           Answer("Y") + "snap box\nkey Ctrl+Z\nsnap undone\n");
  ASSERT_TRUE(r.Has("undone")) << r.stderr_text;
  EXPECT_EQ(r.Block("corner")["M"], 0);
  EXPECT_EQ(r.Block("box")["M"], 6);
  EXPECT_EQ(r.Block("undone")["M"], 0);
  EXPECT_EQ(r.At("undone", 20, 67, 13), "UNDO BOX     ");
}

// Each point the key-in stores is a step of its own.
TEST(Undo, EachPointOfTheKeyInIsAStep) {
  const RunResult r =
      Keys("key F4\nkey K\n" + Answer("N") + Answer("1") + Answer("2") + Answer("3") + Answer("4") +
           Answer("5") + Answer("") + "snap keyed\nkey Ctrl+Z\n" + Snap("one") + "key Ctrl+Z\n" +
           Snap("two") + "key Ctrl+Z\n" + Snap("none"));
  ASSERT_TRUE(r.Has("none")) << r.stderr_text;
  const json keyed = r.Block("keyed");
  ASSERT_EQ(keyed["M"], 2);
  EXPECT_EQ(keyed["X"][2], 4);
  EXPECT_EQ(r.Block("one")["M"], 1);
  EXPECT_EQ(r.Block("one")["X"][1], 2);
  EXPECT_EQ(r.At("one", 20, 67, 13), "UNDO KEY-IN  ");
  EXPECT_EQ(r.Block("two")["M"], 0);
  EXPECT_EQ(r.At("none", 20, 67, 13), "UNDO NONE    ");
}

// HELP names the keys on its first page; with MAXPTS 2000 the hand-over cuts the screen
// arrays, and the vertices drawn before it are still taken back after it, one by one.
TEST(Undo, TheHistoryOutlastsHelpWithItsScreenArraysCut) {
  const RunResult r = Keys(
      "key L\nkey Right x4\nkey L\nkey Up x4\nkey L\nsnap drawn\nkey F2\nkey Tab\n"
      "snap help\nkey Esc\nsnap back\nkey Ctrl+Z\nsnap one\nkey Ctrl+Z\nsnap two\n"
      "key Ctrl+Y\nkey Ctrl+Y\nsnap again\n",
      test::ResumedBlock(4, {{"MAXPTS", 2000}, {"SNDLEN", 1}, {"BRK", 999990.0}}));
  ASSERT_TRUE(r.Has("again")) << r.stderr_text;
  EXPECT_EQ(r.At("help", 22, 38, 25), "CTRL+Z undo   CTRL+Y redo");
  EXPECT_EQ(r.Block("help")["SX"].size(), 2u);
  EXPECT_EQ(r.Block("drawn")["M"], 3);
  EXPECT_EQ(r.At("back", 1, 68, 12), "MENU2 (EDIT)");
  EXPECT_EQ(r.Block("one")["M"], 2);
  EXPECT_EQ(r.At("one", 20, 67, 13), "UNDO LINES   ");
  EXPECT_EQ(r.Block("two")["M"], 1);
  ExpectSameDrawing(r.Block("again"), r.Block("back"));
}

// 100 changes on a drawing of 31,800 points (MAXPTS 32,000): each vertex added and then
// taken back, to the drawing as it came.
TEST(Undo, AHundredStepsOnALargeDrawing) {
  constexpr int kPoints = 31800;
  json x = json::array({999990.0}), y = json::array({999990.0});
  for (int i = 1; i <= kPoints; ++i) {
    x.push_back(1 + (i % 800) * 0.01);
    y.push_back(1 + (i / 800) * 0.1);
  }
  json block = test::ResumedBlock(
      4, {{"MAXPTS", 32000}, {"M", kPoints}, {"X", x}, {"Y", y}, {"SNDLEN", 1}, {"BRK", 999990.0}});
  std::string keys = "snap start\n";
  for (int k = 0; k < 100; ++k)
    keys += (k % 2 == 0 ? "key Up\n" : "key Right\n") + std::string("key P\n");
  keys += "snap drawn\n";
  for (int k = 0; k < 100; ++k) keys += "key Ctrl+Z\n";
  keys += "snap undone\n";
  for (int k = 0; k < 100; ++k) keys += "key Ctrl+Y\n";
  keys += "snap redone\n";
  const RunResult r = Keys(keys, block);
  ASSERT_TRUE(r.Has("redone")) << r.stderr_text;
  EXPECT_GT(r.Block("drawn")["M"].get<int>(), kPoints + 100);
  ExpectSameDrawing(r.Block("undone"), r.Block("start"));
  ExpectSameDrawing(r.Block("redone"), r.Block("drawn"));
}

}  // namespace
}  // namespace ds
