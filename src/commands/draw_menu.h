// The working fields of the DRAW menu's lines, boxes and measurement (the editor's
// `draw`).
#pragma once

#include "shared/shared_block.h"

namespace ds {

struct DrawFields {
  Single LMODE = 1;  // 1: the next L or P begins a line; 2: it continues it
  Single PTSEP = 0;  // 1: a P point must be preceded by a break record
  // The last box's or circle's area and perimeter, as ShowArea prints them, and the radius
  // of the last circle or arc.
  Single AREAVAL = 0, PERIM = 0, RADIUS = 0;
};

}  // namespace ds
