#include "dxf_io.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/files.h"
#include "platform/host_files.h"

namespace ds::convert {

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159f;               // the shared PI the editor's figures use
constexpr double kRadPerDeg = 0.01745329252;  // its angle conversion
constexpr int kMaxPen = 16;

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

// Where an entity stands in the file, for messages.
struct Source {
  std::string kind;
  long line = 0;
};

// A circle or arc as the file gives it; turned into points once the extents are known.
// An arc's angles are normalised once, as DXF readers take them: the start into 0..360,
// the end too, and an end equal to the start is a full turn (start + 360).
struct Round {
  std::string layer;
  double cx, cy, r, a0_deg, a1_deg;
  bool arc;
  Source from;
};

struct Pending {
  std::string layer;
  bool closed = false;
  std::vector<Point> points;
  Source from;
};

double Degrees0To360(double a) {
  double d = std::fmod(a, 360.0);
  if (d < 0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

// Group codes whose values are reals (coordinates, distances, angles, scales, extrusion).
bool RealGroup(unsigned int code) {
  return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
         (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
         (code >= 1010 && code <= 1059);
}

bool FiniteSingle(double v) {
  return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

class Reader : public DL_CreationAdapter {
 public:
  struct Line {
    std::string layer;
    Polyline polyline;
    Source from;
  };
  std::vector<Line> lines;
  std::vector<Round> rounds;
  std::vector<std::string> layer_order;
  std::map<std::string, int> unknown;
  int bulges = 0;
  bool saw_eof = false;
  bool in_entities = false;
  bool in_geometry = false;  // ENTITIES or BLOCKS
  std::string bad_value;     // the first value no point data file could hold

  // Every pair passes here first; dxflib hands over an entity when the next one begins.
  void processCodeValuePair(unsigned int code, const std::string& value) override {
    line_ += 2;
    const std::string v = Trim(value);
    if (code == 0) {
      entity_start_ = v;
      done_ = current_;
      current_ = {v, line_ - 1};
      if (v == "EOF") saw_eof = true;
      if (v == "ENDSEC") in_entities = in_geometry = false;
      if (in_entities && !Known(v)) ++unknown[v];
    } else if (code == 2 && entity_start_ == "SECTION") {
      in_entities = v == "ENTITIES";
      in_geometry = in_entities || v == "BLOCKS";
      entity_start_.clear();
    } else if (in_geometry && RealGroup(code) && bad_value.empty()) {
      char* end = nullptr;
      const double x = std::strtod(v.c_str(), &end);
      if (end != v.c_str() && !FiniteSingle(x))
        bad_value = "line " + std::to_string(line_) + ": the " + current_.kind + " begun on line " +
                    std::to_string(current_.line) + " holds " + v + " (group " +
                    std::to_string(code) +
                    "), which is not a finite single number (at most 3.4E+38)";
    }
  }

  void addLine(const DL_LineData& d) override {
    Finish();
    Need(done_, {d.x1, d.y1, d.x2, d.y2});
    Add(Layer(), {{d.x1, d.y1}, {d.x2, d.y2}}, done_);
  }
  void addPoint(const DL_PointData& d) override {
    Finish();
    Need(done_, {d.x, d.y});
    Add(Layer(), {{d.x, d.y}}, done_);
  }
  void addPolyline(const DL_PolylineData& d) override {
    Finish();
    pending_ = Pending{Layer(), (d.flags & 1) != 0, {}, done_};
  }
  void addVertex(const DL_VertexData& d) override {
    if (!pending_) return;
    Need(done_, {d.x, d.y, d.bulge});
    if (d.bulge != 0) ++bulges;
    pending_->points.push_back({d.x, d.y});
  }
  void endSequence() override { Finish(); }
  void addCircle(const DL_CircleData& d) override {
    Finish();
    Note(Layer());
    Need(done_, {d.cx, d.cy, d.radius});
    rounds.push_back({Layer(), d.cx, d.cy, d.radius, 0, 360, false, done_});
  }
  void addArc(const DL_ArcData& d) override {
    Finish();
    Note(Layer());
    Need(done_, {d.cx, d.cy, d.radius, d.angle1, d.angle2});
    const double a0 = Degrees0To360(d.angle1);
    double a1 = Degrees0To360(d.angle2);
    if (a1 == a0) a1 = a0 + 360;
    rounds.push_back({Layer(), d.cx, d.cy, d.radius, a0, a1, true, done_});
  }

  void Finish() {
    if (!pending_) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    if (p.points.empty()) return;
    if (p.closed && p.points.size() > 1) p.points.push_back(p.points.front());
    Add(p.layer, std::move(p.points), p.from);
  }

 private:
  static bool Known(const std::string& kind) {
    static const std::set<std::string> known = {
        "LINE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "CIRCLE", "ARC", "POINT", "ENDSEC"};
    return known.count(kind) > 0;
  }
  std::string Layer() { return Upper(getAttributes().getLayer()); }
  // What dxflib hands over, whatever section it took it from.
  void Need(const Source& from, std::initializer_list<double> values) {
    for (double v : values)
      if (!FiniteSingle(v) && bad_value.empty())
        bad_value = "line " + std::to_string(from.line) + ": the " + from.kind +
                    " holds a value that is not a finite single number (at most 3.4E+38)";
  }
  void Note(const std::string& layer) {
    if (std::find(layer_order.begin(), layer_order.end(), layer) == layer_order.end())
      layer_order.push_back(layer);
  }
  void Add(const std::string& layer, std::vector<Point> points, const Source& from) {
    Note(layer);
    Polyline line;
    line.points = std::move(points);
    lines.push_back({layer, std::move(line), from});
  }

  std::string entity_start_;
  std::optional<Pending> pending_;
  long line_ = 0;   // the file's line of the last value read
  Source current_;  // the entity being read
  Source done_;     // the one dxflib hands over now
};

// The circle's extremes that lie on the arc's sweep, and its end points.
void Extend(Rect& box, bool& any, double x, double y) {
  if (!any) {
    box = {x, y, x, y};
    any = true;
    return;
  }
  box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
  box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
}

void ExtendRound(Rect& box, bool& any, const Round& c) {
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

int AciOfPen(int pen) {
  // The screen's sixteen colours as the nearest of the CAD colour numbers.
  static constexpr int kAci[16] = {7, 5, 3, 4, 1, 6, 30, 9, 8, 150, 3, 4, 1, 6, 2, 7};
  return kAci[pen & 15];
}

std::string PenLayer(int pen) { return "PEN" + std::to_string(pen); }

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
    if (n > most || n < -most)
      return "line " + std::to_string(i + 2) + ": the " + kind + " claims " + value +
             " items (group " + code + "), more than the file holds";
  }
  return {};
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
  const float delta = 1 / (10 * rin + 1 / std::fabs(tb - ta) + 2);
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

DxfImport ReadDxf(const fs::path& file, const DxfOptions& o) {
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConvertError(file.string() + ": cannot open it for reading");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
      throw ConvertError(file.string() + ": the file is empty");
    if (const std::string bad = BadCount(text); !bad.empty())
      throw ConvertError(file.string() + ": " + bad);
  }
  Reader reader;
  DL_Dxf dxf;
  if (!dxf.in(file.string(), &reader))
    throw ConvertError(file.string() + ": dxflib cannot read it");
  reader.Finish();
  if (!reader.bad_value.empty()) throw ConvertError(file.string() + ": " + reader.bad_value);
  if (!reader.saw_eof) throw ConvertError(file.string() + ": the DXF is cut short (no EOF marker)");

  // Pens for the layers.
  std::map<std::string, int> pens;
  for (const std::string& layer : reader.layer_order) {
    if (o.pens.empty()) {
      const int pen = static_cast<int>(pens.size()) + 1;
      if (pen > kMaxPen)
        throw ConvertError(file.string() + ": more than 16 layers carry lines; give --pens");
      pens[layer] = pen;
      continue;
    }
    const auto it = o.pens.find(layer);
    if (it == o.pens.end())
      throw ConvertError(file.string() + ": layer \"" + layer + "\" has no pen in --pens");
    pens[layer] = it->second;
  }

  Rect box;
  bool any = false;
  for (const Reader::Line& line : reader.lines)
    for (const Point& p : line.polyline.points) Extend(box, any, p.x, p.y);
  for (const Round& c : reader.rounds) ExtendRound(box, any, c);
  if (!any)
    throw ConvertError(file.string() + ": no LINE, POLYLINE, CIRCLE, ARC or POINT to import");
  // A drawing that is one line along an axis still needs a page with an area.
  if (box.width() == 0 && box.height() == 0) {
    box.x0 -= 1, box.x1 += 1, box.y0 -= 1, box.y1 += 1;
  } else if (box.width() == 0) {
    box.x0 -= box.height() / 2, box.x1 += box.height() / 2;
  } else if (box.height() == 0) {
    box.y0 -= box.width() / 2, box.y1 += box.width() / 2;
  }

  DxfImport out;
  // The plot scale MAIN sets up for these limits on that frame.
  const float punitx = o.plotupi / static_cast<float>(box.width()) * o.frame_width_in;
  const auto where = [&](const Source& from) {
    return file.string() + ": line " + std::to_string(from.line) + ": the " + from.kind;
  };
  for (Reader::Line& line : reader.lines) {
    line.polyline.pen = pens[line.layer];
    out.figure.lines.push_back(std::move(line.polyline));
  }
  for (const Round& c : reader.rounds) {
    if (!(c.r > 0)) {
      ++out.unusable[c.from.kind + " of radius 0 or less"];
      continue;
    }
    Polyline line;
    line.pen = pens[c.layer];
    const auto a0 = static_cast<float>(c.arc ? c.a0_deg * kRadPerDeg : 0);
    const auto a1 = static_cast<float>(c.arc ? c.a1_deg * kRadPerDeg : 2 * kPi);
    try {
      line.points = FigurePoints(static_cast<float>(c.cx), static_cast<float>(c.cy),
                                 static_cast<float>(c.r), a0, a1, c.arc, punitx, o.plotupi);
    } catch (const ConvertError& e) {
      throw ConvertError(where(c.from) + " cannot be drawn: " + e.what());
    }
    for (const Point& p : line.points)
      if (!FiniteSingle(static_cast<float>(p.x)) || !FiniteSingle(static_cast<float>(p.y)))
        throw ConvertError(where(c.from) +
                           " reaches beyond the single numbers' range (at most 3.4E+38)");
    out.figure.lines.push_back(std::move(line));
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
  for (const auto& [kind, n] : reader.unknown) {
    out.unknown_entities += n;
    out.unknown_kinds[kind] = n;
  }
  out.bulges = reader.bulges;
  return out;
}

std::vector<std::uint8_t> DxfBytes(const Figure& f) {
  std::set<int> used;
  for (const Polyline& line : f.lines)
    if (!line.travel && !line.points.empty()) used.insert(line.pen);

  // dxflib writes only to a named file: one in a scratch folder of ours.
  std::optional<platform::ScratchFolder> scratch;
  try {
    scratch.emplace("dsconvert");
  } catch (const std::exception& e) {
    throw ConvertError(std::string("cannot make a temporary file for the DXF: ") + e.what());
  }
  const fs::path tmp = scratch->path() / "OUT.DXF";

  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> dw(dxf.out(tmp.string().c_str(), DL_Codes::AC1009));
  if (!dw) throw ConvertError("dxflib cannot write the DXF");
  dxf.writeHeader(*dw);
  dw->dxfString(9, "$EXTMIN");
  dw->dxfReal(10, f.page.x0);
  dw->dxfReal(20, f.page.y0);
  dw->dxfReal(30, 0.0);
  dw->dxfString(9, "$EXTMAX");
  dw->dxfReal(10, f.page.x1);
  dw->dxfReal(20, f.page.y1);
  dw->dxfReal(30, 0.0);
  dw->sectionEnd();
  dw->sectionTables();
  dxf.writeVPort(*dw);
  dw->tableLinetypes(3);
  dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  dw->tableEnd();
  dw->tableLayers(static_cast<int>(used.size()) + 1);
  dxf.writeLayer(*dw, DL_LayerData("0", 0),
                 DL_Attributes(std::string(""), DL_Codes::white, 100, "CONTINUOUS", 1.0));
  for (int pen : used)
    dxf.writeLayer(*dw, DL_LayerData(PenLayer(pen), 0),
                   DL_Attributes(std::string(""), AciOfPen(pen), 100, "CONTINUOUS", 1.0));
  dw->tableEnd();
  dw->tableStyle(1);
  dxf.writeStyle(*dw, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
  dw->tableEnd();
  dxf.writeView(*dw);
  dxf.writeUcs(*dw);
  dw->tableAppid(1);
  dxf.writeAppid(*dw, "ACAD");
  dw->tableEnd();
  dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
  // R12 needs no block records, layouts or objects: what a reader has to check is small.
  dw->sectionEnd();
  dw->sectionBlocks();
  dw->sectionEnd();
  dw->sectionEntities();
  for (const Polyline& line : f.lines) {
    if (line.travel || line.points.empty()) continue;
    const DL_Attributes attr(PenLayer(line.pen), 256, -1, "BYLAYER", 1.0);
    if (line.points.size() == 1) {
      dxf.writePoint(*dw, DL_PointData(line.points[0].x, line.points[0].y, 0.0), attr);
      continue;
    }
    dxf.writePolyline(*dw, DL_PolylineData(static_cast<int>(line.points.size()), 0, 0, 0), attr);
    for (const Point& p : line.points) dxf.writeVertex(*dw, DL_VertexData(p.x, p.y, 0.0, 0.0));
    dxf.writePolylineEnd(*dw);
  }
  dw->sectionEnd();
  dw->dxfEOF();
  dw->close();
  dw.reset();
  try {
    return platform::ReadHostFile(tmp);
  } catch (const platform::HostFileError& e) {
    throw ConvertError(std::string("cannot write the DXF: ") + e.what());
  }
}

}  // namespace ds::convert
