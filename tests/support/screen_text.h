// The text overlay as a person reads it: cells never written read as blanks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace ds::test {

// len characters of row from col (both from 1).
inline std::string ScreenText(const platform::Screen& screen, int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    const std::uint8_t ch = screen.CharAt(row, c);
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

}  // namespace ds::test
