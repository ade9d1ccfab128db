// The text overlay: cursor, printing through the character generator, scrolling.
#include <algorithm>

#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/screen.h"

namespace ds::platform {

namespace {

// Rows and columns count from 1, so the index (row - 1) * 80 + col - 1 used below runs from 0 at
// (1, 1) to 1999 at (25, 80).
void CheckCell(int row, int col) {
  if (row < 1 || row > 25 || col < 1 || col > 80) {
    throw RunError(ErrorCode::kIllegalFunctionCall, "text position");
  }
}

}  // namespace

// Blink goes to bit 7, the background to bits 4-6 and the foreground's low four bits to the
// bottom: fg_ 20 with bg_ 1 gives 0x80 | 0x10 | 0x04 = 0x94.
std::uint8_t Screen::TextAttr() const {
  // Colours 16..31 are the blinking foregrounds.
  return static_cast<std::uint8_t>(((fg_ & 0x10) ? 0x80 : 0) | ((bg_ & 7) << 4) | (fg_ & 0x0F));
}

void Screen::Locate(int row, int col) {
  // Checked before the stores, so a rejected position leaves the cursor where it was.
  CheckCell(row, col);
  row_ = row;
  col_ = col;
}

std::uint8_t Screen::CharAt(int row, int col) const {
  CheckCell(row, col);
  return active().chars[(row - 1) * 80 + col - 1];
}

std::uint8_t Screen::AttrAt(int row, int col) const {
  CheckCell(row, col);
  return active().text_attrs[(row - 1) * 80 + col - 1];
}

// Does no range check of its own: the cell must already be valid, as Print's cursor is.
void Screen::DrawChar(int row, int col, std::uint8_t ch) {
  Page& page = active();
  const int cell = (row - 1) * 80 + col - 1;
  page.chars[cell] = ch;
  if (mode_ == 0) {
    page.text_attrs[cell] = TextAttr();
    return;
  }
  const std::uint8_t fg = ClampAttr(-1);
  page.text_attrs[cell] = fg;
  const int h = cell_height();
  const std::uint8_t* glyph = h == 8 ? &kFont8x8[ch * 8] : &kFont8x14[ch * 14];
  for (int y = 0; y < h; ++y) {
    // One byte per pixel, 640 to a line: row 2, column 3 with 14-line cells starts at 14 * 640 +
    // 16 = 8976.
    std::uint8_t* out =
        &page.pixels[static_cast<std::size_t>((row - 1) * h + y) * 640 + (col - 1) * 8];
    // The high bit is the leftmost pixel. Clear bits write 0, which erases the character drawn
    // there before.
    for (int x = 0; x < 8; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? fg : 0;
  }
}

void Screen::Scroll() {
  Page& page = active();
  std::copy(page.chars.begin() + 80, page.chars.end(), page.chars.begin());
  std::fill(page.chars.end() - 80, page.chars.end(), 0);
  std::copy(page.text_attrs.begin() + 80, page.text_attrs.end(), page.text_attrs.begin());
  std::fill(page.text_attrs.end() - 80, page.text_attrs.end(), mode_ == 0 ? TextAttr() : 0);
  if (mode_ != 0) {
    const std::size_t row_bytes = static_cast<std::size_t>(cell_height()) * 640;
    const std::size_t screen_bytes = static_cast<std::size_t>(height()) * 640;
    // Stops at the mode's own height, not at the end of the buffer.
    std::copy(page.pixels.begin() + row_bytes, page.pixels.begin() + screen_bytes,
              page.pixels.begin());
    std::fill(page.pixels.begin() + screen_bytes - row_bytes, page.pixels.begin() + screen_bytes,
              0);
  }
}

// The cursor wraps as soon as column 80 is written, scrolling if that was row 25, so it stays on a
// valid cell for the next DrawChar.
void Screen::Print(std::string_view text, bool line_end) {
  // Every byte is a glyph: the programs print code 16 and the box characters as such.
  for (char c : text) {
    DrawChar(row_, col_, static_cast<std::uint8_t>(c));
    if (col_ < 80) {
      ++col_;
    } else if (row_ < 25) {
      col_ = 1;
      ++row_;
    } else {
      Scroll();
      col_ = 1;
    }
  }
  if (line_end) {
    col_ = 1;
    if (row_ < 25) {
      ++row_;
    } else {
      Scroll();
    }
  }
  if (mode_ != 0) RestoreAdapter();
  Changed();
}

}  // namespace ds::platform
