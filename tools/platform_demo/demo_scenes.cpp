#include "demo_scenes.h"

#include <numbers>
#include <string>

namespace ds::demo {

namespace {

using platform::PutAction;
using platform::Screen;

constexpr double kPi = std::numbers::pi;

void CharacterSet(Screen& s, int first_row) {
  for (int code = 0; code < 256; ++code) {
    s.Locate(first_row + code / 64, 1 + (code % 64));
    s.Print(std::string(1, static_cast<char>(code)));
  }
}

void TextMode(Screen& s) {
  s.Color(15, 1);
  s.Locate(1, 1);
  s.Print(" TEXT MODE 80x25 " + std::string(63, ' '));
  s.Color(7, 0);
  CharacterSet(s, 3);
  for (int c = 0; c < 16; ++c) {
    s.Color(c < 8 ? 15 : c, c < 8 ? c : 0);
    s.Locate(9, 1 + c * 5);
    s.Print(" " + std::to_string(c) + (c < 10 ? "  " : " "));
  }
  s.Color(31, 4);
  s.Locate(11, 1);
  s.Print("blinking");
  s.Color(14, 0);
  s.Locate(12, 30);
  s.Print("A L L   D O N E");
  s.Color(10, 0);
  s.Locate(25, 1);
  s.Print("\x10 menu mark, the last row is written up to column 79");
}

void Graphics(Screen& s, int mode) {
  const int h = s.height();
  const int colours = s.attributes();
  auto y = [h](int y350) { return y350 * h / 350; };
  auto colour = [colours](int i) { return 1 + i % (colours - 1); };

  if (mode == 2) s.Color(11);  // the colour-select register tints the foreground
  if (mode == 9) s.Palette(4, 36);
  if (mode == 10) s.Palette(2, 2);  // blink off -> high

  s.Locate(1, 1);
  s.Print("MODE " + std::to_string(mode) + "  lines, boxes, arcs, blocks, pages");
  CharacterSet(s, 2);

  // Styled lines, the pattern restarting at every line.
  const std::array<std::uint16_t, 6> styles = {0xFFFF, 0xAAAA, 0xF0F0, 0xFF00, 0x8888, 0xE4E4};
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const int yy = y(100) + static_cast<int>(i) * y(12);
    s.Line(8, yy, 200, yy, colour(static_cast<int>(i)), styles[i]);
  }
  for (int i = 0; i < 8; ++i) s.Line(8, y(345), 8 + i * 28, y(180), colour(i));

  // Boxes: outline, styled outline and a swatch of every attribute.
  s.Box(220, y(100), 330, y(170), colour(0));
  s.Box(226, y(106), 324, y(164), colour(1), 0xCCCC);
  const int swatch = 300 / colours;
  for (int a = 0; a < colours; ++a) {
    s.FillBox(220 + a * swatch, y(180), 220 + (a + 1) * swatch - 2, y(200), a);
    s.Box(220 + a * swatch, y(180), 220 + (a + 1) * swatch - 2, y(200), colours - 1);
  }

  // Circles: round on a 4:3 screen with the default aspect; an arc; a slice; ellipses.
  s.Circle(420, y(140), 40, colour(2));
  s.Circle(420, y(140), 30, colour(3), 0.0, kPi);
  s.Circle(420, y(140), 20, colour(4), -kPi / 4, -1.75 * kPi);
  s.Circle(560, y(140), 60, colour(5), 0.0, 2 * kPi, 0.3);
  s.Circle(560, y(140), 40, colour(6), 0.0, 2 * kPi, 3.0);

  // A view clips the fan of lines to its rectangle.
  s.Box(349, y(209), 451, y(281), colours - 1);
  s.View(350, y(210), 450, y(280));
  for (int i = 0; i < 12; ++i) s.Line(300, y(200) + i * y(10), 500, y(290) - i * y(8), colour(i));
  s.ViewOff();

  // Blocks: the circle copied, then exclusive-or twice over a filled box (once left).
  const auto image = s.Get(378, y(140) - y(45), 462, y(140) + y(45));
  s.Put(470, y(220), image, PutAction::kPset);
  s.FillBox(230, y(220), 320, y(300), colour(7));
  s.Put(240, y(215), image, PutAction::kXor);
  s.Put(240, y(215), image, PutAction::kXor);
  s.Put(250, y(215), image, PutAction::kXor);

  s.Locate(25, 1);
  s.Print("page " + std::to_string(s.active_page()));
  if (s.pages() > 1) {
    // The picture copied to page 1, marked there, and page 1 shown.
    s.PCopy(0, 1);
    s.SetPages(1, 1);
    s.Locate(25, 1);
    s.Print("page 1 (a copy of page 0)");
  }
}

}  // namespace

void DrawDemo(Screen& screen, int mode) {
  screen.SetMode(mode);
  if (mode == 0) {
    TextMode(screen);
  } else {
    Graphics(screen, mode);
  }
}

}  // namespace ds::demo
