// The plot buffer's lines against the piecewise builder they replace, over plotter
// profiles that join, split and prefix commands, with seeded random moves.
#include <gtest/gtest.h>

#include <random>

#include "panel/plot_buffer.h"
#include "support/edge_floats.h"
#include "support/plot_buffer_reference.h"

namespace ds {
namespace {

struct Profile {
  const char* lang;
  const char* pen_up;
  const char* pen_down;
  const char* term;
  const char* sep;
  const char* prefix;
};

class PlotBufferOracle : public ::testing::TestWithParam<Profile> {};

// Both blocks get the same texts and the same limit, so a difference in the output can come only
// from the two builders.
void Apply(SharedBlock& b, const Profile& p) {
  b.PlotText(plottxt::kPlotLang) = p.lang;
  b.PlotText(plottxt::kPenUp) = p.pen_up;
  b.PlotText(plottxt::kPenDown) = p.pen_down;
  b.PlotText(plottxt::kTerm) = p.term;
  b.PlotText(plottxt::kCoordSep) = p.sep;
  b.PlotText(plottxt::kCmdPrefix) = p.prefix;
  b.PLOTBUFMAX = 60;
}

// Drives both builders with one random stream and compares their state after each move, then the
// finished lines. The seed is fixed, so a failing step number can be reached again.
TEST_P(PlotBufferOracle, SameLinesAsThePiecewiseBuilder) {
  SharedBlock fast_block, ref_block;
  Apply(fast_block, GetParam());
  Apply(ref_block, GetParam());
  PlotBuffer fast(fast_block);
  plot_buffer_reference::Buffer ref(ref_block);
  fast.Clear();
  fast.SCREENONLY = 0;
  // The reference gets as many empty lines as the fast block holds, so both start from the same
  // state.
  ref_block.PLOTBUF.assign(fast_block.PLOTBUF.size(), "");
  std::mt19937 gen(1812);
  const std::vector<float> edges = test::EdgeFloats();
  std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
  std::uniform_int_distribution<int> coord(-20, 12000), kind(0, 9);
  for (int step = 0; step < 6000 && fast.BUFFULL == 0; ++step) {
    // Out of ten kinds, 0 sends a plain command, 1 to 3 call with s = 0 and 4 to 9 with s = 1.
    // Kind 1 also takes its coordinates from the edge table.
    const int k = kind(gen);
    fast.POINTIDX = ref.POINTIDX = static_cast<Single>(step);
    if (k == 0) {
      fast.BufferCommand("SP3;");
      ref.BufferCommand("SP3;");
      continue;
    }
    // Mostly whole coordinates, as the drawing pass gives; now and then any single.
    const bool edge = k == 1;
    const float x = edge ? edges[pick(gen)] : static_cast<float>(coord(gen)) + 0.25f;
    const float y = edge ? edges[pick(gen)] : static_cast<float>(coord(gen));
    // Infinities and NaN from the edge table are left out for both builders alike, so the two stay
    // in step.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const int s = k < 4 ? 0 : 1;
    fast.PlotMoveDraw(s, x, y);
    ref.PlotMoveDraw(s, x, y);
    // These are assertions so that the run stops at the first step that differs, before later
    // steps bury the cause.
    ASSERT_EQ(fast_block.PLOTBUFN, ref_block.PLOTBUFN) << "step " << step;
    ASSERT_EQ(fast.RUNOPEN, ref.RUNOPEN) << "step " << step;
    ASSERT_EQ(fast.JOINOK, ref.JOINOK) << "step " << step;
    ASSERT_EQ(fast.RESUMEIDX, ref.RESUMEIDX) << "step " << step;
  }
  EXPECT_EQ(fast.BUFFULL, ref.BUFFULL);
  // PLOTBUFN is the index of the last line in use, hence the 1 added for the count.
  const auto lines = static_cast<std::size_t>(fast_block.PLOTBUFN) + 1;
  ASSERT_GE(lines, 2u);  // the run must have crossed line ends to test them
  for (std::size_t i = 0; i < lines; ++i)
    EXPECT_EQ(fast_block.PLOTBUF[i], ref_block.PLOTBUF[i]) << "line " << i;
}

// HPGL appears with differing terminators, separators and pen-down texts; DMPL adds a command
// prefix and APL a terminator of two characters.
INSTANTIATE_TEST_SUITE_P(Profiles, PlotBufferOracle,
                         ::testing::Values(Profile{"HPGL", "PU", "PD", ";", ",", ""},
                                           Profile{"HPGL", "PU", "PD", "", " ", ""},
                                           Profile{"HPGL", "PU", "", ";", ",", ""},
                                           Profile{"DMPL", "U", "D", " ", ",", "\x1b."},
                                           Profile{"APL", "M", "D", "\r\n", " ", ""}));

}  // namespace
}  // namespace ds
