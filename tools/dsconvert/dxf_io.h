// DXF in and out through dxflib: polylines on a layer per pen, and the editor's circle
// density for arcs and circles coming in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figure.h"
#include "shared/block_file.h"

class DL_Dxf;
class DL_WriterA;

namespace ds::convert {

// The editor's circle and arc generator without the point list: points on the circle
// around (cx, cy) of radius r from angle a0 counter-clockwise to a1 (radians), with
// the angle step 1 / (10 r + 1 / |a1 - a0| + 2) for r in plot inches, r x PUNITX /
// PLOTUPI. A circle (arc = false) ends on its first point, an arc exactly on the point
// at a1. More than capacity points (a step too small to draw) throw ConvertError.
std::vector<Point> FigurePoints(float cx, float cy, float r, float a0, float a1, bool arc,
                                float punitx, float plotupi, int capacity = kMaxMaxPts);

struct DxfImport {
  Figure figure;
  int unknown_entities = 0;  // entities of other kinds, skipped
  std::map<std::string, int> unknown_kinds;
  std::map<std::string, int> unusable;  // what cannot be drawn, by what it is, skipped
  std::vector<std::string> layers;      // the layers drawn, in the order they take pens
};

struct DxfOptions {
  // Layer name (compared without regard to case) -> pen 1..16. Empty: the layers take
  // pens 1, 2, 3 ... in the order they first carry something.
  std::map<std::string, int> pens;
  float frame_width_in = 10;  // the paper width the arcs' density is worked out for
  float plotupi = 1016;       // the profile's plotter units an inch
  bool text = false;          // TEXT, MTEXT and ATTRIB drawn in the stroke font
  bool paperspace = false;    // the entities of the paperspace layout drawn with the model
};

// "WALLS=1,DOORS=2" into a table; a bad entry throws ConvertError.
std::map<std::string, int> ParsePenTable(const std::string& text);

DxfImport ReadDxf(const std::filesystem::path& file, const DxfOptions& options);
// The figure as DXF bytes: a layer PENn per pen in the pen's colour, a POLYLINE for each
// polyline and a POINT for each isolated point, with the limits as the drawing extents.
std::vector<std::uint8_t> DxfBytes(const Figure& figure);
// What DxfBytes writes, through dxflib's entity writers into out (dxf set to AC1009 by
// its out()); DxfBytes hands it a writer into one buffer.
void WriteDxf(DL_Dxf& dxf, DL_WriterA& out, const Figure& figure);

}  // namespace ds::convert
