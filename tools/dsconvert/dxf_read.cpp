// DXF in, as a CAD viewer draws the modelspace: dxflib reads the entities; here blocks are
// placed by their INSERTs and DIMENSIONs, each entity's object coordinate system is applied,
// and curves become points at the editor's circle density.
#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "dxf_binary.h"
#include "dxf_io.h"
#include "fonts/stroke_font.h"
#include "platform/files.h"
#include "shared/figure_step.h"

namespace ds::convert {

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159f;               // the shared PI the editor's figures use
constexpr double kRadPerDeg = 0.01745329252;  // its angle conversion
constexpr double kTurn = 6.283185307179586;
constexpr int kMaxPen = 16;
constexpr int kMaxDepth = 32;           // nested inserts followed
constexpr long kMaxPoints = 2'000'000;  // made in all, whatever the output
constexpr long kMaxCopies = 100'000;    // figures placed by inserts in all

float Squared(float dx, float dy) { return dx * dx + dy * dy; }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

double Degrees0To360(double a) {
  double d = std::fmod(a, 360.0);
  if (d < 0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

bool FiniteSingle(double v) {
  return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

// x' = a x + b y + e, y' = c x + d y + f: a figure's own plane onto its container's.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point operator()(const Point& p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Affine operator*(const Affine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,     c * o.a + d * o.c,
            c * o.b + d * o.d, a * o.e + b * o.f + e, c * o.e + d * o.f + f};
  }
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  // The largest stretch it gives a length: the density of curves follows it.
  double stretch() const {
    const double t = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    return std::sqrt((t + std::sqrt(std::max(0.0, t * t - 4 * det * det))) / 2);
  }
};

Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
Affine Rotate(double deg) {
  const double r = deg * kTurn / 360, cs = std::cos(r), sn = std::sin(r);
  return {cs, -sn, sn, cs, 0, 0};
}

// The object coordinate system of extrusion n (the arbitrary axis rule), seen from above:
// OCS x, y at height z onto the drawing's x, y.
Affine Ocs(double nx, double ny, double nz, double z) {
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 0) || (nx == 0 && ny == 0 && nz > 0)) return {};
  nx /= len, ny /= len, nz /= len;
  double ax, ay, az;
  if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
    ax = nz, ay = 0, az = -nx;  // world y cross n
  } else {
    ax = -ny, ay = nx, az = 0;  // world z cross n
  }
  const double al = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= al, ay /= al, az /= al;
  const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
  return {ax, bx, ay, by, z * nx, z * ny};
}

// Where an entity stands in the file and the groups of it that dxflib does not hand over.
struct Source {
  std::string kind;
  long line = 0;
  int flags = 0;               // 70
  std::string block;           // 2 of a DIMENSION: the block that draws it
  bool paper = false;          // 67 = 1
  double n[3] = {0, 0, 1};     // 210, 220, 230
  double z = 0;                // 30 of a POLYLINE or HATCH, 38 of an LWPOLYLINE: the elevation
  int face[4] = {0, 0, 0, 0};  // 71..74 of a polyface mesh's face record
  Point tangent[2];            // 12, 22 and 13, 23 of a SPLINE: its end tangents
  int tangents = 0;            // which of them it gives: 1 the start, 2 the end
  Affine ocs() const { return Ocs(n[0], n[1], n[2], z); }
};

struct Spline {
  unsigned degree = 3;
  int flags = 0;
  std::vector<double> knots;
  std::vector<Point> control;
  std::vector<double> weights;
  std::vector<Point> fit;
};

// A knot vector that fits the control points: count + degree + 1 knots in order, with a
// parameter range to run over.
bool SplineFits(const Spline& s) {
  const std::size_t p = s.degree, m = s.control.size();
  if (m < p + 1 || s.knots.size() != m + p + 1) return false;
  if (!std::is_sorted(s.knots.begin(), s.knots.end())) return false;
  return s.knots[m] > s.knots[p];
}

// The NURBS curve at parameter u (de Boor on weighted points); the spline fits.
Point SplineAt(const Spline& s, double u) {
  const auto p = static_cast<std::ptrdiff_t>(s.degree);
  const auto m = static_cast<std::ptrdiff_t>(s.control.size());
  const std::ptrdiff_t span =
      std::upper_bound(s.knots.begin() + p, s.knots.begin() + m, u) - s.knots.begin() - 1;
  const auto k = static_cast<std::size_t>(std::clamp(span, p, m - 1));
  const std::size_t q = s.degree;
  std::vector<double> x(q + 1), y(q + 1), w(q + 1);
  for (std::size_t j = 0; j <= q; ++j) {
    const std::size_t c = k - q + j;
    const double wt = c < s.weights.size() && s.weights[c] > 0 ? s.weights[c] : 1;
    x[j] = s.control[c].x * wt, y[j] = s.control[c].y * wt, w[j] = wt;
  }
  for (std::size_t r = 1; r <= q; ++r)
    for (std::size_t j = q; j >= r; --j) {
      const double lo = s.knots[k - q + j], hi = s.knots[k + 1 + j - r];
      const double t = hi > lo ? (u - lo) / (hi - lo) : 0;
      x[j] = (1 - t) * x[j - 1] + t * x[j];
      y[j] = (1 - t) * y[j - 1] + t * y[j];
      w[j] = (1 - t) * w[j - 1] + t * w[j];
    }
  return {x[q] / w[q], y[q] / w[q]};
}

// The cubic B-spline basis functions that do not vanish at u in span k (the NURBS Book's
// algorithm A2.2).
std::array<double, 4> CubicBasis(const std::vector<double>& knots, std::size_t k, double u) {
  std::array<double, 4> n{1, 0, 0, 0}, left{}, right{};
  for (std::size_t j = 1; j <= 3; ++j) {
    left[j] = u - knots[k + 1 - j];
    right[j] = knots[k + j] - u;
    double saved = 0;
    for (std::size_t r = 0; r < j; ++r) {
      const double den = right[r + 1] + left[j - r];
      const double t = den != 0 ? n[r] / den : 0;
      n[r] = saved + right[r + 1] * t;
      saved = left[j - r] * t;
    }
    n[j] = saved;
  }
  return n;
}

Point Minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
Point Times(const Point& a, double k) { return {a.x * k, a.y * k}; }

// The curve CAD programs draw through a SPLINE's fit points: a cubic through every one by
// global interpolation (the NURBS Book's 9.2.2) with the chord lengths as parameters and
// the end tangents as long as the whole chord: the file's, or each estimated from five
// points (as ezdxf does to come near BricsCAD). None when no cubic fits.
std::optional<Spline> FitSpline(std::vector<Point> q, std::optional<std::array<Point, 2>> ends) {
  q.erase(std::unique(q.begin(), q.end(),
                      [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
          q.end());
  if (q.size() < 3) return std::nullopt;
  const std::size_t n = q.size() - 1;  // the last fit point
  std::vector<double> t(n + 1, 0);
  for (std::size_t k = 1; k <= n; ++k)
    t[k] = t[k - 1] + std::hypot(q[k].x - q[k - 1].x, q[k].y - q[k - 1].y);
  const double chord = t[n];
  for (double& v : t) v /= chord;
  t[n] = 1;
  if (!ends) {
    // Five points' estimate: the chords d[2..n+1] and two more made up past each end.
    std::vector<Point> d(n + 4);
    for (std::size_t k = 0; k < n; ++k) d[k + 2] = Minus(q[k + 1], q[k]);
    const auto ext = [](const Point& a, const Point& b) { return Minus(Times(a, 2), b); };
    d[1] = ext(d[2], d[3]), d[0] = ext(d[1], d[2]);
    d[n + 2] = ext(d[n + 1], d[n]), d[n + 3] = ext(d[n + 2], d[n + 1]);
    const auto cross = [](const Point& a, const Point& b) {
      return std::fabs(a.x * b.y - a.y * b.x);
    };
    const auto tangent = [&](std::size_t i) {  // at fit point i, between d[i + 1] and d[i + 2]
      const double v1 = cross(d[i], d[i + 1]), v2 = cross(d[i + 2], d[i + 3]);
      const double a = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
      return Point{(1 - a) * d[i + 1].x + a * d[i + 2].x, (1 - a) * d[i + 1].y + a * d[i + 2].y};
    };
    ends = std::array<Point, 2>{tangent(0), tangent(n)};
  }
  for (Point& e : *ends) {
    const double len = std::hypot(e.x, e.y);
    if (!(len > 0)) return std::nullopt;
    e = Times(e, chord / len);
  }
  Spline s;
  s.knots.assign(4, 0);
  s.knots.insert(s.knots.end(), t.begin() + 1, t.end() - 1);
  s.knots.insert(s.knots.end(), 4, 1.0);
  // n + 3 control points; row r holds columns r - 1 .. r + 2: the fit points at their
  // parameters, the end tangents after the first and before the last.
  const std::size_t rows = n + 3;
  std::vector<std::array<double, 4>> a(rows, {0, 0, 0, 0});
  std::vector<Point> b(rows);
  const auto set = [&](std::size_t r, std::size_t col, double v) { a[r][col + 1 - r] = v; };
  set(0, 0, 1), b[0] = q[0];
  set(1, 0, -1), set(1, 1, 1), b[1] = Times((*ends)[0], t[1] / 3);
  for (std::size_t k = 1; k < n; ++k) {
    const std::array<double, 4> nb = CubicBasis(s.knots, k + 3, t[k]);
    for (std::size_t j = 0; j < 4; ++j) set(k + 1, k + j, nb[j]);
    b[k + 1] = q[k];
  }
  set(n + 1, n + 1, -1), set(n + 1, n + 2, 1), b[n + 1] = Times((*ends)[1], (1 - t[n - 1]) / 3);
  set(n + 2, n + 2, 1), b[n + 2] = q[n];
  // A banded elimination: the collocation rows are totally positive, so without pivoting.
  for (std::size_t r = 0; r + 1 < rows; ++r) {
    const double pivot = a[r][1];
    if (!(std::fabs(pivot) > 1e-12)) return std::nullopt;
    const double f = a[r + 1][0] / pivot;
    a[r + 1][0] = 0;
    a[r + 1][1] -= f * a[r][2];
    a[r + 1][2] -= f * a[r][3];
    b[r + 1] = Minus(b[r + 1], Times(b[r], f));
  }
  s.control.resize(rows);
  for (std::size_t i = rows; i-- > 0;) {
    if (!(std::fabs(a[i][1]) > 1e-12)) return std::nullopt;
    Point v = b[i];
    for (std::size_t j = 1; j <= 2 && i + j < rows; ++j)
      v = Minus(v, Times(s.control[i + j], a[i][1 + j]));
    s.control[i] = Times(v, 1 / a[i][1]);
  }
  return s;
}

// A curve a path follows from one of its points to the next: an elliptic arc
// c + u cos t + v sin t for t from t0 over sweep (negative: clockwise), or a spline over
// its whole parameter range; w runs 0 to 1 along it.
struct Curve {
  bool ellipse = true;
  Point c, u, v;
  double t0 = 0, sweep = 0;
  Spline spline;
  Point At(double w) const {
    if (!ellipse) {
      const double lo = spline.knots[spline.degree], hi = spline.knots[spline.control.size()];
      return SplineAt(spline, w >= 1 ? hi : lo + (hi - lo) * w);
    }
    const double t = t0 + sweep * w, cs = std::cos(t), sn = std::sin(t);
    return {c.x + u.x * cs + v.x * sn, c.y + u.y * cs + v.y * sn};
  }
  // Even steps of the parameter fine enough to measure it by.
  int FineSteps() const {
    if (ellipse) return std::clamp(static_cast<int>(512 * std::fabs(sweep) / kTurn), 64, 512);
    return std::clamp(32 * static_cast<int>(spline.control.size()), 64, 65536);
  }
};

// The curve's points as dense as the editor's circle generator makes a figure of the same
// length and turning on the paper: its step 1 / (10 r + 1 / sweep + 2) round a circle is
// one point each tenth of an inch and each half radian turned, and one more; here they
// are spread evenly by that measure. in_per_unit: the plot's inches per drawing unit.
std::vector<Point> CurvePoints(const Curve& c, double in_per_unit, int capacity = kMaxMaxPts) {
  const int fine = c.FineSteps();
  std::vector<Point> s(static_cast<std::size_t>(fine) + 1);
  std::vector<double> measure(s.size(), 0);
  double length = 0, turned = 0, heading = 0;
  bool headed = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = c.At(static_cast<double>(i) / fine);
    if (i == 0) continue;
    const double dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y, ds = std::hypot(dx, dy);
    if (ds > 0) {
      const double h = std::atan2(dy, dx);
      if (headed) turned += std::fabs(std::remainder(h - heading, kTurn));
      heading = h, headed = true;
      length += ds * in_per_unit;
    }
    measure[i] = 10 * length + 2 * turned;
  }
  if (!(measure.back() > 0)) return {s.front(), s.back()};
  const double rule =
      turned > 0 ? turned / static_cast<double>(FigureStep(static_cast<Single>(length / turned),
                                                           static_cast<Single>(turned)))
                 : 10 * length + 1;
  if (!(rule < capacity))
    throw ConvertError("it needs more than " + std::to_string(capacity) + " points");
  const int steps = static_cast<int>(rule) + 1;
  std::vector<Point> out{s.front()};
  std::size_t k = 1;
  for (int i = 1; i < steps; ++i) {
    const double want = measure.back() * i / steps;
    while (k + 1 < measure.size() && measure[k] < want) ++k;
    const double span = measure[k] - measure[k - 1];
    const double frac = span > 0 ? (want - measure[k - 1]) / span : 0;
    out.push_back(c.At((static_cast<double>(k - 1) + frac) / fine));
  }
  out.push_back(s.back());
  return out;
}

// A figure in its own plane: a path (with bulges and curves), a circle or arc, or a block placed.
struct Shape {
  enum class Kind { kPath, kRound, kInsert } kind = Kind::kPath;
  std::string layer;
  Source from;
  Affine place;  // own plane onto the container's
  std::vector<Point> points;
  std::vector<double> bulges;  // one per point: the bulge of the segment that starts there
  std::vector<int> follows;    // per point: the curve that segment follows, or -1 (or none)
  std::vector<Curve> curves;
  bool closed = false;
  double cx = 0, cy = 0, r = 0, a0_deg = 0, a1_deg = 360;  // a round
  bool arc = false;
  std::string block;
  int cols = 1, rows = 1;
  double col_step = 0, row_step = 0, sx = 1, sy = 1;
  Affine cell;  // insert: block plane to the insert's plane, before the cell offset
};

struct Block {
  double bx = 0, by = 0;
  std::vector<Shape> shapes;
};

// dxflib sizes its arrays from the counts an entity gives before its items (an LWPOLYLINE's
// vertices, a SPLINE's knots and points, a LEADER's vertices) and trusts them: a count
// beyond what the file can hold would make it allocate without end or overflow. Such a
// count is refused here, before dxflib reads anything: "" when there is none.
std::string BadCount(const std::string& text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    lines.push_back(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
  }
  const auto most = static_cast<long long>(lines.size() / 2);
  const auto trim = [](std::string_view v) {
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    return std::string(v);
  };
  std::string kind;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string code = trim(lines[i]), value = trim(lines[i + 1]);
    if (code == "0") {
      kind = value;
      continue;
    }
    const bool counted = (kind == "LWPOLYLINE" && code == "90") ||
                         (kind == "SPLINE" && (code == "72" || code == "73" || code == "74")) ||
                         (kind == "LEADER" && code == "76");
    if (!counted) continue;
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (n > most || n < -most) {
      std::string why = "line " + std::to_string(i + 2) + ": the " + kind;
      why.append(" claims ").append(value).append(" items (group ").append(code);
      why += "), more than the file holds";
      return why;
    }
  }
  return {};
}

// A TEXT's string as the stroke font draws it: the %% codes of CAD programs taken for the
// signs they stand for, as near as plain ASCII comes.
std::string Printable(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
      if (c == 'D') out += "o";
      if (c == 'P') out += "+/-";
      if (c == 'C') out += "O";
      if (c == '%') out += "%";
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// An MTEXT's lines without its formatting: \P (and a line end) starts a line, \S stacks a
// fraction (drawn a/b), \~ is a space, \\ \{ \} are the signs, braces and the other
// codes up to their semicolon are left out.
std::vector<std::string> MTextLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '}') continue;
    if (c != '\\' || i + 1 >= text.size()) {
      lines.back() += c;
      continue;
    }
    const char code = text[++i];
    switch (code) {
      case 'P':
      case 'X': lines.emplace_back(); break;
      case '~': lines.back() += ' '; break;
      case '\\':
      case '{':
      case '}': lines.back() += code; break;
      case 'S': {
        const std::size_t end = text.find(';', i);
        std::string stack = text.substr(i + 1, end == std::string::npos ? end : end - i - 1);
        for (char& ch : stack)
          if (ch == '^' || ch == '#') ch = '/';
        lines.back() += stack;
        i = end == std::string::npos ? text.size() : end;
        break;
      }
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k': break;
      default: {
        const std::size_t end = text.find(';', i);
        i = end == std::string::npos ? text.size() : end;
      }
    }
  }
  for (std::string& l : lines) l = Printable(l);
  return lines;
}

class Reader : public DL_CreationAdapter {
 public:
  Reader(bool text, bool paperspace) : text_(text), paperspace_(paperspace) {}
  std::vector<Shape> model;
  std::map<std::string, Block> blocks;
  std::map<std::string, int> unknown;  // entities of kinds not drawn, by kind
  std::map<std::string, std::map<std::string, int>> block_unknown;  // the same in blocks
  std::map<std::string, int> unusable;  // what cannot be drawn, by what it is
  bool saw_eof = false;
  std::string bad_value;  // the first value no point data file could hold

  // Every pair passes here first; dxflib hands over an entity when the next one begins.
  void processCodeValuePair(unsigned int code, const std::string& value) override {
    line_ += 2;
    const std::string v = Trim(value);
    if (code == 0) {
      entity_start_ = v;
      done_ = current_;
      // dxflib drops a polyface mesh's face records: they are taken here.
      if (done_.kind == "VERTEX" && (done_.flags & 128) != 0 && (done_.flags & 64) == 0)
        faces_.push_back({done_.face[0], done_.face[1], done_.face[2], done_.face[3]});
      current_ = Source{};
      current_.kind = v;
      current_.line = line_ - 1;
      if (v == "EOF") saw_eof = true;
      if (v == "ENDSEC") in_entities_ = in_geometry_ = false;
      if (done_.kind == "BLOCK") block_name_ = Upper(done_.block);
      if (v == "ENDBLK") block_name_.clear();
      // What is not drawn is counted where it would be: in a block, once per placing.
      if (in_geometry_ && !Known(v) && !(text_ && IsText(v))) {
        if (in_entities_) ++unknown[v];
        if (!in_entities_ && !block_name_.empty()) ++block_unknown[block_name_][v];
      }
      return;
    }
    if (code == 2 && entity_start_ == "SECTION") {
      in_entities_ = v == "ENTITIES";
      in_geometry_ = in_entities_ || v == "BLOCKS";
      entity_start_.clear();
      return;
    }
    Capture(code, v);
    if (in_geometry_ && RealGroup(code) && bad_value.empty()) {
      char* end = nullptr;
      const double x = std::strtod(v.c_str(), &end);
      if (end != v.c_str() && !FiniteSingle(x))
        bad_value = "line " + std::to_string(line_) + ": the " + current_.kind + " begun on line " +
                    std::to_string(current_.line) + " holds " + v + " (group " +
                    std::to_string(code) +
                    "), which is not a finite single number (at most 3.4E+38)";
    }
  }

  void addBlock(const DL_BlockData& d) override {
    Finish();
    Need(done_, {d.bpx, d.bpy});
    const std::string name = Upper(d.name);
    // Paperspace layouts are left out; a block defined twice keeps its first definition.
    if (name.rfind("*PAPER_SPACE", 0) == 0 || blocks.count(name) > 0) {
      container_ = &discard_;
      discard_.clear();
      return;
    }
    Block& b = blocks[name];
    b.bx = d.bpx, b.by = d.bpy;
    container_ = &b.shapes;
  }
  void endBlock() override {
    Finish();
    container_ = &model;
  }

  void addLine(const DL_LineData& d) override {
    Finish();
    Need(done_, {d.x1, d.y1, d.x2, d.y2});
    Shape s = Begin(Shape::Kind::kPath, false);
    s.points = {{d.x1, d.y1}, {d.x2, d.y2}};
    Keep(std::move(s));
  }
  void addPoint(const DL_PointData& d) override {
    Finish();
    Need(done_, {d.x, d.y});
    Shape s = Begin(Shape::Kind::kPath, false);
    s.points = {{d.x, d.y}};
    Keep(std::move(s));
  }
  void addCircle(const DL_CircleData& d) override {
    Finish();
    Need(done_, {d.cx, d.cy, d.cz, d.radius});
    Shape s = Begin(Shape::Kind::kRound, true, d.cz);
    s.cx = d.cx, s.cy = d.cy, s.r = d.radius;
    Keep(std::move(s));
  }
  void addArc(const DL_ArcData& d) override {
    Finish();
    Need(done_, {d.cx, d.cy, d.cz, d.radius, d.angle1, d.angle2});
    Shape s = Begin(Shape::Kind::kRound, true, d.cz);
    s.cx = d.cx, s.cy = d.cy, s.r = d.radius, s.arc = true;
    SetArc(s, d.angle1, d.angle2);
    Keep(std::move(s));
  }
  void addEllipse(const DL_EllipseData& d) override {
    Finish();
    Need(done_, {d.cx, d.cy, d.mx, d.my, d.ratio, d.angle1, d.angle2});
    // The unit circle stretched onto the axes; the minor axis is extrusion x major axis.
    const double* n = done_.n;
    const double mx = d.mx, my = d.my, mz = d.mz;
    const double qx = n[1] * mz - n[2] * my, qy = n[2] * mx - n[0] * mz;
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    Curve e;
    e.c = {d.cx, d.cy}, e.u = {mx, my};
    e.v = Times({qx, qy}, d.ratio / (nl > 0 ? nl : 1));
    e.t0 = std::fmod(d.angle1, kTurn);
    e.sweep = d.angle2 - d.angle1;
    if (std::fabs(e.sweep) >= kTurn - 1e-9 || e.sweep == 0) {
      e.sweep = kTurn;
    } else {
      e.sweep = std::fmod(e.sweep, kTurn);
      if (e.sweep < 0) e.sweep += kTurn;
    }
    Shape s = Begin(Shape::Kind::kPath, false);
    s.points = {e.At(0), e.At(1)};
    s.bulges = {0, 0};
    s.follows = {0, -1};
    s.curves = {e};
    Keep(std::move(s));
  }

  void addPolyline(const DL_PolylineData& d) override {
    Finish();
    // An LWPOLYLINE's flags say only whether it is closed.
    const int flags = done_.kind == "LWPOLYLINE" ? d.flags & 1 : d.flags;
    pending_ = Begin(Shape::Kind::kPath, (flags & (8 | 16 | 64)) == 0);
    pending_->closed = (flags & 1) != 0;
    poly_flags_ = flags;
    mesh_m_ = d.m, mesh_n_ = d.n;
    vertices_.clear();
    faces_.clear();
  }
  void addVertex(const DL_VertexData& d) override {
    if (!pending_) return;
    Need(done_, {d.x, d.y, d.z, d.bulge});
    vertices_.push_back({{d.x, d.y}, d.bulge, done_.flags});
  }
  void endSequence() override { Finish(); }

  void addSpline(const DL_SplineData& d) override {
    Finish();
    spline_ = Spline{};
    spline_->degree = std::min(d.degree, 25u);
    spline_->flags = d.flags;
    spline_from_ = Begin(Shape::Kind::kPath, false);
  }
  void addControlPoint(const DL_ControlPointData& d) override {
    Need(done_, {d.x, d.y, d.w});
    if (spline_) spline_->control.push_back({d.x, d.y}), spline_->weights.push_back(d.w);
  }
  void addKnot(const DL_KnotData& d) override {
    Need(done_, {d.k});
    if (spline_) spline_->knots.push_back(d.k);
  }
  void addFitPoint(const DL_FitPointData& d) override {
    Need(done_, {d.x, d.y});
    if (spline_) spline_->fit.push_back({d.x, d.y});
  }

  void addInsert(const DL_InsertData& d) override {
    Finish();
    Need(done_, {d.ipx, d.ipy, d.ipz, d.sx, d.sy, d.angle, d.colSp, d.rowSp});
    Shape s = Begin(Shape::Kind::kInsert, true, d.ipz);
    s.block = Upper(d.name);
    s.place = s.place * Translate(d.ipx, d.ipy) * Rotate(d.angle);
    s.sx = d.sx, s.sy = d.sy;
    s.cols = std::max(1, d.cols), s.rows = std::max(1, d.rows);
    s.col_step = d.colSp, s.row_step = d.rowSp;
    Keep(std::move(s));
  }
  // A dimension is drawn by its block, placed as it stands.
  void AddDimension() {
    Finish();
    if (done_.block.empty()) {
      ++unusable["DIMENSION without its block"];
      return;
    }
    Shape s = Begin(Shape::Kind::kInsert, false);
    s.block = Upper(done_.block);
    Keep(std::move(s));
  }
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { AddDimension(); }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { AddDimension(); }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { AddDimension(); }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override {
    AddDimension();
  }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override {
    AddDimension();
  }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override {
    AddDimension();
  }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override {
    AddDimension();
  }

  // Text in the stroke font, on request (--text); otherwise counted as skipped.
  void addText(const DL_TextData& d) override {
    Finish();
    if (!text_) return;
    // dxflib gives a missing second alignment point as NaN: it is then the first.
    const bool has_ap = !std::isnan(d.apx) && !std::isnan(d.apy);
    Need(done_, {d.ipx, d.ipy, d.height, d.xScaleFactor, d.angle});
    if (has_ap) Need(done_, {d.apx, d.apy});
    const double apx = has_ap ? d.apx : d.ipx, apy = has_ap ? d.apy : d.ipy;
    fonts::TextStyle style;
    style.height = d.height;
    style.width = d.xScaleFactor > 0 ? d.xScaleFactor : 1;
    // Justified text hangs on its second alignment point; "aligned" and "fit" text runs
    // from the first to the second.
    const bool second = d.hJustification != 0 || d.vJustification != 0;
    double x = second ? apx : d.ipx, y = second ? apy : d.ipy, angle = d.angle;
    if (d.hJustification == 1 || d.hJustification == 4) style.align = fonts::Align::kCentre;
    if (d.hJustification == 2) style.align = fonts::Align::kRight;
    if (d.hJustification == 3 || d.hJustification == 5) {
      x = d.ipx, y = d.ipy;
      angle = std::atan2(apy - d.ipy, apx - d.ipx);
      const double natural = fonts::TextWidth(Printable(d.text), style);
      const double span = std::hypot(apx - d.ipx, apy - d.ipy);
      if (natural > 0 && span > 0) {
        style.width *= span / natural;
        if (d.hJustification == 3) style.height *= span / natural;
      }
    }
    double drop = 0;  // from the baseline down to the anchor's line
    if (d.vJustification == 2 || d.hJustification == 4) drop = style.height / 2;
    if (d.vJustification == 3) drop = style.height;
    Affine frame = Translate(x, y) * Rotate(angle * 360 / kTurn);
    if ((d.textGenerationFlags & 2) != 0) frame = frame * Scale(-1, 1);
    if ((d.textGenerationFlags & 4) != 0) frame = frame * Scale(1, -1);
    AddText(Printable(d.text), style, frame * Translate(0, -drop), d.ipz);
  }
  // An ATTDEF only defines what its INSERTs' ATTRIBs show.
  void addAttribute(const DL_AttributeData& d) override {
    if (done_.kind == "ATTRIB") addText(d);
  }
  void addMTextChunk(const std::string& text) override { mtext_ += text; }
  void addMText(const DL_MTextData& d) override {
    Finish();
    const std::string text = mtext_ + d.text;
    mtext_.clear();
    if (!text_) return;
    Need(done_, {d.ipx, d.ipy, d.dirx, d.diry, d.height, d.lineSpacingFactor, d.angle});
    const std::vector<std::string> lines = MTextLines(text);
    fonts::TextStyle style;
    style.height = d.height;
    const int at = d.attachmentPoint >= 1 && d.attachmentPoint <= 9 ? d.attachmentPoint : 1;
    const int column = (at - 1) % 3, row = (at - 1) / 3;
    style.align = column == 0   ? fonts::Align::kLeft
                  : column == 1 ? fonts::Align::kCentre
                                : fonts::Align::kRight;
    const double pitch = d.height * 5 / 3 * (d.lineSpacingFactor > 0 ? d.lineSpacingFactor : 1);
    const double block = d.height + pitch * static_cast<double>(lines.size() - 1);
    // The first baseline, down from the insertion point as the attachment says.
    const double first = row == 0 ? -d.height : row == 1 ? block / 2 - d.height : block - d.height;
    const double angle = d.dirx != 0 || d.diry != 0 ? std::atan2(d.diry, d.dirx) : d.angle;
    const Affine frame = Translate(d.ipx, d.ipy) * Rotate(angle * 360 / kTurn);
    for (std::size_t i = 0; i < lines.size(); ++i)
      AddText(lines[i], style, frame * Translate(0, first - pitch * static_cast<double>(i)), d.ipz,
              false);
  }

  // Each boundary path of a hatch is drawn as its outline; the fill is not.
  void addHatch(const DL_HatchData&) override {
    Finish();
    hatch_ = Begin(Shape::Kind::kPath, true);
    hatch_->closed = false;
  }
  void addHatchLoop(const DL_HatchLoopData&) override { EndLoop(); }
  void addHatchEdge(const DL_HatchEdgeData& e) override {
    if (!hatch_ || !e.defined) return;
    switch (e.type) {
      case 0:  // a polyline path: x, y and perhaps a bulge
        for (const std::vector<double>& v : e.vertices) {
          if (v.size() < 2) continue;
          Need(done_, {v[0], v[1], v.size() > 2 ? v[2] : 0});
          Edge({v[0], v[1]}, v.size() > 2 ? v[2] : 0);
        }
        if (!loop_.empty()) loop_closed_ = true;
        break;
      case 1:
        Need(done_, {e.x1, e.y1, e.x2, e.y2});
        Edge({e.x1, e.y1}, 0), Edge({e.x2, e.y2}, 0);
        break;
      case 2: {  // a circular arc: bulges, so drawn as the editor draws arcs
        Need(done_, {e.cx, e.cy, e.radius, e.angle1, e.angle2});
        const auto [t0, sweep] = EdgeSweep(e);
        const int halves = std::fabs(sweep) > kTurn / 2 - 1e-9 ? 2 : 1;
        for (int i = 0; i <= halves; ++i) {
          const double t = t0 + sweep * i / halves;
          Edge({e.cx + e.radius * std::cos(t), e.cy + e.radius * std::sin(t)},
               i < halves ? std::tan(sweep / halves / 4) : 0, true);
        }
        break;
      }
      case 3: {
        Need(done_, {e.cx, e.cy, e.angle1, e.angle2, e.mx, e.my, e.ratio});
        Curve c;
        c.c = {e.cx, e.cy}, c.u = {e.mx, e.my}, c.v = Times({-e.my, e.mx}, e.ratio);
        std::tie(c.t0, c.sweep) = EdgeSweep(e);
        EdgeCurve(c);
        break;
      }
      case 4: {
        Spline s;
        s.degree = std::min(e.degree, 25u);
        s.knots = e.knots;
        for (const auto& c : e.controlPoints)
          if (c.size() >= 2) s.control.push_back({c[0], c[1]});
        s.weights = e.weights;
        for (const auto& c : e.fitPoints)
          if (c.size() >= 2) s.fit.push_back({c[0], c[1]});
        for (const Point& p : s.control) Need(done_, {p.x, p.y});
        for (const Point& p : s.fit) Need(done_, {p.x, p.y});
        std::optional<Spline> drawn;
        if (SplineFits(s)) drawn = s;
        if (!drawn && s.control.empty()) drawn = FitSpline(s.fit, std::nullopt);
        if (drawn) {
          Curve c;
          c.ellipse = false;
          c.spline = std::move(*drawn);
          EdgeCurve(c);
        } else {
          for (const Point& p : s.fit) Edge(p, 0);
        }
        break;
      }
      default: break;
    }
  }

  // Closes what is still open: the last polyline, spline or hatch.
  void Finish() {
    if (pending_) FinishPolyline();
    if (spline_) FinishSpline();
    if (hatch_) {
      EndLoop();
      hatch_.reset();
    }
  }

 private:
  struct Vertex {
    Point p;
    double bulge;
    int flags;
  };

  static bool IsText(const std::string& kind) {
    return kind == "TEXT" || kind == "MTEXT" || kind == "ATTRIB";
  }
  // The strokes of one line of text, its baseline along the frame's x axis through its
  // origin; TEXT and ATTRIB lie in their object coordinate system, MTEXT in the drawing's.
  void AddText(const std::string& line, const fonts::TextStyle& style, const Affine& frame,
               double z, bool ocs = true) {
    if (line.empty() || !(style.height > 0)) return;
    Affine place = frame;
    if (ocs) {
      Source at = done_;
      at.z = z;
      place = at.ocs() * frame;
    }
    for (const fonts::Polyline& stroke : fonts::LayOutText(line, {0, 0}, style)) {
      Shape s;
      s.kind = Shape::Kind::kPath;
      s.layer = Layer();
      s.from = done_;
      s.place = place;
      for (const fonts::Point& p : stroke) s.points.push_back({p.x, p.y});
      s.bulges.assign(s.points.size(), 0);
      Keep(std::move(s));
    }
  }
  static bool Known(const std::string& kind) {
    static const std::set<std::string> known = {
        "LINE",  "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "CIRCLE",
        "ARC",   "POINT",      "ELLIPSE",  "SPLINE", "INSERT", "DIMENSION",
        "HATCH", "ENDSEC",     "BLOCK",    "ENDBLK", "ATTDEF"};
    return known.count(kind) > 0;
  }
  void Capture(unsigned int code, const std::string& v) {
    const auto real = [&] { return std::strtod(v.c_str(), nullptr); };
    const auto integer = [&] { return static_cast<int>(std::strtol(v.c_str(), nullptr, 10)); };
    Source& s = current_;
    if (code == 70) s.flags = integer();
    if (code == 2 && (s.kind == "DIMENSION" || s.kind == "BLOCK")) s.block = v;
    if (code == 67) s.paper = integer() == 1;
    if (code >= 210 && code <= 230 && code % 10 == 0) s.n[(code - 210) / 10] = real();
    if ((code == 30 && (s.kind == "POLYLINE" || s.kind == "HATCH")) ||
        (code == 38 && s.kind == "LWPOLYLINE"))
      s.z = real();
    if (code >= 71 && code <= 74 && s.kind == "VERTEX") s.face[code - 71] = integer();
    if (s.kind == "SPLINE" && (code == 12 || code == 22 || code == 13 || code == 23)) {
      const int end = code % 10 == 3 ? 1 : 0;
      (code < 20 ? s.tangent[end].x : s.tangent[end].y) = real();
      s.tangents |= 1 << end;
    }
  }
  std::string Layer() { return Upper(getAttributes().getLayer()); }
  // What dxflib hands over, whatever section it took it from.
  void Need(const Source& from, std::initializer_list<double> values) {
    for (double v : values)
      if (!FiniteSingle(v) && bad_value.empty())
        bad_value = "line " + std::to_string(from.line) + ": the " + from.kind +
                    " holds a value that is not a finite single number (at most 3.4E+38)";
  }
  Shape Begin(Shape::Kind kind, bool ocs, double z = 0) {
    Shape s;
    s.kind = kind;
    s.layer = Layer();
    s.from = done_;
    if (ocs) {
      Source at = done_;
      if (kind != Shape::Kind::kPath) at.z = z;
      s.place = at.ocs();
    }
    return s;
  }
  void SetArc(Shape& s, double a0, double a1) {
    // Normalised once, as DXF readers take them: equal angles make a full turn.
    s.a0_deg = Degrees0To360(a0);
    s.a1_deg = Degrees0To360(a1);
    if (s.a1_deg == s.a0_deg) s.a1_deg = s.a0_deg + 360;
  }
  void Keep(Shape s) {
    if (s.from.paper && container_ == &model && !paperspace_) {
      ++unusable["entities in paperspace"];
      return;
    }
    container_->push_back(std::move(s));
  }

  void FinishPolyline() {
    Shape s = std::move(*pending_);
    pending_.reset();
    const int f = poly_flags_;
    if ((f & 64) != 0) {  // polyface mesh: positions, then faces naming them from 1
      std::vector<Point> at;
      for (const Vertex& v : vertices_)
        if ((v.flags & 128) == 0 || (v.flags & 64) != 0) at.push_back(v.p);
      // Each visible edge once: a face draws the runs of its visible edges that no face
      // before it drew.
      std::set<std::pair<int, int>> drawn;
      for (const std::array<int, 4>& f4 : faces_) {
        std::vector<int> ring;
        std::vector<bool> shown;  // a negative number starts an invisible edge
        for (int k : f4)
          if (std::abs(k) >= 1 && std::abs(k) <= static_cast<int>(at.size())) {
            ring.push_back(std::abs(k) - 1);
            shown.push_back(k > 0);
          }
        if (ring.size() < 2) continue;
        const std::size_t edges = ring.size() == 2 ? 1 : ring.size();
        Shape run = s;
        const auto flush = [&] {
          if (run.points.size() >= 2) {
            run.bulges.assign(run.points.size(), 0);
            Keep(run);
          }
          run.points.clear();
        };
        for (std::size_t e = 0; e < edges; ++e) {
          const int a = ring[e], b = ring[(e + 1) % ring.size()];
          if (!shown[e] || !drawn.insert({std::min(a, b), std::max(a, b)}).second) {
            flush();
            continue;
          }
          if (run.points.empty()) run.points.push_back(at[static_cast<std::size_t>(a)]);
          run.points.push_back(at[static_cast<std::size_t>(b)]);
        }
        flush();
      }
      return;
    }
    if ((f & 16) != 0) {  // polygon mesh: m rows of n vertices, drawn both ways
      const auto m = static_cast<std::size_t>(mesh_m_), n = static_cast<std::size_t>(mesh_n_);
      if (m == 0 || n == 0 || m * n > vertices_.size()) {
        ++unusable["polygon mesh whose vertices do not fill it"];
        return;
      }
      const auto edges = [&](std::size_t count, bool closed, auto index) {
        Shape line = s;
        line.closed = closed;
        for (std::size_t k = 0; k < count; ++k) line.points.push_back(vertices_[index(k)].p);
        line.bulges.assign(line.points.size(), 0);
        Keep(std::move(line));
      };
      for (std::size_t i = 0; i < m; ++i)
        edges(n, (f & 32) != 0, [&](std::size_t k) { return i * n + k; });
      for (std::size_t j = 0; j < n; ++j)
        edges(m, (f & 1) != 0, [&](std::size_t k) { return k * n + j; });
      return;
    }
    for (const Vertex& v : vertices_) {
      // A spline-fit polyline keeps its control frame (flag 16) only for editing.
      if ((f & 4) != 0 && (v.flags & 16) != 0) continue;
      s.points.push_back(v.p);
      s.bulges.push_back((f & 4) != 0 || (f & 8) != 0 ? 0 : v.bulge);
    }
    vertices_.clear();
    if (s.points.empty()) return;
    Keep(std::move(s));
  }
  void FinishSpline() {
    const Spline sp = std::move(*spline_);
    spline_.reset();
    Shape s = std::move(spline_from_);
    std::optional<Spline> drawn;
    if (!sp.control.empty()) {
      if (!SplineFits(sp)) {
        ++unusable["SPLINE whose knots do not match its control points"];
        return;
      }
      drawn = sp;
    } else if (sp.fit.size() >= 3) {
      // The fitted curve, with the tangents the file gives at both ends.
      std::optional<std::array<Point, 2>> ends;
      if (s.from.tangents == 3) ends = std::array<Point, 2>{s.from.tangent[0], s.from.tangent[1]};
      drawn = FitSpline(sp.fit, ends);
      if (!drawn) {
        ++unusable["SPLINE whose fit points no cubic passes through"];
        return;
      }
    } else if (sp.fit.size() == 2) {
      s.points = sp.fit;  // two fit points: the line between them
    } else {
      ++unusable["SPLINE without points"];
      return;
    }
    if (drawn) {
      Curve c;
      c.ellipse = false;
      c.spline = std::move(*drawn);
      s.points = {c.At(0), c.At(1)};
      s.follows = {0, -1};
      s.curves = {std::move(c)};
    }
    s.bulges.assign(s.points.size(), 0);
    Keep(std::move(s));
  }
  // A hatch edge's start and signed sweep, radians: dxflib gives the angles in radians,
  // a clockwise edge's measured clockwise.
  static std::pair<double, double> EdgeSweep(const DL_HatchEdgeData& e) {
    double a0 = std::fmod(e.angle1, kTurn), a1 = std::fmod(e.angle2, kTurn);
    if (!e.ccw) a0 = -a0, a1 = -a1;
    double sweep = a1 - a0;
    if (e.ccw && sweep <= 0) sweep += kTurn;
    if (!e.ccw && sweep >= 0) sweep -= kTurn;
    return {a0, sweep};
  }
  // An edge along a curve: from its start to its end, both kept even where they meet.
  void EdgeCurve(const Curve& c) {
    Edge(c.At(0), 0);
    loop_follows_.back() = static_cast<int>(loop_curves_.size());
    loop_curves_.push_back(c);
    Edge(c.At(1), 0, true);
  }
  // The next point of a hatch loop, with the bulge of the segment that starts there; the
  // same point as the last one continues from it, unless it ends a closed edge (keep).
  void Edge(const Point& p, double bulge, bool keep = false) {
    if (!keep && !loop_.empty() && loop_.back().x == p.x && loop_.back().y == p.y) {
      loop_bulges_.back() = bulge;
      loop_follows_.back() = -1;
      return;
    }
    loop_.push_back(p);
    loop_bulges_.push_back(bulge);
    loop_follows_.push_back(-1);
  }
  void EndLoop() {
    if (!hatch_) return;
    if (loop_.size() >= 2) {
      Shape s = *hatch_;
      s.points = std::move(loop_);
      s.bulges = std::move(loop_bulges_);
      s.follows = std::move(loop_follows_);
      s.curves = std::move(loop_curves_);
      s.closed = loop_closed_ || (s.points.front().x != s.points.back().x ||
                                  s.points.front().y != s.points.back().y);
      Keep(std::move(s));
    }
    loop_.clear();
    loop_bulges_.clear();
    loop_follows_.clear();
    loop_curves_.clear();
    loop_closed_ = false;
  }

  bool text_;          // draw text in the stroke font
  bool paperspace_;    // draw the paperspace layout's entities too
  std::string mtext_;  // an MTEXT's text chunks so far
  std::string entity_start_;
  std::string block_name_;  // the block whose entities are being read
  bool in_entities_ = false;
  bool in_geometry_ = false;  // ENTITIES or BLOCKS
  long line_ = 0;             // the file's line of the last value read
  Source current_;            // the entity being read
  Source done_;               // the one dxflib hands over now
  std::vector<Shape>* container_ = &model;
  std::vector<Shape> discard_;
  std::optional<Shape> pending_;
  int poly_flags_ = 0, mesh_m_ = 0, mesh_n_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<std::array<int, 4>> faces_;  // of the polyface mesh being read
  std::optional<Spline> spline_;
  Shape spline_from_;
  std::optional<Shape> hatch_;
  std::vector<Point> loop_;
  std::vector<double> loop_bulges_;
  std::vector<int> loop_follows_;
  std::vector<Curve> loop_curves_;
  bool loop_closed_ = false;
};

// A shape where the drawing puts it.
struct Placed {
  const Shape* shape;
  Affine m;  // its own plane onto the drawing
  std::string layer;
};

class Placer {
 public:
  Placer(const Reader& reader, std::map<std::string, int>& unusable)
      : blocks_(reader.blocks), block_unknown_(reader.block_unknown), unusable_(unusable) {}
  std::map<std::string, int> unknown;  // entities not drawn in the blocks placed
  std::vector<Placed> placed;

  void Place(const std::vector<Shape>& shapes, const Affine& m, const std::string& by_block) {
    for (const Shape& s : shapes) {
      // Layer 0 inside a block takes the layer of what places the block.
      const std::string layer = s.layer == "0" && !by_block.empty() ? by_block : s.layer;
      if (s.kind != Shape::Kind::kInsert) {
        if (++copies_ > kMaxCopies)
          throw ConvertError("the inserts place more than " + std::to_string(kMaxCopies) +
                             " figures");
        placed.push_back({&s, m * s.place, layer});
        continue;
      }
      const auto it = blocks_.find(s.block);
      if (it == blocks_.end()) {
        ++unusable_[s.from.kind + " of a block that is not defined"];
        continue;
      }
      if (std::find(path_.begin(), path_.end(), s.block) != path_.end() ||
          path_.size() >= kMaxDepth) {
        ++unusable_[s.from.kind + " of a block inside itself"];
        continue;
      }
      if (s.sx == 0 || s.sy == 0) {
        ++unusable_[s.from.kind + " of scale 0"];
        continue;
      }
      path_.push_back(s.block);
      const Block& b = it->second;
      const auto skipped = block_unknown_.find(s.block);
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) {
          const Affine cell = m * s.place * Translate(c * s.col_step, r * s.row_step) *
                              Scale(s.sx, s.sy) * Translate(-b.bx, -b.by);
          Place(b.shapes, cell, layer);
          if (skipped != block_unknown_.end())
            for (const auto& [kind, n] : skipped->second) unknown[kind] += n;
          if (copies_ > kMaxCopies) break;
        }
      path_.pop_back();
    }
  }

 private:
  const std::map<std::string, Block>& blocks_;
  const std::map<std::string, std::map<std::string, int>>& block_unknown_;
  std::map<std::string, int>& unusable_;
  std::vector<std::string> path_;
  long copies_ = 0;
};

void Extend(Rect& box, bool& any, double x, double y) {
  if (!any) {
    box = {x, y, x, y};
    any = true;
    return;
  }
  box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
  box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
}

// The circle's extremes that lie on the arc's sweep, and its end points.
void ExtendRound(Rect& box, bool& any, const Shape& c) {
  if (!c.arc) {
    Extend(box, any, c.cx - c.r, c.cy - c.r);
    Extend(box, any, c.cx + c.r, c.cy + c.r);
    return;
  }
  const double a0 = c.a0_deg * kRadPerDeg;
  double a1 = c.a1_deg * kRadPerDeg;
  if (a1 < a0) a1 += 2 * kPi;
  Extend(box, any, c.cx + c.r * std::cos(a0), c.cy + c.r * std::sin(a0));
  Extend(box, any, c.cx + c.r * std::cos(a1), c.cy + c.r * std::sin(a1));
  for (int k = -4; k <= 8; ++k) {
    const double q = k * 1.5707963267948966;
    if (q > a0 && q < a1) Extend(box, any, c.cx + c.r * std::cos(q), c.cy + c.r * std::sin(q));
  }
}

// The arc a bulge puts between two points (counter-clockwise for a positive bulge), as
// points after p up to q, with the density of a round of that radius.
void BulgePoints(const Point& p, const Point& q, double bulge, float punitx, float plotupi,
                 std::vector<Point>& out) {
  const double dx = q.x - p.x, dy = q.y - p.y, chord = std::hypot(dx, dy);
  if (bulge == 0 || !(chord > 0)) {
    out.push_back(q);
    return;
  }
  // The sagitta s (signed as the bulge) and the radius: the centre lies on the chord's
  // normal, to the left for a positive bulge (counter-clockwise) when it sweeps under 180.
  const double s = bulge * chord / 2;
  const double rs = (chord * chord / 4 + s * s) / (2 * s);
  const double r = std::fabs(rs);
  const double nx = -dy / chord, ny = dx / chord;
  const double cx = (p.x + q.x) / 2 + nx * (rs - s), cy = (p.y + q.y) / 2 + ny * (rs - s);
  const double ap = std::atan2(p.y - cy, p.x - cx), aq = std::atan2(q.y - cy, q.x - cx);
  const bool ccw = bulge > 0;
  const auto a0 = static_cast<float>(ccw ? ap : aq), a1 = static_cast<float>(ccw ? aq : ap);
  std::vector<Point> arc =
      FigurePoints(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r),
                   a0 < 0 ? a0 + 2 * kPi : a0, a1 < 0 ? a1 + 2 * kPi : a1, true, punitx, plotupi);
  if (!ccw) std::reverse(arc.begin(), arc.end());
  for (std::size_t i = 1; i + 1 < arc.size(); ++i) out.push_back(arc[i]);
  out.push_back(q);
}

}  // namespace

std::vector<Point> FigurePoints(float cx, float cy, float r, float a0, float a1, bool arc,
                                float punitx, float plotupi, int capacity) {
  std::vector<Point> pts;
  const float xa = cx + r * std::cos(a0), ya = cy + r * std::sin(a0);
  const float xe = cx + r * std::cos(a1), ye = cy + r * std::sin(a1);
  float ta = a0;
  const float tb = a1 < a0 ? a1 + 2 * kPi : a1;
  if (!(tb > ta)) {
    // No sweep left in single precision: the arc is its two end points.
    pts.push_back({xa, ya});
    if (arc) pts.push_back({xe, ye});
    return pts;
  }
  const float rin = r * punitx / plotupi;
  const float delta = FigureStep(rin, tb - ta);
  for (float t = ta; t <= tb; t += delta) {
    // Also the bound of a step too small to move t on.
    if (static_cast<int>(pts.size()) >= capacity)
      throw ConvertError("it needs more than " + std::to_string(capacity) + " points");
    pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  if (pts.empty()) pts.push_back({xa, ya});
  if (!arc) {
    pts.push_back({cx + r * std::cos(ta), cy + r * std::sin(ta)});
    return pts;
  }
  // The arc ends exactly on the end its last generated point came near.
  const Point& last = pts.back();
  const auto lx = static_cast<float>(last.x), ly = static_cast<float>(last.y);
  if (Squared(lx - xe, ly - ye) < Squared(lx - xa, ly - ya)) {
    pts.push_back({xe, ye});
  } else {
    pts.push_back({xa, ya});
  }
  return pts;
}

std::map<std::string, int> ParsePenTable(const std::string& text) {
  std::map<std::string, int> table;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string entry = Trim(text.substr(pos, comma - pos));
    pos = comma + 1;
    if (entry.empty()) continue;
    const std::size_t eq = entry.rfind('=');
    if (eq == std::string::npos || eq == 0)
      throw ConvertError("--pens: \"" + entry + "\" is not LAYER=PEN");
    const std::string pen_text = Trim(entry.substr(eq + 1));
    char* end = nullptr;
    const long pen = std::strtol(pen_text.c_str(), &end, 10);
    if (pen_text.empty() || *end != '\0' || pen < 1 || pen > kMaxPen)
      throw ConvertError("--pens: the pen of \"" + entry + "\" must be a number 1 to 16");
    table[Upper(Trim(entry.substr(0, eq)))] = static_cast<int>(pen);
  }
  return table;
}

namespace {

// The layers in the order they first carry something.
std::vector<std::string> LayerOrder(const std::vector<Placed>& placed) {
  std::vector<std::string> order;
  for (const Placed& p : placed)
    if (std::find(order.begin(), order.end(), p.layer) == order.end()) order.push_back(p.layer);
  return order;
}

// The pen of each layer: --pens's, or 1, 2, 3 ... in that order.
std::map<std::string, int> LayerPens(const std::vector<std::string>& order,
                                     const std::map<std::string, int>& table,
                                     const fs::path& file) {
  std::map<std::string, int> pens;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& layer = order[i];
    if (table.empty()) {
      // Past sixteen layers the pens come round again.
      pens[layer] = static_cast<int>(i % kMaxPen) + 1;
      continue;
    }
    const auto it = table.find(layer);
    if (it == table.end())
      throw ConvertError(file.string() + ": layer \"" + layer + "\" has no pen in --pens");
    pens[layer] = it->second;
  }
  return pens;
}

// The box grown by one placed shape as it lands on the drawing.
void ExtendPlaced(Rect& box, bool& any, const Placed& p) {
  const Shape& s = *p.shape;
  if (s.kind == Shape::Kind::kPath) {
    for (const Point& q : s.points) {
      const Point w = p.m(q);
      Extend(box, any, w.x, w.y);
    }
    for (const Curve& c : s.curves)
      for (int i = 1; i < 64; ++i) {
        const Point w = p.m(c.At(i / 64.0));
        Extend(box, any, w.x, w.y);
      }
  } else if (p.m.identity()) {
    ExtendRound(box, any, s);
  } else {
    const double a0 = s.arc ? s.a0_deg : 0;
    double a1 = s.arc ? s.a1_deg : 360;
    if (a1 < a0) a1 += 360;
    for (int i = 0; i <= 64; ++i) {
      const double t = (a0 + (a1 - a0) * i / 64) * kTurn / 360;
      const Point w = p.m({s.cx + s.r * std::cos(t), s.cy + s.r * std::sin(t)});
      Extend(box, any, w.x, w.y);
    }
  }
}

// The points of one placed shape (a circle or arc of a radius above 0, or a path) on the
// drawing; curves are as dense as the editor makes them for their size there.
std::vector<Point> PlacedPoints(const Placed& p, float punitx, float plotupi) {
  const Shape& s = *p.shape;
  const auto scaled = static_cast<float>(punitx * p.m.stretch());
  std::vector<Point> points;
  if (s.kind == Shape::Kind::kPath) {
    std::vector<Point> own;
    own.push_back(s.points.front());
    const std::size_t n = s.points.size();
    const auto segment = [&](std::size_t from, std::size_t to) {
      const int curve = from < s.follows.size() ? s.follows[from] : -1;
      if (curve < 0) {
        BulgePoints(s.points[from], s.points[to], from < s.bulges.size() ? s.bulges[from] : 0,
                    scaled, plotupi, own);
        return;
      }
      const std::vector<Point> along =
          CurvePoints(s.curves[static_cast<std::size_t>(curve)], scaled / plotupi);
      own.insert(own.end(), along.begin() + 1, along.end());
    };
    for (std::size_t i = 1; i < n; ++i) segment(i - 1, i);
    if (s.closed && n > 1) segment(n - 1, 0);
    for (const Point& q : own) points.push_back(p.m(q));
    return points;
  }
  const auto a0 = static_cast<float>(s.arc ? s.a0_deg * kRadPerDeg : 0);
  const auto a1 = static_cast<float>(s.arc ? s.a1_deg * kRadPerDeg : 2 * kPi);
  points = FigurePoints(static_cast<float>(s.cx), static_cast<float>(s.cy), static_cast<float>(s.r),
                        a0, a1, s.arc, p.m.identity() ? punitx : scaled, plotupi);
  if (!p.m.identity())
    for (Point& q : points) q = p.m(q);
  return points;
}

}  // namespace

DxfImport ReadDxf(const fs::path& file, const DxfOptions& o) {
  std::string text = ReadAll(file);
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    throw ConvertError(file.string() + ": the file is empty");
  // A binary DXF is read as the text DXF it stands for.
  std::optional<platform::ScratchFolder> scratch;
  fs::path readable = file;
  if (IsBinaryDxf(text)) {
    try {
      text = BinaryDxfToText(text);
    } catch (const ConvertError& e) {
      throw ConvertError(file.string() + ": " + e.what());
    }
    try {
      scratch.emplace("dsconvert");
    } catch (const std::exception& e) {
      throw ConvertError(std::string("cannot make a temporary file for the DXF: ") + e.what());
    }
    readable = scratch->path() / "IN.DXF";
    std::ofstream(readable, std::ios::binary) << text;
  }
  if (const std::string bad = BadCount(text); !bad.empty())
    throw ConvertError(file.string() + ": " + bad);

  Reader reader(o.text, o.paperspace);
  {
    DL_Dxf dxf;
    if (!dxf.in(readable.string(), &reader))
      throw ConvertError(file.string() + ": dxflib cannot read it");
    reader.Finish();
  }
  if (!reader.bad_value.empty()) throw ConvertError(file.string() + ": " + reader.bad_value);
  if (!reader.saw_eof) throw ConvertError(file.string() + ": the DXF is cut short (no EOF marker)");

  DxfImport out;
  Placer placer(reader, out.unusable);
  placer.Place(reader.model, Affine{}, "");

  out.layers = LayerOrder(placer.placed);
  const std::map<std::string, int> pens = LayerPens(out.layers, o.pens, file);

  // The extents first: they set the plot scale the curves' density is worked out for.
  Rect box;
  bool any = false;
  for (const Placed& p : placer.placed) ExtendPlaced(box, any, p);
  if (!any) {
    std::string skipped;
    for (const auto& [kind, n] : out.unusable) skipped += ", " + std::to_string(n) + " " + kind;
    for (const auto& [kind, n] : reader.unknown)
      skipped += ", " + std::to_string(n) + " " + kind + " skipped";
    throw ConvertError(file.string() + ": no drawable entity" + skipped);
  }
  // A drawing that is one line along an axis still needs a page with an area.
  if (box.width() == 0 && box.height() == 0) {
    box.x0 -= 1, box.x1 += 1, box.y0 -= 1, box.y1 += 1;
  } else if (box.width() == 0) {
    box.x0 -= box.height() / 2, box.x1 += box.height() / 2;
  } else if (box.height() == 0) {
    box.y0 -= box.width() / 2, box.y1 += box.width() / 2;
  }

  // The plot scale MAIN sets up for these limits on that frame.
  const float punitx = o.plotupi / static_cast<float>(box.width()) * o.frame_width_in;
  const auto where = [&](const Source& from) {
    return file.string() + ": line " + std::to_string(from.line) + ": the " + from.kind;
  };
  long made = 0;
  for (const Placed& p : placer.placed) {
    const Shape& s = *p.shape;
    if (s.kind != Shape::Kind::kPath && !(s.r > 0)) {
      ++out.unusable[s.from.kind + " of radius 0 or less"];
      continue;
    }
    Polyline line;
    line.pen = pens.at(p.layer);
    try {
      line.points = PlacedPoints(p, punitx, o.plotupi);
    } catch (const ConvertError& e) {
      throw ConvertError(where(s.from) + " cannot be drawn: " + e.what());
    }
    for (const Point& q : line.points)
      if (!FiniteSingle(static_cast<float>(q.x)) || !FiniteSingle(static_cast<float>(q.y)))
        throw ConvertError(where(s.from) +
                           " reaches beyond the single numbers' range (at most 3.4E+38)");
    made += static_cast<long>(line.points.size());
    if (made > kMaxPoints)
      throw ConvertError(file.string() + ": the drawing makes more than " +
                         std::to_string(kMaxPoints) + " points");
    out.figure.lines.push_back(std::move(line));
    out.figure.layers.push_back(p.layer);
  }
  if (out.figure.lines.empty()) {
    std::string skipped;
    for (const auto& [kind, n] : out.unusable) skipped += ", " + std::to_string(n) + " " + kind;
    throw ConvertError(file.string() + ": nothing to draw" + skipped);
  }
  // The limits hold every point made, so that none is clipped away.
  for (const Polyline& line : out.figure.lines)
    for (const Point& p : line.points) {
      const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
      box.x0 = std::min<double>(box.x0, x), box.x1 = std::max<double>(box.x1, x);
      box.y0 = std::min<double>(box.y0, y), box.y1 = std::max<double>(box.y1, y);
    }
  out.figure.page = box;
  for (const std::map<std::string, int>* skipped : {&reader.unknown, &placer.unknown})
    for (const auto& [kind, n] : *skipped) {
      out.unknown_entities += n;
      out.unknown_kinds[kind] += n;
    }
  for (const auto& [kind, n] : reader.unusable) out.unusable[kind] += n;
  return out;
}

}  // namespace ds::convert
