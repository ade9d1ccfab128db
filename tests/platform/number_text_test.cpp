// The runtime's number texts against the plain "%.6e" texts they replace: every byte the
// screen, the files and the plotter receive must stay as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/runtime.h"
#include "support/edge_floats.h"
#include "support/number_text_reference.h"

namespace ds::rt {
namespace {

namespace ref = number_text_reference;

// Shows the bit pattern, so that neighbouring values and the two zeros can be told apart in a
// failure message.
std::string Hex(float f) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<std::uint32_t>(f));
  return buf;
}

// An ASSERT returns only from this helper, not from the test, which is why the callers look at
// HasFailure after it.
void ExpectSameTexts(float f) {
  ASSERT_EQ(NumberText(f), ref::NumberText(f)) << Hex(f);
  ASSERT_EQ(Digits(f), ref::Digits(f)) << Hex(f);
  ASSERT_EQ(PrintNumber(f), ref::NumberText(f) + " ") << Hex(f);
}

TEST(NumberTextOracle, EdgeValuesMatch) {
  for (float f : test::EdgeFloats()) {
    ExpectSameTexts(f);
    if (HasFailure()) return;
  }
}

TEST(NumberTextOracle, RandomBitPatternsMatch) {
  for (float f : test::RandomFloats(150000, 20261220)) {
    ExpectSameTexts(f);
    if (HasFailure()) return;
  }
}

TEST(NumberTextOracle, WholeNumbersAndNeighboursMatch) {
  // Plot coordinates: whole numbers, and the values one ulp off them.
  std::mt19937 gen(7);
  // Whole numbers of this size are below 2^24 and convert to float exactly; the range also crosses
  // 1E+07, where the text changes to exponent form.
  std::uniform_int_distribution<int> whole(-10'000'001, 10'000'001);
  for (int i = 0; i < 200000; ++i) {
    const auto f = static_cast<float>(whole(gen));
    ExpectSameTexts(f);
    ExpectSameTexts(std::nextafter(f, 0.0f));
    ExpectSameTexts(std::nextafter(f, 3e7f));
    if (HasFailure()) return;
  }
}

TEST(NumberTextOracle, TextFitsTheBuffer) {
  for (float f : test::EdgeFloats()) {
    char buf[kNumberTextMax];
    // NumberTextTo returns the end of what it wrote, so the difference is the length.
    EXPECT_LE(NumberTextTo(buf, f) - buf, kNumberTextMax) << Hex(f);
  }
}

TEST(CIntOracle, InlineRoundingMatchesTheCheckedConversion) {
  // Halves, their neighbours and the range's ends, then seeded values across the range.
  std::vector<double> values;
  for (int k = -32770; k <= -32760; ++k) values.push_back(k);
  for (int k = 32760; k <= 32770; ++k) values.push_back(k);
  // Steps of 1 from a half stay exact in a double. The neighbours are taken toward zero and, by
  // way of h * 2, away from it for either sign.
  for (double h = -40000.5; h <= 40000.5; h += 1) {
    values.push_back(h);
    values.push_back(std::nextafter(h, 0.0));
    values.push_back(std::nextafter(h, h * 2));
  }
  // 0.49999999999999994 is the largest double below one half; adding 0.5 to it gives 1, so
  // rounding by floor(v + 0.5) would fail here.
  values.insert(values.end(), {0.0, -0.0, 0.49999999999999994, -0.49999999999999994, 1e-300,
                               -1e-300, 32767.499999999996, -32768.49999999999});
  std::mt19937_64 gen(65);
  std::uniform_real_distribution<double> any(-33000, 33000);
  for (int i = 0; i < 200000; ++i) values.push_back(any(gen));
  for (const float f : test::EdgeFloats()) values.push_back(f);
  for (const double v : values) {
    bool checked_failed = false;
    Integer checked = 0;
    // The checked conversion is the reference: where it raises an error the inline one must too,
    // otherwise both must agree.
    try {
      checked = CIntChecked(v);
    } catch (const RunError&) {
      checked_failed = true;
    }
    if (checked_failed) {
      EXPECT_THROW(CInt(v), RunError) << v;
    } else {
      ASSERT_EQ(CInt(v), checked) << v;
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace ds::rt
