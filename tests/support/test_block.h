// The fresh shared block the unit fixtures start from: the break values the editor's start
// sets, the limits, the drawing area's size and a dimensioned point list. A fixture sets
// the rest (screen mode, sound, plotter texts) itself.
#pragma once

#include "shared/shared_block.h"

namespace ds::test {

struct BlockShape {
  Single xmax = 10, ymax = 10;     // limits 0..xmax x 0..ymax
  Integer scrw = 500, scrh = 300;  // the drawing area in pixels
  Single maxpts = 100;
};

inline SharedBlock BasicBlock(const BlockShape& shape) {
  SharedBlock b;
  b.BRK = kBrk;
  b.SXBRK = b.SYBRK = 30000;
  b.XMIN = 0, b.XMAX = shape.xmax, b.YMIN = 0, b.YMAX = shape.ymax;
  b.SCRW = shape.scrw, b.SCRH = shape.scrh;
  b.MAXPTS = shape.maxpts;
  b.DimensionPointList();
  return b;
}

}  // namespace ds::test
