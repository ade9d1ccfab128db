// Singles where number texts and float arithmetic go wrong first: every exponent at its
// ends and middle, subnormals, both zeros, halves, the neighbours of 10^7 and 10^-4, the
// largest and smallest singles; plus seeded random bit patterns.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace ds::test {

inline std::vector<float> EdgeFloats() {
  std::vector<float> v;
  auto both = [&v](float f) {
    v.push_back(f);
    v.push_back(-f);
  };
  for (std::uint32_t exp = 0; exp <= 255; ++exp) {
    for (std::uint32_t mant : {0u, 1u, 2u, 0x400000u, 0x3FFFFFu, 0x7FFFFEu, 0x7FFFFFu, 0x2AAAAAu})
      both(std::bit_cast<float>(exp << 23 | mant));
  }
  for (int k = -8; k <= 8; ++k) {
    const float p = std::pow(10.0f, static_cast<float>(k));
    for (float f = p, i = 0; i < 4; ++i, f = std::nextafter(f, 0.0f)) both(f);
    for (float f = p, i = 0; i < 4; ++i, f = std::nextafter(f, FLT_MAX)) both(f);
  }
  for (int i = 0; i < 2000; ++i) both(static_cast<float>(i) + 0.5f);
  for (float f : {9999999.0f, 9999999.5f,   10000000.0f,   10000001.0f,    9999998.5f,
                  1e-4f,      1.5e-4f,      9.9999994e-5f, 0.00012345678f, FLT_MAX,
                  FLT_MIN,    FLT_TRUE_MIN, 16777216.0f,   16777217.0f,    8388607.5f,
                  0.1f,       0.3f,         2.0f / 3.0f,   999990.0f,      123456.7f})
    both(f);
  return v;
}

// Bit patterns drawn from a fixed seed: every run sees the same values.
inline std::vector<float> RandomFloats(std::size_t count, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<float> v(count);
  for (float& f : v) f = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
  return v;
}

}  // namespace ds::test
