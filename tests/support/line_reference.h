// The screen's line walk as first written: one pixel at a time with the style bit, the
// bit count and the view tested for every pixel. The tests hold Screen::Line to it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ds::line_reference {

struct Plane {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 350);
  int view_x1 = 0, view_y1 = 0, view_x2 = 639, view_y2 = 349;

  void Plot(int x, int y, std::uint8_t attr) {
    if (x >= view_x1 && x <= view_x2 && y >= view_y1 && y <= view_y2)
      pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] = attr;
  }
  void Line(int x1, int y1, int x2, int y2, std::uint8_t attr, std::uint16_t style) {
    int bit = 15;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const int major = x_major ? dx : dy;
    const int minor = x_major ? dy : dx;
    int error = major / 2;
    int x = x1;
    int y = y1;
    for (int i = 0; i <= major; ++i) {
      if (style & (1u << bit)) Plot(x, y, attr);
      bit = (bit + 15) % 16;
      if (x_major) {
        x += sx;
      } else {
        y += sy;
      }
      error -= minor;
      if (error < 0) {
        error += major;
        if (x_major) {
          y += sy;
        } else {
          x += sx;
        }
      }
    }
  }
};

}  // namespace ds::line_reference
