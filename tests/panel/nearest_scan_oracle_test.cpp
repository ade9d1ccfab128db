// The nearest-point scan in hardware single arithmetic against the scan that emulates
// every cut toward zero in double: same index, same minimum to the bit, same stop.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "panel/video_cursor.h"
#include "support/edge_floats.h"

namespace ds {
namespace {

struct Window {
  float xlo, ylo, xhi, yhi;
};

void ExpectSameScan(const std::vector<float>& x, const std::vector<float>& y, float x0, float y0,
                    int first, int n, const Window& w, float start_min) {
  float fast_min = start_min, cut_min = start_min;
  int fast_idx = -7, cut_idx = -7;
  int fast_i = first, cut_i = first;
  NearestScan(fast_min, fast_idx, x0, y0, fast_i, n, x, y, w.xlo, w.ylo, w.xhi, w.yhi);
  NearestScanCut(cut_min, cut_idx, x0, y0, cut_i, n, x, y, w.xlo, w.ylo, w.xhi, w.yhi);
  ASSERT_EQ(fast_idx, cut_idx) << "cursor " << x0 << "," << y0;
  ASSERT_EQ(std::bit_cast<std::uint32_t>(fast_min), std::bit_cast<std::uint32_t>(cut_min))
      << "cursor " << x0 << "," << y0 << " min " << fast_min << " vs " << cut_min;
  ASSERT_EQ(fast_i, cut_i);
}

TEST(NearestScanOracle, EveryEdgeValueAsPointAndCursor) {
  const std::vector<float> edges = test::EdgeFloats();
  const Window all{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
  // Each edge value once as a lone point, against cursors from the same table: the
  // differences and squares then cross every exponent, underflow and saturate.
  std::mt19937 gen(31);
  std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
  for (float v : edges) {
    const std::vector<float> x{999990.0f, v, edges[pick(gen)]};
    const std::vector<float> y{999990.0f, edges[pick(gen)], v};
    for (int c = 0; c < 8; ++c) {
      ExpectSameScan(x, y, edges[pick(gen)], edges[pick(gen)], 1, 2, all, FLT_MAX);
      if (HasFailure()) return;
    }
  }
}

TEST(NearestScanOracle, SeededDrawingsAndWindows) {
  std::mt19937 gen(4242);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  std::uniform_int_distribution<int> shape(0, 9);
  const std::vector<float> bits = test::RandomFloats(20000, 99);
  std::uniform_int_distribution<std::size_t> pick(0, bits.size() - 1);
  for (int round = 0; round < 300; ++round) {
    const int points = 1 + round % 97;
    std::vector<float> x(static_cast<std::size_t>(points) + 1), y(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
      const int s = shape(gen);
      // Mostly a drawing, now and then a break record, a zero or any bit pattern.
      x[k] = s == 0 ? 999990.0f : s == 1 ? 0.0f : s == 2 ? bits[pick(gen)] : coord(gen);
      y[k] = s == 0 ? 999990.0f : s == 3 ? -0.0f : s == 4 ? bits[pick(gen)] : coord(gen);
    }
    const Window w = round % 3 == 0   ? Window{0, 0, 0, 0}
                     : round % 3 == 1 ? Window{-10, -8, 10, 8}
                                      : Window{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
    const float x0 = round % 5 == 0 ? bits[pick(gen)] : coord(gen);
    const float y0 = round % 7 == 0 ? bits[pick(gen)] : coord(gen);
    // Starts before, inside and beyond the list; n beyond the arrays.
    for (int first : {-2, 0, 1, points / 2, points + 3}) {
      for (int n : {points - 1, points, points + 10}) {
        ExpectSameScan(x, y, x0, y0, first, n, w, 999990.0f);
        if (HasFailure()) return;
      }
    }
  }
}

TEST(NearestScanOracle, InfiniteCursorAndSaturatedSums) {
  const std::vector<float> x{0, 1e20f, -3e38f, 2.5f, FLT_MAX};
  const std::vector<float> y{0, 3e19f, 3e38f, -2.5f, -FLT_MAX};
  const Window all{-INFINITY, -INFINITY, INFINITY, INFINITY};
  for (float c : {INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, 0.0f, 1e19f}) {
    ExpectSameScan(x, y, c, -c, 1, 4, all, INFINITY);
    ExpectSameScan(x, y, 1.0f, c, 1, 4, all, INFINITY);
  }
}

TEST(NearestScanOracle, LeavesTheRoundingModeAsItWas) {
  const std::vector<float> x{0, 1, 2}, y{0, 1, 2};
  float min = 999990.0f;
  int idx = 0, i = 1;
  NearestScan(min, idx, 0.3f, 0.3f, i, 2, x, y, -5, -5, 5, 5);
  EXPECT_EQ(idx, 1);
  // 1 - 2^-30 rounds to 1 at the default mode, but cut toward zero to the single below.
  volatile float below = 1.0f, tiny = 0x1p-30f;
  EXPECT_EQ(below - tiny, 1.0f);
}

}  // namespace
}  // namespace ds
