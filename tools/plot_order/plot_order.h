// The order a pen plotter draws its strokes in, for less pen-up travel: strokes reordered
// within each pen and turned round where that helps, strokes whose ends meet drawn as one.
// What is drawn never changes: each pen draws the same pen-down segments (and dots).
#pragma once

#include <vector>

namespace plot_order {

struct Point {
  double x = 0, y = 0;
};

struct Stroke {
  int pen = 1;
  std::vector<Point> points;  // one pen-down polyline; a single point is a dot
};

struct Travel {
  double before = 0, after = 0;  // pen-up travel
};

// The straight pen-up travel of drawing the strokes in list order from start: start to the
// first point of the first stroke, then each stroke's last point to the next one's first.
// Empty strokes are passed over; nothing after the last stroke is counted.
double PenUpTravel(const std::vector<Stroke>& strokes, Point start);

struct Options {
  // Ends closer than this in x and in y are the same point (0 here: exact, as plotter
  // units are whole numbers). A joined stroke takes the first stroke's end point.
  double join_tolerance = 0;
  // 2-opt's work: runs of the order tried for reversal in one pass (every run while the
  // strokes are few enough, else runs up to as many strokes long as that allows, never
  // fewer than 16), and passes over the order at most.
  long long two_opt_runs = 4'000'000;
  int two_opt_passes = 6;
};

// Reorders strokes for less pen-up travel from start: the pens are drawn in the order
// they first appear, each pen's strokes by nearest neighbour (a stroke may be drawn from
// either end), then improved by reversing runs of the order (2-opt), then strokes whose
// ends meet are joined. Empty strokes are dropped. When all that travels further than the
// list order, the list order is kept (with its joins). Returns the travel of the strokes
// as given and as left.
Travel Optimize(std::vector<Stroke>& strokes, Point start, const Options& options);
Travel Optimize(std::vector<Stroke>& strokes, Point start);

// Joins strokes next to one another in the list of one pen whose ends meet (the second's
// first point on the first's last), as Optimize does last. Dots are left alone.
void JoinStrokes(std::vector<Stroke>& strokes, double tolerance = 0);

}  // namespace plot_order
