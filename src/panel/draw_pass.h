// The drawing pass: the one operation that draws or erases a range of the point list on
// the screen, clipped to the limits, and into the plot buffer while a plot is built. It
// keeps SX, SY of the range up to date. MAIN and TRACER each own one per run.
#pragma once

#include <limits>
#include <string>

#include "panel/panel.h"
#include "panel/plot_buffer.h"
#include "platform/runtime.h"
#include "shared/shared_block.h"

namespace ds {

class DrawingPass {
 public:
  explicit DrawingPass(Panel& panel) : p(panel), b(panel.b), plot(panel.b) {}

  Panel& p;
  SharedBlock& b;
  PlotBuffer plot;

  // Inputs: the range (below 1: from 1, to M; both 0 again after a pass) and the mode.
  Single DRFROM = 0, DRTO = 0;
  Single DRAWMODE = 1;  // 1 draw in the pen colours, 0 erase
  Single NOKEYS = 0;    // 1 while layers are drawn: no Escape check between segments
  // The editor's current line-style mask (-1 = solid); a full pass in draw mode leaves
  // the style of the end of the list here.
  Single LSTYLE = -1;
  // PenInEffect's results.
  Single SELPEN = 1, SELTYPE = 1, LMASK = -1;

  // Pass state.
  Single PENSTATE = 0;  // pen state of the next plotter command (0 up, 1 down)
  Single CLIPCASE = 0;  // 2 leaving, 3 both outside
  Single FIRSTMOVE = 0;
  std::string KEY;

  // The whole pass on DRFROM..DRTO; returns at once when M is 0.
  void DrawPass();
  // The pass without its start-up: the plot refill continues with it after a full buffer.
  void DrawPassFrom();
  // Pen-up (s = 0) or pen-down (s = 1) to the user point (x, y), on the screen and, when
  // the point lies inside the limits, on the plotter.
  void MovePenTo(Single x, Single y, int s);
  // The pen and line type in effect at index k (SELPEN, SELTYPE, LMASK): the last pen and
  // type records at or before k; 1 when there are none. M = 0 or k < 1 examines nothing.
  void PenInEffect(Single k);

  // The screen colour of pen c: every pen draws in colour 1 in screen mode 2.
  Single PenColour(Single c) const { return b.SCRMODE == 2 ? 1 : c; }
  bool Outside(Single x, Single y) const {
    return x < b.XMIN || x > b.XMAX || y < b.YMIN || y > b.YMAX;
  }

 private:
  // The screen position of (x, y) into SX(k), SY(k); a point far off (a break record's
  // coordinates) gets SXBRK and is handed to PlotRecord.
  // CINT of a value found inside the integer range: its rounding without the test.
  static Integer CIntInRange(Single v) {
    constexpr double kRound = 0x1.8p52;  // as rt::CInt
    return static_cast<Integer>((static_cast<double>(v) + kRound) - kRound);
  }
  // Inline: the pass stores a position for every point. False when one was far off.
  bool StoreScreenPos(int k, Single x, Single y) {
    const Single xs = ScreenX(x), ys = ScreenY(y);
    if (xs >= -32767 && xs <= 32766 && ys >= -32767 && ys <= 32766) {
      b.SX[static_cast<std::size_t>(k)] = CIntInRange(xs);
      b.SY[static_cast<std::size_t>(k)] = CIntInRange(ys);
      return true;
    }
    StoreScreenPosFar(k, x, y);
    return false;
  }
  void StoreScreenPosFar(int k, Single x, Single y);
  // DrawPassFrom's steps: the scale and the range made whole; from the break record at i,
  // the pen up to the next point of the range (false when the range ends in breaks, else
  // i is that point); the pen and style left for the editor and the break positions.
  void BeginRange();
  bool PastBreaks(int& i, int to);
  void EndRange(int to);
  // The segment to point q at (qx, qy), both ends inside the limits, on the screen and the plotter:
  // from the screen's last point, as P's own SX may not be stored yet when the pass began
  // on a break record. attr and style are worked out again when q's position is far off.
  [[gnu::always_inline]] inline void DrawInside(int q, Single qx, Single qy, int& attr,
                                                std::uint16_t& style);
  // After segment i, drawn inside the limits: the segments that follow inside them with no
  // break record between, up to the one ending at last_q, each after a key check; they
  // keep the colour and the style. The last segment drawn; stopped when a check stops.
  int InsideRun(int i, int last_q, int attr, std::uint16_t style, bool& stopped);
  Single ScreenX(Single x) const { return ds::ScreenX(b, x); }
  Single ScreenY(Single y) const { return ds::ScreenY(b, y); }
  void PlotPosition(Single x, Single y, Single& px, Single& py) const;
  void LineTo(Single x1, Single y1, Single x2, Single y2);  // move up, draw down
  void Leaving(int i);
  void Entering(int i);
  void BothOutside(int i);
  // The slope of segment i to i + 1, finite for a vertical one.
  Single Slope(int i) const;
  // Where the line of slope m through the outside point O and the inside point I crosses
  // the limits (top, bottom, right, left, the first that applies).
  bool ExitPoint(Single m, Single ox, Single oy, Single ix, Single iy, Single& ex,
                 Single& ey) const;
  // Between two segments: one key read without waiting. The backend is polled every time
  // (a key script delivers keys by polls); the rest is done only when a key or a trapped
  // key waits, a key was read before or the buffer is full.
  bool CheckKey() {
    if (NOKEYS == 0) {
      p.m.Poll();
      const auto& keyboard = p.m.keyboard();
      if (!keyboard.HasKey() && !keyboard.EventPending() && KEY.empty() && plot.BUFFULL == 0)
        return false;
    }
    return KeyOrFull();
  }
  bool KeyOrFull();
  // The screen attribute of a colour in the pass's mode (erasing gives 0).
  int Attr(Single colour) const {
    if (colour == attr_colour_ && DRAWMODE == attr_mode_ && p.m.screen().attributes() == attr_n_)
      return attr_;
    return NewAttr(colour);
  }
  int NewAttr(Single colour) const;

  int last_sx_ = 0, last_sy_ = 0;   // the screen's last point
  Single last_x_ = 0, last_y_ = 0;  // the last user point moved or drawn to
  bool moved_ = false;              // this segment moved or drew the pen
  // The last attribute Attr worked out and what it came from: it is asked for every point.
  mutable Single attr_colour_ = std::numeric_limits<Single>::quiet_NaN(), attr_mode_ = 0;
  mutable int attr_n_ = 0, attr_ = 0;
};

}  // namespace ds
