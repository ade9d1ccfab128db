// What the pen draws: moves through the line type's pattern and the window, arcs as
// chords, labels in the stroke font, and the strokes as a palette picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fonts/stroke_font.h"
#include "plotter_model.h"

namespace vplot {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// The width of a capital H in the stroke font at height 1 and width factor 1: HPGL's
// character width is a capital's, so this turns SI's width into the font's factor.
double CapitalWidth() {
  static const double width = [] {
    double lo = 1e9, hi = -1e9;
    for (const auto& line : ds::fonts::LayOutText("H", {0, 0}, ds::fonts::TextStyle{}))
      for (const auto& p : line) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
    return hi > lo ? hi - lo : 1.0;
  }();
  return width;
}

// Where a stroke's ends lie about the page: a bit for each side it is beyond.
int Outside(const Page& page, double x, double y) {
  return (x < page.x0 ? 1 : 0) | (x > page.x1 ? 2 : 0) | (y < page.y0 ? 4 : 0) |
         (y > page.y1 ? 8 : 0);
}

// Cohen and Sutherland's cut of a stroke to the page: an end beyond a side moves along
// the stroke onto that side, so the side's own coordinate is exact however far off the
// end was; ends on the page stay as given. False when no part of it is on the page.
// The differences are halved so that ends near the largest doubles do not overflow.
bool ClipToPage(const Page& page, Stroke& s) {
  for (double v : {s.x1, s.y1, s.x2, s.y2})
    if (!std::isfinite(v)) return false;
  int out1 = Outside(page, s.x1, s.y1), out2 = Outside(page, s.x2, s.y2);
  // Each pass puts an end on a side, and an end is moved at most once a side.
  for (int pass = 0; pass < 8 && (out1 | out2) != 0; ++pass) {
    if ((out1 & out2) != 0) return false;
    const bool first = out1 != 0;
    const int out = first ? out1 : out2;
    double& x = first ? s.x1 : s.x2;
    double& y = first ? s.y1 : s.y2;
    const double ox = first ? s.x2 : s.x1, oy = first ? s.y2 : s.y1;  // the other end
    const double hx = x / 2 - ox / 2, hy = y / 2 - oy / 2;
    if ((out & 3) != 0 ? hx == 0 : hy == 0) return false;  // ends too close to tell apart
    if ((out & 3) != 0) {
      const double side = (out & 1) != 0 ? page.x0 : page.x1;
      const double r = (side / 2 - ox / 2) / hx;
      y = std::clamp(oy + r * hy + r * hy, std::min(y, oy), std::max(y, oy));
      x = side;
    } else {
      const double side = (out & 4) != 0 ? page.y0 : page.y1;
      const double r = (side / 2 - oy / 2) / hy;
      x = std::clamp(ox + r * hx + r * hx, std::min(x, ox), std::max(x, ox));
      y = side;
    }
    (first ? out1 : out2) = Outside(page, x, y);
  }
  return (out1 | out2) == 0;
}

}  // namespace

void Interpreter::PlotPairs(const std::vector<double>& a) {
  for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
    if (relative_) {
      PenTo(x_ + a[i] * user_.sx, y_ + a[i + 1] * user_.sy, down_);
    } else {
      PenTo(PlotX(a[i]), PlotY(a[i + 1]), down_);
    }
    if (symbol_mode_) ++skipped_["SM"];
  }
}

void Interpreter::PenTo(double x, double y, bool down) {
  if (down && !solid_) {
    Dashed(x_, y_, x, y);
  } else {
    Piece(x_, y_, x, y, down);
  }
  // A pattern starts afresh when the pen next goes down.
  if (!down) {
    pat_i_ = 0;
    pat_off_ = 0;
  }
  x_ = x;
  y_ = y;
}

void Interpreter::Travel(double x, double y) {
  Emit(x_, y_, x, y, false);
  x_ = x;
  y_ = y;
}

void Interpreter::DrawTo(double x, double y) {
  Piece(x_, y_, x, y, true);
  x_ = x;
  y_ = y;
}

// The pattern runs on along the pen-down moves, corners included; its period is the
// given percentage of P1 to P2's diagonal. An adaptive line type (negative) stretches
// the period so that each move holds a whole number of patterns, shifted by half the
// first dash so that both ends are drawn.
void Interpreter::Dashed(double x0, double y0, double x1, double y1) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  if (line_type_ == 0) {
    // Dots only at the points plotted.
    Piece(x0, y0, x1, y1, false);
    Piece(x1, y1, x1, y1, true);
    return;
  }
  double period = lt_length_pct_ / 100 * std::hypot(p2x_ - p1x_, p2y_ - p1y_);
  // A pattern finer than a plotter can draw (or a move beyond any paper) is drawn solid.
  if (!(period > 0) || pattern_.empty() || !std::isfinite(len) || len / period > 1e4) {
    Piece(x0, y0, x1, y1, true);
    return;
  }
  if (len == 0) return;
  if (adaptive_) {
    // Whole patterns, begun and ended with half of the first dash.
    period = len / std::max(1.0, std::round(len / period));
    pat_i_ = 0;
    pat_off_ = pattern_[0] * period / 2;
  }
  const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  double t = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    const double element = pattern_[pat_i_] * period;
    const bool down = pat_i_ % 2 == 0;
    const double rest = element - pat_off_;
    if (rest > 0) {
      const double step = std::min(rest, len - t);
      Piece(x0 + ux * t, y0 + uy * t, x0 + ux * (t + step), y0 + uy * (t + step), down);
      t += step;
      pat_off_ += step;
      if (t >= len * (1 - 1e-12)) {
        if (pat_off_ >= element * (1 - 1e-12)) {
          pat_i_ = (pat_i_ + 1) % pattern_.size();
          pat_off_ = 0;
        }
        return;
      }
    } else if (down && element == 0 && t < len) {
      Piece(x0 + ux * t, y0 + uy * t, x0 + ux * t, y0 + uy * t, true);  // a dot
    }
    pat_i_ = (pat_i_ + 1) % pattern_.size();
    pat_off_ = 0;
  }
}

void Interpreter::Piece(double x0, double y0, double x1, double y1, bool down) {
  if (down && window_) {
    Clipped(x0, y0, x1, y1);
  } else {
    Emit(x0, y0, x1, y1, down);
  }
}

// The window lets the pen draw only inside it; outside, the pen travels up.
void Interpreter::Clipped(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x0 - wx0_, wx1_ - x0, y0 - wy0_, wy1_ - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) t0 = 2;  // parallel to this edge and outside it
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  if (t0 > t1) {
    Emit(x0, y0, x1, y1, false);
    return;
  }
  const double ax = x0 + dx * t0, ay = y0 + dy * t0, bx = x0 + dx * t1, by = y0 + dy * t1;
  Emit(x0, y0, ax, ay, false);
  Emit(ax, ay, bx, by, true);
  Emit(bx, by, x1, y1, false);
}

// RO turns the coordinate system counter-clockwise about the origin.
void Interpreter::Emit(double x0, double y0, double x1, double y1, bool down) {
  if (!down && x0 == x1 && y0 == y1) return;
  auto turn = [&](double& x, double& y) {
    const double u = x, v = y;
    if (rotation_ == 90) x = -v, y = u;
    if (rotation_ == 180) x = -u, y = -v;
    if (rotation_ == 270) x = v, y = -u;
  };
  turn(x0, y0);
  turn(x1, y1);
  if (down) strokes_.push_back({pen_, x0, y0, x1, y1});
  moves_.push_back({pen_, down, x0, y0, x1, y1});
}

// CT 0: the chord is an angle in degrees (5 when not given); CT 1: the most a chord may
// lie from the arc, in user units, turned into the angle that gives it.
double Interpreter::ChordDegrees(double radius_user, double given) const {
  double deg = given != 0 ? std::abs(given) : 5;
  if (chord_mode_ == 1 && given != 0) {
    const double r = std::abs(radius_user);
    deg = r > 0 && std::abs(given) < r ? 2 * std::acos(1 - std::abs(given) / r) * kDegrees : 180;
  }
  return std::clamp(deg, 0.5, 180.0);
}

void Interpreter::Arc(double cx, double cy, double sweep_deg, double chord_deg, bool down) {
  const double ux = UserX(x_), uy = UserY(y_);
  const double r = std::hypot(ux - cx, uy - cy);
  if (r == 0 || sweep_deg == 0) return;
  const double a0 = std::atan2(uy - cy, ux - cx);
  const double sweep = std::clamp(sweep_deg, -360.0, 360.0) / kDegrees;
  // Chords of the whole angle, the last one what is left.
  const double step = std::copysign(chord_deg / kDegrees, sweep);
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep_deg) / chord_deg - 1e-9)));
  for (int k = 1; k <= n; ++k) {
    const double a = k == n ? a0 + sweep : a0 + step * k;
    PenTo(PlotX(cx + r * std::cos(a)), PlotY(cy + r * std::sin(a)), down);
  }
}

void Interpreter::CharacterSize(double& w, double& h) const {
  if (relative_size_) {
    w = sr_w_ / 100 * (p2x_ - p1x_);
    h = sr_h_ / 100 * (p2y_ - p1y_);
  } else {
    const double per_cm = setup_.units_per_in / 2.54;
    w = si_w_cm_ * per_cm;
    h = si_h_cm_ * per_cm;
  }
}

void Interpreter::Direction(double& dx, double& dy) const {
  dx = dir_run_;
  dy = dir_rise_;
  if (relative_dir_) {
    dx *= (p2x_ - p1x_) / 100;
    dy *= (p2y_ - p1y_) / 100;
  }
  const double len = std::hypot(dx, dy);
  if (len > 0) {
    dx /= len;
    dy /= len;
  } else {
    dx = 1;
    dy = 0;
  }
}

// CP: whole character cells along the label's direction and lines across it; without
// parameters a carriage return and a line feed.
void Interpreter::CharacterPlot(double spaces, double lines, bool new_line) {
  double w = 0, h = 0, ux = 0, uy = 0;
  CharacterSize(w, h);
  Direction(ux, uy);
  if (new_line) {
    cr_x_ += uy * 2 * h;
    cr_y_ -= ux * 2 * h;
    Travel(cr_x_, cr_y_);
    return;
  }
  Travel(x_ + ux * 1.5 * w * spaces - uy * 2 * h * lines,
         y_ + uy * 1.5 * w * spaces + ux * 2 * h * lines);
}

// A label in cells of 1.5 character widths by 2 heights, each character a capital's
// width wide, always solid; CR, LF and BS move the pen as on a typewriter. LO places each
// run of characters about the pen; the pen ends where the next character would go.
void Interpreter::Label(const std::string& text) {
  ++labels_;
  double w = 0, h = 0, ux = 0, uy = 0;
  CharacterSize(w, h);
  Direction(ux, uy);
  cr_x_ = x_;
  cr_y_ = y_;
  ds::fonts::TextStyle style;
  style.height = h;
  style.width = h > 0 ? w / h / CapitalWidth() : 1;
  style.angle = std::atan2(uy, ux) * kDegrees;
  style.slant = std::atan(slant_) * kDegrees;
  style.align = ds::fonts::Align::kCentre;
  const int at = origin_ > 10 ? origin_ - 10 : origin_;
  const double step = 1.5 * w;
  auto run_off = [&](std::size_t n, double& along, double& across) {
    const double length = n > 0 ? static_cast<double>(n) * step - 0.5 * w : 0;
    const int column = (at - 1) / 3, row = (at - 1) % 3;  // 0 left/bottom .. 2 right/top
    along = -length * column / 2;
    across = -h * row / 2;
    if (origin_ > 10) {
      along += column == 0 ? 0.5 * w : column == 2 ? -0.5 * w : 0;
      across += row == 0 ? 0.5 * h : row == 2 ? -0.5 * h : 0;
    }
  };
  double px = x_, py = y_;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 32) ++j;
    double along = 0, across = 0;
    run_off(j - i, along, across);
    for (std::size_t k = i; k < j; ++k) {
      const double cx = px + ux * (along + step * static_cast<double>(k - i) + w / 2) - uy * across;
      const double cy = py + uy * (along + step * static_cast<double>(k - i) + w / 2) + ux * across;
      if (text[k] == ' ') continue;
      for (const auto& line : ds::fonts::LayOutText(std::string(1, text[k]), {cx, cy}, style)) {
        Travel(line.front().x, line.front().y);
        for (std::size_t v = 1; v < line.size(); ++v) DrawTo(line[v].x, line[v].y);
      }
    }
    px += ux * step * static_cast<double>(j - i);
    py += uy * step * static_cast<double>(j - i);
    if (j >= text.size()) break;
    const char c = text[j];
    if (c == '\r') {
      px = cr_x_;
      py = cr_y_;
    } else if (c == '\n') {
      px += uy * 2 * h;
      py -= ux * 2 * h;
      cr_x_ += uy * 2 * h;
      cr_y_ -= ux * 2 * h;
    } else if (c == '\b') {
      px -= ux * step;
      py -= uy * step;
    }
    i = j + 1;
  }
  Travel(px, py);
}

ds::platform::Frame Render(const std::vector<Stroke>& strokes, int width, int height,
                           const Page& page) {
  ds::platform::Frame f;
  f.width = width;
  f.height = height;
  f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // The EGA's sixteen colours: pen n draws in attribute n.
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t lo = (i & 8) ? 0x55 : 0;
    f.colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(((i & 4) ? 0xAA : 0) + lo),
                                              static_cast<std::uint8_t>(((i & 2) ? 0xAA : 0) + lo),
                                              static_cast<std::uint8_t>(((i & 1) ? 0xAA : 0) + lo)};
  }
  const double across = page.x1 - page.x0, up = page.y1 - page.y0;
  auto px = [&](double x) {
    return static_cast<int>(std::lround((x - page.x0) * (width - 1) / across));
  };
  auto py = [&](double y) {
    return height - 1 - static_cast<int>(std::lround((y - page.y0) * (height - 1) / up));
  };
  for (Stroke s : strokes) {
    if (!ClipToPage(page, s)) continue;
    int x0 = px(s.x1), y0 = py(s.y1);
    const int x1 = px(s.x2), y1 = py(s.y2);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const auto colour = static_cast<std::uint8_t>(s.pen & 15);
    for (;;) {
      if (x0 >= 0 && x0 < width && y0 >= 0 && y0 < height)
        f.pixels[static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x0)] = colour;
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  return f;
}

}  // namespace vplot
