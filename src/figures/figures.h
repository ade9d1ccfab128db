// The closed outlines of a drawing seen as polygons: the polylines of a range of the point
// list, hatch lines clipped to the area they enclose and the areas of the regions they
// bound. Areas follow the even-odd rule: an outline inside an outline is a hole, one inside
// a hole is an island again, and a self-crossing outline encloses what an even number of
// its own edges does not.
#pragma once

#include <cstddef>
#include <vector>

#include "shared/shared_block.h"

namespace ds::figures {

struct Pt {
  double x = 0, y = 0;
};

struct Polyline {
  int from = 0, to = 0;  // its first and last index in the point list
  std::vector<Pt> pts;
  // Ends on the point it starts from (the same single-precision values) and has at least
  // three points between, so it bounds an area.
  bool closed = false;
};

// The polylines of entries from..to (clamped to 1..M): the runs of points between break
// records. A lone point is a polyline of one point.
std::vector<Polyline> PolylinesOf(const SharedBlock& b, int from, int to);

// The polyline that index k lies on (a break: none, from = 0).
Polyline PolylineAt(const SharedBlock& b, int k);

struct Segment {
  Pt a, b;
};

// How many parallel lines at `spacing` an angle of `angle_deg` puts across the rings'
// extent before clipping; the hatcher refuses work beyond its limit with this.
double RawLineCount(const std::vector<std::vector<Pt>>& rings, double spacing, double angle_deg);

// The hatch lines: lines at angle_deg (counterclockwise from the x axis) at the offsets
// (k + 1/2) x spacing from the origin along their normal, clipped to the even-odd area of
// the rings. Ordered by offset, then along the line; each runs in the line's direction.
// spacing must be above 0.
std::vector<Segment> HatchLines(const std::vector<std::vector<Pt>>& rings, double spacing,
                                double angle_deg);

// A region: one outline with the holes directly inside it.
struct Region {
  std::size_t outer = 0;           // index into the polylines given
  std::vector<std::size_t> holes;  // likewise
  double area = 0;                 // holes subtracted, never negative
  double perimeter = 0;            // the outline's length and its holes'
  double cx = 0, cy = 0;           // centroid of the area (the outline's first point when 0)
};

// The regions of the closed polylines among `lines` (open ones are skipped), nested by the
// even-odd rule, in the order of their outlines.
std::vector<Region> Regions(const std::vector<Polyline>& lines);

// Length along the points.
double Length(const std::vector<Pt>& pts);

}  // namespace ds::figures
