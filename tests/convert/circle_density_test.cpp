// DXF circles and arcs come in with the points MAIN's own circle and arc generator makes
// for the same figure on the same plot scale: compared point for point with the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commands/circles.h"
#include "commands/draw_menu.h"
#include "dxf_io.h"
#include "editor/editor.h"
#include "platform/machine.h"
#include "support/test_block.h"

namespace ds {
namespace {

constexpr Single kPi = 3.14159f;

struct Figure {
  Single cx, cy, r;
  Single a0_deg, a1_deg;  // an arc; 0 and 360 with arc false for a circle
  bool arc;
  Single xmax, framew;  // limits 0..xmax on a frame framew inches wide
};

class EditorDensity : public ::testing::TestWithParam<Figure> {};

TEST_P(EditorDensity, SamePointsAsTheEditorsGenerator) {
  const Figure f = GetParam();
  platform::Machine m{platform::Settings{}};
  SharedBlock b =
      test::BasicBlock({.xmax = f.xmax, .ymax = f.xmax, .scrw = 526, .scrh = 348, .maxpts = 2000});
  Editor e(m, b);
  b.PI = kPi;
  b.FRAMEW = f.framew;
  b.PLOTUPI = 1016;
  b.PUNITX = b.PLOTUPI / (b.XMAX - b.XMIN) * b.FRAMEW;
  b.X[0] = b.Y[0] = kBrk;
  const Single a0 = f.arc ? f.a0_deg * 0.01745329252f : 0;
  const Single a1 = f.arc ? f.a1_deg * 0.01745329252f : 2 * kPi;
  e.circle.XREF = f.cx, e.circle.YREF = f.cy, e.draw.RADIUS = f.r;
  e.circle.ANGLE0 = a0, e.circle.ANGLE = a1;
  e.circle.XA = f.cx + f.r * std::cos(a0), e.circle.YA = f.cy + f.r * std::sin(a0);
  e.circle.XE = f.cx + f.r * std::cos(a1), e.circle.YE = f.cy + f.r * std::sin(a1);
  e.GenerateFigure(f.arc);

  std::vector<convert::Point> editor;
  for (int k = 1; k <= static_cast<int>(b.M); ++k)
    if (b.X[k] < kBrk) editor.push_back({b.X[k], b.Y[k]});
  const std::vector<convert::Point> ours =
      convert::FigurePoints(f.cx, f.cy, f.r, a0, a1, f.arc, b.PUNITX, b.PLOTUPI);
  ASSERT_EQ(ours.size(), editor.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].x, editor[i].x) << i;
    EXPECT_EQ(ours[i].y, editor[i].y) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Figures, EditorDensity,
                         ::testing::Values(Figure{5, 5, 1, 0, 360, false, 10, 10},
                                           Figure{50, 40, 25, 0, 360, false, 100, 10},
                                           Figure{3, 3, 0.2f, 0, 360, false, 10, 15},
                                           Figure{5, 5, 2, 30, 120, true, 10, 10},
                                           Figure{5, 5, 3, 300, 60, true, 10, 10},
                                           Figure{50, 50, 40, 10, 350, true, 100, 7.5f}));

}  // namespace
}  // namespace ds
