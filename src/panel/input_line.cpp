#include "panel/input_line.h"

namespace ds {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr std::size_t kMaxInput = 255;

}  // namespace

std::string InputLine(platform::Machine& m, std::string_view prompt) {
  platform::Screen& s = m.screen();
  s.Print(prompt);
  std::string text;
  for (;;) {
    const std::string key = m.keyboard().Inkey();
    if (key.empty()) {
      m.Idle();
      continue;
    }
    if (key.size() != 1) continue;  // extended keys do not edit a typed line
    const char c = key[0];
    if (c == kEnter) break;
    if (c == kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      // Back over the character: the echo moved the cursor one column on.
      const int col = s.cursor_col() > 1 ? s.cursor_col() - 1 : 1;
      const int row = s.cursor_row();
      s.Locate(row, col);
      s.Print(" ");
      s.Locate(row, col);
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || text.size() >= kMaxInput) continue;
    text += c;
    s.Print(std::string(1, c));
  }
  s.Print("", true);
  return text;
}

}  // namespace ds
