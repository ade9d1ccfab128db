#include "dxf_io.h"

#include <dl_dxf.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/host_files.h"

namespace ds::convert {

namespace fs = std::filesystem;

namespace {

int AciOfPen(int pen) {
  // The screen's sixteen colours as the nearest of the CAD colour numbers.
  static constexpr int kAci[16] = {7, 5, 3, 4, 1, 6, 30, 9, 8, 150, 3, 4, 1, 6, 2, 7};
  return kAci[pen & 15];
}

std::string PenLayer(int pen) { return "PEN" + std::to_string(pen); }

}  // namespace

std::vector<std::uint8_t> DxfBytes(const Figure& f) {
  // A layer per pen, or the polylines' own layers (a layered drawing's) by name.
  const auto layer_of = [&f](std::size_t i) {
    return i < f.layers.size() && !f.layers[i].empty() ? f.layers[i] : PenLayer(f.lines[i].pen);
  };
  std::map<std::string, int> used;  // layer -> the pen of its first polyline
  for (std::size_t i = 0; i < f.lines.size(); ++i)
    if (!f.lines[i].travel && !f.lines[i].points.empty()) used.emplace(layer_of(i), f.lines[i].pen);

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
  dw->close();
  dw.reset();
  try {
    return platform::ReadHostFile(tmp);
  } catch (const platform::HostFileError& e) {
    throw ConvertError(std::string("cannot write the DXF: ") + e.what());
  }
}

}  // namespace ds::convert
