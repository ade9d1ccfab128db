// STIPPLE, the hatching program of MISC H. It hatches the closed polylines of the
// remembered range LASTSTART..LASTEND, or when that holds none the closed polyline the user
// picks with a cross-hair (or through a point number): lines at a spacing and an
// angle in user units, single or crossed, in a pen. The lines are shown on the drawing
// before the user accepts them; accepted, they are appended as a pen record and two points
// each, and become the remembered range. Escape at any question, or a refused preview and
// then Escape, leaves the shared block as it was found. Back to MAIN with RESUMESEL 6.
#pragma once

#include <string>
#include <vector>

#include "figures/figures.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// What a hatching asks for.
struct HatchRequest {
  double spacing = 0;  // user units, above 0
  double angle = 45;   // degrees counterclockwise from the x axis
  bool crossed = false;
  int pen = 1;  // 0: plain breaks
};

// The hatch lines of the rings: one set, or two at right angles when crossed.
std::vector<figures::Segment> Hatch(const std::vector<std::vector<figures::Pt>>& rings,
                                    const HatchRequest& r);

// The entries the lines take: a break (a pen record) and two points each.
inline long long HatchEntries(std::size_t lines) { return 3LL * static_cast<long long>(lines); }

// Appends the lines after M as pen records and point pairs; the caller has checked the
// capacity. Screen entries of the new points are left for the drawing pass.
void AppendHatch(SharedBlock& b, const std::vector<figures::Segment>& lines, int pen);

int RunStipple(platform::Machine& m, SharedBlock& b);

}  // namespace ds
