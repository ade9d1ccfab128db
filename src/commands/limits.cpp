// The limits and frame-size dialogue of I/O X, and the display of the limits that ZOOM
// shows.
#include "commands/limits.h"

#include <array>
#include <utility>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

Single FrameMaximum(const SharedBlock& b, int position) {
  const Single v = rt::Val(b.PlotText(position));
  return v > 0 ? v : 0;
}

// The missing limit comes from the span of the other axis times the frame proportions. With
// EMPTYSET 1, XMAX 10, Y from 0 to 7 and a frame of 9 by 7, XMIN becomes 10 - 7 * 9 / 7 = 1. A sum
// of 0 matches none of the cases and leaves the limits as typed.
bool FillEmptyLimit(Single emptyset, Single plotw, Single ploth, Single& xmin, Single& xmax,
                    Single& ymin, Single& ymax) {
  if (!(plotw > 0) || !(ploth > 0)) return false;
  if (emptyset == 1) xmin = xmax - (ymax - ymin) * plotw / ploth;
  if (emptyset == 2) xmax = (ymax - ymin) * plotw / ploth + xmin;
  if (emptyset == 3) ymin = ymax - (xmax - xmin) * ploth / plotw;
  if (emptyset == 6) ymax = (xmax - xmin) * ploth / plotw + ymin;
  return true;
}

void Editor::LimitsDialog() {
  panel.PrintAt(1, 71, "CURRENT");
  panel.PrintAt(2, 70, "XY LIMITS");
  const std::array<std::pair<const char*, Single>, 4> shown{
      {{"XMIN:", b.XMIN}, {"XMAX:", b.XMAX}, {"YMIN:", b.YMIN}, {"YMAX:", b.YMAX}}};
  int row = 3;
  for (const auto& [name, value] : shown) {
    panel.PrintAt(row, 70, name);
    panel.PrintAt(row + 1, 67, rt::PrintNumber(value));
    row += 2;
  }
  if (lim.LIMMODE == 3) return;

  lim.LIMCHANGED = 1;
  FrameDialog();
  // FrameDialog leaves LIMMODE at 1 once a new size was accepted. It has then rescaled the limits
  // itself, so the question about them is skipped.
  if (lim.LIMMODE == 1) return;

  // FrameDialog set this to 0 when its own question was declined, so it is raised again for the
  // limits.
  lim.LIMCHANGED = 1;
  panel.PrintAt(18, 69, "CHANGE THE");
  panel.PrintAt(19, 69, "XY LIMITS?");
  panel.AskAt(20, 72);
  if (panel.ANS != "Y") {
    lim.LIMCHANGED = 0;
    return;
  }
  for (int r = 18; r <= 20; ++r) panel.PrintAt(r, 69, b.BLANK);
  panel.PrintAt(12, 70, "Type X,Y");
  panel.PrintAt(13, 70, "LIMITS for");
  panel.PrintAt(14, 70, "your data.");

  // Working copies: the limits change only once both pairs have passed.
  Single xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  const bool frame_ok = b.PLOTW > 0 && b.PLOTH > 0;
  // One axis's two questions from row top; an empty answer adds its weight to EMPTYSET, so the
  // sum tells which limits are to be filled from the frame.
  const auto ask_axis = [&](int top, const char* low, Single low_weight, const char* high,
                            Single high_weight, Single& lo, Single& hi) {
    panel.PrintAt(top, 70, low);
    // What lo or hi receives for an empty answer does not matter, since FillEmptyLimit replaces
    // it.
    if (panel.AskAt(top + 1, 71).empty()) lim.EMPTYSET += low_weight;
    lo = panel.ANSVAL;
    panel.PrintAt(top + 2, 70, high);
    if (panel.AskAt(top + 3, 71).empty()) lim.EMPTYSET += high_weight;
    hi = panel.ANSVAL;
  };
  for (;;) {
    lim.EMPTYSET = 0;
    ask_axis(16, "XMIN?", 1, "XMAX?", 2, xmin, xmax);
    // Two empty X limits add up to 3 and are refused, because the proportions can supply one
    // limit, not two. The order of the pair is compared only when both were typed.
    const bool refused = lim.EMPTYSET > 2 || (lim.EMPTYSET == 0 && xmax <= xmin) ||
                         // Without a frame there are no proportions to fill an empty one.
                         (lim.EMPTYSET > 0 && !frame_ok);
    if (!refused) break;
    panel.AlertTune();
    panel.LineClear(16, 19, 70);
  }
  // The X share (0, 1 or 2) is put back after a refused Y pair, so that the next try does not add
  // its weights to the old ones.
  const Single xpart = lim.EMPTYSET;
  for (;;) {
    ask_axis(20, "YMIN?", 3, "YMAX?", 6, ymin, ymax);
    const Single e = lim.EMPTYSET;
    // At most one of the four limits may be empty: XMIN and YMIN both empty give 4, which is
    // refused. A sum below 3 means both Y limits were typed and must be in order; a sum above the
    // X share means an empty Y limit, which needs the frame.
    const bool refused = (e > 3 && e != 6) || (e < 3 && ymax <= ymin) || (e > xpart && !frame_ok);
    if (!refused) break;
    panel.AlertTune();
    lim.EMPTYSET = xpart;
    panel.LineClear(20, 23, 70);
  }
  FillEmptyLimit(lim.EMPTYSET, b.PLOTW, b.PLOTH, xmin, xmax, ymin, ymax);
  b.XMIN = xmin;
  b.XMAX = xmax;
  b.YMIN = ymin;
  b.YMAX = ymax;
  b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
  b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
  CopyLimitsToZoom();
  lim.EMPTYSET = 0;
  // The grid spacing is derived from the limits, so it is computed again for the new ones.
  if (b.GRIDON == 1) GridOn();
}

void Editor::FrameDialog() {
  panel.PrintAt(14, 70, "CURRENT");
  panel.PrintAt(15, 69, "FRAME SIZE");
  panel.PrintAt(16, 67,
                rt::FormatUsing("##.##", b.FRAMEW) + " X " + rt::FormatUsing("##.##", b.FRAMEH));
  panel.PrintAt(17, 71, "inches");
  panel.PrintAt(18, 69, "CHANGE THE");
  panel.PrintAt(19, 69, "FRAME SIZE");
  panel.Ask(20, 74, "?", 75);
  lim.LIMMODE = 0;
  if (panel.ANS != "Y") {
    lim.LIMCHANGED = 0;
    panel.LineClear(12, 23, 67);
    return;
  }
  const bool grid = b.GRIDON == 1;
  if (grid) GridOff();
  lim.LIMMODE = 1;
  const Single wmax = FrameMaximum(b, 18), hmax = FrameMaximum(b, 19);
  for (;;) {
    panel.Ask(21, 68, "WIDTH :", 75);
    lim.NEWW = panel.ANSVAL;
    panel.Ask(22, 68, "HEIGHT:", 75);
    lim.NEWH = panel.ANSVAL;
    Single& w = lim.NEWW;
    Single& h = lim.NEWH;
    // A single typed side gets its partner at 9 : 7, so a width of 18 gives a height of 18 * 7 / 9
    // = 14. The references write these values into NEWW and NEWH.
    if (w == 0 && h == 0) {
      w = 9;
      h = 7;
    } else if (w == 0) {
      w = h * 9 / 7;
    } else if (h == 0) {
      h = w * 7 / 9;
    }
    const bool refused = w <= 0 || h <= 0 || (wmax > 0 && w > wmax) || (hmax > 0 && h > hmax);
    if (!refused) break;
    panel.Beep();
    panel.LineClear(21, 22, 67);
  }
  // The scale in user units per inch stays; a frame that was not above 0 had none.
  if (b.FRAMEW > 0) b.XMAX = (b.XMAX - b.XMIN) * lim.NEWW / b.FRAMEW + b.XMIN;
  // The lower limits stay and the upper ones move. With Y from 0 to 7, a height going from 7 to 14
  // gives YMAX = 7 * 14 / 7 + 0 = 14. This must come before FRAMEH takes the new height.
  if (b.FRAMEH > 0) b.YMAX = (b.YMAX - b.YMIN) * lim.NEWH / b.FRAMEH + b.YMIN;
  b.FRAMEW = lim.NEWW;
  b.FRAMEH = lim.NEWH;
  lim.NEWW = lim.NEWH = 0;
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  CopyLimitsToZoom();
  b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
  b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
  panel.LineClear(12, 23, 67);
  panel.PrintAt(24, 67, rt::Spaces(12));
  if (grid) GridOn();
}

// Keeps the present limits as the window that OperZoom goes back to when the factor is 0.
void Editor::CopyLimitsToZoom() {
  b.ZXMIN = b.XMIN;
  b.ZXMAX = b.XMAX;
  b.ZYMIN = b.YMIN;
  b.ZYMAX = b.YMAX;
}

void Editor::GridOff() {
  b.TEMPCOL = 0;
  b.GRIDON = 0;
}

// The spacing is worked out here from the limits of the moment, so callers that change the limits
// call this after the change, not before.
void Editor::GridOn() {
  GRIDCY = (b.YMAX - b.YMIN) / b.GRIDNY;
  GRIDCX = (b.XMAX - b.XMIN) / b.GRIDNX;
  b.GRIDON = 1;
  b.TEMPCOL = 1;
}

}  // namespace ds
