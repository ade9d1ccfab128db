// The display adapter: graphics modes 2, 8, 9 and 10 and the 80-column text mode, with
// the text overlay, two pages, the palette and the display memory the programs poke.
// Backend-independent: the windowed and headless backends only show what this holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ds::platform {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

enum class PutAction { kXor, kPset, kPreset, kAnd, kOr };

// One finished picture of the visible page: palette indices (attributes) per pixel and the
// colours they show as now. Mode 10's blinking pseudo-colours are resolved by blink_on.
struct Frame {
  int width = 640;
  int height = 350;
  std::vector<std::uint8_t> pixels;  // width * height attributes
  std::array<Rgb, 16> colours{};     // attribute -> colour as shown
};

class Screen {
 public:
  Screen();

  // SCREEN n: 0 (80x25 text), 2, 8, 9 or 10. Clears both pages, resets palette, colours,
  // view and text cursor. Any other mode raises error 5.
  void SetMode(int mode);
  int mode() const { return mode_; }
  int width() const;        // 640
  int height() const;       // 200 or 350 (text mode: 25 rows of the 8x14 cell, 350)
  int cell_height() const;  // 8 in the 200-line modes, 14 otherwise
  int attributes() const;   // 2, 16, 16 or 4

  // PALETTE with no arguments: the mode's default palette.
  void ResetPalette();
  // PALETTE attr, colour: colour is an EGA colour 0..63 (mode 9), a pseudo-colour 0..8
  // (mode 10), 0..15 (mode 8) or 0..1 (mode 2). Out of range raises error 5.
  void Palette(int attr, int colour);
  // COLOR fg[, bg]: in modes 9/10 bg is a colour put into palette entry 0; in mode 2 fg
  // selects the colour-select register's foreground.
  void Color(int fg, int bg = -1);
  int foreground() const { return fg_; }
  // OUT 3D9h: the colour-select register of mode 2 (bits 0-3 the foreground colour).
  void SetColourSelect(std::uint8_t value);

  // Text overlay. Rows 1..25, columns 1..80 (error 5 outside). Print writes at the text
  // cursor in the current foreground over background 0; a text that passes column 80
  // wraps; a line end moves to column 1 of the next row; the screen scrolls only when a
  // character is written at row 25 column 80 or a line end is printed on row 25.
  void Locate(int row, int col);
  void Print(std::string_view text, bool line_end = false);
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  // The character last printed at (row, col), as the .txt dump shows it (0 = never written).
  std::uint8_t CharAt(int row, int col) const;
  // Text mode only: the attribute byte at (row, col).
  std::uint8_t AttrAt(int row, int col) const;

  // Graphics on the active page. Coordinates are absolute pixels; drawing is clipped to the
  // view. attr < 0 means the current foreground.
  void PSet(int x, int y, int attr = -1);
  int Point(int x, int y) const;  // -1 outside the screen
  // LINE with a 16-bit style: bit 15 for the first pixel, one bit a pixel along the major
  // axis, restarting with every call. Drawn from (x1, y1) to (x2, y2).
  void Line(int x1, int y1, int x2, int y2, int attr = -1, std::uint16_t style = 0xFFFF);
  // LINE ..., B: the rectangle outline.
  void Box(int x1, int y1, int x2, int y2, int attr = -1, std::uint16_t style = 0xFFFF);
  // LINE ..., BF.
  void FillBox(int x1, int y1, int x2, int y2, int attr = -1);
  // CIRCLE: radius, colour, start and end angle in radians (counter-clockwise from east,
  // negative draws the radius line too, |a| > 2 pi raises error 5), aspect (y/x); a
  // negative aspect means the mode's default.
  void Circle(int cx, int cy, int radius, int attr = -1, double start = 0.0,
              double end = 6.283185307179586, double aspect = -1.0);
  // VIEW SCREEN (x1,y1)-(x2,y2) / VIEW: the clipping rectangle in absolute coordinates.
  void View(int x1, int y1, int x2, int y2);
  void ViewOff();
  // CLS: the whole active page to background (text grid blanked too).
  void Cls();

  // GET/PUT block images in the runtime's layout: word 0 width in bits (x bits per pixel per
  // plane), word 1 height, then rows padded to bytes, planes row by row, high bit leftmost.
  // The rectangle must lie on the screen (error 5 otherwise).
  std::vector<std::int16_t> Get(int x1, int y1, int x2, int y2) const;
  // Words needed for Get of a w x h rectangle in the current mode.
  std::size_t ImageWords(int w, int h) const;
  void Put(int x, int y, std::span<const std::int16_t> image, PutAction action = PutAction::kXor);

  // Video pages (two in modes 8 and 9, one in modes 2 and 10; others raise error 5).
  void SetPages(int active, int visual);
  int active_page() const { return active_; }
  int visual_page() const { return visual_; }
  void PCopy(int from, int to);

  // Display memory as the adapter presents it: segment B800h in mode 2 (80 bytes a row,
  // even rows at 0000h, odd rows at 2000h, high bit leftmost), A000h in the EGA modes
  // (80 bytes a row per plane; reads through the read-map select, writes through the
  // map mask, data-rotate function and bit mask with the latches, as the EGA does).
  std::uint8_t Peek(std::uint16_t segment, std::uint16_t offset);
  void Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  // OUT/INP on the sequencer (3C4h/3C5h), graphics controller (3CEh/3CFh) and 3D9h.
  void Out(std::uint16_t port, std::uint8_t value);
  std::uint8_t In(std::uint16_t port);
  // The whole memory image of the active page as BSAVE writes it (16384 bytes in mode 2;
  // for EGA modes one plane of 28000 bytes at 350 lines) and its reverse.
  std::vector<std::uint8_t> MemoryImage(int plane = 0) const;
  void LoadMemoryImage(std::span<const std::uint8_t> bytes, int plane = 0);

  // For backends: the visible page as it shows now. blink_on selects the blinking phase of
  // mode 10's pseudo-colours and of text-mode blinking.
  Frame Render(bool blink_on = true) const;
  // A counter that changes whenever anything visible may have changed.
  std::uint64_t generation() const { return generation_; }

  // Number of video pages of the current mode.
  int pages() const;

 private:
  struct Page {
    std::vector<std::uint8_t> pixels;  // 640 x 350 attributes
    std::array<std::uint8_t, 25 * 80> chars{};
    std::array<std::uint8_t, 25 * 80> text_attrs{};
  };
  Page& active() { return pages_[active_]; }
  const Page& active() const { return pages_[active_]; }
  void Changed() { ++generation_; }
  void RequireGraphics() const;
  // The drawing services program the adapter's registers for themselves and leave them as
  // the BIOS sets them, so a later POKE finds the plain write mode.
  void RestoreAdapter();
  std::uint8_t ClampAttr(int attr) const;
  bool InView(int x, int y) const {
    return x >= view_x1_ && x <= view_x2_ && y >= view_y1_ && y <= view_y2_;
  }
  void Plot(int x, int y, std::uint8_t attr) {
    if (InView(x, y)) active().pixels[static_cast<std::size_t>(y) * 640 + x] = attr;
  }
  void LineStyled(int x1, int y1, int x2, int y2, std::uint8_t attr, std::uint16_t style, int& bit);
  void SolidLine(int x1, int y1, int x2, int y2, std::uint8_t attr);
  void DrawChar(int row, int col, std::uint8_t ch);
  void Scroll();
  std::uint8_t TextAttr() const;
  // Display memory: planes of the EGA modes and the interleaved two-colour buffer.
  int plane_count() const;
  bool PlaneBit(std::uint8_t attr, int plane) const;
  std::uint8_t PlaneByte(const Page& page, int row, int byte, int plane) const;
  void SetPlaneByte(Page& page, int row, int byte, int plane, std::uint8_t value);
  std::uint8_t PeekEga(std::uint16_t offset);
  void PokeEga(std::uint16_t offset, std::uint8_t value);
  Page* EgaPage(std::uint16_t offset, int& row, int& byte);

  int mode_ = 0;
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int col_ = 1;
  int active_ = 0;
  int visual_ = 0;
  std::array<Page, 2> pages_;
  std::array<int, 16> palette_{};
  std::uint8_t colour_select_ = 0x0F;
  int view_x1_ = 0, view_y1_ = 0, view_x2_ = 639, view_y2_ = 349;
  // EGA registers.
  std::uint8_t seq_index_ = 0, gc_index_ = 0;
  std::array<std::uint8_t, 8> seq_{};
  std::array<std::uint8_t, 16> gc_{};
  // A register was written since the last RestoreAdapter: every drawing call restores
  // them, and most find nothing to restore.
  bool adapter_written_ = true;
  std::array<std::uint8_t, 4> latch_{};
  std::uint64_t generation_ = 0;
};

}  // namespace ds::platform
