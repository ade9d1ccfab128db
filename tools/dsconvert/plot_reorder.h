// A figure's pen-down polylines in the order that lifts the pen least (tools/plot_order):
// what --optimize previews and reports.
#pragma once

#include <string>

#include "figure.h"
#include "plot_order.h"

namespace ds::convert {

struct Reordered {
  Figure figure;  // the strokes in their new order, with straight travel between them
  plot_order::Travel travel;
  int strokes_before = 0, strokes_after = 0;
};

// The figure's pen-down polylines (its travel lines left out) reordered from start; the
// travel between them is drawn in when travel is set. Page, paper and nothing else kept.
Reordered ReorderFigure(const Figure& figure, Point start, bool travel);

// The report's lines: strokes before and after joining, the travel before and after, in
// plotter units and centimetres at units_per_in, or in drawing units when it is 0.
std::string ReorderText(const Reordered& reordered, double units_per_in);
std::string ReorderText(int strokes_before, int strokes_after, const plot_order::Travel& travel,
                        double units_per_in);

}  // namespace ds::convert
