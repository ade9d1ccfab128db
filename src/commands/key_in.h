// The working fields of the key-in of coordinates (I/O K). The entry is Editor::KeyIn.
#pragma once

#include "shared/shared_block.h"

namespace ds {

struct KeyInFields {
  Single KLEN = 0;    // the typed polar length
  Integer KSAVE = 0;  // LOOPI kept around the drawing of a stored point
};

// One polar step from (x0, y0): length and angle (degrees counter-clockwise from +x) in
// double precision, each coordinate stored as a single and then rounded to four decimals
// (INT(v * 10000 + .5) / 10000 in single precision).
void PolarStep(Single x0, Single y0, Single length, Single angle_deg, Single& x, Single& y);

}  // namespace ds
