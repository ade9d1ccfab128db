// The plot buffer inside a drawing pass, where the draws that continue an HPGL run are
// gathered off the line, against the same moves outside a pass (which the oracle test
// holds to the piecewise builder): the same lines, counts and run state at every step.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "panel/plot_buffer.h"

namespace ds {
namespace {

// The pen-down text, the terminator and the separator of an HPGL profile.
struct PassCase {
  const char* name;
  std::array<const char*, 3> texts;
};

class PlotBufferPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(PlotBufferPass, SameLinesAsOutsideAPass) {
  SharedBlock in_block, out_block;
  for (SharedBlock* b : {&in_block, &out_block}) {
    b->PlotText(plottxt::kPlotLang) = "HPGL";
    b->PlotText(plottxt::kPenUp) = "PU";
    b->PlotText(plottxt::kPenDown) = GetParam().texts[0];
    b->PlotText(plottxt::kTerm) = GetParam().texts[1];
    b->PlotText(plottxt::kCoordSep) = GetParam().texts[2];
    b->PLOTBUFMAX = 80;
  }
  PlotBuffer in(in_block), out(out_block);
  for (PlotBuffer* p : {&in, &out}) {
    p->Clear();
    p->SCREENONLY = 0;
  }
  in.BeginPass();
  auto state = [](const PlotBuffer& p) {
    return std::array{p.b.PLOTBUFN, p.RUNOPEN, p.JOINOK, p.RESUMEIDX};
  };
  std::mt19937 gen(2027);
  // Long runs of draws, now and then a move, a pen command or a number too large for a
  // whole position's digits; numbers of every length cross the line ends.
  std::uniform_int_distribution<int> kind(0, 29), digits(0, 5);
  std::uniform_real_distribution<float> frac(0, 1);
  for (int step = 0; step < 20000 && in.BUFFULL == 0; ++step) {
    in.POINTIDX = out.POINTIDX = static_cast<Single>(step);
    const int k = kind(gen);
    if (k == 0) {
      in.BufferCommand("SP2;");
      out.BufferCommand("SP2;");
      continue;
    }
    auto coord = [&] {
      if (k == 1) return -3.5f * frac(gen) * 1e8f;
      float scale = 1;
      for (int d = digits(gen); d > 0; --d) scale *= 10;
      return static_cast<float>(static_cast<int>(frac(gen) * scale));
    };
    const float x = coord(), y = coord();
    const int s = k < 3 ? 0 : 1;
    in.PlotMoveDraw(s, x, y);
    out.PlotMoveDraw(s, x, y);
    ASSERT_EQ(state(in), state(out)) << "step " << step;
  }
  in.EndPlotPass();
  out.EndPlotPass();
  EXPECT_EQ(in.BUFFULL, out.BUFFULL);
  ASSERT_GE(out_block.PLOTBUFN, 10);  // the runs must have crossed line ends
  EXPECT_EQ(in_block.PLOTBUF, out_block.PLOTBUF);
}

// A pass cut by an error: EndPass leaves the gathered draws on their line.
TEST(PlotBufferPassEnd, EndPassCompletesTheLine) {
  SharedBlock b;
  b.PlotText(plottxt::kPlotLang) = "HPGL";
  b.PlotText(plottxt::kPenDown) = "PD";
  b.PlotText(plottxt::kTerm) = ";";
  b.PlotText(plottxt::kCoordSep) = ",";
  b.PLOTBUFMAX = 10;
  PlotBuffer buf(b);
  buf.Clear();
  buf.SCREENONLY = 0;
  buf.BeginPass();
  buf.PlotMoveDraw(1, 1, 2);
  buf.PlotMoveDraw(1, 30, 40);
  buf.PlotMoveDraw(1, 500, 600);
  buf.EndPass();
  EXPECT_EQ(b.PLOTBUF[0], "PD1,2,30,40,500,600");
}

INSTANTIATE_TEST_SUITE_P(Profiles, PlotBufferPass,
                         ::testing::Values(PassCase{"Comma", {"PD", ";", ","}},
                                           PassCase{"LongPenDown", {"PDPDPD", ";", " "}},
                                           PassCase{"DigitTerm", {"PD", "0", ","}},
                                           PassCase{"NoTerm", {"PD", "", ","}},
                                           PassCase{"TwoCharSep", {"PD", ";", ", "}}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace ds
