/*
 * Computes the strokes of one dimension from two points, a placing point and a style. Both points
 * are first carried onto the dimension line, and the distance between these feet is the measured
 * value. The extension lines, arrowheads and label are then built from the feet. The functions
 * keep no state between calls, so equal arguments give equal strokes.
 */
#include "annotate/dimension.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

namespace ds::annotate {

namespace {

// Half the opening of an arrowhead: 15 degrees each side of the line.
const double kHeadSpread = std::tan(15 * std::numbers::pi / 180);

Point Add(Point p, Point v, double k) { return {p.x + v.x * k, p.y + v.y * k}; }

double Length(Point v) { return std::hypot(v.x, v.y); }

Point Unit(Point v) {
  const double l = Length(v);
  // A zero vector stays zero, which avoids dividing by zero.
  return l > 0 ? Point{v.x / l, v.y / l} : Point{0, 0};
}

// From the measured point to its foot on the dimension line and a little beyond.
void ExtensionLine(Point from, Point foot, double overshoot, std::vector<Polyline>& out) {
  const Point d{foot.x - from.x, foot.y - from.y};
  // A point already on the dimension line gives no direction to extend in, so it gets no extension
  // line.
  if (Length(d) == 0) return;
  out.push_back({from, Add(foot, Unit(d), overshoot)});
}

// The head at `tip`, pointing along `out` (a unit vector).
Polyline Arrowhead(Point tip, Point out, double size, Head kind) {
  const Point back = Add(tip, out, -size);
  const Point side{-out.y, out.x};
  // The wings sit one head length behind the tip and tan 15 degrees of it to each side, so a head
  // of length 1 is about 0.54 wide at the back.
  const Point w1 = Add(back, side, size * kHeadSpread);
  const Point w2 = Add(back, side, -size * kHeadSpread);
  if (kind == Head::kClosed) return {w1, tip, w2, w1};
  return {w1, tip, w2};
}

}  // namespace

std::optional<DimKind> KindFromLetter(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'H': return DimKind::kHorizontal;
    case 'V': return DimKind::kVertical;
    case 'A': return DimKind::kAligned;
    default: return std::nullopt;
  }
}

char KindLetter(DimKind kind) {
  return kind == DimKind::kVertical ? 'V' : kind == DimKind::kAligned ? 'A' : 'H';
}

std::vector<Polyline> Dimension::All() const {
  std::vector<Polyline> all = lines;
  all.insert(all.end(), text.begin(), text.end());
  return all;
}

std::string DistanceLabel(double distance, int decimals, const std::string& unit) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(std::clamp(decimals, 0, 6)) << distance;
  std::string t = s.str();
  // A tiny negative value can round to "-0.00". Such a text has only zeros, point and sign, and
  // loses the sign.
  if (t.find_first_not_of("-0.") == std::string::npos && t.front() == '-') t.erase(0, 1);
  if (!unit.empty()) t += " " + unit;
  return t;
}

std::optional<Dimension> MakeDimension(Point a, Point b, Point place, DimKind kind,
                                       const DimStyle& style) {
  Dimension d;
  switch (kind) {
    case DimKind::kHorizontal:
      d.foot_a = {a.x, place.y};
      d.foot_b = {b.x, place.y};
      break;
    case DimKind::kVertical:
      d.foot_a = {place.x, a.y};
      d.foot_b = {place.x, b.y};
      break;
    case DimKind::kAligned: {
      const Point u = Unit({b.x - a.x, b.y - a.y});
      const Point n{-u.y, u.x};
      // The signed distance of the placing point from the line a to b. With a (0,0), b (4,0) and
      // place (1,2), n is (0,1) and off is 2, so the feet are (0,2) and (4,2).
      const double off = (place.x - a.x) * n.x + (place.y - a.y) * n.y;
      d.foot_a = Add(a, n, off);
      d.foot_b = Add(b, n, off);
      break;
    }
  }
  const Point along{d.foot_b.x - d.foot_a.x, d.foot_b.y - d.foot_a.y};
  d.distance = Length(along);
  // This must come before the heads and the text, which need a direction along the line.
  if (d.distance == 0) return std::nullopt;
  d.label = DistanceLabel(d.distance, style.decimals, style.unit);

  ExtensionLine(a, d.foot_a, style.head / 2, d.lines);
  ExtensionLine(b, d.foot_b, style.head / 2, d.lines);
  d.lines.push_back({d.foot_a, d.foot_b});
  const Point u = Unit(along);
  d.lines.push_back(Arrowhead(d.foot_a, {-u.x, -u.y}, style.head, style.head_kind));
  d.lines.push_back(Arrowhead(d.foot_b, u, style.head, style.head_kind));

  // The text runs left to right, or upwards on a vertical line.
  double angle = std::atan2(along.y, along.x) * 180 / std::numbers::pi;
  // Brings the angle above -90 and up to 90 degrees: 180 becomes 0, 135 becomes -45 and -90
  // becomes 90. The small tolerance keeps a vertical line on the upward reading despite rounding.
  if (angle > 90.0 + 1e-9) angle -= 180;
  if (angle <= -90.0 + 1e-9) angle += 180;
  fonts::TextStyle ts = style.text;
  ts.angle = angle;
  ts.align = fonts::Align::kCentre;
  const double r = angle * std::numbers::pi / 180;
  const Point up{-std::sin(r), std::cos(r)};
  const Point mid{(d.foot_a.x + d.foot_b.x) / 2, (d.foot_a.y + d.foot_b.y) / 2};
  // The anchor lies half a text height from the line's middle, at right angles to the text.
  d.text = fonts::LayOutText(d.label, Add(mid, up, ts.height / 2), ts);
  return d;
}

}  // namespace ds::annotate
