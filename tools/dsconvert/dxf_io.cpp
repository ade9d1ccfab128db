#include "dxf_io.h"

#include <dl_dxf.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>

namespace ds::convert {

namespace {

int AciOfPen(int pen) {
  // The screen's sixteen colours as the nearest of the CAD colour numbers.
  static constexpr int kAci[16] = {7, 5, 3, 4, 1, 6, 30, 9, 8, 150, 3, 4, 1, 6, 2, 7};
  // The mask keeps the index within the table: pen 16 wraps to entry 0, colour 7, while pen 1
  // gives 5.
  return kAci[pen & 15];
}

std::string PenLayer(int pen) { return "PEN" + std::to_string(pen); }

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
  // A layer per pen, or the polylines' own layers (a layered drawing's) by name.
  const auto layer_of = [&f](std::size_t i) {
    return i < f.layers.size() && !f.layers[i].empty() ? f.layers[i] : PenLayer(f.lines[i].pen);
  };
  std::map<std::string, int> used;  // layer -> the pen of its first polyline
  for (std::size_t i = 0; i < f.lines.size(); ++i)
    if (!f.lines[i].travel && !f.lines[i].points.empty()) used.emplace(layer_of(i), f.lines[i].pen);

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
  for (const auto& [layer, pen] : used)
    dxf.writeLayer(*dw, DL_LayerData(layer, 0),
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
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const Polyline& line = f.lines[i];
    if (line.travel || line.points.empty()) continue;
    // On a named layer the pen's colour goes with the polyline: a layer may hold several.
    const bool named = i < f.layers.size() && !f.layers[i].empty();
    const DL_Attributes attr(layer_of(i), named ? AciOfPen(line.pen) : 256, -1, "BYLAYER", 1.0);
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
