// The frame model and the conversions between tablet inches, plotter units, user units and
// screen pixels. The paper frame runs from (0, 0) to (FRAMEW, FRAMEH) inches; the working
// frame inside it from (LLX, LLY) to (PLOTW, PLOTH) inches, with the limits XMIN..YMAX as
// the user coordinates of its corners while TRACER digitises.
#pragma once

#include <string>

#include "shared/shared_block.h"

namespace ds::tracer {

// TRACER's own fields of the frame and calibration.
struct FrameFields {
  Single LLX = 0, LLY = 0;                        // lower-left working corner, inches
  Single LLUX = 0, LLUY = 0, URUX = 0, URUY = 0;  // user coordinates typed for the corners
  Single CALMODE = 0;                             // 1 while the tablet loop serves calibration
  std::string XUNITS, YUNITS;                     // unit names of the plotter path
  Single LLPX = 0, LLPY = 0;                      // lower-left corner in plotter units
  Single GRIDCX = 0, GRIDCY = 0;                  // grid intervals across the window
};

// The tolerance filter: v snapped down to a multiple of tol. A value that lies on a
// multiple, give or take the rounding of single precision, stays on it (2 with tol 0.001
// is 2, not 1.999).
Single ToleranceFilter(Single v, Single tol);

// The part of ScaleSetup every target needs: PLOTUPI from PLOTRES, PUNITX, PUNITY, LLPX, LLPY.
// Zero-sized limits raise RunError 11.
void ScaleFactors(SharedBlock& b, FrameFields& f);
// PPIXX and PPIXY of ScaleSetup for the screen.
void ScreenFactors(SharedBlock& b);

// GRIDCX, GRIDCY, SCALEX, SCALEY from the limits. Zero-sized limits or no grid intervals
// raise RunError 11.
void GridScale(SharedBlock& b, FrameFields& f);

// The working frame of existing data: its corners in inches from the saved paper limits
// ZXMIN..ZYMAX, so that tablet inches map onto them.
void CornersFromLimits(SharedBlock& b, FrameFields& f);

// The limits widened from the working frame to the whole paper frame, keeping the user
// coordinates of the two corners; LLX = LLY = 0, PLOTW = FRAMEW, PLOTH = FRAMEH; XCUR, YCUR at
// the centre; ZXMIN..ZYMAX = the new limits.
void WidenToPaper(SharedBlock& b, FrameFields& f);

// The calibration check: the upper-right corner lies right of and above the lower-left one,
// both in inches (LLX, LLY, PLOTW, PLOTH) and in the typed user coordinates.
bool CornersInOrder(const SharedBlock& b, const FrameFields& f);

// Tablet inches to user units, before the tolerance filter. While calibrating the lower
// limits are taken as 0, so the readings are inches from the tablet's origin whatever the
// saved limits of an earlier drawing were.
void TabletToUser(SharedBlock& b, const FrameFields& f, Single tabx, Single taby);

// User units to the screen pixel of IX, IY (nearest integer), clamped to the 16-bit range.
void UserToScreen(SharedBlock& b);

}  // namespace ds::tracer
