// The cursor loop in whole runs of MAIN: key scripts in, snaps of the screen, block and
// tones out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;

using test::RunMain;

json Resumed(json more = json::object()) {
  json j = {{"SNDLEN", 1}};
  j.update(more);
  return test::ResumedBlock(4, j);
}

TEST(CursorLoopRun, StepEntryTakesTypedDigits) {
  const auto r = RunMain(Resumed(), "type 12.5\nkey Enter\nsnap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_FLOAT_EQ(r.Block("s")["STEP"].template get<float>(), 12.5f);
}

TEST(CursorLoopRun, SeventhStepCharacterEndsTheEntry) {
  // Six characters are taken; the next key ends the entry and is dropped.
  const auto r = RunMain(Resumed(), "type 1.2345X\nsnap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_FLOAT_EQ(r.Block("s")["STEP"].template get<float>(), 1.2345f);
}

TEST(CursorLoopRun, EscapeOnAnEmptyDrawingPlaysTheErrorTune) {
  const auto r = RunMain(Resumed(), "snap a\nkey Esc\nsnap b\n");
  ASSERT_TRUE(r.Has("b")) << r.stderr_text;
  EXPECT_EQ(r.Block("b")["XCUR"], r.Block("a")["XCUR"]);
  EXPECT_EQ(r.Block("b")["YCUR"], r.Block("a")["YCUR"]);
  bool tune = false;
  for (const auto& t : r.Tones("b")) tune = tune || t.find("L6MSO0A+P10L2C+") != std::string::npos;
  EXPECT_TRUE(tune);
}

TEST(CursorLoopRun, HeldArrowAtTheEdgeClicksOnceAndStaysInside) {
  // A step of 3 from x = 5 reaches the right edge at the second press.
  const auto r =
      RunMain(Resumed({{"STEP", 3}}), "snap a\nburst Right Right Right Right Right\nsnap b\n");
  ASSERT_TRUE(r.Has("b")) << r.stderr_text;
  const json b = r.Block("b");
  EXPECT_LT(b["IX"].template get<int>(), b["CLIPR"].template get<int>());
  int clicks = 0;
  for (const auto& t : r.Tones("b")) clicks += t.find(" 1700 ") != std::string::npos;
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ds
