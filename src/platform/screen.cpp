// Modes, palette, colours, view, pages and the rendering of the visible page.
#include "platform/screen.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/fonts.h"

namespace ds::platform {

namespace {

// Serves twice: as the starting palette of modes 0 and 9, and in Render as the translation from a
// 0..15 colour to an EGA colour number for modes 2 and 8.
constexpr std::array<int, 16> kEgaDefault = {0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};

[[noreturn]] void Illegal(const char* what) {
  throw RunError(ErrorCode::kIllegalFunctionCall, what);
}

// EGA colour number: b0..b2 blue, green, red at two thirds; b3..b5 the same at one third.
Rgb EgaColour(int c) {
  // Each channel adds its two bits, giving 0, 0x55, 0xAA or 0xFF. Colour 20 has b2 and b4 set, so
  // red is 0xAA, green 0x55 and blue 0.
  auto level = [c](int primary, int secondary) {
    return static_cast<std::uint8_t>(((c >> primary) & 1) * 0xAA + ((c >> secondary) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// Mode 10's pseudo-colours as (first phase, second phase) levels: 0 off, 1 on, 2 high.
constexpr std::array<std::array<int, 2>, 9> kMonoPseudo = {
    {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}};

Rgb MonoLevel(int level) {
  const std::uint8_t v = level == 0 ? 0 : level == 1 ? 0xAA : 0xFF;
  return Rgb{v, v, v};
}

}  // namespace

Screen::Screen() {
  // The buffers get the size of the tallest mode once; SetMode only clears them, so this must come
  // first.
  for (auto& page : pages_) page.pixels.assign(640 * 350, 0);
  SetMode(0);
}

int Screen::width() const { return 640; }
int Screen::height() const { return mode_ == 2 || mode_ == 8 ? 200 : 350; }
int Screen::cell_height() const { return mode_ == 2 || mode_ == 8 ? 8 : 14; }

// The counts must stay powers of two, because ClampAttr uses count - 1 as a bit mask.
int Screen::attributes() const {
  switch (mode_) {
    case 2: return 2;
    case 10: return 4;
    default: return 16;
  }
}

int Screen::pages() const { return mode_ == 2 || mode_ == 10 ? 1 : 2; }

void Screen::SetMode(int mode) {
  // Checked before anything is changed, so a refused mode leaves the screen as it was.
  if (mode != 0 && mode != 2 && mode != 8 && mode != 9 && mode != 10) Illegal("screen mode");
  // Set ahead of the rest because ViewOff and ResetPalette take their limits and defaults from
  // mode_.
  mode_ = mode;
  for (auto& page : pages_) {
    std::fill(page.pixels.begin(), page.pixels.end(), 0);
    page.chars.fill(0);
    page.text_attrs.fill(0);
  }
  active_ = visual_ = 0;
  row_ = col_ = 1;
  bg_ = 0;
  fg_ = mode == 0 ? 7 : mode == 2 ? 1 : mode == 10 ? 3 : 15;
  if (mode == 0) {
    for (auto& page : pages_) page.text_attrs.fill(TextAttr());
  }
  // The low four bits pick mode 2's lit colour: 15 leads to EGA colour 63, full white.
  colour_select_ = 0x0F;
  ViewOff();
  RestoreAdapter();
  // Reset here separately, since RestoreAdapter returns early when no register write was flagged
  // and does not touch the indexes or latches.
  seq_index_ = gc_index_ = 0;
  latch_.fill(0);
  ResetPalette();
}

// What a palette entry means depends on the mode: an on/off flag in mode 2, an index into
// kEgaDefault in mode 8, an index into kMonoPseudo in mode 10, and an EGA colour number otherwise.
// Render decodes it the same way.
void Screen::ResetPalette() {
  palette_.fill(0);
  switch (mode_) {
    case 2: palette_[1] = 1; break;
    case 8:
      for (int i = 0; i < 16; ++i) palette_[i] = i;
      break;
    // Attribute 1 is steadily on, 2 alternates between off and on with the blink phase, and 3 is
    // steadily high.
    case 10: palette_ = {0, 4, 1, 8}; break;
    default: palette_ = kEgaDefault; break;
  }
  Changed();
}

void Screen::Palette(int attr, int colour) {
  // These limits also keep Render's lookups in bounds: 15 for the sixteen default colours, 8 for
  // the nine pseudo-colours.
  int max_colour = 63;
  switch (mode_) {
    case 2: max_colour = 1; break;
    case 8: max_colour = 15; break;
    case 10: max_colour = 8; break;
    default: break;
  }
  if (attr < 0 || attr >= attributes() || colour < 0 || colour > max_colour) {
    Illegal("palette");
  }
  palette_[attr] = colour;
  Changed();
}

// A bg of -1 means that no background was given, and the present one stays.
void Screen::Color(int fg, int bg) {
  switch (mode_) {
    case 0:
      if (fg < 0 || fg > 31 || bg < -1 || bg > 15) Illegal("color");
      fg_ = fg;
      if (bg >= 0) bg_ = bg;
      break;
    case 2:
      // The two-colour mode has no background choice; its foreground is the register's.
      if (fg < 0 || fg > 15 || bg != -1) Illegal("color");
      // Only the low four bits are replaced; the high four keep what was last set.
      SetColourSelect(static_cast<std::uint8_t>((colour_select_ & 0xF0) | fg));
      break;
    default:
      if (fg < 0 || fg >= attributes() || bg < -1) Illegal("color");
      // In graphics modes the background is the palette entry of attribute 0, so pixels already
      // drawn with 0 change too. Palette checks the upper limit, and a refusal there leaves fg_
      // unchanged.
      if (bg >= 0) Palette(0, bg);
      fg_ = fg;
      break;
  }
  Changed();
}

void Screen::SetColourSelect(std::uint8_t value) {
  colour_select_ = value;
  Changed();
}

void Screen::RequireGraphics() const {
  if (mode_ == 0) Illegal("graphics in text mode");
}

void Screen::RestoreAdapter() {
  // Does nothing unless adapter_written_ is set, so repeated calls cost little.
  if (!adapter_written_) return;
  adapter_written_ = false;
  seq_.fill(0);
  gc_.fill(0);
  seq_[2] = 0x0F;  // map mask: all planes
  gc_[7] = 0x0F;   // colour don't care: compare all planes
  gc_[8] = 0xFF;   // bit mask: every bit from the data
}

std::uint8_t Screen::ClampAttr(int attr) const {
  // Like the adapter's planes, a colour beyond the mode keeps only the bits it has.
  if (attr < 0) return static_cast<std::uint8_t>(fg_ & (attributes() - 1));
  return static_cast<std::uint8_t>(attr & (attributes() - 1));
}

void Screen::View(int x1, int y1, int x2, int y2) {
  RequireGraphics();
  // The corners may come in either order; once sorted, testing the low ends against 0 and the high
  // ends against the size is enough.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= width() || y2 >= height()) Illegal("view");
  view_x1_ = x1;
  view_y1_ = y1;
  view_x2_ = x2;
  view_y2_ = y2;
}

void Screen::ViewOff() {
  view_x1_ = view_y1_ = 0;
  view_x2_ = width() - 1;
  view_y2_ = height() - 1;
}

// Clears the whole active page whatever the view is, and homes the cursor. The palette, the
// colours and the view stay as set.
void Screen::Cls() {
  Page& page = active();
  std::fill(page.pixels.begin(), page.pixels.end(), 0);
  page.chars.fill(0);
  page.text_attrs.fill(mode_ == 0 ? TextAttr() : 0);
  row_ = col_ = 1;
  RestoreAdapter();
  Changed();
}

void Screen::SetPages(int active_page, int visual_page) {
  // Both numbers are tested before either is stored, so a bad one cannot leave half a change.
  if (active_page < 0 || active_page >= pages() || visual_page < 0 || visual_page >= pages()) {
    Illegal("page");
  }
  active_ = active_page;
  visual_ = visual_page;
  Changed();
}

void Screen::PCopy(int from, int to) {
  if (from < 0 || from >= pages() || to < 0 || to >= pages()) Illegal("pcopy");
  if (from != to) pages_[to] = pages_[from];
  Changed();
}

Frame Screen::Render(bool blink_on) const {
  Frame frame;
  frame.width = width();
  frame.height = height();
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  // The visual page is drawn, so work on a different active page stays unseen until SetPages shows
  // it.
  const Page& page = pages_[visual_];
  switch (mode_) {
    case 2: {
      const Rgb lit = EgaColour(kEgaDefault[colour_select_ & 0x0F]);
      for (int a = 0; a < 2; ++a) frame.colours[a] = palette_[a] ? lit : Rgb{0, 0, 0};
      break;
    }
    case 8:
      for (int a = 0; a < 16; ++a) frame.colours[a] = EgaColour(kEgaDefault[palette_[a]]);
      break;
    case 10:
      // blink_on picks the column: false is the first phase, true the second.
      for (int a = 0; a < 4; ++a) frame.colours[a] = MonoLevel(kMonoPseudo[palette_[a]][blink_on]);
      break;
    default:
      for (int a = 0; a < 16; ++a) frame.colours[a] = EgaColour(palette_[a]);
      break;
  }
  if (mode_ != 0) {
    // Page and frame both have rows of 640, so in the 200-line modes the first 128000 pixels of
    // the larger page buffer are exactly the visible rows.
    std::copy_n(page.pixels.begin(), frame.pixels.size(), frame.pixels.begin());
    return frame;
  }
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const std::uint8_t ch = page.chars[row * 80 + col];
      const std::uint8_t attr = page.text_attrs[row * 80 + col];
      // Three bits only, since bit 7 of the attribute marks blinking; text backgrounds therefore
      // run from 0 to 7.
      const std::uint8_t bg = (attr >> 4) & 7;
      // A blinking character shows as its background in the dark phase.
      const std::uint8_t fg = (attr & 0x80) && !blink_on ? bg : attr & 0x0F;
      for (int y = 0; y < 14; ++y) {
        const std::uint8_t bits = kFont8x14[ch * 14 + y];
        std::uint8_t* out = &frame.pixels[static_cast<std::size_t>(row * 14 + y) * 640 + col * 8];
        // The font's highest bit is the leftmost pixel.
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  return frame;
}

}  // namespace ds::platform
