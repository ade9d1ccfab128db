// The OPER menu's entry points, in panel order: Z, R, S, F, L, C, M and E, after the
// arithmetic they do on the point list (oper_menu.h). S's request to FAIRE is in
// smooth_request.cpp.
#include "commands/oper_menu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "commands/draw_menu.h"
#include "commands/limits.h"
#include "commands/measure.h"
#include "commands/smooth_request.h"
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr int kZoomRow = 3, kRotateRow = 4, kFilterRow = 6, kLengthRow = 7, kCopyRow = 8,
              kMirrorRow = 9, kExpandRow = 10;
constexpr Single kMessagePause = 2500;

bool Finite(Single v) { return std::isfinite(v); }

// Only the first character counts, so "LEFT" is taken as L; an empty answer gives the default
// side.
char Side(const std::string& ans, char empty) { return ans.empty() ? empty : ans[0]; }

}  // namespace

// A factor of 1 or more narrows the window, and a negative one widens it by its absolute value, in
// both cases centred on (xc, yc). For X from 0 to 10 and xc 4, a factor of 2 gives 1.5 to 6.5 and
// a factor of -2 gives -6 to 14.
Window ZoomedWindow(const Window& w, Single f, Single xc, Single yc) {
  const Single cx = (w.xmin + w.xmax) * 0.5f, cy = (w.ymin + w.ymax) * 0.5f;
  auto x = [&](Single v) { return f >= 1 ? (v - cx) / f + xc : xc - (v - cx) * f; };
  auto y = [&](Single v) { return f >= 1 ? (v - cy) / f + yc : yc - (v - cy) * f; };
  const Window z{x(w.xmin), x(w.xmax), y(w.ymin), y(w.ymax)};
  // An infinite window would take every scale derived from it to 0 or to infinity.
  if (!Finite(z.xmin) || !Finite(z.xmax) || !Finite(z.ymin) || !Finite(z.ymax) ||
      !Finite(z.xmax - z.xmin) || !Finite(z.ymax - z.ymin))
    return Window{};
  return z;
}

// The angle is in radians, counter-clockwise about (xc, yc). Breaks are skipped because their
// coordinates are what marks them as breaks.
void RotatePoints(SharedBlock& b, int first, int last, Single angle, Single xc, Single yc) {
  const Single c = std::cos(angle), s = std::sin(angle);
  for (int k = first; k <= last; ++k) {
    if (b.IsBreak(k)) continue;
    // Both offsets are taken before X is stored, since the new Y needs the old X as well.
    const Single dx = b.X[k] - xc, dy = b.Y[k] - yc;
    b.X[k] = dx * c - dy * s + xc;
    b.Y[k] = dx * s + dy * c + yc;
  }
}

// Takes out each n-th entry counted from first, but keeps both ends of the range, the breaks and
// the points next to a break, so that every line keeps its end points. With first 1, last 10 and n
// 3 the candidates are 1, 4, 7 and 10, and entries 4 and 7 go. n must be at least 1 or the loop
// would not end.
int FilterRange(SharedBlock& b, std::vector<char>& marks, int first, int last, int n) {
  const int m0 = static_cast<int>(b.M);
  marks.assign(static_cast<std::size_t>(m0) + 2, 0);
  int removed = 0;
  for (long k = first; k <= last; k += n) {
    const int i = static_cast<int>(k);
    // The two end tests come first, so the neighbours i - 1 and i + 1 are looked up only when they
    // lie inside the range.
    if (i == first || i == last || b.IsBreak(i) || b.IsBreak(i - 1) || b.IsBreak(i + 1)) continue;
    marks[static_cast<std::size_t>(i)] = 1;
    ++removed;
  }
  if (removed == 0) return 0;
  // Closes the gaps in one pass over the rest of the list. The write index does not get ahead of
  // k, so no entry is overwritten before it was read.
  int to = first;
  for (int k = first; k <= m0; ++k) {
    if (marks[static_cast<std::size_t>(k)] != 0) continue;
    if (to != k) {
      b.X[to] = b.X[k];
      b.Y[to] = b.Y[k];
      b.SX[to] = b.SX[k];
      b.SY[to] = b.SY[k];
    }
    ++to;
  }
  b.M = static_cast<Single>(m0 - removed);
  // The remembered range keeps naming its entries, as the list operations keep it.
  for (Single* bound : {&b.LASTSTART, &b.LASTEND}) {
    // A bound at or past the end of the range drops by the full count, one inside it by the marked
    // entries before it. With 4 and 7 removed, 5 becomes 4; a bound on removed entry 4 stays 4,
    // which now is the former 5.
    if (*bound >= last) {
      *bound -= static_cast<Single>(removed);
    } else if (*bound > first) {
      *bound -= static_cast<Single>(
          std::count(marks.begin() + first, marks.begin() + static_cast<int>(*bound), 1));
    }
  }
  return removed;
}

// Shifts the points on the chosen side by a fixed amount instead of scaling them, so segments that
// cross the line through xc or yc are stretched. With h 'R', dx 2 and xc 5, an x of 6 becomes 8,
// while 5 and 3 stay. A letter other than these four moves nothing.
void ExpandPoints(SharedBlock& b, int first, int last, char h, Single dx, char v, Single dy,
                  Single xc, Single yc) {
  for (int k = first; k <= last; ++k) {
    if (b.IsBreak(k)) continue;
    Single& x = b.X[k];
    Single& y = b.Y[k];
    if (h == 'R' && x > xc) x += dx;
    if (v == 'U' && y > yc) y += dy;
    if (h == 'L' && x < xc) x -= dx;
    if (v == 'D' && y < yc) y -= dy;
  }
}

// OperLength only adds to the total, so it runs on over several uses of L until this resets it.
void Editor::OperMenuEntry() { oper.LENTOTAL = 0; }

void Editor::OperZoom() {
  panel.Tone(80, b.SNDLEN);
  panel.Ask(kZoomRow, 68, panel.MARK + " FAC =     ", 75);
  const Single f = panel.ANSVAL;
  // A factor of 0 asks for the window kept by CopyLimitsToZoom; other values between -1 and 1 are
  // refused, as reducing is asked for with a negative factor.
  if (f != 0 && std::fabs(f) < 1) {
    panel.AlertTune();
    return;
  }
  const Window saved{b.XMIN, b.XMAX, b.YMIN, b.YMAX};
  const bool grid = b.GRIDON == 1;
  if (grid) {
    GridOff();
    m.screen().Cls();
  }
  const Window w =
      f == 0 ? Window{b.ZXMIN, b.ZXMAX, b.ZYMIN, b.ZYMAX} : ZoomedWindow(saved, f, XPICK, YPICK);
  // The limits are still untouched here, so refusing needs no restoring. Equal ends also arise
  // when a very large factor leaves a span too small for single precision, and they would make the
  // scales below divide by 0.
  if (w.xmax == w.xmin || w.ymax == w.ymin) {
    // The screen the grid switch cleared must be drawn again: only then is the menu shown
    // without a redraw.
    if (!grid) b.NEXTMENU = 3;
    panel.MaxLimit();
  } else {
    b.XMIN = w.xmin, b.XMAX = w.xmax, b.YMIN = w.ymin, b.YMAX = w.ymax;
    if (f == 0) {
      b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
      b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
    }
    m.screen().Cls();
    // The scale follows the window: a PLOTW of 9 over 18 user units gives half of PLOTUPI per
    // unit.
    b.PUNITX = b.PLOTW / (b.XMAX - b.XMIN) * b.PLOTUPI;
    b.PUNITY = b.PLOTH / (b.YMAX - b.YMIN) * b.PLOTUPI;
    // Mode 3 makes LimitsDialog return after its display. It must go back to 0, or the next real
    // dialogue would stop there too.
    lim.LIMMODE = 3;
    LimitsDialog();
    lim.LIMMODE = 0;
  }
  // Comes after the limits are settled, so the spacing fits the window in force, new or old.
  if (grid) GridOn();
}

void Editor::OperRotate() {
  if (!AskWholeRange(kRotateRow)) return;
  panel.Ask(kRotateRow, 69, " ANGLE=    ", 76);
  oper.ANGLE = panel.ANSVAL;
  // The erasing pass works from the point list, so it has to run while the old positions are still
  // there.
  EraseRange();
  oper.ANGLE = rt::ToSingle(static_cast<double>(oper.ANGLE) * 0.01745329252);
  RotatePoints(b, static_cast<int>(b.ISTART), static_cast<int>(b.IEND), oper.ANGLE, b.XCUR, b.YCUR);
  b.NEXTMENU = 0;
  // RedrawRange puts the menu number into NEXTMENU when it draws. For a range too long for that,
  // NEXTMENU stays 0 and the screen is cleared.
  if (!RedrawRange()) m.screen().Cls();
}

void Editor::OperSmooth() { SmoothRequest(*this); }

void Editor::OperFilter() {
  if (!AskWholeRange(kFilterRow)) return;
  panel.Tone(380, 2 * b.SNDLEN);
  panel.Ask(kFilterRow, 70, "INTERV=    ", 77);
  // Rounded as a single: an interval too large for a 16-bit integer is refused below.
  const Single n = std::nearbyint(panel.ANSVAL);
  // The range needs at least three entries, since its two ends stay. The negated comparison
  // refuses a NaN as well, and the bound by M keeps n small enough for the conversion to int
  // below.
  if (b.IEND - b.ISTART < 2 || !(n >= 1) || n + b.ISTART > b.M) {
    panel.AlertTune();
  } else {
    b.M0 = b.M;
    FilterRange(b, oper.marks, static_cast<int>(b.ISTART), static_cast<int>(b.IEND),
                static_cast<int>(n));
  }
  m.screen().Cls();
}

void Editor::OperLength() {
  panel.PrintAt(kLengthRow, 68, panel.MARK);
  panel.Tone(210, b.SNDLEN);
  static const std::array<std::string, 4> kHelp{"   MOVE CURSOR", "   TO THE NEXT",
                                                "   POSITION   ", "   & PRESS L"};
  ShowLines(20, 67, kHelp);
  oper.XREF = b.XCUR;
  oper.YREF = b.YCUR;
  CursorLoop();
  // Each further L measures from the previous position, not from the first. Moves of (3, 4) and
  // (6, 8) show distances of 5 and 10 and add 15 to the total.
  while (b.CMD == "L" && b.NEXTMENU == 0) {
    panel.Tone(310, 2 * b.SNDLEN);
    const Single dx = b.XCUR - oper.XREF, dy = b.YCUR - oper.YREF;
    const Single d = std::sqrt(dx * dx + dy * dy);
    oper.XREF = b.XCUR;
    oper.YREF = b.YCUR;
    oper.LENTOTAL += d;
    ShowLength(dx, dy, d, oper.LENTOTAL);
    CursorLoop();
  }
  // The loop ended on a key other than L, which is carried out here as a command of its own unless
  // a menu change is pending.
  if (b.NEXTMENU == 0) RunCommand(Section::kOper);
}

bool Editor::ReferenceInRange(int row) {
  // Called for its effect on IU; the count it returns is not needed.
  ResolvePoint();
  const int iu = b.IU;
  // A break as reference would shift the copy by the break's coordinates.
  if (iu >= b.ISTART && iu <= b.IEND && !b.IsBreak(iu)) return true;
  panel.PrintAt(row, 70, "CINCH A PT!");
  panel.AlertTune();
  panel.Pause(kMessagePause);
  return false;
}

void Editor::OperCopy() {
  oper.XREF = b.XCUR;
  oper.YREF = b.YCUR;
  if (!AskWholeRange(kCopyRow)) return;
  const int m0 = static_cast<int>(b.M);
  b.M0 = b.M;
  // The copy takes IEND - ISTART + 1 points and one pen record in front of them: entries 3 to 7
  // need 4 + 2 = 6 places.
  if (b.M + (b.IEND - b.ISTART) + 2 > b.MAXPTS) {
    panel.AlertTune();
    return;
  }
  if (!ReferenceInRange(kCopyRow)) return;
  // The shift carries the reference point onto the cursor position kept at the start. With the
  // reference at x 2 and the cursor at 10, dx is -8 and 2 - (-8) = 10.
  const Single dx = b.X[b.IU] - oper.XREF, dy = b.Y[b.IU] - oper.YREF;
  PenInEffect(b.ISTART);
  AppendTransformed(b, static_cast<int>(b.ISTART), static_cast<int>(b.IEND), drawing.SELPEN,
                    drawing.SELTYPE, [&](Single x, Single y, Single& ox, Single& oy) {
                      ox = x - dx;
                      oy = y - dy;
                    });
  b.NEXTMENU = 3;
  PassOver(m0 + 2, static_cast<int>(b.M), Pass::kDraw);
  panel.Ask(kCopyRow, 70, "    OK?   ", 77);
  if (panel.ANS == "N") {
    panel.Tone(150, 2 * b.SNDLEN);
    // From the pen record on: entry M0 is the last point of the drawing and stays.
    PassOver(m0 + 1, static_cast<int>(b.M), Pass::kErase);
    // Setting M back is enough to drop the copy, as its entries all lie behind M0.
    b.M = b.M0;
  }
  draw.LMODE = 1;
}

void Editor::OperMirror() {
  const Single markon = cursor.MARKON;
  // The mark is off while the range is asked for and the points are reflected; each return on the
  // way puts the former setting back.
  cursor.MARKON = 0;
  if (!AskWholeRange(kMirrorRow)) {
    cursor.MARKON = markon;
    return;
  }
  panel.Ask(kMirrorRow, 70, "V OR H?    ", 77);
  // Kept as a copy because the later "OK?" question replaces ANS.
  const std::string mode = panel.ANS;
  b.NEXTMENU = 3;
  if ((mode != "V" && mode != "H") || b.M + (b.IEND - b.ISTART) + 2 > b.MAXPTS ||
      b.IEND - b.ISTART < 1) {
    cursor.MARKON = markon;
    panel.AlertTune();
    return;
  }
  PenInEffect(b.ISTART);
  const int old = static_cast<int>(b.M);
  // Reflecting about the cursor is 2 * XCUR - x: with XCUR 5, a point at 3 goes to 7. H reverses x
  // and V reverses y.
  const Single x2 = 2 * b.XCUR, y2 = 2 * b.YCUR;
  const bool h = mode == "H";
  AppendTransformed(b, static_cast<int>(b.ISTART), static_cast<int>(b.IEND), drawing.SELPEN,
                    drawing.SELTYPE, [&](Single x, Single y, Single& ox, Single& oy) {
                      ox = h ? x2 - x : x;
                      oy = h ? y : y2 - y;
                    });
  cursor.MARKON = markon;
  PassOver(old + 1, static_cast<int>(b.M), Pass::kDraw);
  panel.Ask(kMirrorRow, 70, "    OK?    ", 77);
  if (panel.ANS == "N") {
    PassOver(old + 1, static_cast<int>(b.M), Pass::kErase);
    b.NEXTMENU = 3;
    b.M = static_cast<Single>(old);
  } else {
    draw.LMODE = 1;
  }
}

void Editor::OperExpand() {
  const Single markon = cursor.MARKON;
  cursor.MARKON = 0;
  const bool ok = AskWholeRange(kExpandRow);
  cursor.MARKON = markon;
  if (!ok) return;
  const char h = Side(panel.Ask(kExpandRow, 68, "  L OR R?   ", 77), 'R');
  panel.Ask(kExpandRow, 70, "X =?       ", 74);
  // Read before the next question, which sets ANSVAL anew.
  const Single dx = panel.ANSVAL;
  const char v = Side(panel.Ask(kExpandRow, 70, "U OR D?  ", 77), 'U');
  panel.Ask(kExpandRow, 70, "Y =?       ", 74);
  const Single dy = panel.ANSVAL;
  ExpandPoints(b, static_cast<int>(b.ISTART), static_cast<int>(b.IEND), h, dx, v, dy, b.XCUR,
               b.YCUR);
  m.screen().Cls();
}

}  // namespace ds
