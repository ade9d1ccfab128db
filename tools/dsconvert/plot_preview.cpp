/*
 * Runs a plotter stream through the virtual plotter and turns the pen moves it yields into a
 * figure, a page and job totals. PreviewStream feeds the interpreter, then walks its moves once,
 * joining those that touch into polylines while it sums lengths and tracks extents, from which
 * PageOf picks the page. PlotWarnings reads the finished Preview, and StatsText reads its stats.
 * Unusable options, an empty stream, or one whose unknown instructions leave no pen movement end
 * in ConvertError.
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

// Each kind once, in the order first seen: " ZZ QQ".
std::string KindsText(const std::vector<std::string>& kinds) {
  std::string t;
  for (const std::string& k : kinds) {
    // The spaces on both sides make this a whole-word match, so a kind "P" is not lost because
    // "PX" is already listed.
    if ((t + " ").find(" " + k + " ") != std::string::npos) continue;
    // Tested after the duplicate check, so the dots appear only when a further new kind is really
    // left out.
    if (t.size() > 60) return t + " ...";
    t += " " + k;
  }
  return t;
}

// The page: the given extents from 0,0; else the frame when the plot lies within it, as
// MAIN's plots do; else the plot's own extents, wherever they lie, widened where the plot
// is a line along an axis (or a point).
Rect PageOf(const Rect& shown, const PreviewOptions& o) {
  if (o.extent_x > 0 || o.extent_y > 0) {
    // With only one extent given, the other side reaches to the frame or the plot, whichever is
    // larger. For an empty plot shown.x1 is hugely negative, so the frame wins, and 1 stands in
    // when that is 0 too.
    const double ex = o.extent_x > 0 ? o.extent_x : std::max(o.frame_x, shown.x1);
    const double ey = o.extent_y > 0 ? o.extent_y : std::max(o.frame_y, shown.y1);
    return {0, 0, ex > 0 ? ex : 1, ey > 0 ? ey : 1};
  }
  const bool any = shown.x0 <= shown.x1;
  const bool framed = o.frame_x > 0 && o.frame_y > 0;
  if (!any) return {0, 0, framed ? o.frame_x : 1, framed ? o.frame_y : 1};
  if (framed && shown.x0 >= 0 && shown.y0 >= 0 && shown.x1 <= o.frame_x && shown.y1 <= o.frame_y)
    return {0, 0, o.frame_x, o.frame_y};
  Rect page = shown;
  const double side = std::max({page.width(), page.height(), 1.0});
  if (page.width() <= 0) page.x0 -= side / 2, page.x1 += side / 2;
  if (page.height() <= 0) page.y0 -= side / 2, page.y1 += side / 2;
  return page;
}

}  // namespace

vplot::Language GuessLanguage(const std::string& bytes) {
  std::string up;
  up.reserve(std::min<std::size_t>(bytes.size(), 4096));
  // Only the first 4096 bytes are looked at. The cast to unsigned char matters, since toupper is
  // undefined for negative values.
  for (std::size_t i = 0; i < bytes.size() && i < 4096; ++i)
    up += static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i])));
  for (const char* mnemonic : {"PU", "PD", "PA", "SP", "IN;"})
    if (up.find(mnemonic) != std::string::npos) return vplot::Language::kHpgl;
  return vplot::Language::kDmpl;
}

Preview PreviewStream(const std::string& bytes, const PreviewOptions& o) {
  if (bytes.find_first_not_of(" \t\r\n^") == std::string::npos)
    throw ConvertError("the plot stream is empty");
  // Written as a negated comparison so that NaN is refused along with zero and negatives; the
  // value is a divisor further down.
  if (!(o.units_per_in > 0)) throw ConvertError("the plotter resolution must be above 0");
  if (!(o.down_cm_s > 0) || !(o.up_cm_s > 0)) throw ConvertError("pen speeds must be above 0");
  vplot::Setup setup;
  setup.units_per_in = o.units_per_in;
  if (o.frame_x > 0 && o.frame_y > 0) {
    setup.p2_x = o.frame_x;
    setup.p2_y = o.frame_y;
  } else {
    // BENDER's frame, 10 x 7.5 inches, at this resolution.
    setup.p2_x = 10 * o.units_per_in;
    setup.p2_y = 7.5 * o.units_per_in;
  }
  vplot::Interpreter interp(o.lang, setup);
  interp.Feed(bytes);
  interp.Finish();

  Preview p;
  PlotStats& s = p.stats;
  s.units_per_in = o.units_per_in;
  s.down_cm_s = o.down_cm_s;
  s.up_cm_s = o.up_cm_s;
  s.pen_changes = interp.pen_changes();
  s.unknown = static_cast<int>(interp.unknown().size());
  s.labels = interp.labels();
  p.unknown = interp.unknown();
  for (const auto& [kind, n] : interp.skipped()) {
    // Device control is counted on its own and also kept in p.skipped, where PlotWarnings passes
    // over it by the same prefix.
    if (kind.starts_with("ESC")) {
      s.device_control += n;
    }
    p.skipped[kind] += n;
  }

  // Inside out on purpose: the first point taken replaces all four values, and if none is taken x0
  // stays above x1, which PageOf reads as an empty plot.
  Rect shown{1e300, 1e300, -1e300, -1e300};
  auto take = [&](double x, double y) {
    shown.x0 = std::min(shown.x0, x);
    shown.y0 = std::min(shown.y0, y);
    shown.x1 = std::max(shown.x1, x);
    shown.y1 = std::max(shown.y1, y);
  };
  bool was_down = false;
  Polyline* open = nullptr;  // the run being drawn, continued while moves join up
  for (const vplot::Move& mv : interp.moves()) {
    const double len = std::hypot(mv.x2 - mv.x1, mv.y2 - mv.y1);
    // Hidden travel does not widen the page, though its length still counts towards the travel
    // total and the plot time.
    if (mv.down || o.travel) {
      take(mv.x1, mv.y1);
      take(mv.x2, mv.y2);
    }
    if (mv.down) {
      ++s.segments;
      s.down_units += len;
      // A stroke begins where a pen-down move follows a pen-up one, or opens the plot; consecutive
      // pen-down moves are one stroke even if a new polyline starts among them.
      if (!was_down) ++s.strokes;
    } else {
      s.up_units += len;
    }
    // A move extends the open polyline only with the same pen, the same up or down state and
    // exactly equal coordinates; otherwise a new line starts at the move's own first point.
    const bool joins = open != nullptr && open->travel == !mv.down && open->pen == mv.pen &&
                       open->points.back().x == mv.x1 && open->points.back().y == mv.y1;
    if (!joins) {
      Polyline line;
      line.pen = mv.pen;
      line.travel = !mv.down;
      line.points.push_back({mv.x1, mv.y1});
      p.figure.lines.push_back(std::move(line));
      // Fetched again after each push_back, because growing the container can move the lines and
      // leave the old pointer dangling.
      open = &p.figure.lines.back();
    }
    open->points.push_back({mv.x2, mv.y2});
    was_down = mv.down;
  }
  // A stream that moves nothing but has no unknown instructions either passes and gives an empty
  // figure.
  if (s.segments == 0 && s.up_units == 0 && s.unknown > 0)
    throw ConvertError("the stream moves no pen: " + std::to_string(s.unknown) +
                       " instructions unknown to a " +
                       (o.lang == vplot::Language::kHpgl ? "HPGL" : "DMPL") +
                       " plotter skipped:" + KindsText(p.unknown));
  const double to_cm = kCmPerIn / o.units_per_in;
  // At 1016 units per inch a unit is 0.0025 cm, so 15240 units are 38.1 cm and take one second at
  // 38.1 cm/s. Pen lifts and pen changes add no time.
  s.seconds = s.down_units * to_cm / o.down_cm_s + s.up_units * to_cm / o.up_cm_s;
  p.figure.page = PageOf(shown, o);
  p.figure.paper_in =
      Point{p.figure.page.width() / o.units_per_in, p.figure.page.height() / o.units_per_in};
  return p;
}

std::vector<std::string> PlotWarnings(const Preview& p) {
  std::vector<std::string> out;
  if (!p.unknown.empty())
    out.push_back(std::to_string(p.unknown.size()) +
                  " unknown instructions skipped:" + KindsText(p.unknown));
  int not_drawn = 0;
  std::string kinds;
  for (const auto& [kind, n] : p.skipped) {
    if (kind.starts_with("ESC")) continue;
    if (kind == "SM") {
      out.push_back(std::to_string(n) + " symbol-mode (SM) marks not drawn");
    } else if (kind == "LT") {
      out.push_back(std::to_string(n) + " line types of other plotters drawn solid");
    } else {
      // The remaining kinds share one warning, which gives their total and then each kind with its
      // count.
      not_drawn += n;
      kinds += " " + kind + " " + std::to_string(n);
    }
  }
  if (not_drawn > 0)
    out.push_back(std::to_string(not_drawn) + " instructions not drawn (fills, curves):" + kinds);
  return out;
}

std::string StatsText(const PlotStats& s) {
  const double to_cm = kCmPerIn / s.units_per_in;
  const auto length = [&](double units) {
    return Fixed(units, 0) + " units (" + Fixed(units * to_cm, 2) + " cm)";
  };
  // Minutes come from the rounded seconds, so 59.6 s prints as "59.6 s (1 min 0 s)".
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
  if (s.labels > 0) t += "labels: " + std::to_string(s.labels) + "\n";
  if (s.device_control > 0)
    t += "device-control sequences skipped: " + std::to_string(s.device_control) + "\n";
  if (s.unknown > 0) t += "unknown instructions: " + std::to_string(s.unknown) + "\n";
  return t;
}

}  // namespace ds::convert
