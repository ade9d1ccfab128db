// Blocks for the shared-block tests: one with a different value in every field, small
// enough that a test can cut it at every length.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "shared/block_fields.h"
#include "shared/shared_block.h"

namespace ds::test {

// Every scalar, text and element gets a value no other field has; texts carry a byte
// above 127 so the JSON form must keep bytes. The consistency fields are then set so the
// block is valid: MAXPTS 20, M = m, PICOPT 1 (small picture buffers), SCRMODE 9.
inline SharedBlock DistinctiveBlock(int m = 13) {
  SharedBlock b;
  b.MAXPTS = 20;
  b.DimensionPointList();
  b.PLOTBUF.assign(5, "");
  b.DRV.assign(11, "");
  b.PICBUF1.assign(3, 0);
  b.PICBUF2.assign(3, 0);
  b.DISPSET.assign(4, 0);
  b.XHAIRV.assign(3, 0);
  b.XHAIRH.assign(4, 0);
  int n = 0;
  auto set = [&n](auto& v) {
    ++n;
    using T = std::remove_reference_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) {
      v = "F" + std::to_string(n) + "\xB0";
    } else if constexpr (std::is_floating_point_v<T>) {
      v = static_cast<T>(n) * 1.25f + 0.1f;
    } else {
      v = static_cast<T>(n * 3 - 500);
    }
  };
  VisitFields(b, [&set](std::string_view, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
      set(field);
    } else {
      for (auto& e : field) set(e);
    }
  });
  b.MAXPTS = 20;
  b.M = static_cast<Single>(m);
  b.PICOPT = 1;
  b.SCRMODE = 9;
  return b;
}

// The same dimensions with every value zero or empty.
inline SharedBlock BlankLike(const SharedBlock& src) {
  SharedBlock b = src;
  VisitFields(b, [](std::string_view, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
      field = T{};
    } else {
      for (auto& e : field) e = {};
    }
  });
  return b;
}

}  // namespace ds::test
