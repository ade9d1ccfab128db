// The angle rule of the arc command: the direction of a vector in radians.
#pragma once

#include "shared/shared_block.h"

namespace ds {

// Counter-clockwise from +x, in [0, 2 pi], with pi_value the shared PI (3.14159). A null
// vector gives pi.
Single VectorAngle(Single dx, Single dy, Single pi_value);

}  // namespace ds
