// The angle step of the editor's circle and arc generator, shared by every program that
// turns curves into points, so that a curve comes in as dense as MAIN would draw it.
#pragma once

#include <cmath>

#include "shared/shared_block.h"

namespace ds {

// The step in radians round a figure of radius_in inches on the plot that sweeps sweep
// radians: 1 / (10 r + 1 / sweep + 2). Along the figure that is one point for each tenth
// of an inch and each half radian it turns, and one more.
inline Single FigureStep(Single radius_in, Single sweep) {
  return 1 / (10 * radius_in + 1 / std::fabs(sweep) + 2);
}

}  // namespace ds
