// dsconvert's one operation: IN to OUT, the formats taken from the names' extensions.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "figure.h"

namespace ds::convert {

// kLayers: a layered drawing, LAYER.DIR and the point data files beside it.
enum class Format { kPointData, kDxf, kPlot, kSvg, kPdf, kPng, kLayers, kGcode };

// The format of a file name's extension (any case); nullopt for one the tool does not know.
std::optional<Format> FormatOf(const std::filesystem::path& file);

struct ConvertOptions {
  std::filesystem::path in, out;
  int maxpts = 0;                     // 0: the block's MAXPTS, else BENDER's
  std::string pens;                   // DXF layer -> pen table
  std::optional<Point> frame_in;      // paper for a DXF import (the frame line)
  std::string lang;                   // "hpgl", "dmpl" or empty (the block's, else a guess)
  std::filesystem::path block;        // a shared block file: the plotter profile and MAXPTS
  double units_per_in = 0;            // 0: the profile's PLOTRES
  double down_cm_s = 0, up_cm_s = 0;  // 0: the defaults
  double extent_x = 0, extent_y = 0;
  bool travel = true;
  int width_px = 528, height_px = 0;  // PNG; height 0: from the page's shape
  bool white = false;
  bool strict = false;            // unknown entities or instructions refuse the conversion
  bool text = false;              // DXF text drawn in the stroke font
  bool paperspace = false;        // a DXF's paperspace layout drawn with its modelspace
  bool optimize = false;          // strokes reordered for less pen-up travel
  std::filesystem::path profile;  // a GRBL plotter's device profile, for G-code
};

struct ConvertReport {
  std::string stats;  // a plot preview's statistics
  std::vector<std::string> warnings;
  int points = 0;  // entries written to point data files, all together
  int layers = 0;  // layer files written with a LAYER.DIR
};

// Does the conversion and replaces OUT atomically; throws ConvertError (OUT untouched).
ConvertReport Convert(const ConvertOptions& options);

}  // namespace ds::convert
