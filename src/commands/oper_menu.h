// The OPER menu's working fields and the arithmetic of its commands on the point list.
// The commands themselves are Editor members (src/commands/oper_menu.cpp).
#pragma once

#include <vector>

#include "shared/shared_block.h"

namespace ds {

struct OperFields {
  Single LENTOTAL = 0;        // LENGTH: the distances measured since the menu was entered
  Single XREF = 0, YREF = 0;  // LENGTH: the last point measured from; COPY: the destination
  Single ANGLE = 0;           // ROTATE: degrees as typed, then radians
  std::vector<char> marks;    // FILTER: the removal marks of one pass, index by entry
};

// The drawing window in user units.
struct Window {
  Single xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The window zoomed by f about (xc, yc) = the cursor: f >= 1 makes it f times smaller,
// f <= -1 |f| times larger, keeping its shape and centring it on the cursor. A result that
// is not finite in single precision (limits, width or height) gives all four limits 0.
Window ZoomedWindow(const Window& w, Single f, Single xc, Single yc);

// Every point of first..last (breaks stay) turned by angle radians counter-clockwise about
// (xc, yc); the sine and cosine are taken once.
void RotatePoints(SharedBlock& b, int first, int last, Single angle, Single xc, Single yc);

// FILTER's pass over first..last (1 <= first < last <= M) with interval n >= 1: every n-th
// entry counted from first is removed, except first, last and the entries beside a break.
// One marking pass and one compaction of the four arrays from first to the end of the
// list; the marks are kept apart from the coordinates, so no coordinate value is taken for
// one. M is lowered by the entries removed, LASTSTART and LASTEND keep naming their
// entries (a bound on a removed entry names the next one that stays); the number removed
// is returned.
int FilterRange(SharedBlock& b, std::vector<char>& marks, int first, int last, int n);

// Entries first..last appended behind a pen record (BRK + pen, BRK + type) at M + 1: each
// point as f(x, y) returns it, each break unchanged. The caller has checked the capacity
// (M + last - first + 2 <= MAXPTS). M grows by last - first + 2.
template <class F>
void AppendTransformed(SharedBlock& b, int first, int last, Single pen, Single type, F f) {
  int to = static_cast<int>(b.M) + 1;
  b.X[to] = b.BRK + pen;
  b.Y[to] = b.BRK + type;
  b.SX[to] = b.SXBRK;
  b.SY[to] = b.SYBRK;
  for (int k = first; k <= last; ++k) {
    ++to;
    b.SX[to] = b.SXBRK;
    b.SY[to] = b.SYBRK;
    if (b.IsBreak(k)) {
      b.X[to] = b.X[k];
      b.Y[to] = b.Y[k];
      continue;
    }
    f(b.X[k], b.Y[k], b.X[to], b.Y[to]);
  }
  b.M = static_cast<Single>(to);
}

// EXPAND: the points of first..last beyond the cursor (xc, yc) on the chosen sides move
// away from it: side h 'R' moves x > xc by +dx, 'L' moves x < xc by -dx; side v 'U' moves
// y > yc by +dy, 'D' moves y < yc by -dy. Any other side letter moves nothing that way.
void ExpandPoints(SharedBlock& b, int first, int last, char h, Single dx, char v, Single dy,
                  Single xc, Single yc);

}  // namespace ds
