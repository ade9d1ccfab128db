// Point data files read and written by the system's own reader and writer, on a private
// machine whose data drive is a staging folder: the bytes are exactly MAIN's.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "figure.h"

namespace ds::convert {

// A point list as the file carries it: entries 1..M (index 0 of the vectors is entry 1),
// break and pen records included.
struct PointList {
  std::vector<float> x, y;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::optional<Point> frame_in;  // FRAMEW, FRAMEH when the file has a frame line
};

// Reads a point data file. A file with more points than maxpts is refused rather than
// cut short, as is an empty one or one the reader cannot take.
PointList ReadPointData(const std::filesystem::path& file, int maxpts);
// The file's bytes as WRITE makes them (the frame line when frame_in is set); nothing
// beyond maxpts points.
std::vector<std::uint8_t> PointDataBytes(const PointList& list, int maxpts);

// Breaks end polylines; a pen record gives the pen of what follows; the limits are the
// page and the frame the paper.
Figure FigureOfPoints(const PointList& list);
// The other way round: polylines separated by plain breaks, a pen record wherever the pen
// changes (and before the first line).
PointList PointsOfFigure(const Figure& figure);

}  // namespace ds::convert
