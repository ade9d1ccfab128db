/*
 * Cuts the shared point list into polylines at its break records and computes hatch segments and
 * region measures from such outlines. The hatch functions turn the rings so that the hatch lines
 * are horizontal, which makes a line a single y value; HatchLines clips them with Clipper and
 * turns the pieces back. Regions sorts closed outlines by nesting, then lets Clipper simplify each
 * group before summing. Clipper works on integers, so both go through Grid. The block is only
 * read, and nothing is kept between calls.
 */
#include "figures/figures.h"

#include <algorithm>
#include <cmath>
#include <polyclipping/clipper.hpp>

namespace ds::figures {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Reads X unchecked; the callers keep i within 1..M.
bool IsBreak(const SharedBlock& b, int i) { return b.X[static_cast<std::size_t>(i)] >= b.BRK; }

// Coordinates for the clipper's integers: centred on the figure and scaled so that the
// largest stays well inside its fast range, whatever the user units are.
struct Grid {
  double ox = 0, oy = 0, scale = 1;
  Grid(double minx, double miny, double maxx, double maxy) {
    ox = (minx + maxx) * 0.5;
    oy = (miny + maxy) * 0.5;
    // Half the larger extent; the tiny floor keeps the division below defined when all points
    // coincide. A figure 0..200 by 0..100 has half 100 and scale 4e6, so its corner (200, 100)
    // becomes (4e8, 2e8).
    const double half = std::max({maxx - ox, maxy - oy, 1e-30});
    scale = 4e8 / half;
  }
  IntPoint To(const Pt& p) const {
    return {static_cast<cInt>(std::llround((p.x - ox) * scale)),
            static_cast<cInt>(std::llround((p.y - oy) * scale))};
  }
  Pt From(const IntPoint& p) const {
    return {static_cast<double>(p.X) / scale + ox, static_cast<double>(p.Y) / scale + oy};
  }
};

Pt Rotate(const Pt& p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// Starts inside out, so the first Add sets all four sides and a box without points counts as
// empty.
struct Box {
  double minx = HUGE_VAL, miny = HUGE_VAL, maxx = -HUGE_VAL, maxy = -HUGE_VAL;
  void Add(const Pt& p) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  bool Empty() const { return minx > maxx; }
};

// The rings turned by -angle, so that the hatch lines run along the x axis.
std::vector<std::vector<Pt>> Turned(const std::vector<std::vector<Pt>>& rings, double angle_deg,
                                    Box& box) {
  const double a = angle_deg * 0.01745329251994329577;
  const double c = std::cos(-a), s = std::sin(-a);
  std::vector<std::vector<Pt>> out;
  out.reserve(rings.size());
  for (const auto& r : rings) {
    auto& t = out.emplace_back();
    t.reserve(r.size());
    for (const Pt& p : r) box.Add(t.emplace_back(Rotate(p, c, s)));
  }
  return out;
}

// The first and last offset index k whose line (k + 1/2) x spacing lies within lo..hi.
std::pair<double, double> Offsets(double lo, double hi, double spacing) {
  // Offsets count from the origin, not from the figure, so figures hatched with the same spacing
  // and angle have lines that match up. For 0..10 and spacing 4 this gives 0 and 2, the lines at
  // 2, 6 and 10; for 3..5 it gives 1 and 0, a last below the first, meaning no line.
  return {std::ceil(lo / spacing - 0.5), std::floor(hi / spacing - 0.5)};
}

bool Inside(const Pt& p, const std::vector<Pt>& ring) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Pt& a = ring[i];
    const Pt& b = ring[j];
    // Each edge crossed to the right of p flips the answer. The first test passes only when the
    // ends lie on different sides of p.y, so the division is never by zero, and a vertex level
    // with p is not counted twice where the outline passes through.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Positive for anticlockwise rings with y upwards. Loops running in opposite senses cancel here,
// so Regions uses it only to rank outlines by size, not as the reported area.
double SignedArea(const std::vector<Pt>& r) {
  double a = 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    a += (r[j].x - r[i].x) * (r[j].y + r[i].y);
  return a * 0.5;
}

}  // namespace

std::vector<Polyline> PolylinesOf(const SharedBlock& b, int from, int to) {
  const int m = static_cast<int>(b.M);
  from = std::max(from, 1);
  to = std::min(to, m);
  std::vector<Polyline> out;
  Polyline cur;
  auto flush = [&] {
    if (cur.pts.empty()) return;
    const auto& p = cur.pts;
    // Four points are the least for a closed outline: a triangle and its repeated first point.
    cur.closed = p.size() >= 4 && p.front().x == p.back().x && p.front().y == p.back().y;
    out.push_back(std::move(cur));
    cur = {};
  };
  for (int i = from; i <= to; ++i) {
    if (IsBreak(b, i)) {
      flush();
      continue;
    }
    if (cur.pts.empty()) cur.from = i;
    cur.to = i;
    // The stored singles themselves: a closing point equals the first exactly.
    cur.pts.push_back({static_cast<double>(b.X[static_cast<std::size_t>(i)]),
                       static_cast<double>(b.Y[static_cast<std::size_t>(i)])});
  }
  // The last polyline need not be followed by a break record.
  flush();
  return out;
}

Polyline PolylineAt(const SharedBlock& b, int k) {
  // The range tests come first, so that IsBreak is not asked about an index outside the list.
  if (k < 1 || k > static_cast<int>(b.M) || IsBreak(b, k)) return {};
  int from = k, to = k;
  while (from > 1 && !IsBreak(b, from - 1)) --from;
  while (to < static_cast<int>(b.M) && !IsBreak(b, to + 1)) ++to;
  auto lines = PolylinesOf(b, from, to);
  return lines.empty() ? Polyline{} : lines.front();
}

// Counts the lines HatchLines would lay across the box before clipping, not the segments that
// result. It stays a double because a small spacing can give more lines than an int holds.
double RawLineCount(const std::vector<std::vector<Pt>>& rings, double spacing, double angle_deg) {
  Box box;
  Turned(rings, angle_deg, box);
  if (box.Empty() || !(spacing > 0)) return 0;
  const auto [k0, k1] = Offsets(box.miny, box.maxy, spacing);
  return std::max(0.0, k1 - k0 + 1);
}

std::vector<Segment> HatchLines(const std::vector<std::vector<Pt>>& rings, double spacing,
                                double angle_deg) {
  Box box;
  const auto turned = Turned(rings, angle_deg, box);
  if (box.Empty() || !(spacing > 0)) return {};
  // The lines start and end outside the box, so each end of a piece comes from an outline and not
  // from the line's own end. The constant keeps a margin when the box has no extent.
  const double margin = std::max(box.maxx - box.minx, box.maxy - box.miny) * 0.01 + 1e-9;
  const double x0 = box.minx - margin, x1 = box.maxx + margin;
  const Grid g(x0, box.miny - margin, x1, box.maxy + margin);

  ClipperLib::Clipper c;
  Paths outlines;
  outlines.reserve(turned.size());
  for (const auto& r : turned) {
    Path& p = outlines.emplace_back();
    p.reserve(r.size());
    for (const Pt& q : r) p.push_back(g.To(q));
  }
  c.AddPaths(outlines, ClipperLib::ptClip, true);
  const auto [k0, k1] = Offsets(box.miny, box.maxy, spacing);
  Paths lines;
  for (double k = k0; k <= k1; ++k) {
    const double y = (k + 0.5) * spacing;
    lines.push_back({g.To({x0, y}), g.To({x1, y})});
  }
  // Clipper takes open paths only as subject, hence the outlines are the clip, and it returns open
  // pieces only through a PolyTree. The even-odd rule leaves holes blank.
  c.AddPaths(lines, ClipperLib::ptSubject, false);
  ClipperLib::PolyTree tree;
  c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  Paths open;
  ClipperLib::OpenPathsFromPolyTree(tree, open);

  // Each piece lies on one line: back to its offset exactly, its ends along the line.
  struct Piece {
    double k, xa, xb;
  };
  std::vector<Piece> pieces;
  pieces.reserve(open.size());
  for (const Path& p : open) {
    if (p.size() < 2) continue;
    const Pt a = g.From(p.front()), b = g.From(p.back());
    double xa = std::min(a.x, b.x), xb = std::max(a.x, b.x);
    if (!(xb > xa)) continue;
    // Grid rounding moves y slightly, and rounding recovers the whole offset: with spacing 4, a y
    // of 9.9999999 gives 1.999999975, so k is 2 and the line is again at 10.
    pieces.push_back({std::round(a.y / spacing - 0.5), xa, xb});
  }
  // Orders by line and then along it, so the result does not depend on the order in which Clipper
  // returns the pieces.
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& u, const Piece& v) { return u.k != v.k ? u.k < v.k : u.xa < v.xa; });
  const double a = angle_deg * 0.01745329251994329577;
  const double cs = std::cos(a), sn = std::sin(a);
  std::vector<Segment> out;
  out.reserve(pieces.size());
  for (const Piece& p : pieces) {
    const double y = (p.k + 0.5) * spacing;
    out.push_back({Rotate({p.xa, y}, cs, sn), Rotate({p.xb, y}, cs, sn)});
  }
  return out;
}

// Adds no closing segment; a closed outline has it already through its repeated first point.
double Length(const std::vector<Pt>& pts) {
  double l = 0;
  for (std::size_t i = 1; i < pts.size(); ++i)
    l += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return l;
}

std::vector<Region> Regions(const std::vector<Polyline>& lines) {
  std::vector<std::size_t> closed;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].closed) closed.push_back(i);
  const std::size_t n = closed.size();
  // Depth: how many other outlines hold this one's first point; the holder is the
  // smallest of them.
  std::vector<int> depth(n, 0);
  std::vector<std::size_t> holder(n, n);
  std::vector<double> size(n);
  for (std::size_t i = 0; i < n; ++i) size[i] = std::fabs(SignedArea(lines[closed[i]].pts));
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& p = lines[closed[i]].pts.front();
    for (std::size_t j = 0; j < n; ++j) {
      // Only a strictly larger outline can hold another, so two equal ones do not hold each other.
      if (i == j || !(size[j] > size[i]) || !Inside(p, lines[closed[j]].pts)) continue;
      ++depth[i];
      if (holder[i] == n || size[j] < size[holder[i]]) holder[i] = j;
    }
  }
  std::vector<Region> out;
  std::vector<std::size_t> region_of(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // An even depth bounds a region, an odd one a hole. Of three nested squares the depths are 0,
    // 1 and 2: the outer has the middle one as hole, and the inner is a region of its own.
    if (depth[i] % 2 != 0) continue;
    region_of[i] = out.size();
    out.push_back({closed[i], {}, 0, 0, 0, 0});
  }
  // A second pass, since a hole may come before its outer outline in the list.
  for (std::size_t i = 0; i < n; ++i)
    if (depth[i] % 2 != 0 && holder[i] != n) out[region_of[holder[i]]].holes.push_back(closed[i]);

  for (Region& r : out) {
    std::vector<const std::vector<Pt>*> rings{&lines[r.outer].pts};
    for (std::size_t h : r.holes) rings.push_back(&lines[h].pts);
    Box box;
    for (const auto* ring : rings) {
      r.perimeter += Length(*ring);
      for (const Pt& p : *ring) box.Add(p);
    }
    // The even-odd union turns self-crossing outlines and holes into simple polygons,
    // whose signed areas (holes negative) and moments add up.
    const Grid g(box.minx, box.miny, box.maxx, box.maxy);
    Paths in;
    for (const auto* ring : rings) {
      Path& p = in.emplace_back();
      for (const Pt& q : *ring) p.push_back(g.To(q));
    }
    ClipperLib::Clipper c;
    c.AddPaths(in, ClipperLib::ptSubject, true);
    Paths simple;
    c.Execute(ClipperLib::ctUnion, simple, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    double a2 = 0, mx = 0, my = 0;  // twice the area, six times the moments (grid units)
    for (const Path& p : simple) {
      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Doubles, because the moments outgrow 64 bits: coordinates up to 4e8 make a sum of 8e8
        // times a cross product of up to 3.2e17.
        const double xj = static_cast<double>(p[j].X), yj = static_cast<double>(p[j].Y);
        const double xi = static_cast<double>(p[i].X), yi = static_cast<double>(p[i].Y);
        const double cross = xj * yi - xi * yj;
        a2 += cross;
        mx += (xj + xi) * cross;
        my += (yj + yi) * cross;
      }
    }
    // Area scales with the square of the grid scale. A 2 by 2 square has scale 4e8 and a2 1.28e18,
    // which gives 4 again. In the centroid the sign of a2 cancels against that of the moments.
    r.area = std::fabs(a2) * 0.5 / (g.scale * g.scale);
    if (a2 != 0) {
      r.cx = mx / (3 * a2) / g.scale + g.ox;
      r.cy = my / (3 * a2) / g.scale + g.oy;
    } else {
      r.cx = lines[r.outer].pts.front().x;
      r.cy = lines[r.outer].pts.front().y;
    }
  }
  return out;
}

}  // namespace ds::figures
