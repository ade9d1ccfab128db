// The frame of the drawing area with its inch ticks, and the background grid. TRACER
// draws the frame too, so these need only the panel services, not the editor.
#pragma once

#include "panel/panel.h"
#include "shared/shared_block.h"

namespace ds {

// The frame outline in colour 1 - BORDER, the grid while GRIDON is 1, then one tick per
// inch of the paper frame along each edge. gridcx, gridcy: grid intervals across the
// window, (XMAX - XMIN) / GRIDNX and (YMAX - YMIN) / GRIDNY.
void DrawFrame(Panel& panel, Single gridcx, Single gridcy);
// The grid lines on the multiples of GRIDNX, GRIDNY inside the window: dotted (DOTTED = 1)
// in colour 1, or solid in colour TEMPCOL.
void DrawGrid(Panel& panel, Single gridcx, Single gridcy);

}  // namespace ds
