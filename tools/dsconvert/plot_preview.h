// What a plot file or captured plotter stream will draw, read by the virtual plotter's
// interpreter: the pen's strokes and travel as a figure, and the numbers of the job.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figure.h"
#include "plotter_model.h"

namespace ds::convert {

struct PlotStats {
  int strokes = 0;          // pen-down runs: pen lowered, drawn, lifted
  int segments = 0;         // pen-down moves
  double down_units = 0;    // pen-down length, plotter units
  double up_units = 0;      // pen-up travel, plotter units
  int pen_changes = 0;      // a different pen taken up
  int unknown = 0;          // instructions the interpreter does not know
  int labels = 0;           // LB labels drawn
  int device_control = 0;   // ESC . sequences, skipped as a plotter's I/O takes them
  double units_per_in = 0;  // the profile's resolution
  double down_cm_s = 0, up_cm_s = 0;
  double seconds = 0;  // estimated plot time
};

struct PreviewOptions {
  vplot::Language lang = vplot::Language::kHpgl;
  double units_per_in = 1016;
  double down_cm_s = 38.1, up_cm_s = 38.1;
  // Plotter units shown across and up the page from 0,0; 0: the plot's extents (what the
  // picture shows), or the frame when the plot lies within it.
  double extent_x = 0, extent_y = 0;
  double frame_x = 0, frame_y = 0;
  bool travel = true;  // the picture shows the pen-up travel, and the page holds it
};

struct Preview {
  Figure figure;  // strokes and travel in plotter units on the page
  PlotStats stats;
  std::vector<std::string> unknown;
  // Read and not drawn, by kind: "ESC.I" device control, "SM" symbol marks, mnemonics.
  std::map<std::string, int> skipped;
};

Preview PreviewStream(const std::string& bytes, const PreviewOptions& options);

// The language a stream speaks when nobody says: HPGL's two-letter pen moves, else DMPL.
vplot::Language GuessLanguage(const std::string& bytes);

// What the preview leaves out, one warning for each sort: unknown instructions (named),
// symbol-mode marks, instructions that draw what is not drawn here, line types drawn
// solid. Device control is no loss and warns of nothing.
std::vector<std::string> PlotWarnings(const Preview& preview);

// The statistics as the tool prints them, one per line.
std::string StatsText(const PlotStats& stats);

}  // namespace ds::convert
