// The runtime's number texts against the plain "%.6e" texts they replace: every byte the
// screen, the files and the plotter receive must stay as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "platform/runtime.h"
#include "support/edge_floats.h"
#include "support/number_text_reference.h"

namespace ds::rt {
namespace {

namespace ref = number_text_reference;

std::string Hex(float f) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<std::uint32_t>(f));
  return buf;
}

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
  for (float f : test::RandomFloats(400000, 20261220)) {
    ExpectSameTexts(f);
    if (HasFailure()) return;
  }
}

TEST(NumberTextOracle, WholeNumbersAndNeighboursMatch) {
  // Plot coordinates: whole numbers, and the values one ulp off them.
  std::mt19937 gen(7);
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
    EXPECT_LE(NumberTextTo(buf, f) - buf, kNumberTextMax) << Hex(f);
  }
}

}  // namespace
}  // namespace ds::rt
