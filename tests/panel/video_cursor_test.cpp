#include "panel/video_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace ds {
namespace {

struct CrossCase {
  int mode, col, row;
};

std::string Name(const CrossCase& c) {
  return "Mode" + std::to_string(c.mode) + "Col" + std::to_string(c.col) + "Row" +
         std::to_string(c.row);
}

class CrossHairTest : public ::testing::TestWithParam<CrossCase> {
 protected:
  // A screen with every attribute of the mode somewhere, so a plane left out shows.
  void Prepare(int mode) {
    screen.SetMode(mode);
    const int attrs = screen.attributes();
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < 640; x += 3) screen.PSet(x, y, (x / 3 + y * 7) % attrs);
    }
  }
  std::vector<std::uint8_t> Pixels() const { return screen.Render().pixels; }

  platform::Screen screen;
};

TEST_P(CrossHairTest, DrawsTheDottedPatternAndTwoCallsRestore) {
  const CrossCase& c = GetParam();
  Prepare(c.mode);
  const std::vector<std::uint8_t> before = Pixels();
  CrossHair(screen, c.col, c.row, c.mode);
  const std::vector<std::uint8_t> once = Pixels();
  const std::uint8_t flip = c.mode == 2 ? 1 : 15;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool on_row = y == c.row && x % 8 == 0 && x < 528;
      const bool on_col = x == c.col && y % 4 == 0;
      const std::size_t k = static_cast<std::size_t>(y) * 640 + x;
      const std::uint8_t want = (on_row != on_col) ? before[k] ^ flip : before[k];
      ASSERT_EQ(once[k], want) << "pixel " << x << "," << y;
    }
  }
  CrossHair(screen, c.col, c.row, c.mode);
  EXPECT_EQ(Pixels(), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, CrossHairTest,
                         ::testing::Values(CrossCase{2, 0, 0}, CrossCase{2, 263, 101},
                                           CrossCase{2, 527, 198}, CrossCase{8, 0, 7},
                                           CrossCase{8, 100, 199}, CrossCase{9, 5, 4},
                                           CrossCase{9, 639, 349}, CrossCase{9, 8, 0}),
                         [](const auto& tp) { return Name(tp.param); });

TEST(CrossHair, LeavesTheAdapterAtPlaneZero) {
  platform::Screen screen;
  for (int mode : {8, 9, 10}) {
    screen.SetMode(mode);
    CrossHair(screen, 40, 40, mode);
    screen.Out(0x3C4, 2);
    EXPECT_EQ(screen.In(0x3C5), 1) << "map mask, mode " << mode;
    screen.Out(0x3CE, 4);
    EXPECT_EQ(screen.In(0x3CF), 0) << "read map, mode " << mode;
  }
}

TEST(CrossHair, ModeTenTwiceRestores) {
  // Mode 10 is taken as the two-colour layout with the plane loop; its own cross-hair comes
  // from the line images, so this one must at least leave the screen as it was.
  platform::Screen screen;
  screen.SetMode(10);
  for (int x = 0; x < 640; x += 5) screen.Line(x, 0, x, 349, x % 4);
  const auto before = screen.Render().pixels;
  CrossHair(screen, 17, 33, 10);
  CrossHair(screen, 17, 33, 10);
  EXPECT_EQ(screen.Render().pixels, before);
}

TEST(CrossHair, ColumnZeroUsesTheHighBitOfByteZero) {
  platform::Screen screen;
  screen.SetMode(2);
  CrossHair(screen, 0, 1, 2);
  EXPECT_EQ(screen.Peek(0xB800, 0), 0x80);          // row 0, vertical line
  EXPECT_EQ(screen.Peek(0xB800, 80), 0x00);         // row 2: not a fourth row
  EXPECT_EQ(screen.Peek(0xB800, 160), 0x80);        // row 4
  EXPECT_EQ(screen.Peek(0xB800, 8192 + 0), 0x80);   // row 1, horizontal line
  EXPECT_EQ(screen.Peek(0xB800, 8192 + 65), 0x80);  // the last byte of the drawing area
  EXPECT_EQ(screen.Peek(0xB800, 8192 + 66), 0x00);  // past it
  CrossHair(screen, 0, 1, 2);
  CrossHair(screen, 0, 0, 2);
  EXPECT_EQ(screen.Peek(0xB800, 0), 0x00);  // both lines cross at the first pixel
  EXPECT_EQ(screen.Peek(0xB800, 1), 0x80);
}

}  // namespace
}  // namespace ds
