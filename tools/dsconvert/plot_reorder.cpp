/*
 * Reorders a figure's drawn lines by handing them to the optimizer as strokes and building a new
 * figure from what comes back. ReorderFigure fills a Reordered with that figure and the before and
 * after numbers, and ReorderText prints them.
 */
#include "plot_reorder.h"

#include <cstdio>
#include <utility>

namespace ds::convert {

Reordered ReorderFigure(const Figure& figure, Point start, bool travel) {
  std::vector<plot_order::Stroke> strokes;
  for (const Polyline& line : figure.lines) {
    // Old travel belongs to the old order, so it is dropped; empty lines go too, because front()
    // and back() are called on the strokes below.
    if (line.travel || line.points.empty()) continue;
    plot_order::Stroke s;
    s.pen = line.pen;
    for (const Point& p : line.points) s.points.push_back({p.x, p.y});
    strokes.push_back(std::move(s));
  }
  Reordered r;
  r.strokes_before = static_cast<int>(strokes.size());
  // Works on strokes in place and may join some, so the count before must be taken first and the
  // count after from the same vector.
  r.travel = plot_order::Optimize(strokes, {start.x, start.y});
  r.strokes_after = static_cast<int>(strokes.size());
  r.figure.page = figure.page;
  r.figure.paper_in = figure.paper_in;
  Point at = start;
  for (const plot_order::Stroke& s : strokes) {
    const Point entry{s.points.front().x, s.points.front().y};
    // No travel line is made where a stroke begins exactly where the pen already is. The travel
    // carries the pen of the stroke it leads to.
    if (travel && (entry.x != at.x || entry.y != at.y))
      r.figure.lines.push_back({s.pen, true, {at, entry}});
    Polyline line;
    line.pen = s.pen;
    for (const plot_order::Point& p : s.points) line.points.push_back({p.x, p.y});
    r.figure.lines.push_back(std::move(line));
    at = Point{s.points.back().x, s.points.back().y};
  }
  return r;
}

std::string ReorderText(const Reordered& r, double units_per_in) {
  return ReorderText(r.strokes_before, r.strokes_after, r.travel, units_per_in);
}

std::string ReorderText(int strokes_before, int strokes_after, const plot_order::Travel& travel,
                        double units_per_in) {
  const auto length = [&](double v) {
    char buf[96];
    // With 1016 units per inch, 2032 reads "2032 units (5.08 cm)".
    if (units_per_in > 0) {
      std::snprintf(buf, sizeof buf, "%.0f units (%.2f cm)", v, v * 2.54 / units_per_in);
    } else {
      std::snprintf(buf, sizeof buf, "%.3f drawing units", v);
    }
    return std::string(buf);
  };
  std::string t;
  t += "reordered strokes: " + std::to_string(strokes_before) + ", " +
       std::to_string(strokes_after) + " after joining\n";
  t += "pen-up travel before reordering: " + length(travel.before) + "\n";
  t += "pen-up travel after reordering: " + length(travel.after) + "\n";
  return t;
}

}  // namespace ds::convert
