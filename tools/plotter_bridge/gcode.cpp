/*
 * Turns a device profile and plotter strokes into G-code for one machine. ParseProfile reads the
 * profile's sections over the built-in defaults and refuses what it does not know; Polylines
 * chains single segments into longer strokes; Lines checks those against the bed, maps them
 * through MachinePoint and puts pen commands around them; Text flattens the result. Failures in
 * the profile or the plot's position are thrown as GcodeError, so a caller gets a whole result or
 * none.
 */
#include "gcode.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "common/toml_text.h"

namespace gcode {
namespace {

[[noreturn]] void Bad(const std::string& key, const std::string& what) {
  throw GcodeError("device profile: " + key + ": " + what);
}

// One section's keys, each taken once; what is left over is a typo and an error.
class Section {
 public:
  // A missing section leaves t_ null, and the readers below then keep the values they were handed.
  // t_ points into root, which must outlive the Section.
  Section(const toml::table& root, const std::string& name) : name_(name) {
    if (const toml::node* n = root.get(name)) {
      t_ = n->as_table();
      if (t_ == nullptr) Bad(name, "wants a section [" + name + "]");
    }
  }
  void Number(const char* key, double& out, double lo, double hi) {
    const toml::node* n = Take(key);
    if (n == nullptr) return;
    const auto v = n->value<double>();
    // value<double> also takes an integer, so 210 and 210.0 both do; the type test shuts out other
    // kinds of value.
    if (!v || !(n->is_integer() || n->is_floating_point())) Bad(Key(key), "wants a number");
    // Written as a negated "inside", so that nan, which TOML can spell, is refused too.
    if (!(*v >= lo && *v <= hi)) Bad(Key(key), "is outside " + Num(lo) + ".." + Num(hi));
    out = *v;
  }
  // Goes through Number, so a missing key carries the present value of out there and back
  // unchanged, while 300.5 is refused rather than cut to 300.
  void Whole(const char* key, int& out, int lo, int hi) {
    double v = out;
    Number(key, v, lo, hi);
    if (v != std::floor(v)) Bad(Key(key), "wants a whole number");
    out = static_cast<int>(v);
  }
  void Text(const char* key, std::string& out) {
    const toml::node* n = Take(key);
    if (n == nullptr) return;
    const auto v = n->value_exact<std::string>();
    if (!v) Bad(Key(key), "wants a text");
    out = *v;
  }
  void Flag(const char* key, bool& out) {
    const toml::node* n = Take(key);
    if (n == nullptr) return;
    const auto v = n->value_exact<bool>();
    if (!v) Bad(Key(key), "wants true or false");
    out = *v;
  }
  // The range leaves only -1, 0 and 1, and zero would flatten the whole axis in MachinePoint.
  void Direction(const char* key, int& out) {
    Whole(key, out, -1, 1);
    if (out == 0) Bad(Key(key), "wants 1 or -1");
  }
  // Call it after the last read: a key counts as known only once Take has been asked for it.
  void RejectUnknown() const {
    if (t_ == nullptr) return;
    for (const auto& [k, v] : *t_)
      if (!used_.contains(std::string(k.str()))) Bad(Key(std::string(k.str())), "unknown key");
  }
  std::string Key(const std::string& key) const { return name_ + "." + key; }

 private:
  static std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  const toml::node* Take(const char* key) {
    used_.insert(key);
    return t_ == nullptr ? nullptr : t_->get(key);
  }
  std::string name_;
  const toml::table* t_ = nullptr;
  std::set<std::string> used_;
};

// A pen command goes to the controller as one line of its own.
void CheckCommand(const std::string& key, const std::string& text) {
  if (text.empty()) Bad(key, "wants a G-code command");
  if (text.size() > 60) Bad(key, "is longer than 60 characters");
  // Grbl acts on ?, ! and ~ as they arrive, even in the middle of a line, so none can be part of a
  // command.
  for (char c : text)
    if (c == '\n' || c == '\r' || c == '?' || c == '!' || c == '~' || c < ' ')
      Bad(key, "holds a line end or a real-time command character");
}

std::string Mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  // A tiny negative such as -0.0004 rounds to "-0.000"; the sign is dropped so that zero has one
  // spelling.
  if (s == "-0.000") s = "0.000";
  return s;
}

std::string Dwell(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "G4 P%.3f", seconds);
  return buf;
}

}  // namespace

Profile ParseProfile(std::string_view text, std::string_view source) {
  const toml::table root = ds::tools::ParseSettingsText<GcodeError>(text, "device profile", source);
  const std::set<std::string> sections = {"bed", "plot", "pen", "speed", "grbl"};
  // A misspelt section would otherwise leave all its settings at their defaults without a word.
  for (const auto& [k, v] : root)
    if (!sections.contains(std::string(k.str())))
      Bad(std::string(k.str()), "unknown section (bed, plot, pen, speed, grbl)");
  Profile p;
  Section bed(root, "bed");
  bed.Number("width", p.bed_width, 1, 10000);
  bed.Number("height", p.bed_height, 1, 10000);
  std::string origin = "lower-left";
  bed.Text("origin", origin);
  if (origin == "lower-left") {
    p.origin = Corner::kLowerLeft;
  } else if (origin == "lower-right") {
    p.origin = Corner::kLowerRight;
  } else if (origin == "upper-left") {
    p.origin = Corner::kUpperLeft;
  } else if (origin == "upper-right") {
    p.origin = Corner::kUpperRight;
  } else {
    Bad(bed.Key("origin"), "\"" + origin +
                               "\" is none of lower-left, lower-right, upper-left, "
                               "upper-right");
  }
  bed.Direction("x_direction", p.x_direction);
  bed.Direction("y_direction", p.y_direction);
  bed.RejectUnknown();
  Section plot(root, "plot");
  plot.Number("offset_x", p.offset_x, -10000, 10000);
  plot.Number("offset_y", p.offset_y, -10000, 10000);
  plot.RejectUnknown();
  Section pen(root, "pen");
  pen.Text("up", p.pen_up);
  pen.Text("down", p.pen_down);
  // Checked after reading, so a default command left standing has to pass as well.
  CheckCommand(pen.Key("up"), p.pen_up);
  CheckCommand(pen.Key("down"), p.pen_down);
  pen.Number("dwell", p.dwell, 0, 10);
  pen.Flag("pause_for_pen", p.pause_for_pen);
  pen.RejectUnknown();
  Section speed(root, "speed");
  speed.Number("draw", p.draw_speed, 1, 100000);
  speed.Number("travel", p.travel_speed, 1, 100000);
  speed.RejectUnknown();
  Section grbl(root, "grbl");
  grbl.Text("port", p.port);
  grbl.Whole("baud", p.baud, 300, 4000000);
  if (!std::set<int>{9600, 19200, 38400, 57600, 115200, 230400}.contains(p.baud))
    Bad(grbl.Key("baud"), "is none of 9600, 19200, 38400, 57600, 115200, 230400");
  grbl.Whole("rx_buffer", p.rx_buffer, 64, 65536);
  grbl.RejectUnknown();
  return p;
}

Profile LoadProfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GcodeError("device profile " + path + ": cannot read it");
  std::stringstream s;
  s << in.rdbuf();
  return ParseProfile(s.str(), path);
}

// Ends are compared exactly: (0,0)-(10,0) and (10,0)-(10,5) with one pen become one stroke of
// three points. Pen 0 draws nothing and is passed over, so strokes on either side of it can still
// chain. Each stroke starts with two points, so back() always has one to return.
std::vector<Stroke> Polylines(const std::vector<vplot::Stroke>& strokes) {
  std::vector<Stroke> out;
  for (const vplot::Stroke& s : strokes) {
    if (s.pen == 0) continue;
    if (!out.empty() && out.back().pen == s.pen) {
      const Point& end = out.back().points.back();
      if (end.x == s.x1 && end.y == s.y1) {
        out.back().points.push_back({s.x2, s.y2});
        continue;
      }
    }
    out.push_back({s.pen, {{s.x1, s.y1}, {s.x2, s.y2}}});
  }
  return out;
}

// Plot units become millimetres from the bed's lower left corner, are then measured from the
// origin corner, and last take the axis signs. With 1000 units an inch, x = 1000, offset 10, a bed
// 200 wide, a right-hand origin and x_direction -1: 25.4 + 10 = 35.4, then 200 - 35.4 = 164.6,
// then -164.6.
Point MachinePoint(Point plot, const Profile& p, double units_per_inch) {
  const double bx = plot.x * 25.4 / units_per_inch + p.offset_x;
  const double by = plot.y * 25.4 / units_per_inch + p.offset_y;
  const bool right = p.origin == Corner::kLowerRight || p.origin == Corner::kUpperRight;
  const bool upper = p.origin == Corner::kUpperLeft || p.origin == Corner::kUpperRight;
  const double dx = right ? p.bed_width - bx : bx;
  const double dy = upper ? p.bed_height - by : by;
  return {p.x_direction * dx, p.y_direction * dy};
}

// The dwell gives the pen time to move before the next motion; zero leaves the line out.
std::vector<Line> PenUpLines(const Profile& p) {
  std::vector<Line> out = {{p.pen_up, 0}};
  if (p.dwell > 0) out.push_back({Dwell(p.dwell), 0});
  return out;
}

std::vector<Line> PenDownLines(const Profile& p) {
  std::vector<Line> out = {{p.pen_down, 0}};
  if (p.dwell > 0) out.push_back({Dwell(p.dwell), 0});
  return out;
}

std::vector<Line> Lines(const std::vector<Stroke>& job, const Profile& p, double units_per_inch) {
  constexpr double kSlack = 0.005;  // mm: what rounding may put over the bed's edge
  // Millimetres and absolute coordinates, which the moves below rely on; the pen is then raised
  // before the first travel.
  std::vector<Line> out = {{"G21", 0}, {"G90", 0}};
  auto add = [&out](const std::vector<Line>& lines) {
    out.insert(out.end(), lines.begin(), lines.end());
  };
  add(PenUpLines(p));
  double feed = -1;
  // Comparisons with NaN are false, so the start test below always sends the first travel move.
  Point at{std::nan(""), std::nan("")};  // the machine's position is not known yet
  int pen = -1;
  auto move = [&](Point plot, bool down) {
    const double bx = plot.x * 25.4 / units_per_inch + p.offset_x;
    const double by = plot.y * 25.4 / units_per_inch + p.offset_y;
    // Tested before the origin and signs are applied, so one test serves all four corners. On a
    // bed 210 wide, 210.004 passes and 210.006 does not. Checking end points is enough, as a
    // straight line between two points of a rectangle stays inside it.
    if (!std::isfinite(bx) || !std::isfinite(by) || bx < -kSlack || by < -kSlack ||
        bx > p.bed_width + kSlack || by > p.bed_height + kSlack)
      throw GcodeError("the plot leaves the bed: a point at " + Mm(bx) + "," + Mm(by) +
                       " mm from its lower left corner, on a bed of " + Mm(p.bed_width) + " by " +
                       Mm(p.bed_height) + " mm");
    const Point m = MachinePoint(plot, p, units_per_inch);
    const double length = std::hypot(m.x - at.x, m.y - at.y);
    // Travel uses G1 as well, because G0 would ignore the feed rate.
    std::string text = "G1 X" + Mm(m.x) + " Y" + Mm(m.y);
    const double f = down ? p.draw_speed : p.travel_speed;
    // The feed rate stays in force until changed, so F is written only when it differs.
    if (f != feed) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " F%.0f", f);
      text += buf;
      feed = f;
    }
    // Only pen-down moves carry their length; other lines carry 0.
    out.push_back({text, down ? length : 0});
    at = m;
  };
  for (const Stroke& s : job) {
    if (s.points.empty()) continue;
    if (s.pen != pen) {
      out.push_back({"(pen " + std::to_string(s.pen) + ")", 0});
      // No pause before the first pen. At later changes the pen is already up, raised at the end
      // of the stroke before.
      if (p.pause_for_pen && pen != -1) out.push_back({"M0", 0});
      pen = s.pen;
    }
    const Point start = MachinePoint(s.points.front(), p, units_per_inch);
    // Half of the last decimal Mm prints: a start nearer than that needs no travel move.
    if (!(std::abs(start.x - at.x) < 5e-4 && std::abs(start.y - at.y) < 5e-4))
      move(s.points.front(), false);
    add(PenDownLines(p));
    // A stroke of one point skips this loop and leaves a dot, pen down and up again.
    for (std::size_t i = 1; i < s.points.size(); ++i) move(s.points[i], true);
    add(PenUpLines(p));
  }
  return out;
}

std::string Text(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) out += l.text + "\n";
  return out;
}

}  // namespace gcode
