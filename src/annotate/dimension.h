// The lines and the text of one dimension between two points, in user units.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fonts/stroke_font.h"

namespace ds::annotate {

using fonts::Point;
using fonts::Polyline;

enum class DimKind { kHorizontal, kVertical, kAligned };
enum class Head { kOpen, kClosed };

std::optional<DimKind> KindFromLetter(char c);  // H, V, A (any case)
char KindLetter(DimKind kind);

struct DimStyle {
  double head = 0.1;  // arrowhead length in user units
  Head head_kind = Head::kOpen;
  int decimals = 2;
  std::string unit;       // appended after a blank when not empty
  fonts::TextStyle text;  // height and face; angle and alignment are the dimension's own
};

struct Dimension {
  double distance = 0;
  std::string label;
  Point foot_a, foot_b;               // the ends of the dimension line
  std::vector<Polyline> lines;        // extension lines, dimension line, arrowheads
  std::vector<Polyline> text;         // the label's strokes
  std::vector<Polyline> All() const;  // lines, then text
};

// The distance with `decimals` decimals (0 to 6), and the unit after a blank.
std::string DistanceLabel(double distance, int decimals, const std::string& unit);

// The dimension of a to b with its line through `place`: horizontal measures along x,
// vertical along y, aligned along a to b. The extension lines run from each point to the
// dimension line and half a head beyond it; an arrowhead at each end points outwards to
// its extension line; the label stands centred above the line's middle, readable from
// below or from the right. Nothing (nullopt) when the measured distance is 0.
std::optional<Dimension> MakeDimension(Point a, Point b, Point place, DimKind kind,
                                       const DimStyle& style);

}  // namespace ds::annotate
