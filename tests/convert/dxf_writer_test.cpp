// The DXF writer's buffer: the groups dxflib's own file writer made, each real as the
// shortest text that reads back to the same single, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dxf_io.h"
#include "dxf_writer_reference.h"
#include "support/edge_floats.h"

namespace ds::convert {
namespace {

// Starts with one empty line, so text ending in a newline yields a last empty element: "a\nb\n"
// becomes "a", "b", "".
std::vector<std::string> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines(1);
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(b);
    }
  }
  return lines;
}

// The whole text as a number, or nothing.
bool Number(const std::string& text, double& value) {
  // Without this check empty text would pass as a number: strtod converts nothing and leaves end
  // at the start, which is also the end.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Cuts the values into polylines of up to 50 points, each value paired with its negative so both
// signs get written. The loop makes no one-point chunk: of 51 values the last is dropped. Needs at
// least one value, because values[0] is read below.
Figure PolylinesOf(const std::vector<float>& values, float x0, float x1) {
  Figure f;
  f.page = {x0, x0, x1, x1};
  for (std::size_t i = 0; i + 1 < values.size(); i += 50) {
    Polyline line;
    line.pen = 1 + static_cast<int>(i / 50 % 8);
    for (std::size_t k = i; k < values.size() && k < i + 50; ++k)
      line.points.push_back({values[k], -values[k]});
    f.lines.push_back(std::move(line));
  }
  // A one-point polyline on top of the chunks. The bit-for-bit test expects no VERTEX from it.
  Polyline alone;
  alone.points.push_back({values[0], 0.5f});
  f.lines.push_back(alone);
  return f;
}

TEST(DxfWriter, MakesTodaysGroupsWithRealsThatReadBackTheSameAndAreNoLonger) {
  std::mt19937 rng(27);
  std::uniform_real_distribution<float> coord(-1000, 1000);
  std::vector<float> values;
  for (int i = 0; i < 3000; ++i) values.push_back(coord(rng));
  for (float v : {0.0f, 1.0f, 2.689f, 0.1f, 100.0f, 999.5f}) values.push_back(v);
  const Figure f = PolylinesOf(values, -1000, 1000);
  const std::vector<std::string> ours = Lines(DxfBytes(f));
  const std::vector<std::string> old = Lines(test::DxfBytesReference(f));
  ASSERT_EQ(ours.size(), old.size());
  std::size_t reals = 0, ours_chars = 0, old_chars = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ours_chars += ours[i].size(), old_chars += old[i].size();
    // Group codes, names and reals with identical text end here; a line that differs must be a
    // number in both outputs.
    if (ours[i] == old[i]) continue;
    double a = 0, b = 0;
    ASSERT_TRUE(Number(ours[i], a) && Number(old[i], b)) << i << ": " << ours[i] << " / " << old[i];
    // Comparing bits tells -0.0 from 0.0, which == would call equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(a)),
              std::bit_cast<std::uint32_t>(static_cast<float>(b)))
        << i << ": " << ours[i] << " / " << old[i];
    EXPECT_LT(ours[i].size(), old[i].size()) << ours[i];
    ++reals;
  }
  // Guards against a loop that compared nothing: 3006 values give 6012 coordinates, and more than
  // 3006 of the lines must differ in text.
  EXPECT_GT(reals, values.size());
  EXPECT_LT(ours_chars, old_chars);
}

TEST(DxfWriter, EverySingleReadsBackBitForBitAndPlainOnesAreShort) {
  std::vector<float> values;
  for (float v : test::EdgeFloats())
    if (std::isfinite(v)) values.push_back(v);
  // The one single whose shortest text, read as a double, rounds to its neighbour.
  values.push_back(std::bit_cast<float>(0x15AE43FDu));
  const Figure f = PolylinesOf(values, -1, 1);
  const std::vector<std::string> lines = Lines(DxfBytes(f));
  // The vertices' coordinates in order: after each VERTEX, its 10 and 20 groups.
  std::vector<float> got;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != "VERTEX") continue;
    // Steps by two from the line after VERTEX, so k stays on group codes and a value is not taken
    // for one. Code "  0" starts the next entity and ends the walk.
    for (std::size_t k = i + 1; k + 1 < lines.size() && lines[k] != "  0"; k += 2) {
      double v = 0;
      if (lines[k] != " 10" && lines[k] != " 20") continue;
      ASSERT_TRUE(Number(lines[k + 1], v)) << lines[k + 1];
      // Rounds a second time, from double to single, so the written text has to survive both
      // roundings.
      got.push_back(static_cast<float>(v));
    }
  }
  std::vector<float> want;
  for (const Polyline& line : f.lines)
    if (line.points.size() > 1)
      for (const Point& p : line.points)
        want.push_back(static_cast<float>(p.x)), want.push_back(static_cast<float>(p.y));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << i << ": " << want[i];

  struct Case {
    float value;
    const char* text;
  };
  // Whole numbers keep ".0", and neither 16777216 nor 0.0001 turns to an exponent.
  for (const Case& c :
       {Case{2.689f, "2.689"}, Case{0.1f, "0.1"}, Case{-37.5f, "-37.5"}, Case{1.0f, "1.0"},
        Case{0.0f, "0.0"}, Case{16777216.0f, "16777216.0"}, Case{1e-4f, "0.0001"}}) {
    Figure one;
    // The second point makes this a real polyline, so that a VERTEX is there to find.
    one.lines.push_back({1, false, {{c.value, 0}, {0, 0}}});
    const std::vector<std::string> l = Lines(DxfBytes(one));
    std::size_t i = 0;
    while (i < l.size() && l[i] != "VERTEX") ++i;
    while (i + 1 < l.size() && l[i] != " 10") ++i;
    ASSERT_LT(i + 1, l.size());
    EXPECT_EQ(l[i + 1], c.text);
  }
}

}  // namespace
}  // namespace ds::convert
