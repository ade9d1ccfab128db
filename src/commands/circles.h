// The circle and arc commands' working fields and the angle rule of the arc command.
#pragma once

#include "shared/shared_block.h"

namespace ds {

struct CircleFields {
  Single XREF = 0, YREF = 0;     // centre of the circle or arc being built
  Single ANGLE0 = 0, ANGLE = 0;  // its start and end angle, radians counter-clockwise from +x
  Single XA = 0, YA = 0;         // arc start point; a circle begins without a break on it
  Single XE = 0, YE = 0;         // arc end point
  Single DXC = 0, DYC = 0;       // the centre's move for one Enter of the arc stepping mode
  Single REVERSE = 0;            // 1: the arc takes the complementary part of the circle
};

// Counter-clockwise from +x, in [0, 2 pi], with pi_value the shared PI (3.14159). A null
// vector gives pi.
Single VectorAngle(Single dx, Single dy, Single pi_value);

}  // namespace ds
