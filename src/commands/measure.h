// The direction of a cursor move for LENGTH, in degrees counter-clockwise from +x.
#pragma once

#include "shared/shared_block.h"

namespace ds {

// 0 <= angle < 360; a move of (0, 0) has angle 0.
Single MoveAngle(Single dx, Single dy);

}  // namespace ds
