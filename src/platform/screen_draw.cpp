// Points, styled lines, boxes and elliptic arcs on the active page, clipped to the view.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>

#include "platform/errors.h"
#include "platform/screen.h"

namespace ds::platform {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

void Screen::PSet(int x, int y, int attr) {
  RequireGraphics();
  Plot(x, y, ClampAttr(attr));
  RestoreAdapter();
  Changed();
}

int Screen::Point(int x, int y) const {
  RequireGraphics();
  if (x < 0 || y < 0 || x >= width() || y >= height()) return -1;
  return active().pixels[static_cast<std::size_t>(y) * 640 + x];
}

// Bresenham from the first point to the second, the error starting at half the major
// length; bit counts down from 15 and carries on between the parts of one statement.
void Screen::LineStyled(int x1, int y1, int x2, int y2, std::uint8_t attr, std::uint16_t style,
                        int& bit) {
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

void Screen::SolidLine(int x1, int y1, int x2, int y2, std::uint8_t attr) {
  // The same pixels as LineStyled without its per-pixel tests: both ends lie in the view,
  // so every pixel between them does. After i major steps the walk has taken
  // ceil((i * minor - major / 2) / major) minor steps; that count is found by a multiply
  // with the reciprocal, exact for lines of screen size (i * minor + major < 2^19 and
  // major < 2^10 keep the product's error below one), so no pixel waits on the last.
  const int dx = std::abs(x2 - x1);
  const int dy = std::abs(y2 - y1);
  const std::ptrdiff_t sx = x2 >= x1 ? 1 : -1;
  const std::ptrdiff_t sy = y2 >= y1 ? 640 : -640;
  const bool x_major = dx >= dy;
  const auto major = static_cast<std::uint32_t>(x_major ? dx : dy);
  const auto minor = static_cast<std::uint32_t>(x_major ? dy : dx);
  const std::ptrdiff_t major_step = x_major ? sx : sy;
  const std::ptrdiff_t minor_step = x_major ? sy : sx;
  std::uint8_t* const start = active().pixels.data() + static_cast<std::ptrdiff_t>(y1) * 640 + x1;
  if (major == 0) {
    *start = attr;
    return;
  }
  const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + major - 1) / major;
  std::uint32_t acc = major - major / 2 - 1;
  std::ptrdiff_t along = 0;
  for (std::uint32_t i = 0; i <= major; ++i) {
    const auto carries = static_cast<std::ptrdiff_t>((std::uint64_t{acc} * reciprocal) >> 32);
    start[along + carries * minor_step] = attr;
    along += major_step;
    acc += minor;
  }
}

void Screen::Line(int x1, int y1, int x2, int y2, int attr, std::uint16_t style) {
  RequireGraphics();
  const std::uint8_t a = ClampAttr(attr);
  if (style == 0xFFFF && InView(x1, y1) && InView(x2, y2)) {
    SolidLine(x1, y1, x2, y2, a);
  } else {
    int bit = 15;
    LineStyled(x1, y1, x2, y2, a, style, bit);
  }
  RestoreAdapter();
  Changed();
}

void Screen::Box(int x1, int y1, int x2, int y2, int attr, std::uint16_t style) {
  RequireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const std::uint8_t a = ClampAttr(attr);
  int bit = 15;
  // One walk round the outline, each pixel once, the pattern running on past the corners:
  // top left to right, right side down, bottom right to left, left side up.
  if (x1 == x2 || y1 == y2) {
    LineStyled(x1, y1, x2, y2, a, style, bit);
  } else {
    LineStyled(x1, y1, x2, y1, a, style, bit);
    if (y2 - y1 > 1) LineStyled(x2, y1 + 1, x2, y2 - 1, a, style, bit);
    LineStyled(x2, y2, x1, y2, a, style, bit);
    if (y2 - y1 > 1) LineStyled(x1, y2 - 1, x1, y1 + 1, a, style, bit);
  }
  RestoreAdapter();
  Changed();
}

void Screen::FillBox(int x1, int y1, int x2, int y2, int attr) {
  RequireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, view_x1_);
  x2 = std::min(x2, view_x2_);
  y1 = std::max(y1, view_y1_);
  y2 = std::min(y2, view_y2_);
  const std::uint8_t a = ClampAttr(attr);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) active().pixels[static_cast<std::size_t>(y) * 640 + x] = a;
  }
  RestoreAdapter();
  Changed();
}

void Screen::Circle(int cx, int cy, int radius, int attr, double start, double end, double aspect) {
  RequireGraphics();
  if (radius < 0 || !std::isfinite(start) || !std::isfinite(end) || std::abs(start) > kTwoPi ||
      std::abs(end) > kTwoPi || !std::isfinite(aspect)) {
    throw RunError(ErrorCode::kIllegalFunctionCall, "circle");
  }
  if (aspect < 0) aspect = (4.0 / 3.0) * height() / width();
  long rx = radius;
  long ry = radius;
  if (aspect < 1.0) {
    ry = std::lround(radius * aspect);
  } else if (aspect > 1.0) {
    rx = std::lround(radius / aspect);
  }
  const std::uint8_t a = ClampAttr(attr);
  const bool radius_to_start = start < 0;
  const bool radius_to_end = end < 0;
  start = std::abs(start);
  end = std::abs(end);
  const bool full = start == 0.0 && end >= kTwoPi - 1e-9;
  // A pixel belongs to the arc when its angle in the ellipse's own parameter lies between
  // start and end (an end below the start wraps through 0).
  auto on_arc = [&](long dx, long dy_up) {
    if (full) return true;
    double t = std::atan2(static_cast<double>(dy_up) * static_cast<double>(std::max(rx, 1L)),
                          static_cast<double>(dx) * static_cast<double>(std::max(ry, 1L)));
    if (t < 0) t += kTwoPi;
    constexpr double kEps = 1e-9;
    if (start <= end) return t >= start - kEps && t <= end + kEps;
    return t >= start - kEps || t <= end + kEps;
  };
  auto plot4 = [&](long x, long y) {
    const long xs[2] = {x, -x};
    const long ys[2] = {y, -y};
    for (long px : xs) {
      for (long py : ys) {
        if (on_arc(px, py)) Plot(static_cast<int>(cx + px), static_cast<int>(cy - py), a);
      }
    }
  };
  if (rx == 0 || ry == 0) {
    for (long x = 0; x <= rx; ++x) plot4(x, 0);
    for (long y = 0; y <= ry; ++y) plot4(0, y);
  } else {
    // Midpoint ellipse, both regions, decision values scaled by 4 to stay integral.
    const long long a2 = static_cast<long long>(rx) * rx;
    const long long b2 = static_cast<long long>(ry) * ry;
    long long x = 0;
    long long y = ry;
    long long d = 4 * b2 - 4 * a2 * ry + a2;
    while (b2 * x < a2 * y) {
      plot4(static_cast<long>(x), static_cast<long>(y));
      ++x;
      if (d < 0) {
        d += 4 * b2 * (2 * x + 1);
      } else {
        --y;
        d += 4 * b2 * (2 * x + 1) - 8 * a2 * y;
      }
    }
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
      plot4(static_cast<long>(x), static_cast<long>(y));
      --y;
      if (d > 0) {
        d += 4 * a2 * (1 - 2 * y);
      } else {
        ++x;
        d += 8 * b2 * x + 4 * a2 * (1 - 2 * y);
      }
    }
  }
  auto end_point = [&](double angle, int& x, int& y) {
    x = cx + static_cast<int>(std::lround(static_cast<double>(rx) * std::cos(angle)));
    y = cy - static_cast<int>(std::lround(static_cast<double>(ry) * std::sin(angle)));
  };
  if (!full) {
    // The ends themselves, which the angle test can miss by rounding.
    int x = 0;
    int y = 0;
    end_point(start, x, y);
    Plot(x, y, a);
    if (radius_to_start) {
      int bit = 15;
      LineStyled(cx, cy, x, y, a, 0xFFFF, bit);
    }
    end_point(end, x, y);
    Plot(x, y, a);
    if (radius_to_end) {
      int bit = 15;
      LineStyled(cx, cy, x, y, a, 0xFFFF, bit);
    }
  }
  RestoreAdapter();
  Changed();
}

}  // namespace ds::platform
