// FAIRE run as a program: the block prepared with blocktool, the pass, the hand-over to
// MAIN, which comes up in its OPER menu; the final dump holds the block and the tones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "faire/faire.h"
#include "faire_test_support.h"
#include "support/headless_run.h"

namespace ds::faire_test {
namespace {

using nlohmann::json;

// The drawing: a polyline, a pen break, a lone point, a break, a longer polyline with a
// Y above the break base, a plain break and two points behind the range.
const std::vector<Entry> kDrawing = {
    {1, 1},    {2, 3},      {3, 2},      {4, 4},          PenBreak(2, 1),
    {5, 5},    kPlainBreak, {6, 0},      {7, 999995},     {8, 1},
    {9, 2.5f}, {10, 0.5f},  kPlainBreak, {11.25f, 7.75f}, {12.5f, -3.25f},
};
constexpr int kRangeStart = 1;
constexpr int kRangeEnd = 13;
constexpr int kKpts = 4;

json BlockChanges(Single sndlen) {
  std::vector<double> x = {kBrk}, y = {kBrk};
  for (const Entry& e : kDrawing) {
    x.push_back(e.x);
    y.push_back(e.y);
  }
  return {{"X", x},
          {"Y", y},
          {"M", kDrawing.size()},
          {"BRK", kBrk},
          {"ISTART", kRangeStart},
          {"IEND", kRangeEnd},
          {"KPTS", kKpts},
          {"SNDLEN", sndlen},
          {"RESUMESEL", 3}};
}

// The pass in this process on the same drawing: what FAIRE must have left.
SharedBlock Expected(Single sndlen, std::vector<Tone>* tones) {
  SharedBlock b = MakeBlock(kDrawing, kRangeStart, kRangeEnd, kKpts, 100, sndlen);
  ToneLog log;
  EXPECT_TRUE(SmoothRange(b, log.fn()));
  *tones = log.tones;
  return b;
}

// "ticks freq len" lines of the tone dump, without the ticks.
std::vector<Tone> ParseTones(const std::vector<std::string>& lines) {
  std::vector<Tone> tones;
  for (const auto& line : lines) {
    std::istringstream in(line);
    double at = 0;
    Tone t;
    if (in >> at >> t.freq_hz >> t.len_ticks) tones.push_back(t);
  }
  return tones;
}

test::RunResult RunFaireProgram(Single sndlen) {
  test::RunOptions o;
  o.program = "FAIRE";
  o.keys = "";
  o.block = BlockChanges(sndlen);
  return test::HeadlessRun(o);
}

class FaireProgram : public ::testing::TestWithParam<Single> {};

TEST_P(FaireProgram, SmoothsTheRangeAndHandsBackToTheOperMenu) {
  const Single sndlen = GetParam();
  const test::RunResult r = RunFaireProgram(sndlen);
  ASSERT_TRUE(r.Has("final")) << r.stderr_text;
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  const json b = r.Block("final");
  std::vector<Tone> want_tones;
  const SharedBlock want = Expected(sndlen, &want_tones);

  ASSERT_EQ(b["M"].get<float>(), want.M);
  EXPECT_EQ(want.M, static_cast<Single>(kDrawing.size() + 3 * 2 + 4 * 2));
  const auto x = b["X"].get<std::vector<float>>();
  const auto y = b["Y"].get<std::vector<float>>();
  ASSERT_GE(x.size(), static_cast<std::size_t>(want.M) + 1);
  ASSERT_GE(y.size(), static_cast<std::size_t>(want.M) + 1);
  for (std::size_t i = 1; i <= static_cast<std::size_t>(want.M); ++i) {
    EXPECT_EQ(Bits(x[i]), Bits(want.X[i])) << i;
    EXPECT_EQ(Bits(y[i]), Bits(want.Y[i])) << i;
  }
  EXPECT_EQ(b["ISTART"].get<float>(), want.ISTART);
  EXPECT_EQ(b["IEND"].get<float>(), want.IEND);
  // MAIN came up in the OPER menu, which keeps RESUMESEL = 1.
  EXPECT_EQ(b["MENU"], 3);
  EXPECT_EQ(b["RESUMESEL"], 1);

  // FAIRE's tones come first, before anything MAIN plays.
  const auto tones = ParseTones(r.Tones("final"));
  ASSERT_GE(tones.size(), want_tones.size());
  EXPECT_EQ(std::vector<Tone>(tones.begin(),
                              tones.begin() + static_cast<std::ptrdiff_t>(want_tones.size())),
            want_tones);
  if (sndlen == 0) {
    EXPECT_TRUE(want_tones.empty());
    for (const Tone& t : tones) EXPECT_NE(t.freq_hz, 110) << "a smoothing tone with SNDLEN = 0";
  } else {
    EXPECT_EQ(want_tones.size(), 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sound, FaireProgram, ::testing::Values(1.0f, 0.0f));

}  // namespace
}  // namespace ds::faire_test
