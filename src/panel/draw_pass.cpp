/*
 * Draws a range of the point list segment by segment, clipping each to the limits and sending it
 * to the screen and, while plotting, to the plot buffer. An entry with X at or above BRK is no
 * point but a break record, which lifts the pen and can carry a pen in X and a line type in Y.
 * DrawPass finds the pen in effect where the range starts and hands over to DrawPassFrom, which
 * can also run alone with the pen state as it stands. The segment steps share the last pen
 * position and a flag that the pen moved. Every pass sets DRFROM and DRTO back to 0, so the range
 * must be set before each one.
 */
#include "panel/draw_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace ds {

namespace {

constexpr Single kSlopeGuard = 1e-10f;  // keeps a vertical segment's slope finite
// BothOutside takes a slope above this as vertical: with equal X and Y rising by 2, the guard
// gives about 2e10.
constexpr Single kSteep = 1e9f;
// StoreScreenPos in the header tests the same two bounds; change both together. They leave room
// for rounding within a 16-bit integer.
constexpr Single kScreenLo = -32767, kScreenHi = 32766;

// A NaN fails both comparisons and so counts as out of range.
bool InScreenRange(Single v) { return v >= kScreenLo && v <= kScreenHi; }

}  // namespace

// Searches back from k for pen and type separately, so they may come from different records. With
// X = BRK + 3 at entry 5 and Y = BRK + 2 at entry 8, k = 10 gives pen 3 and type 2. A value of
// exactly BRK sets nothing and the search goes on. Entry 0 is overwritten with a break.
void DrawingPass::PenInEffect(Single k) {
  b.X[0] = b.BRK;
  b.Y[0] = b.BRK;
  int found_x = 0, found_y = 0;
  if (b.M > 0 && k >= 1) {
    const int top = std::min(static_cast<int>(k), static_cast<int>(b.X.size()) - 1);
    for (int i = top; i >= 1 && (found_x == 0 || found_y == 0); --i) {
      if (found_x == 0 && b.X[i] > b.BRK) found_x = i;
      if (found_y == 0 && b.Y[i] > b.BRK) found_y = i;
    }
  }
  SELPEN = found_x != 0 ? b.X[found_x] - b.BRK : 1;
  SELTYPE = found_y != 0 ? b.Y[found_y] - b.BRK : 1;
  LMASK = LineTypeMask(SELTYPE);
}

void DrawingPass::DrawPass() {
  KEY.clear();
  // Limits without extent cannot be drawn; every path that sets them keeps them apart.
  if (b.M == 0 || !(b.XMAX > b.XMIN) || !(b.YMAX > b.YMIN)) {
    DRFROM = DRTO = 0;
    return;
  }
  b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
  b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  if (DRFROM < 1) DRFROM = 1;
  plot.CURCOL = 1;
  plot.CURSTYLE = -1;
  Single pen = 1;
  // From entry 1 the pass starts with pen 1, solid; further on, it must start with what the
  // records before the range have set.
  if (DRFROM > 1) {
    PenInEffect(DRFROM);
    pen = SELPEN;
    plot.CURCOL = PenColour(SELPEN);
    plot.CURSTYLE = LMASK;
  }
  const auto from = static_cast<std::size_t>(DRFROM);
  if (from < b.X.size()) {
    // A range that does not open with a pen record of its own, BRK + 1 to BRK + 16, gets one made
    // up for the plot: pen 3 in effect is passed on as BRK + 3.
    const Single x = b.X[from];
    // The pen number, not the colour: in screen mode 2 every colour is 1.
    if (!(x > b.BRK && x < b.BRK + 17)) plot.PlotRecord(b.BRK + pen, b.Y[from]);
  }
  DrawPassFrom();
}

void DrawingPass::DrawPassFrom() {
  // Left set from the pass before, this would make the first key check stop the pass.
  plot.BUFFULL = 0;
  plot.BeginPass();
  // A pass cut by an error still leaves the plot buffer's lines whole.
  struct PassEnd {
    explicit PassEnd(PlotBuffer& p) : plot(p) {}
    PlotBuffer& plot;
    PassEnd(const PassEnd&) = delete;
    PassEnd& operator=(const PassEnd&) = delete;
    ~PassEnd() { plot.EndPass(); }
  } pass_end{plot};
  // This may change both ends of the range, so they are read only afterwards.
  BeginRange();
  const int to = static_cast<int>(DRTO);
  const int m = static_cast<int>(b.M);
  if (DRFROM <= DRTO) {
    const int from = static_cast<int>(DRFROM);
    // The loop stores the end of each segment, so the very first point has to be stored here.
    StoreScreenPos(from, b.X[from], b.Y[from]);
    // Entry i stands for the segment from i to i + 1: a range 4 to 9 runs i from 4 to 8. A range
    // of one entry still runs once and, below M, draws on to the next point.
    const int last = from < to ? to - 1 : to;
    bool ended = false, stopped = false;
    for (int i = from; i <= last && !ended; ++i) {
      plot.POINTIDX = static_cast<Single>(i);
      for (;;) {  // a break record hands the segment on to the next point
        const Single px = b.X[i], py = b.Y[i];
        const bool p_break = px >= b.BRK;
        if (i == DRFROM && p_break) {
          // DRFROM moves along with leading breaks, so the tests of i against DRFROM below still
          // find the first real point, which needs a pen-up move.
          DRFROM += 1;
          // The first point after leading breaks needs its position too (and a second
          // break its pen).
          StoreScreenPos(i + 1, b.X[i + 1], b.Y[i + 1]);
          break;
        }
        const bool p_out = Outside(px, py);
        if (p_out) b.SX[i] = 0;
        const int q = i + 1;
        // Past the end of the list the pen lifts, except for a drawing of one point.
        const bool q_past = q > m;
        const bool single_point = q_past && m == 1 && !p_out;
        const bool q_break = !single_point && (q_past || b.X[q] >= b.BRK);
        if (q_break) {
          // A first point with a break behind it gets its pen-up move here, as no segment will
          // make one.
          if (i == DRFROM) {
            FIRSTMOVE = 1;
            MovePenTo(px, py, 0);
          }
          // When P is itself a break record followed by another, this passes its pen and type on
          // to PlotRecord.
          StoreScreenPos(i, px, py);
          break;
        }
        if (p_break) {
          if (!PastBreaks(i, to)) {
            ended = true;
            break;
          }
          // PastBreaks has moved i to the next point; the same steps start again from there.
          continue;
        }
        if (single_point) {
          if (i == DRFROM) MovePenTo(px, py, 0);
          Single ux = 0, uy = 0;
          PlotPosition(px, py, ux, uy);
          plot.PlotMoveDraw(1, ux, uy);
          p.m.screen().PSet(b.SX[i], b.SY[i], Attr(plot.CURCOL));
          break;
        }
        const Single qx = b.X[q], qy = b.Y[q];
        const bool q_out = Outside(qx, qy);
        // DrawInside draws from the last screen point, so the pen must already be at P: the first
        // point moves it there, later ones find it there.
        if (!p_out && !q_out) {
          if (i == DRFROM) MovePenTo(px, py, 0);
          int attr = Attr(plot.CURCOL);
          std::uint16_t style = StyleBits(plot.CURSTYLE);
          DrawInside(q, qx, qy, attr, style);
          // Takes over the following inside segments and returns the start of the last one drawn,
          // so the loop goes on after it. With 3 to 8 all inside, 3 to 4 is drawn above, the rest
          // here, and i becomes 7.
          i = InsideRun(i, std::min(last + 1, m), attr, style, stopped);
          break;
        }
        moved_ = false;
        if (p_out && q_out) {
          CLIPCASE = 3;
          b.SX[q] = 0;
          BothOutside(i);
        } else if (q_out) {
          CLIPCASE = 2;
          b.SX[q] = 0;
          Leaving(i);
        } else {
          Entering(i);
        }
        // An outside end that nothing reached keeps SX = 0 and becomes a break below.
        if (moved_) StoreScreenPos(q, last_x_, last_y_);
        break;
      }
      // A stop inside the run has already read its key, so it is not checked again.
      if (stopped || (!ended && i < last && CheckKey())) break;
    }
  }
  EndRange(to);
}

void DrawingPass::BeginRange() {
  if (b.M > 0 && (b.XMAX > b.XMIN) && (b.YMAX > b.YMIN)) {
    b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
    b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  }
  if (DRFROM < 1) DRFROM = 1;
  // A range past the list would read entries no one wrote.
  if (DRTO < 1 || DRTO > b.M) DRTO = b.M;
  // Only a pass over the whole list clears PARTIAL.
  if (DRFROM == 1 && DRTO == b.M) p.PARTIAL = 0;
}

// The caller comes here only when the entry after i is a point; earlier breaks of a row have gone
// through StoreScreenPos one by one.
bool DrawingPass::PastBreaks(int& i, int to) {
  plot.PlotRecord(b.X[i], b.Y[i]);
  int j = i + 1;
  while (j <= to && b.X[j] >= b.BRK) ++j;
  if (j > to) return false;
  const Single jx = b.X[j], jy = b.Y[j];
  if (Outside(jx, jy)) {
    b.SX[j] = 0;
  } else {
    b.SX[j] = rt::CInt(ScreenX(jx));
    b.SY[j] = rt::CInt(ScreenY(jy));
  }
  // Makes the pen-up move below also put its command into the plot buffer.
  FIRSTMOVE = 1;
  MovePenTo(jx, jy, 0);
  i = j;
  plot.POINTIDX = static_cast<Single>(i);
  return true;
}

void DrawingPass::EndRange(int to) {
  // Only a range that reaches the end of the list leaves its pen behind, and the style only when
  // drawing, not when erasing.
  if (DRTO >= b.M) {
    b.PEN = plot.CURCOL;
    if (DRAWMODE == 1) LSTYLE = plot.CURSTYLE;
  }
  // Breaks and points nothing reached keep the break position, so no segment ends there.
  const int top = std::min(to + 1, static_cast<int>(b.SX.size()) - 1);
  for (int k = std::max(1, static_cast<int>(DRFROM)); k <= top; ++k) {
    if (b.X[k] >= b.BRK || b.SX[k] == 0) {
      b.SX[k] = b.SXBRK;
      b.SY[k] = b.SYBRK;
    }
  }
  DRFROM = DRTO = 0;
  plot.EndPlotPass();
}

// True means the pass must stop. With NOKEYS set no key is read, but a full buffer still stops it.
bool DrawingPass::KeyOrFull() {
  if (NOKEYS == 0) {
    // With nothing typed and no trapped key waiting, INKEY$ gives "" and runs nothing.
    auto& keyboard = p.m.keyboard();
    if (keyboard.HasKey() || keyboard.EventPending()) {
      KEY = keyboard.Inkey();
    } else {
      KEY.clear();
    }
  }
  if (KEY == "\x1b") {
    // Clearing BUFFULL tells a stop by Escape from a full buffer, which leaves it set.
    plot.BUFFULL = 0;
    if (plot.plotting()) plot.CUTSHORT = 1;
    p.PartialPlotNotice();
    return true;
  }
  if (plot.BUFFULL != 0) {
    if (plot.plotting()) plot.CUTSHORT = 1;
    return true;
  }
  return false;
}

int DrawingPass::InsideRun(int i, int last_q, int attr, std::uint16_t style, bool& stopped) {
  // The limits and the lists stay as they are while the pass runs.
  const Single brk = b.BRK, xmin = b.XMIN, xmax = b.XMAX, ymin = b.YMIN, ymax = b.YMAX;
  const Single* const x = b.X.data();
  const Single* const y = b.Y.data();
  // The segment from i to i + 1 is already drawn, so the next one ends at i + 2.
  for (int q = i + 2; q <= last_q; ++q) {
    const Single qx = x[q], qy = y[q];
    // A break record or an outside point ends the run untouched; DrawPassFrom deals with that
    // segment.
    if (qx >= brk || qx < xmin || qx > xmax || qy < ymin || qy > ymax) break;
    if (CheckKey()) {
      stopped = true;
      break;
    }
    if (!KEY.empty()) {  // a trapped key's handler ran
      attr = Attr(plot.CURCOL);
      style = StyleBits(plot.CURSTYLE);
    }
    // i moves on only after the key check, so a stopped run returns the last segment really drawn.
    i = q - 1;
    plot.POINTIDX = static_cast<Single>(i);
    DrawInside(q, qx, qy, attr, style);
  }
  return i;
}

void DrawingPass::DrawInside(int q, Single qx, Single qy, int& attr, std::uint16_t& style) {
  const auto at = static_cast<std::size_t>(q);
  if (!StoreScreenPos(q, qx, qy)) {
    // A position far off went to PlotRecord, which may choose the pen.
    attr = Attr(plot.CURCOL);
    style = StyleBits(plot.CURSTYLE);
  }
  const int sx = b.SX[at], sy = b.SY[at];
  p.m.screen().Line(last_sx_, last_sy_, sx, sy, attr, style);
  last_sx_ = sx;
  last_sy_ = sy;
  last_x_ = qx;
  last_y_ = qy;
  // Inside the limits the offsets are not negative, so adding a half and taking Int rounds them:
  // 20.6 gives 21.
  if (plot.plotting()) {
    plot.PlotMoveDraw(1, rt::Int((qx - b.XMIN) * b.PUNITX + 0.5f),
                      rt::Int((qy - b.YMIN) * b.PUNITY + 0.5f));
  }
}

// Works out what Attr keeps for its next call. The mask needs a power of two in n: with 4
// attributes colour 5 becomes 1, with 16 it stays 5. Erasing multiplies by 0.
int DrawingPass::NewAttr(Single colour) const {
  const int n = p.m.screen().attributes();
  const double v = static_cast<double>(colour) * static_cast<double>(DRAWMODE);
  // Pens beyond the mode's attributes land on the planes the adapter has.
  const int attr = InScreenRange(static_cast<Single>(v)) ? rt::CInt(v) & (n - 1) : 0;
  attr_colour_ = colour, attr_mode_ = DRAWMODE, attr_n_ = n, attr_ = attr;
  return attr;
}

void DrawingPass::StoreScreenPosFar(int k, Single x, Single y) {
  const Single xs = ScreenX(x);
  if (!InScreenRange(xs)) {
    b.SX[k] = b.SXBRK;
    // Passes on the list entry itself, not x and y, which may be a crossing with the limits.
    plot.PlotRecord(b.X[k], b.Y[k]);
  } else {
    b.SX[k] = rt::CInt(xs);
  }
  const Single ys = ScreenY(y);
  b.SY[k] = InScreenRange(ys) ? rt::CInt(ys) : b.SYBRK;
}

// Rounds halves away from zero, then lifts negative results to 0: 12.5 gives 13, -3.2 gives 0.
void DrawingPass::PlotPosition(Single x, Single y, Single& px, Single& py) const {
  auto round = [](Single v) {
    const Single r = (v < 0 ? -1.0f : 1.0f) * rt::Int(std::fabs(v) + 0.5f);
    return r < 0 ? 0.0f : r;
  };
  px = round((x - b.XMIN) * b.PUNITX);
  py = round((y - b.YMIN) * b.PUNITY);
}

void DrawingPass::MovePenTo(Single x, Single y, int s) {
  PENSTATE = static_cast<Single>(s);
  if (plot.plotting() && !Outside(x, y)) {
    Single px = 0, py = 0;
    PlotPosition(x, y, px, py);
    plot.PlotMoveDraw(s, px, py);
  }
  const Single xs = ScreenX(x), ys = ScreenY(y);
  // A point far off the screen leaves no mark (and no integer overflow).
  if (InScreenRange(xs) && InScreenRange(ys)) {
    const int sx = rt::CInt(xs), sy = rt::CInt(ys);
    auto& screen = p.m.screen();
    if (s == 0) {
      screen.PSet(sx, sy, Attr(plot.CURCOL));
    } else {
      screen.Line(last_sx_, last_sy_, sx, sy, Attr(plot.CURCOL), StyleBits(plot.CURSTYLE));
    }
    // The screen point changes only when the position fits the screen range; the user point below
    // changes always, and DrawPassFrom stores it as the segment's end.
    last_sx_ = sx;
    last_sy_ = sy;
  }
  last_x_ = x;
  last_y_ = y;
  moved_ = true;
  // One command per FIRSTMOVE, and only after the pen-up move itself has been sent.
  if (s == 0 && FIRSTMOVE != 0) {
    plot.BufferCommand(b.PlotText(DRAWMODE == 1 ? plottxt::kStartDraw : plottxt::kPartEnd));
    FIRSTMOVE = 0;
  }
}

void DrawingPass::LineTo(Single x1, Single y1, Single x2, Single y2) {
  MovePenTo(x1, y1, 0);
  MovePenTo(x2, y2, 1);
}

// For ordinary distances the guard vanishes in rounding; with equal X it alone is the divisor, and
// the sign is that of the Y difference.
Single DrawingPass::Slope(int i) const {
  const Single dx = b.X[i + 1] - b.X[i];
  const Single dy = b.Y[i + 1] - b.Y[i];
  return dy / (dx + kSlopeGuard);
}

// A side counts only if O lies on or beyond it and the crossing falls within its length. With
// limits 0 to 10 and I = (5, 5), O = (9, 13) leaves at (7.5, 10). O = (15, 12) would meet the top
// at about 12.1, too far right, so it leaves at (10, 8.5).
bool DrawingPass::ExitPoint(Single m, Single ox, Single oy, Single ix, Single iy, Single& ex,
                            Single& ey) const {
  auto in_x = [this](Single v) { return v >= b.XMIN && v <= b.XMAX; };
  auto in_y = [this](Single v) { return v >= b.YMIN && v <= b.YMAX; };
  if (m != 0) {  // a horizontal segment meets neither the top nor the bottom
    const Single xt = (b.YMAX - oy) / m + ox;
    if (oy >= b.YMAX && in_x(xt)) {
      ex = xt;
      ey = b.YMAX;
      return true;
    }
    const Single xb = (b.YMIN - oy) / m + ox;
    if (oy <= b.YMIN && in_x(xb)) {
      ex = xb;
      ey = b.YMIN;
      return true;
    }
  }
  const Single yr = (b.XMAX - ix) * m + iy;
  if (ox >= b.XMAX && in_y(yr)) {
    ex = b.XMAX;
    ey = yr;
    return true;
  }
  const Single yl = (b.XMIN - ix) * m + iy;
  if (ox <= b.XMIN && in_y(yl)) {
    ex = b.XMIN;
    ey = yl;
    return true;
  }
  return false;
}

void DrawingPass::Leaving(int i) {
  const Single px = b.X[i], py = b.Y[i];
  Single ex = 0, ey = 0;
  const bool found = ExitPoint(Slope(i), b.X[i + 1], b.Y[i + 1], px, py, ex, ey);
  if (i == DRFROM) MovePenTo(px, py, 0);
  // Without a crossing no line is drawn.
  if (found) MovePenTo(ex, ey, 1);
}

void DrawingPass::Entering(int i) {
  const Single qx = b.X[i + 1], qy = b.Y[i + 1];
  Single ex = 0, ey = 0;
  if (ExitPoint(Slope(i), b.X[i], b.Y[i], qx, qy, ex, ey)) {
    // Ends at Q with the pen there, ready for the next segment.
    LineTo(ex, ey, qx, qy);
  } else {
    MovePenTo(qx, qy, 0);  // a crossing lost to rounding at a corner: go on from Q
  }
}

void DrawingPass::BothOutside(int i) {
  const Single px = b.X[i], py = b.Y[i], qx = b.X[i + 1], qy = b.Y[i + 1];
  // Both ends on or beyond the same side: nothing can show inside.
  if ((px <= b.XMIN && qx <= b.XMIN) || (py <= b.YMIN && qy <= b.YMIN) ||
      (px >= b.XMAX && qx >= b.XMAX) || (py >= b.YMAX && qy >= b.YMAX)) {
    return;
  }
  auto in_x = [this](Single v) { return v >= b.XMIN && v <= b.XMAX; };
  auto in_y = [this](Single v) { return v >= b.YMIN && v <= b.YMAX; };
  const Single m = Slope(i);
  // The ends lie beyond opposite sides here, so the line runs the full width, left to right
  // whatever the segment's direction.
  if (m == 0) {
    if (in_y(py)) LineTo(b.XMIN, py, b.XMAX, py);
    return;
  }
  if (m > kSteep) {
    if (in_x(px)) LineTo(px, b.YMIN, px, b.YMAX);
    return;
  }
  // Where the line meets the top, bottom, right and left limits, worked out from Q.
  const Single xt = (b.YMAX - qy) / m + qx;
  const Single xb = (b.YMIN - qy) / m + qx;
  const Single yr = (b.XMAX - qx) * m + qy;
  const Single yl = (b.XMIN - qx) * m + qy;
  const bool top_in = in_x(xt), bottom_in = in_x(xb);
  if (!top_in && !bottom_in && !in_y(yr) && !in_y(yl)) return;
  // In by one side and out by the other: with limits 0 to 10, (-5, 3) to (15, 5) is drawn from (0,
  // 3.5) to (10, 4.5).
  if ((xb <= b.XMIN && xt >= b.XMAX) || (xb >= b.XMAX && xt <= b.XMIN)) {
    LineTo(b.XMIN, yl, b.XMAX, yr);
  } else if (top_in && bottom_in) {
    LineTo(xt, b.YMAX, xb, b.YMIN);
  } else if (bottom_in) {
    const Single side = m > 0 ? b.XMAX : b.XMIN;
    LineTo(side, b.YMIN + (side - xb) * m, xb, b.YMIN);
  } else if (top_in) {
    // A rising line that leaves by the top came in from the left, a falling one goes out on the
    // right. With limits 0 to 10, (-4, 4) to (6, 14) meets the top at 2 and the left side at 8.
    const Single side = m > 0 ? b.XMIN : b.XMAX;
    LineTo(xt, b.YMAX, side, b.YMAX + (side - xt) * m);
  }
}

}  // namespace ds
