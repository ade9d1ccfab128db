/*
 * Turns a plot stream into a figure and the numbers of the job. PreviewStream feeds the bytes to
 * the interpreter, then walks the recorded moves once, adding up lengths and joining moves into
 * polylines as it goes. Time and page size are worked out after that walk, since they need its
 * totals. StatsText formats the finished statistics, and GuessLanguage can supply the language
 * beforehand.
 */
#include "plot_preview.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace ds::convert {

namespace {

constexpr double kCmPerIn = 2.54;

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

// Only the first 4096 bytes are searched, in upper case, so "pu" counts like "PU". One mnemonic
// anywhere in them settles on HPGL; an empty string gives DMPL.
vplot::Language GuessLanguage(const std::string& bytes) {
  std::string up;
  up.reserve(std::min<std::size_t>(bytes.size(), 4096));
  for (std::size_t i = 0; i < bytes.size() && i < 4096; ++i)
    up += static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i])));
  for (const char* mnemonic : {"PU", "PD", "PA", "SP", "IN;"})
    if (up.find(mnemonic) != std::string::npos) return vplot::Language::kHpgl;
  return vplot::Language::kDmpl;
}

Preview PreviewStream(const std::string& bytes, const PreviewOptions& o) {
  if (bytes.find_first_not_of(" \t\r\n^") == std::string::npos)
    throw ConvertError("the plot stream is empty");
  // The negated tests also refuse NaN. All three values are divisors further down.
  if (!(o.units_per_in > 0)) throw ConvertError("the plotter resolution must be above 0");
  if (!(o.down_cm_s > 0) || !(o.up_cm_s > 0)) throw ConvertError("pen speeds must be above 0");
  vplot::Interpreter interp(o.lang);
  interp.Feed(bytes);
  interp.Finish();

  Preview p;
  PlotStats& s = p.stats;
  s.units_per_in = o.units_per_in;
  s.down_cm_s = o.down_cm_s;
  s.up_cm_s = o.up_cm_s;
  s.pen_changes = interp.pen_changes();
  s.unknown = static_cast<int>(interp.unknown().size());
  p.unknown = interp.unknown();

  // Starting from 0 means moves at negative coordinates never pull the extents below the origin.
  double max_x = 0, max_y = 0;
  bool was_down = false;
  Polyline* open = nullptr;  // the run being drawn, continued while moves join up
  for (const vplot::Move& mv : interp.moves()) {
    const double len = std::hypot(mv.x2 - mv.x1, mv.y2 - mv.y1);
    max_x = std::max({max_x, mv.x1, mv.x2});
    max_y = std::max({max_y, mv.y1, mv.y2});
    if (mv.down) {
      ++s.segments;
      s.down_units += len;
      // A stroke is counted where the pen goes from up to down. A change of pen between two down
      // moves therefore starts a new polyline but not a new stroke.
      if (!was_down) ++s.strokes;
    } else {
      s.up_units += len;
    }
    // Joining needs exactly equal coordinates. Two down moves by one pen, (0,0) to (100,0) and
    // (100,0) to (100,50), make one polyline of three points.
    const bool joins = open != nullptr && open->travel == !mv.down && open->pen == mv.pen &&
                       open->points.back().x == mv.x1 && open->points.back().y == mv.y1;
    if (!joins) {
      Polyline line;
      line.pen = mv.pen;
      line.travel = !mv.down;
      line.points.push_back({mv.x1, mv.y1});
      p.figure.lines.push_back(std::move(line));
      // push_back may move the vector's elements, so the pointer is taken afresh after each one.
      open = &p.figure.lines.back();
    }
    open->points.push_back({mv.x2, mv.y2});
    was_down = mv.down;
  }
  // A stream that moves nothing is refused only when it also held unknown instructions; otherwise
  // it yields a figure without lines.
  if (s.segments == 0 && s.up_units == 0 && s.unknown > 0)
    throw ConvertError("the stream moves no pen: " + std::to_string(s.unknown) +
                       " instructions are unknown to a " +
                       (o.lang == vplot::Language::kHpgl ? "HPGL" : "DMPL") + " plotter");
  // At 1016 units an inch a unit is 0.0025 cm, so 15240 units are 38.1 cm and take one second at
  // 38.1 cm/s.
  const double to_cm = kCmPerIn / o.units_per_in;
  s.seconds = s.down_units * to_cm / o.down_cm_s + s.up_units * to_cm / o.up_cm_s;
  const double ex = o.extent_x > 0 ? o.extent_x : std::max(o.frame_x, max_x);
  const double ey = o.extent_y > 0 ? o.extent_y : std::max(o.frame_y, max_y);
  // With no extent, frame or movement along an axis, 1 keeps the page from having zero size.
  p.figure.page = {0, 0, ex > 0 ? ex : 1, ey > 0 ? ey : 1};
  p.figure.paper_in = Point{p.figure.page.x1 / o.units_per_in, p.figure.page.y1 / o.units_per_in};
  return p;
}

std::string StatsText(const PlotStats& s) {
  // units_per_in must be above 0 here; PreviewStream refuses other values, but a default PlotStats
  // holds 0.
  const double to_cm = kCmPerIn / s.units_per_in;
  const auto length = [&](double units) {
    return Fixed(units, 0) + " units (" + Fixed(units * to_cm, 2) + " cm)";
  };
  // The minutes come from the rounded total, so 59.6 s also shows as "1 min 0 s" and 125.4 s as "2
  // min 5 s".
  const long total = std::lround(s.seconds);
  std::string t;
  t += "strokes: " + std::to_string(s.strokes) + "\n";
  t += "pen-down moves: " + std::to_string(s.segments) + "\n";
  t += "pen-down length: " + length(s.down_units) + "\n";
  t += "pen-up travel: " + length(s.up_units) + "\n";
  t += "pen changes: " + std::to_string(s.pen_changes) + "\n";
  t += "estimated time: " + Fixed(s.seconds, 1) + " s";
  if (total >= 60)
    t += " (" + std::to_string(total / 60) + " min " + std::to_string(total % 60) + " s)";
  t += " at " + Fixed(s.down_cm_s, 1) + " cm/s pen down, " + Fixed(s.up_cm_s, 1) + " cm/s pen up\n";
  if (s.unknown > 0) t += "unknown instructions: " + std::to_string(s.unknown) + "\n";
  return t;
}

}  // namespace ds::convert
