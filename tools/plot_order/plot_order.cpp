#include "plot_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace plot_order {

namespace {

double Dist2(Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// Not std::hypot, which 2-opt would spend its time in: a distance that overflows here only
// stops a reversal being taken.
double Dist(Point a, Point b) { return std::sqrt(Dist2(a, b)); }

bool Meet(Point a, Point b, double tolerance) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

int PenChanges(const std::vector<Stroke>& strokes) {
  int n = 0;
  for (std::size_t i = 1; i < strokes.size(); ++i) n += strokes[i].pen != strokes[i - 1].pen;
  return n;
}

// Within this the grid's sizes and squared distances stay finite; ends beyond it (or
// not numbers at all) are kept aside and looked at on every search, which only a drawing
// of such points makes slow.
constexpr double kGridReach = 1e150;

bool OnGrid(Point p) { return std::abs(p.x) <= kGridReach && std::abs(p.y) <= kGridReach; }

// A squared distance as the search ranks it: one that is not a number ranks last.
double Rank(double d2) { return std::isnan(d2) ? std::numeric_limits<double>::infinity() : d2; }

// The ends of one pen's strokes, found nearest first: end 2k enters stroke k at its first
// point, end 2k + 1 at its last (a dot has only the first). Ends leave the grid as their
// strokes are drawn; the grid is rebuilt smaller when most of it stands empty, so the
// search never crosses a wide empty field for long.
class EndGrid {
 public:
  EndGrid(std::vector<Point> ends, const std::vector<bool>& present) : ends_(std::move(ends)) {
    std::vector<int> ids;
    for (std::size_t e = 0; e < ends_.size(); ++e)
      if (present[e]) ids.push_back(static_cast<int>(e));
    slot_.assign(ends_.size(), -1);
    cell_of_.assign(ends_.size(), -1);
    Build(ids);
  }

  bool empty() const { return alive_ == 0; }

  void Remove(int e) {
    if (slot_[e] < 0) return;
    std::vector<int>& cell = cells_[cell_of_[e]];
    const int last = cell.back();
    cell[slot_[e]] = last;
    slot_[last] = slot_[e];
    cell.pop_back();
    slot_[e] = -1;
    --alive_;
    if (alive_ > 64 && alive_ * 4 < built_) {
      std::vector<int> ids;
      for (const std::vector<int>& c : cells_) ids.insert(ids.end(), c.begin(), c.end());
      Build(ids);
    }
  }

  // The nearest end to p: the least squared distance, then the least end number, so the
  // choice is the one a plain scan over all the ends makes.
  int Nearest(Point p) {
    // From a point that is not a number every end is as far: the first one left.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      while (slot_[lowest_] < 0) ++lowest_;
      return lowest_;
    }
    int best = -1;
    double best_d2 = std::numeric_limits<double>::infinity();
    auto scan = [&](const std::vector<int>& cell) {
      for (int e : cell) {
        const double d2 = Rank(Dist2(p, ends_[e]));
        if (best < 0 || d2 < best_d2 || (d2 == best_d2 && e < best)) best_d2 = d2, best = e;
      }
    };
    auto scan_at = [&](int x, int y) {
      if (x >= 0 && y >= 0 && x < nx_ && y < ny_)
        scan(cells_[static_cast<std::size_t>(y) * nx_ + x]);
    };
    const Point q{std::clamp(p.x, x0_, x0_ + nx_ * cell_), std::clamp(p.y, y0_, y0_ + ny_ * cell_)};
    const int cx = CellX(q.x), cy = CellY(q.y);
    const int reach = std::max({cx, nx_ - 1 - cx, cy, ny_ - 1 - cy});
    for (int r = 0; r <= reach; ++r) {
      if (r == 0) {
        scan_at(cx, cy);
      } else {
        for (int x = cx - r; x <= cx + r; ++x) scan_at(x, cy - r), scan_at(x, cy + r);
        for (int y = cy - r + 1; y <= cy + r - 1; ++y) scan_at(cx - r, y), scan_at(cx + r, y);
      }
      // Cells further out lie at least r cells away (a hundredth spared for rounding at
      // the cell edges); a tie beyond must still be seen for its end number.
      const double sure = (r - 0.01) * cell_;
      if (best >= 0 && sure > 0 && best_d2 < sure * sure) break;
    }
    scan(cells_.back());
    return best;
  }

 private:
  int CellX(double x) const {
    return static_cast<int>(std::clamp(std::floor((x - x0_) / cell_), 0.0, nx_ - 1.0));
  }
  int CellY(double y) const {
    return static_cast<int>(std::clamp(std::floor((y - y0_) / cell_), 0.0, ny_ - 1.0));
  }

  // The cells, and after them one more for the ends off the grid.
  void Build(const std::vector<int>& ids) {
    double x1 = -kGridReach, y1 = -kGridReach;
    x0_ = y0_ = kGridReach;
    std::size_t on = 0;
    for (int e : ids) {
      if (!OnGrid(ends_[e])) continue;
      ++on;
      x0_ = std::min(x0_, ends_[e].x), x1 = std::max(x1, ends_[e].x);
      y0_ = std::min(y0_, ends_[e].y), y1 = std::max(y1, ends_[e].y);
    }
    const auto n = static_cast<double>(std::max<std::size_t>(on, 1));
    const double w = on == 0 ? 0 : x1 - x0_, h = on == 0 ? 0 : y1 - y0_;
    if (on == 0) x0_ = y0_ = 0;
    // About two ends a cell.
    cell_ = w > 0 && h > 0 ? std::sqrt(w * h * 2 / n) : std::max(w, h) * 2 / n;
    if (!(cell_ > 0)) cell_ = std::max(w, h) > 0 ? std::max(w, h) : 1;
    auto count = [&](double extent) {
      return static_cast<long long>(std::min(extent / cell_, 1e9)) + 1;
    };
    while (count(w) * count(h) > 4 * static_cast<long long>(n) + 16) cell_ *= 1.5;
    nx_ = static_cast<int>(count(w));
    ny_ = static_cast<int>(count(h));
    cells_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, {});
    for (int e : ids) {
      const std::size_t c = OnGrid(ends_[e]) ? static_cast<std::size_t>(CellY(ends_[e].y)) * nx_ +
                                                   static_cast<std::size_t>(CellX(ends_[e].x))
                                             : cells_.size() - 1;
      cell_of_[e] = static_cast<int>(c);
      slot_[e] = static_cast<int>(cells_[c].size());
      cells_[c].push_back(e);
    }
    alive_ = built_ = static_cast<long long>(ids.size());
  }

  std::vector<Point> ends_;
  std::vector<int> slot_, cell_of_;
  std::vector<std::vector<int>> cells_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int nx_ = 1, ny_ = 1;
  long long alive_ = 0, built_ = 0;
  int lowest_ = 0;  // no end below it is left
};

struct Visit {
  int stroke;     // index into the pen's strokes
  bool reversed;  // drawn from its last point
};

class PenOrder {
 public:
  explicit PenOrder(const std::vector<const Stroke*>& strokes) : strokes_(strokes) {}

  Point Entry(const Visit& v) const {
    const std::vector<Point>& p = strokes_[v.stroke]->points;
    return v.reversed ? p.back() : p.front();
  }
  Point Exit(const Visit& v) const {
    const std::vector<Point>& p = strokes_[v.stroke]->points;
    return v.reversed ? p.front() : p.back();
  }

  std::vector<Visit> NearestNeighbour(Point start) const {
    const std::size_t m = strokes_.size();
    std::vector<Point> ends(2 * m);
    std::vector<bool> present(2 * m, false);
    for (std::size_t k = 0; k < m; ++k) {
      ends[2 * k] = strokes_[k]->points.front();
      ends[2 * k + 1] = strokes_[k]->points.back();
      present[2 * k] = true;
      present[2 * k + 1] = strokes_[k]->points.size() > 1;
    }
    EndGrid grid(std::move(ends), present);
    std::vector<Visit> order;
    order.reserve(m);
    Point at = start;
    while (!grid.empty()) {
      const int e = grid.Nearest(at);
      const Visit v{e / 2, e % 2 == 1};
      grid.Remove(2 * v.stroke);
      grid.Remove(2 * v.stroke + 1);
      order.push_back(v);
      at = Exit(v);
    }
    return order;
  }

  // Reverses runs order[i..j] (each stroke turned round) while that shortens the travel.
  void TwoOpt(std::vector<Visit>& order, Point start, long long runs, int passes) const {
    const int m = static_cast<int>(order.size());
    if (m == 0) return;
    const int window = static_cast<int>(std::min<long long>(m, std::max<long long>(16, runs / m)));
    for (int pass = 0; pass < passes; ++pass) {
      bool better = false;
      for (int i = 0; i < m; ++i) {
        const Point before = i == 0 ? start : Exit(order[i - 1]);
        const Point in = Entry(order[i]);
        for (int j = i; j < m && j <= i + window; ++j) {
          const Point out = Exit(order[j]);
          double old_cost = Dist(before, in);
          double new_cost = Dist(before, out);
          if (j + 1 < m) {
            const Point next = Entry(order[j + 1]);
            old_cost += Dist(out, next);
            new_cost += Dist(in, next);
          }
          if (new_cost < old_cost - 1e-9 * (1 + old_cost)) {
            std::reverse(order.begin() + i, order.begin() + j + 1);
            for (int k = i; k <= j; ++k) order[k].reversed = !order[k].reversed;
            better = true;
            break;
          }
        }
      }
      if (!better) break;
    }
  }

  void Append(const std::vector<Visit>& order, std::vector<Stroke>& out) const {
    for (const Visit& v : order) {
      Stroke s = *strokes_[v.stroke];
      if (v.reversed) std::reverse(s.points.begin(), s.points.end());
      out.push_back(std::move(s));
    }
  }

 private:
  const std::vector<const Stroke*>& strokes_;
};

}  // namespace

double PenUpTravel(const std::vector<Stroke>& strokes, Point start) {
  double sum = 0;
  Point at = start;
  for (const Stroke& s : strokes) {
    if (s.points.empty()) continue;
    sum += std::hypot(s.points.front().x - at.x, s.points.front().y - at.y);
    at = s.points.back();
  }
  return sum;
}

void JoinStrokes(std::vector<Stroke>& strokes, double tolerance) {
  std::vector<Stroke> out;
  out.reserve(strokes.size());
  for (Stroke& s : strokes) {
    if (s.points.empty()) continue;
    if (!out.empty()) {
      Stroke& last = out.back();
      if (last.pen == s.pen && last.points.size() > 1 && s.points.size() > 1 &&
          Meet(last.points.back(), s.points.front(), tolerance)) {
        last.points.insert(last.points.end(), s.points.begin() + 1, s.points.end());
        continue;
      }
    }
    out.push_back(std::move(s));
  }
  strokes = std::move(out);
}

Travel Optimize(std::vector<Stroke>& strokes, Point start) {
  return Optimize(strokes, start, Options{});
}

Travel Optimize(std::vector<Stroke>& strokes, Point start, const Options& options) {
  Travel t;
  t.before = PenUpTravel(strokes, start);
  // The pens in the order they first draw, each with its strokes.
  std::unordered_map<int, std::size_t> group_of;
  std::vector<std::vector<const Stroke*>> by_pen;
  for (const Stroke& s : strokes) {
    if (s.points.empty()) continue;
    const auto [at, fresh] = group_of.try_emplace(s.pen, by_pen.size());
    if (fresh) by_pen.emplace_back();
    by_pen[at->second].push_back(&s);
  }
  std::vector<Stroke> ordered;
  ordered.reserve(strokes.size());
  Point at = start;
  for (const std::vector<const Stroke*>& group : by_pen) {
    const PenOrder pen(group);
    std::vector<Visit> order = pen.NearestNeighbour(at);
    pen.TwoOpt(order, at, options.two_opt_runs, options.two_opt_passes);
    pen.Append(order, ordered);
    at = ordered.back().points.back();
  }
  JoinStrokes(ordered, options.join_tolerance);
  t.after = PenUpTravel(ordered, start);

  std::vector<Stroke> listed = std::move(strokes);
  JoinStrokes(listed, options.join_tolerance);
  const double listed_travel = PenUpTravel(listed, start);
  if (listed_travel < t.after && PenChanges(listed) <= PenChanges(ordered)) {
    strokes = std::move(listed);
    t.after = listed_travel;
  } else {
    strokes = std::move(ordered);
  }
  return t;
}

}  // namespace plot_order
