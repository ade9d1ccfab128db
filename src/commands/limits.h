// The working fields of the limits and frame-size dialogue (I/O X; OPER Z shows its
// display alone). The dialogue itself is Editor::LimitsDialog.
#pragma once

#include "shared/shared_block.h"

namespace ds {

struct LimitsFields {
  // 3: LimitsDialog only shows the limits; 1 after the frame size was changed; 0 otherwise.
  Single LIMMODE = 0;
  // 1 when the dialogue changed the frame or the limits (the caller redraws everything).
  Single LIMCHANGED = 0;
  // Which limits were left empty: 1 XMIN, 2 XMAX, 3 YMIN, 6 YMAX, added up.
  Single EMPTYSET = 0;
  Single NEWW = 0, NEWH = 0;  // the frame size being typed; 0 outside the dialogue
};

// The largest frame size a plotter text allows (PLOTTXT 18 or 19, decimal inches). A text
// that is empty, not a number or not above 0 sets no maximum: 0 is returned then.
Single FrameMaximum(const SharedBlock& b, int position);

// The empty limit from the other three and the frame proportions PLOTW : PLOTH, for
// EMPTYSET 1, 2, 3 or 6. False (nothing changed) when the frame is not above 0.
bool FillEmptyLimit(Single emptyset, Single plotw, Single ploth, Single& xmin, Single& xmax,
                    Single& ymin, Single& ymax);

}  // namespace ds
