#include "dxf_io.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>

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

// A circle or arc as the file gives it; turned into points once the extents are known.
struct Round {
  std::string layer;
  double cx, cy, r, a0_deg, a1_deg;
  bool arc;
};

struct Pending {
  std::string layer;
  bool closed = false;
  std::vector<Point> points;
};

class Reader : public DL_CreationAdapter {
 public:
  std::vector<std::pair<std::string, Polyline>> lines;  // layer, polyline
  std::vector<Round> rounds;
  std::vector<std::string> layer_order;
  std::map<std::string, int> unknown;
  int bulges = 0;
  bool saw_eof = false;
  bool in_entities = false;

  void processCodeValuePair(unsigned int code, const std::string& value) override {
    const std::string v = Trim(value);
    if (code == 0) {
      entity_start_ = v;
      if (v == "EOF") saw_eof = true;
      if (v == "ENDSEC") in_entities = false;
      if (in_entities && !Known(v)) ++unknown[v];
    } else if (code == 2 && entity_start_ == "SECTION") {
      in_entities = v == "ENTITIES";
      entity_start_.clear();
    }
  }

  void addLine(const DL_LineData& d) override {
    Finish();
    Add(Layer(), {{d.x1, d.y1}, {d.x2, d.y2}});
  }
  void addPoint(const DL_PointData& d) override {
    Finish();
    Add(Layer(), {{d.x, d.y}});
  }
  void addPolyline(const DL_PolylineData& d) override {
    Finish();
    pending_ = Pending{Layer(), (d.flags & 1) != 0, {}};
  }
  void addVertex(const DL_VertexData& d) override {
    if (!pending_) return;
    if (d.bulge != 0) ++bulges;
    pending_->points.push_back({d.x, d.y});
  }
  void endSequence() override { Finish(); }
  void addCircle(const DL_CircleData& d) override {
    Finish();
    Note(Layer());
    rounds.push_back({Layer(), d.cx, d.cy, d.radius, 0, 360, false});
  }
  void addArc(const DL_ArcData& d) override {
    Finish();
    Note(Layer());
    rounds.push_back({Layer(), d.cx, d.cy, d.radius, d.angle1, d.angle2, true});
  }

  void Finish() {
    if (!pending_) return;
    Pending p = std::move(*pending_);
    pending_.reset();
    if (p.points.empty()) return;
    if (p.closed && p.points.size() > 1) p.points.push_back(p.points.front());
    Add(p.layer, std::move(p.points));
  }

 private:
  static bool Known(const std::string& kind) {
    static const std::set<std::string> known = {
        "LINE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "CIRCLE", "ARC", "POINT", "ENDSEC"};
    return known.count(kind) > 0;
  }
  std::string Layer() { return Upper(getAttributes().getLayer()); }
  void Note(const std::string& layer) {
    if (std::find(layer_order.begin(), layer_order.end(), layer) == layer_order.end())
      layer_order.push_back(layer);
  }
  void Add(const std::string& layer, std::vector<Point> points) {
    Note(layer);
    Polyline line;
    line.points = std::move(points);
    lines.emplace_back(layer, std::move(line));
  }

  std::string entity_start_;
  std::optional<Pending> pending_;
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

}  // namespace

std::vector<Point> FigurePoints(float cx, float cy, float r, float a0, float a1, bool arc,
                                float punitx, float plotupi) {
  std::vector<Point> pts;
  const float xa = cx + r * std::cos(a0), ya = cy + r * std::sin(a0);
  const float xe = cx + r * std::cos(a1), ye = cy + r * std::sin(a1);
  float ta = a0;
  const float tb = a1 < a0 ? a1 + 2 * kPi : a1;
  const float rin = r * punitx / plotupi;
  const float delta = 1 / (10 * rin + 1 / std::fabs(tb - ta) + 2);
  for (float t = ta; t <= tb; t += delta)
    pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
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
  }
  Reader reader;
  DL_Dxf dxf;
  if (!dxf.in(file.string(), &reader))
    throw ConvertError(file.string() + ": dxflib cannot read it");
  reader.Finish();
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
  for (const auto& [layer, line] : reader.lines)
    for (const Point& p : line.points) Extend(box, any, p.x, p.y);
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
  for (auto& [layer, line] : reader.lines) {
    line.pen = pens[layer];
    out.figure.lines.push_back(std::move(line));
  }
  for (const Round& c : reader.rounds) {
    if (!(c.r > 0)) continue;
    Polyline line;
    line.pen = pens[c.layer];
    const auto a0 = static_cast<float>(c.arc ? c.a0_deg * kRadPerDeg : 0);
    const auto a1 = static_cast<float>(c.arc ? c.a1_deg * kRadPerDeg : 2 * kPi);
    line.points = FigurePoints(static_cast<float>(c.cx), static_cast<float>(c.cy),
                               static_cast<float>(c.r), a0, a1, c.arc, punitx, o.plotupi);
    out.figure.lines.push_back(std::move(line));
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

namespace {

// dxflib's writer primitives into one buffer, with each real as the shortest text that
// reads back to the same value: the same single where it is one, else the same double.
// dxflib's own file writer flushes after every real and prints sixteen decimals. The file
// it is handed ("/dev/null") is opened and never written.
class BufferWriter final : public DL_WriterA {
 public:
  explicit BufferWriter(std::vector<std::uint8_t>& out)
      : DL_WriterA("/dev/null", DL_Codes::AC1009), out_(out) {}

  void dxfReal(int gc, double value) const override {
    char text[400];
    char* const last = text + sizeof text - 2;
    const auto single = static_cast<float>(value);
    std::to_chars_result r{text, std::errc::invalid_argument};
    if (static_cast<double>(single) == value || std::isnan(value)) {
      r = std::to_chars(text, last, single, std::chars_format::fixed);
      // A reader parses a double and rounds that to the single: the second rounding moves
      // one shortest single text (7.038531e-26) to its neighbour; that one takes the double's.
      double back = 0;
      std::from_chars(text, r.ptr, back);
      if (static_cast<float>(back) != single && !std::isnan(value))
        r.ec = std::errc::invalid_argument;
    }
    if (r.ec != std::errc()) r = std::to_chars(text, last, value, std::chars_format::fixed);
    // Only a double far from one takes more than the buffer in fixed form.
    if (r.ec != std::errc()) r = std::to_chars(text, last, value);
    char* end = r.ptr;
    // A whole number keeps its ".0", as dxflib writes it.
    if (std::isfinite(value) &&
        std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end)
      *end++ = '.', *end++ = '0';
    Group(gc, std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  void dxfInt(int gc, int value) const override {
    char text[16];
    Group(gc,
          std::string_view(text, static_cast<std::size_t>(
                                     std::to_chars(text, text + sizeof text, value).ptr - text)));
  }
  void dxfHex(int gc, int value) const override {
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16).ptr;
    std::transform(text, end, text, [](char c) { return static_cast<char>(std::toupper(c)); });
    Group(gc, std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  void dxfString(int gc, const char* value) const override { Group(gc, value ? value : ""); }
  void dxfString(int gc, const std::string& value) const override { Group(gc, value); }

 private:
  // The group code right-aligned in three columns, then the value, each on its line.
  void Group(int gc, std::string_view value) const {
    char code[16] = {' ', ' '};
    char* start = code + (gc < 10 ? 2 : gc < 100 ? 1 : 0);
    char* end = std::to_chars(start, code + sizeof code - 1, gc).ptr;
    *end++ = '\n';
    out_.insert(out_.end(), code, end);
    out_.insert(out_.end(), value.begin(), value.end());
    out_.push_back('\n');
  }

  std::vector<std::uint8_t>& out_;
};

}  // namespace

void WriteDxf(DL_Dxf& dxf, DL_WriterA& out, const Figure& f) {
  std::set<int> used;
  for (const Polyline& line : f.lines)
    if (!line.travel && !line.points.empty()) used.insert(line.pen);
  DL_WriterA* const dw = &out;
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
}

std::vector<std::uint8_t> DxfBytes(const Figure& f) {
  std::vector<std::uint8_t> bytes;
  std::size_t points = 0;
  for (const Polyline& line : f.lines) points += line.points.size();
  bytes.reserve(8192 + 64 * points);
  DL_Dxf dxf;
  // Only to set the version the entity writers follow; that writer writes nothing.
  const std::unique_ptr<DL_WriterA> version_only(dxf.out("/dev/null", DL_Codes::AC1009));
  BufferWriter dw(bytes);
  WriteDxf(dxf, dw, f);
  return bytes;
}

}  // namespace ds::convert
