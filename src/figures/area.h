// AREA, the area program of MISC A: the area, perimeter and centroid of every region the
// closed polylines bound (of the remembered range when it holds closed polylines, else of
// the whole drawing), holes subtracted, with their total, as a paged table; the selected
// region shown highlighted on the drawing, and the table written to a text file on
// request. It changes nothing in the drawing; back to MAIN with RESUMESEL 6.
#pragma once

#include <string>
#include <vector>

#include "figures/figures.h"
#include "figures/screens.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// The regions and the index range they came from.
struct AreaReport {
  int from = 0, to = 0;
  std::vector<figures::Polyline> lines;
  std::vector<figures::Region> regions;
  double total = 0;
};

AreaReport MeasureAreas(const SharedBlock& b);

// The table the program shows and writes: one row per region, the total as its foot.
figures::Table AreaTable(const AreaReport& r);

int RunArea(platform::Machine& m, SharedBlock& b);

}  // namespace ds
