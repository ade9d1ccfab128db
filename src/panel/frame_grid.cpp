#include "panel/frame_grid.h"

#include <cmath>

#include "platform/runtime.h"

namespace ds {

namespace {

// Graphics coordinates are singles rounded as the runtime rounds; far-off values are
// left out rather than overflow.
bool ToPixel(Single v, int& out) {
  if (!std::isfinite(v) || v < -32768 || v > 32767) return false;
  out = rt::CInt(v);
  return true;
}

constexpr std::uint16_t kDotted = 0x8888;

}  // namespace

void DrawFrame(Panel& panel, Single gridcx, Single gridcy) {
  SharedBlock& b = panel.b;
  platform::Screen& s = panel.m.screen();
  const int c = rt::CInt(1 - b.BORDER);
  s.Box(0, b.SCRH + 1, b.SCRW + 1, 0, c);
  if (b.GRIDON == 1) DrawGrid(panel, gridcx, gridcy);
  for (int k = 1; k <= b.FRAMEW; ++k) {
    int x = 0;
    if (!ToPixel(rt::Int((b.SCRW + 1) * static_cast<Single>(k) / b.FRAMEW) + 1, x)) break;
    s.PSet(x, 1, c);
    s.PSet(x, b.SCRH, c);
  }
  for (int k = 1; k <= b.FRAMEH; ++k) {
    int y = 0;
    if (!ToPixel(b.SCRH - b.SCRH * static_cast<Single>(k) / b.FRAMEH, y)) break;
    s.PSet(2, y, c);
    s.PSet(b.SCRW - 1, y, c);
  }
}

void DrawGrid(Panel& panel, Single gridcx, Single gridcy) {
  SharedBlock& b = panel.b;
  platform::Screen& s = panel.m.screen();
  // The grid command refuses intervals below one pixel; a spacing that was never set
  // (0, or a grid wider than the screen has pixels) draws nothing.
  auto usable = [](Single cells, int pixels) {
    return std::isfinite(cells) && cells > 0 && cells <= pixels + 1;
  };
  auto frac = [](Single v) { return v - rt::Int(v); };
  const bool dotted = b.DOTTED == 1;
  const int colour = dotted ? 1 : rt::CInt(b.TEMPCOL);
  if (usable(gridcx, b.SCRW) && b.GRIDNX != 0) {
    const Single fx = frac(b.XMIN / b.GRIDNX);
    for (int k = 1; k <= fx + gridcx; ++k) {
      int px = 0;
      if (!ToPixel(rt::Int((b.SCRW + 1) * (k - fx) / gridcx), px)) continue;
      if (dotted) {
        s.Line(px + 1, 0, px + 1, b.SCRH, 1, kDotted);
      } else {
        s.Line(px, 1, px, b.SCRH, colour);
      }
    }
  }
  if (usable(gridcy, b.SCRH) && b.GRIDNY != 0) {
    const Single fy = frac(b.YMIN / b.GRIDNY);
    for (int k = 1; k <= fy + gridcy; ++k) {
      int py = 0;
      if (!ToPixel(b.SCRH - b.SCRH * (k - fy) / gridcy, py)) continue;
      if (dotted) {
        s.Line(1, py, b.SCRW, py, 1, kDotted);
      } else {
        s.Line(0, py, b.SCRW - 3, py, colour);
      }
    }
  }
}

}  // namespace ds
