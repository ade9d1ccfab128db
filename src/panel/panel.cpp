// The screen set-up and the side-panel services. The answer field and ranges are in
// answer_field.cpp.
#include "panel/panel.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace ds {

namespace {

// The colour range PALETTE accepts in each graphics mode (the attribute range is the
// screen's attribute count).
int MaxColour(int mode) {
  switch (mode) {
    case 2: return 1;
    case 8: return 15;
    case 9: return 63;
    case 10: return 8;
    default: return -1;
  }
}

bool ScaleHidden(const std::string& cmd) {
  return cmd == "W" || cmd == "T" || cmd == "X" || cmd == "P" || cmd == "F" || cmd == "S" ||
         cmd == "H";
}

}  // namespace

void Panel::PrintAt(int row, int col, std::string_view text) {
  m.screen().Locate(row, col);
  m.screen().Print(text);
}

void Panel::SafePalette(int attr, Single colour) {
  // A configuration value the mode cannot show would raise an error at every start; the
  // entry keeps the mode's default instead.
  platform::Screen& s = m.screen();
  const int c = static_cast<int>(colour);
  if (attr < 0 || attr >= s.attributes() || c < 0 || c > MaxColour(s.mode())) return;
  s.Palette(attr, c);
}

int HighlightAttribute(const platform::Screen& s) {
  const int attrs = s.attributes();
  return attrs >= 16 ? 14 : attrs - 1;
}

void DrawUserLines(Panel& p, const std::vector<std::array<double, 4>>& lines, int attr) {
  constexpr int kDrawWidth = 528;
  const SharedBlock& b = p.b;
  platform::Screen& s = p.m.screen();
  auto pixel = [](Single v) {
    return static_cast<int>(std::lround(std::clamp<Single>(v, -32767, 32766)));
  };
  s.View(0, 0, kDrawWidth - 1, std::clamp(static_cast<int>(b.SCRH), 1, s.height()) - 1);
  for (const auto& [x1, y1, x2, y2] : lines)
    s.Line(pixel(ScreenX(b, static_cast<Single>(x1))), pixel(ScreenY(b, static_cast<Single>(y1))),
           pixel(ScreenX(b, static_cast<Single>(x2))), pixel(ScreenY(b, static_cast<Single>(y2))),
           attr);
  s.ViewOff();
}

void Panel::ScreenSetup() {
  platform::Screen& s = m.screen();
  s.SetMode(b.SCRMODE);
  if (s.mode() == 0) return;
  s.ResetPalette();
  const Single kind = b.DISPSET.empty() ? 0 : b.DISPSET[0];
  if (kind < 2) {
    SafePalette(1, b.PALFG);
    SafePalette(0, b.PALBG);
    if (b.FGCOL == 0) b.FGCOL = (kind == 1) ? 1 : 15;
    const int fg = static_cast<int>(b.FGCOL);
    // Mode 2's COLOR picks a colour for its one foreground attribute.
    if (s.mode() == 2 || fg < s.attributes()) s.Color(fg);
    if (BLINKATTR > 0) SafePalette(static_cast<int>(BLINKATTR), BLINKATTR);
  }
  if (kind == 0) SafePalette(8, b.PALHI);
}

void Panel::PanelPrint() {
  const int lines = static_cast<int>(PLINES);
  int row = static_cast<int>(PROW);
  const int col = static_cast<int>(PCOL);
  for (int i = 1; i <= lines && i < static_cast<int>(b.PANEL.size()); ++i, ++row)
    PrintAt(row, col, b.PANEL[static_cast<std::size_t>(i)]);
  PROW = static_cast<Single>(row);
}

void Panel::MenuPanel() {
  PanelClear();
  PrintAt(1, 68, b.PANEL[2]);
  PrintAt(2, 68, "STEP=" + rt::PrintNumber(b.STEP));
  for (int i = 3; i <= 10; ++i) PrintAt(i, 70, b.PANEL[static_cast<std::size_t>(i)]);
  // A blank after a count below 10000 removes the digit a larger count left behind.
  PrintAt(11, 70, " PTS=" + rt::Digits(b.M) + (b.M < 10000 ? " " : ""));
  if (CINCHLTD == 1) PrintAt(20, 67, "  Zerir Oru.");
  if (PARTIAL == 1) PartialPlotNotice();
}

void Panel::BlankPanel() {
  for (int row = 1; row <= 23; ++row) PrintAt(row, 67, rt::Spaces(14));
  // The last cell of the screen stays unwritten, so the screen never scrolls.
  PrintAt(24, 67, rt::Spaces(13));
}

void Panel::PanelClear() {
  if (b.KEEPPANEL == 1) {
    b.KEEPPANEL = 0;
    return;
  }
  b.NEXTMENU = 0;
  BlankPanel();
  ShowScale();
}

void Panel::ShowScale() {
  if (ScaleHidden(b.CMD)) return;
  // Without a frame size there is no scale to show (and nothing to divide by).
  if (b.FRAMEW == 0 || b.FRAMEH == 0) return;
  const Single xs = (b.XMAX - b.XMIN) / b.FRAMEW;
  const Single ys = (b.YMAX - b.YMIN) / b.FRAMEH;
  PrintAt(21, 67, "x1:" + rt::FormatUsing("######.####", xs));
  if (std::fabs(ys - xs) >= 0.0001f)
    PrintAt(22, 67, "y1:" + rt::FormatUsing("######.####", ys));
  else
    PrintAt(21, 67, " ");
}

void Panel::LineClear() {
  LineClear(static_cast<int>(FROMROW), static_cast<int>(TOROW), static_cast<int>(FROMCOL));
}

void Panel::LineClear(int from_row, int to_row, int from_col) {
  FROMROW = static_cast<Single>(from_row);
  TOROW = static_cast<Single>(to_row);
  FROMCOL = static_cast<Single>(from_col);
  for (int row = from_row; row <= to_row; ++row) {
    // Row 25 stops short of column 80: writing the last cell would scroll the screen.
    const int count = 81 - from_col - (row == 25 ? 1 : 0);
    if (count > 0) PrintAt(row, from_col, rt::Spaces(count));
  }
}

void Panel::Pause() {
  if (PAUSELEN > 0) m.Pause(PAUSELEN);
}

void Panel::WaitKey() {
  for (;;) {
    std::string key = m.keyboard().Inkey();
    if (!key.empty()) {
      ANSKEY = std::move(key);
      return;
    }
    m.Idle();
  }
}

void Panel::AlertTune() { m.Play("L6MSO0A+P10L2C+"); }

void Panel::Beep() { m.Sound(800, 0.25 * platform::kTicksPerSecond); }

void Panel::Tone(Single freq_hz, Single len_ticks) {
  // Lengths are multiples of SNDLEN: with audio off (0) they come out 0 and stay silent.
  if (len_ticks <= 0) return;
  m.Sound(freq_hz, len_ticks);
}

void Panel::MaxLimit() {
  AlertTune();
  PrintAt(25, 68, " MAX. LIMIT ");
  Pause(2500);
  PrintAt(25, 69, b.BLANK);
}

void Panel::PartialPlotNotice() {
  Tone(250, 2 * b.SNDLEN);
  Tone(550, 4 * b.SNDLEN);
  PARTIAL = 1;
  PrintAt(24, 68, "Partial Plot");
}

}  // namespace ds
