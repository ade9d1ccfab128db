// What the stroke order is checked against: each pen's pen-down segments, and plain
// nearest neighbour by a scan of every stroke; and drawings of scattered polylines.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "plot_order.h"

namespace plot_order::test {

using Segment = std::tuple<int, double, double, double, double>;  // pen, ends in order

// Each pen's pen-down segments, undirected, and its dots (a segment from a point to itself).
inline std::vector<Segment> Segments(const std::vector<Stroke>& strokes) {
  std::vector<Segment> out;
  for (const Stroke& s : strokes) {
    if (s.points.size() == 1)
      out.emplace_back(s.pen, s.points[0].x, s.points[0].y, s.points[0].x, s.points[0].y);
    for (std::size_t i = 1; i < s.points.size(); ++i) {
      Point a = s.points[i - 1], b = s.points[i];
      if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
      out.emplace_back(s.pen, a.x, a.y, b.x, b.y);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The oracle: pens in the order they first appear, then within each pen the nearest
// unused end by a scan of every stroke (ties to the lower stroke, its first point first).
inline std::vector<Stroke> PlainNearestNeighbour(const std::vector<Stroke>& strokes, Point start) {
  std::vector<int> pens;
  for (const Stroke& s : strokes)
    if (!s.points.empty() && std::find(pens.begin(), pens.end(), s.pen) == pens.end())
      pens.push_back(s.pen);
  std::vector<Stroke> out;
  Point at = start;
  for (int pen : pens) {
    std::vector<const Stroke*> left;
    for (const Stroke& s : strokes)
      if (s.pen == pen && !s.points.empty()) left.push_back(&s);
    std::vector<bool> used(left.size(), false);
    for (std::size_t n = 0; n < left.size(); ++n) {
      double best = std::numeric_limits<double>::infinity();
      std::size_t pick = 0;
      bool reversed = false;
      for (std::size_t k = 0; k < left.size(); ++k) {
        if (used[k]) continue;
        for (bool rev : {false, true}) {
          const Point e = rev ? left[k]->points.back() : left[k]->points.front();
          const double d2 = (e.x - at.x) * (e.x - at.x) + (e.y - at.y) * (e.y - at.y);
          if (d2 < best) best = d2, pick = k, reversed = rev;
        }
      }
      used[pick] = true;
      Stroke s = *left[pick];
      if (reversed) std::reverse(s.points.begin(), s.points.end());
      at = s.points.back();
      out.push_back(std::move(s));
    }
  }
  return out;
}

// Polylines of whole plotter units scattered over a sheet: random walks of a few points.
inline std::vector<Stroke> Scattered(std::mt19937& rng, int count, int points_each, int pens,
                                     double side) {
  std::uniform_real_distribution<double> where(0, side), step(-side / 50, side / 50);
  std::uniform_int_distribution<int> pen(1, pens);
  std::vector<Stroke> out;
  for (int i = 0; i < count; ++i) {
    Stroke s;
    s.pen = pen(rng);
    Point p{std::round(where(rng)), std::round(where(rng))};
    for (int k = 0; k < points_each; ++k) {
      s.points.push_back(p);
      p = {std::round(p.x + step(rng)), std::round(p.y + step(rng))};
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace plot_order::test
