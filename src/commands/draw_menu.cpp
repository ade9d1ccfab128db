// The DRAW menu's entry points, in panel order: L and P (lines and points at the cursor),
// R, B, C, A, G and S, with the line drawing they share. The circle and arc machinery is in
// circles.cpp, the measurements in measure.cpp.
#include "commands/draw_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/circles.h"
#include "editor/editor.h"
#include "panel/frame_grid.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// Turns cursor positions and panel answers into entries of the point list, where X and Y hold
// drawing units, SX and SY the same entries in pixels, and M is the index of the last one. A value
// of BRK or more in X marks a break, which may carry a pen and a line type. The commands note M in
// M0 before adding, so a refused box or circle is undone by setting M back. LMODE 1 makes the next
// line start afresh, 2 makes it go on from the last entry.
bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

Single Squared(Single dx, Single dy) { return dx * dx + dy * dy; }

// Graphics stay clipped to the drawing area while the arc command runs, whichever way it
// ends (an error on the way included).
class ViewGuard {
 public:
  ViewGuard(platform::Screen& s, int x2, int y2) : s_(s) { s_.View(0, 0, x2, y2); }
  ~ViewGuard() { s_.ViewOff(); }
  // A copy's destructor would switch the clipping off while the first guard still needs it.
  ViewGuard(const ViewGuard&) = delete;
  ViewGuard& operator=(const ViewGuard&) = delete;

 private:
  platform::Screen& s_;
};

// The platform's standard beep: 800 Hz for a quarter of a second.
constexpr double kBeepHz = 800;
constexpr double kBeepTicks = 0.25 * platform::kTicksPerSecond;

}  // namespace

// Going on with a line needs an entry to go on from, so an empty list or any other LMODE falls
// back to starting a new one.
void Editor::DrawMenuEntry() {
  if (!((draw.LMODE == 1 || draw.LMODE == 2) && b.M > 0)) draw.LMODE = 1;
}

void Editor::ShowCount() {
  // The extra blank wipes the fifth digit when the count drops from 10000 to 9999.
  panel.PrintAt(11, 70, " PTS=" + rt::Digits(b.M) + (b.M < 10000 ? " " : ""));
}

void Editor::DrawDrawing() {
  ds::DrawFrame(panel, GRIDCX, GRIDCY);
  LayeredRedraw();
}

// Stays in its own loop as long as the next command is L or P. BeginLine and ContinueLine fill in
// the screen entries and M, and the loop after them derives the drawing coordinates.
void Editor::DrawLinesPoints() {
  DrawMenuEntry();
  for (;;) {
    const bool point = b.CMD == "P";
    // A new line or a point may need two entries, a break and the point. With MAXPTS 100 it is
    // accepted at M = 98, filling 99 and 100, and refused at 99, where a continued line still fits
    // its single entry.
    const Single limit = (draw.LMODE == 1 || point) ? b.MAXPTS - 1 : b.MAXPTS;
    if (b.M >= limit) {
      panel.MaxLimit();
      return;
    }
    panel.PrintAt(point ? 4 : 3, 68, panel.MARK);
    panel.PrintAt(point ? 3 : 4, 68, " ");
    if (draw.LMODE == 1) {
      BeginLine(point);
    } else {
      ContinueLine(point);
    }
    // Starts after M0, so a break already ending the list keeps the pen and line type stored in
    // its X and Y. New breaks get the bare BRK.
    for (int k = static_cast<int>(b.M0) + 1; k <= b.M; ++k) {
      if (b.SX[k] == b.SXBRK) {
        b.X[k] = b.Y[k] = b.BRK;
      } else {
        b.X[k] = b.XCUR;
        b.Y[k] = b.YCUR;
      }
    }
    b.M0 = b.M;
    NoteChange(point ? "POINTS" : "LINES");
    CommandLoop();
    if (b.CMD != "L" && b.CMD != "P") {
      panel.PrintAt(3, 68, " ");
      panel.PrintAt(4, 68, " ");
      if (b.NEXTMENU == 0) RunCommand(Section::kDraw);
      return;
    }
  }
}

// Writes the cursor as entry M + 1 and moves it one further when a break must come first. With
// from_vertex the caller has already set M0, and PTSEP keeps its value.
void Editor::BeginLine(bool point, bool from_vertex) {
  if (!from_vertex) {
    b.M0 = b.M;
    draw.PTSEP = point ? 1 : 0;
  }
  const int m0 = static_cast<int>(b.M0);
  int j = m0 + 1;
  b.SX[j] = b.IX;
  b.SY[j] = b.IY;
  b.M = static_cast<Single>(j);
  ShowCount();
  m.screen().PSet(b.IX, b.IY, rt::CInt(b.PEN));
  if (m0 >= 1 && b.SX[m0] == b.IX && b.SY[m0] == b.IY) {
    // On the last point: the line goes on from it, and a point would only repeat it.
    b.M = static_cast<Single>(m0);
    if (!point) draw.LMODE = 2;
    ShowCount();
    return;
  }
  // No break is needed in an empty list or after an existing one. Pen records are BRK plus a
  // number, so the comparison covers them too.
  if (m0 > 0 && b.X[m0] < b.BRK) j = BreakAt(j);
  if (!point) {
    b.M = static_cast<Single>(j);
    draw.LMODE = 2;
    return;
  }
  // A point finishes as ContinueLine does, from the entry before it.
  j -= 1;
  // With M0 = 5 and a plain point there, BreakAt has put the break in 6 and the point in 7;
  // stepping back to 6 and calling it again leaves the same two entries. If 5 is itself a break, j
  // returns to 5 and the point lands in 6.
  b.M = static_cast<Single>(j);
  ShowCount();
  draw.LMODE = 2;
  if (draw.PTSEP == 1) {
    BreakAt(j);
  } else {
    draw.PTSEP = 1;
  }
}

// Turns entry j into a break and writes the cursor to j + 1, which becomes M. The caller must have
// checked that there is room for it.
int Editor::BreakAt(int j) {
  b.SX[j] = b.SXBRK;
  b.SY[j] = b.SYBRK;
  ++j;
  b.M = static_cast<Single>(j);
  ShowCount();
  b.SX[j] = b.IX;
  b.SY[j] = b.IY;
  return j;
}

void Editor::ContinueLine(bool point) {
  int j = static_cast<int>(b.M);
  b.M0 = b.M;
  if (b.M == 0) {
    BeginLine(point, true);
    return;
  }
  ++j;
  b.SX[j] = b.IX;
  b.SY[j] = b.IY;
  b.M = static_cast<Single>(j);
  ShowCount();
  draw.LMODE = 2;
  const int pen = rt::CInt(b.PEN);
  if (point) {
    m.screen().PSet(b.IX, b.IY, pen);
    // PTSEP is 0 only just after a line was started, and then this point follows without a break.
    // From the next one on, points are separated.
    if (draw.PTSEP == 1) {
      BreakAt(j);
    } else {
      draw.PTSEP = 1;
    }
    return;
  }
  draw.PTSEP = 1;
  const int prev = j - 1;
  const int px = b.SX[prev], py = b.SY[prev];
  // A previous point outside the clip window has no usable pixel position to draw from, so the
  // pass draws the segment from X and Y. Entry j gets its coordinates here because DrawLinesPoints
  // fills them in only after this returns.
  if (py > b.CLIPB || px < b.CLIPL || py < b.CLIPT || px > b.CLIPR) {
    b.X[j] = b.XCUR;
    b.Y[j] = b.YCUR;
    drawing.DRFROM = static_cast<Single>(prev);
    drawing.DRTO = static_cast<Single>(j);
    drawing.DRAWMODE = 1;
    drawing.DrawPass();
  } else {
    m.screen().Line(px, py, b.SX[j], b.SY[j], pen, StyleBits(drawing.LSTYLE));
    // A broken line style can leave the end pixels unset, so both are plotted separately.
    m.screen().PSet(px, py, pen);
    m.screen().PSet(b.SX[j], b.SY[j], pen);
  }
}

void Editor::DrawRetry() {
  panel.PrintAt(5, 68, panel.MARK);
  if (b.M < 1) {
    panel.PrintAt(5, 68, " ");
    panel.AlertTune();
    SHOWAGAIN = 1;
    return;
  }
  // Entry 0 acts as a break, so with M = 1 the look at the entry before finds one and the only
  // point counts as separate.
  b.X[0] = b.Y[0] = b.BRK;
  const int last = static_cast<int>(b.M);
  if (b.X[last - 1] >= b.BRK) {
    m.screen().PSet(b.SX[last], b.SY[last], 0);
    // The break before the point goes too, and it may hold a pen record. With a point, a break and
    // a point, M falls from 3 to 1, so the pen is looked up from entry 1.
    PenInEffect(static_cast<Single>(last - 2));
    b.PEN = drawing.SELPEN;
    drawing.LSTYLE = drawing.LMASK;
  } else if (b.X[last] >= b.BRK) {
    PenInEffect(static_cast<Single>(last - 1));
    b.PEN = drawing.SELPEN;
    drawing.LSTYLE = drawing.LMASK;
  } else {
    drawing.DRFROM = static_cast<Single>(last - 1);
    drawing.DRTO = static_cast<Single>(last);
    drawing.DRAWMODE = 0;
    drawing.DrawPass();
    drawing.DRAWMODE = 1;
    // Erasing the segment also took the pixel of the end that stays in the list.
    m.screen().PSet(b.SX[last - 1], b.SY[last - 1], rt::CInt(b.PEN));
  }
  b.IU = static_cast<Integer>(last);
  // The remembered range keeps pointing at the same entries.
  if (b.IU <= b.LASTSTART) b.LASTSTART -= 1;
  if (b.IU <= b.LASTEND) b.LASTEND -= 1;
  // The last entry goes, and a break it leaves at the end of the list with it.
  b.M -= 1;
  b.IU = 0;
  if (b.M >= 1 && b.X[static_cast<int>(b.M)] >= b.BRK) b.M -= 1;
  b.M0 = b.M;
  const int k = static_cast<int>(b.M);
  b.XCUR = b.X[k];
  b.YCUR = b.Y[k];
  b.KEEPPANEL = 0;
  panel.PrintAt(5, 68, " ");
  const bool inside =
      b.SX[k] > b.CLIPL && b.SX[k] < b.CLIPR && b.SY[k] > b.CLIPT && b.SY[k] < b.CLIPB;
  // With nothing left, or the last point on or beyond the clip edge, the cursor goes to the
  // middle: limits 0 and 10 give 5.
  if (b.M == 0 || !inside) {
    b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
    b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
    b.IX = b.SCRCX;
    b.IY = b.SCRCY;
  }
  SHOWAGAIN = b.M < 1 ? 0 : 1;
}

void Editor::DrawBox() {
  panel.PrintAt(6, 68, panel.MARK);
  // A box takes at most six entries: a break and five corners, the first repeated to close the
  // outline.
  if (b.M > b.MAXPTS - 6) {
    panel.MaxLimit();
    return;
  }
  panel.ANS.clear();
  b.M0 = b.M;
  b.TEMPCOL = 0;
  static constexpr const char* kHelp[] = {"MOVE THE  ",  "CURSOR TO ", "OPPOSITE   ",
                                          "BOX CORNER ", "THEN PRESS", "THE B KEY."};
  for (int r = 0; r < 6; ++r) panel.PrintAt(19 + r, 67, std::string("   ") + kHelp[r]);
  b.CPT[7] = b.XCUR;
  b.CPT[8] = b.YCUR;
  b.CPT[1] = b.IX;
  b.CPT[2] = b.IY;
  m.screen().PSet(b.IX, b.IY, rt::CInt(b.PEN));
  // A break at the end of the list is reused, so the box keeps its pen.
  const bool reused = b.M0 >= 1 && b.X[static_cast<int>(b.M0)] >= b.BRK;
  // With M = 10 and a break in 10, M0 becomes 9, the corners fill 11 to 15 and M ends at 15.
  // Without that break, a new one goes to 11 and the corners to 12 to 16.
  if (reused) b.M0 -= 1;
  b.TEMPCOL = 1;
  const int m0 = static_cast<int>(b.M0);
  b.SX[m0 + 1] = b.SXBRK;
  CursorLoop();
  if (b.XCUR == b.CPT[7] && b.YCUR == b.CPT[8]) {
    panel.AlertTune();
    return;
  }
  panel.Tone(400, 3 * b.SNDLEN);
  b.CPT[9] = b.XCUR;
  b.CPT[10] = b.YCUR;
  b.CPT[3] = b.IX;
  b.CPT[4] = b.IY;
  m.screen().PSet(b.IX, b.IY, rt::CInt(b.PEN));
  // Fills the five corners and draws in TEMPCOL times PEN, so the same code erases when TEMPCOL is
  // 0. Corners (0,0) and (4,3) give a perimeter of 14 and an area of 12.
  auto outline = [&] {
    const Single x1 = b.CPT[7], y1 = b.CPT[8], x2 = b.CPT[9], y2 = b.CPT[10];
    const Single xs[] = {x1, x1, x2, x2, x1}, ys[] = {y1, y2, y2, y1, y1};
    const int c1 = rt::CInt(b.CPT[1]), r1 = rt::CInt(b.CPT[2]);
    const int c2 = rt::CInt(b.CPT[3]), r2 = rt::CInt(b.CPT[4]);
    const int sxs[] = {c1, c1, c2, c2, c1}, sys[] = {r1, r2, r2, r1, r1};
    for (int k = 0; k < 5; ++k) {
      b.X[m0 + 2 + k] = xs[k];
      b.Y[m0 + 2 + k] = ys[k];
      b.SX[m0 + 2 + k] = static_cast<Integer>(sxs[k]);
      b.SY[m0 + 2 + k] = static_cast<Integer>(sys[k]);
    }
    const int colour = rt::CInt(b.TEMPCOL * b.PEN);
    m.screen().Box(c1, r1, c2, r2, colour, StyleBits(drawing.LSTYLE));
    draw.PERIM = (std::abs(y2 - y1) + std::abs(x2 - x1)) * 2;
    draw.AREAVAL = std::abs(y2 - y1) * std::abs(x2 - x1);
    ShowArea();
    m.screen().PSet(c1, r1, colour);
    if (!reused) b.X[m0 + 1] = b.Y[m0 + 1] = b.BRK;
  };
  outline();
  if (b.TEMPCOL != 1) return;
  panel.Ask(6, 70, "    OK?   ", 77);
  if (StartsWith(panel.ANS, 'N')) {
    panel.Tone(150, 2 * b.SNDLEN);
    b.TEMPCOL = 0;
    m.screen().PSet(rt::CInt(b.CPT[3]), rt::CInt(b.CPT[4]), 0);
    outline();  // in colour 0: the outline and the first corner go
    // Restores the M from before the box: a reused break stays in the list, and the corners beyond
    // M no longer count.
    b.M = static_cast<Single>(m0 + (reused ? 1 : 0));
    return;
  }
  draw.LMODE = 1;
  b.M = b.M0 + 6;
  b.NEXTMENU = 1;
}

void Editor::DrawCircle() {
  panel.PrintAt(7, 68, panel.MARK);
  static constexpr const char* kHelp[] = {"MOVE THE",    "CURSOR TO",  "CIRCLE'S     ",
                                          "BOUNDARY.  ", "THEN PRESS", "THE C KEY."};
  for (int i = 0; i < 6; ++i) b.PANEL[static_cast<std::size_t>(i) + 1] = kHelp[i];
  circle.XREF = b.XCUR;
  circle.YREF = b.YCUR;
  const int pen = rt::CInt(b.PEN);
  // The centre goes to CPT(1), (2), (7), (8) and the boundary point to CPT(3), (4), (9), (10).
  auto pick = [&](int screen, int user) {
    b.TEMPCOL = 1;
    panel.Tone(400, 3 * b.SNDLEN);
    b.CPT[static_cast<std::size_t>(screen)] = b.IX;
    b.CPT[static_cast<std::size_t>(screen) + 1] = b.IY;
    b.CPT[static_cast<std::size_t>(user)] = b.XCUR;
    b.CPT[static_cast<std::size_t>(user) + 1] = b.YCUR;
    m.screen().PSet(b.IX, b.IY, pen);
  };
  pick(1, 7);
  panel.PROW = 19;
  panel.PCOL = 68;
  panel.PLINES = 6;
  panel.PanelPrint();
  CursorLoop();
  const int cx = rt::CInt(b.CPT[1]), cy = rt::CInt(b.CPT[2]);
  // Another key, or a cursor still on the centre, would give no radius, so the centre mark is
  // erased and nothing is stored.
  if (b.CMD != "C" || (b.XCUR == b.CPT[7] && b.YCUR == b.CPT[8])) {
    m.screen().PSet(cx, cy, 0);
    panel.AlertTune();
    b.NEXTMENU = 1;
    return;
  }
  pick(3, 9);
  draw.RADIUS = std::sqrt(Squared(b.CPT[7] - b.CPT[9], b.CPT[8] - b.CPT[10]));
  draw.AREAVAL = draw.RADIUS * draw.RADIUS * b.PI;
  draw.PERIM = draw.RADIUS * b.PI * 2;
  circle.ANGLE0 = 0;
  circle.ANGLE = 2 * b.PI;
  GenerateFigure(false);
  drawing.DRFROM = b.M0;
  drawing.DRTO = b.M;
  drawing.DRAWMODE = 1;
  drawing.DrawPass();
  ShowArea();
  m.screen().PSet(cx, cy, 0);
  panel.Ask(7, 70, "    OK?   ", 77);
  b.NEXTMENU = 1;
  if (StartsWith(panel.ANS, 'N')) {
    m.screen().PSet(rt::CInt(b.CPT[3]), rt::CInt(b.CPT[4]), 0);
    panel.Tone(150, 2 * b.SNDLEN);
    drawing.DRFROM = b.M0;
    drawing.DRTO = b.M;
    drawing.DRAWMODE = 0;
    drawing.DrawPass();
    drawing.DRAWMODE = 1;
    b.M = b.M0;
  }
  draw.LMODE = 1;
}

// Takes the start point, then the end point, then steps the centre until Q. Only the preview is
// drawn meanwhile; points enter the list at the end through GenerateFigure.
void Editor::DrawArc() {
  panel.PrintAt(8, 68, panel.MARK);
  panel.Tone(400, 3 * b.SNDLEN);
  static constexpr const char* kPick[] = {"  MOVE CURSOR", "  TO END PT   ", "  OF ARC AND  ",
                                          "  HIT `A' KEY "};
  for (int i = 0; i < 4; ++i) panel.PrintAt(20 + i, 67, kPick[i]);
  b.M0 = b.M;
  circle.DXC = circle.DYC = 0;
  cursor.DIR = 1;
  circle.XA = b.XCUR;
  circle.YA = b.YCUR;
  const int pen = rt::CInt(b.PEN);
  const int ax = b.IX, ay = b.IY;
  m.screen().PSet(ax, ay, pen);
  CursorLoop();
  if (b.CMD != "A" || (b.XCUR == circle.XA && b.YCUR == circle.YA)) {
    panel.AlertTune();
    m.screen().PSet(ax, ay, 0);
    b.NEXTMENU = 1;
    return;
  }
  const ViewGuard clip(m.screen(), b.SCRW + 1, b.SCRH + 1);
  m.screen().PSet(b.IX, b.IY, pen);
  circle.XE = b.XCUR;
  circle.YE = b.YCUR;
  // The first centre is the middle of the chord, so the arc starts as a half circle: ends (0,0)
  // and (4,0) give centre (2,0) and radius 2.
  circle.XREF = (circle.XA + circle.XE) * 0.5f;
  circle.YREF = (circle.YA + circle.YE) * 0.5f;
  panel.Tone(350, 3 * b.SNDLEN);
  static constexpr const char* kKeys[] = {" Q  =QUIT    ", "RTN =ARC STEP ", " -  =DIRECTION",
                                          " *  =REVERSE  ", "NUM =STEP SZ."};
  for (int i = 0; i < 5; ++i) panel.PrintAt(20 + i, 67, kKeys[i]);
  panel.LineClear(14, 18, 67);
  panel.PrintAt(14, 67, "R=");
  panel.PrintAt(15, 67, "A1=");
  panel.PrintAt(16, 67, "A2=");
  CentreStep();
  for (;;) {
    ArcAngles();
    PreviewArc(pen);
    ShowArcValues();
    panel.Tone(178, b.SNDLEN);
    b.MENU = 5;
    b.XCUR = circle.XREF;
    b.YCUR = circle.YREF;
    CursorLoop();
    if (b.CMD == "*") {
      circle.REVERSE = 1 - circle.REVERSE;
      // Erases the arc just shown, because the angles change only when ArcAngles runs at the top
      // of the loop.
      PreviewArc(0);
    } else if (b.CMD == "\r") {
      // Must come before the centre moves, since the preview is erased at the position XREF and
      // YREF hold. CentreStep is repeated because STEP or DIR may have changed in the cursor loop.
      PreviewArc(0);
      CentreStep();
      circle.XREF += circle.DXC;
      circle.YREF += circle.DYC;
    } else {
      break;  // "Q"
    }
  }
  b.NEXTMENU = 1;
  GenerateFigure(true);
  // The preview is erased before the stored points are drawn, otherwise it would cut gaps into
  // them. The frame is redrawn afterwards for the same reason.
  PreviewArc(0);
  drawing.DRFROM = b.M0;
  drawing.DRTO = b.M;
  drawing.DRAWMODE = 1;
  drawing.DrawPass();
  DrawFrame();
  // The result can be ignored: on N, AcceptFigure itself erases the arc and sets M back to M0.
  AcceptFigure(8);
}

void Editor::DrawGrid() {
  panel.PrintAt(9, 68, panel.MARK);
  b.NEXTMENU = 0;
  if (b.GRIDON == 1) {
    b.TEMPCOL = 0;
    m.screen().Cls();
    b.GRIDON = 0;
    return;
  }
  panel.Ask(9, 69, " DOTTED?   ", 77);
  b.DOTTED = StartsWith(panel.ANS, 'N') ? 0 : 1;
  b.NEXTMENU = 1;
  auto interval = [&](const char* label, Single previous, Single range, int pixels, Single& out) {
    panel.Ask(9, 70, label, 72);
    const Single v = panel.ANSVAL;
    // Zero keeps the previous interval and a negative number becomes 1.
    out = v > 0 ? v : (v == 0 ? previous : 1);
    // Refuses lines closer than one pixel: over a range of 10 on 640 pixels the smallest interval
    // is 0.015625.
    if (out / range < 1.0f / static_cast<Single>(pixels)) {
      m.Sound(kBeepHz, kBeepTicks);
      return false;
    }
    return true;
  };
  Single sx = 0, sy = 0;
  if (!interval("X=        ", b.GRIDNX, b.XMAX - b.XMIN, b.SCRW, sx)) return;
  if (!interval("Y=         ", b.GRIDNY, b.YMAX - b.YMIN, b.SCRH, sy)) return;
  // Stored only after both answers passed, so a refused Y leaves the old X interval in place.
  b.GRIDNX = sx;
  b.GRIDNY = sy;
  GRIDCY = (b.YMAX - b.YMIN) / b.GRIDNY;
  GRIDCX = (b.XMAX - b.XMIN) / b.GRIDNX;
  b.GRIDON = 1;
  b.TEMPCOL = 1;
  plotter.SetupPlotScale();
  if (b.LAYERSON == 1) {
    m.screen().Cls();
    b.NEXTMENU = 0;
    return;
  }
  ds::DrawFrame(panel, GRIDCX, GRIDCY);
}

void Editor::DrawSelect() {
  for (;;) {
    panel.PrintAt(10, 70, rt::Spaces(11));
    const int iu = b.IU;
    // IU counts only while the cursor is still on that entry's pixel; otherwise the selection
    // applies to the end of the list.
    const bool at_end = iu < 1 || b.SX[iu] != b.IX || b.SY[iu] != b.IY || iu == b.M;
    PenInEffect(at_end ? b.M : static_cast<Single>(iu));
    Single c = drawing.SELPEN, t = drawing.SELTYPE;
    const std::string shown = "C=" + rt::PrintNumber(c);
    panel.Ask(10, 70, shown, 72);
    // The blank goes after the typed pen, clearing what is left of the longer old number.
    const std::size_t end = panel.ANSTEXT.empty() ? 70 + shown.size() : 73 + panel.ANSTEXT.size();
    panel.PrintAt(10, static_cast<int>(end), " ");
    panel.Tone(500, b.SNDLEN);
    if (!panel.ANS.empty()) {
      const Single v = panel.ANSVAL;
      c = v > 0 ? v : 0;
    }
    if (c > 16 || c < 0) {
      panel.AlertTune();
      continue;
    }
    panel.Ask(10, 76, "L=" + rt::PrintNumber(t), 78);
    if (!panel.ANS.empty()) {
      const Single v = panel.ANSVAL;
      // A type outside the range becomes 0, which keeps the one in effect. A fraction such as 8.5
      // passes here and is refused by the next test, which starts both questions again.
      t = (v >= 0 && v < 9) ? v : 0;
    }
    if (t > 8 || t < 0) {
      panel.AlertTune();
      continue;
    }
    panel.Tone(500, b.SNDLEN);
    ApplySelection(c, t, at_end || b.M == 0);
    b.NEXTMENU = 1;
    return;
  }
}

void Editor::ApplySelection(Single c, Single t, bool at_end) {
  if (c == drawing.SELPEN && t == drawing.SELTYPE) return;
  drawing.SELPEN = c;
  drawing.SELTYPE = t;
  const Single rec_x = b.BRK + c, rec_y = b.BRK + t;
  if (at_end) {
    b.PEN = drawing.PenColour(c);
    drawing.LSTYLE = LineTypeMask(t);
    const int last = static_cast<int>(b.M);
    // A break ending the list is overwritten, so repeated selections do not pile up records.
    const int k = (last >= 1 && b.X[last] >= b.BRK) ? last : last + 1;
    b.X[k] = rec_x;
    b.Y[k] = rec_y;
    b.SX[k] = b.SXBRK;
    b.SY[k] = b.SYBRK;
    b.M = static_cast<Single>(k);
    draw.LMODE = 1;
  } else {
    const int iu = b.IU;
    int start = iu;
    if (iu > 1 && b.X[iu - 1] >= b.BRK) {
      b.X[iu - 1] = rec_x;
      b.Y[iu - 1] = rec_y;
    } else {
      // The point at IU must end the old line and begin the new one. With IU = 4 and M = 6,
      // entries 4 to 6 are copied to 6 to 8, the record goes to 5, and 4 still holds the point. At
      // IU = 1 no line comes before, so one entry is enough.
      const int n = iu == 1 ? 1 : 2;
      if (b.M + n > b.MAXPTS) {
        panel.MaxLimit();
        return;
      }
      // Runs from the end down, so no entry is overwritten before it has been copied.
      for (int k = static_cast<int>(b.M); k >= iu; --k) {
        b.X[k + n] = b.X[k];
        b.Y[k + n] = b.Y[k];
        b.SX[k + n] = b.SX[k];
        b.SY[k + n] = b.SY[k];
      }
      b.M += static_cast<Single>(n);
      if (iu <= b.LASTSTART) b.LASTSTART += static_cast<Single>(n);
      if (iu <= b.LASTEND) b.LASTEND += static_cast<Single>(n);
      // The line is cut at IU and goes on from the same point in the new pen.
      const int rec = iu + n - 1;
      b.X[rec] = rec_x;
      b.Y[rec] = rec_y;
      b.SX[rec] = b.SXBRK;
      b.SY[rec] = b.SYBRK;
      start = iu + n;
    }
    drawing.DRFROM = static_cast<Single>(start);
    drawing.DRTO = b.M;
    drawing.DRAWMODE = 1;
    drawing.DrawPass();
  }
  if (c == 0 || t == 0) {
    // Looks the selection up again from the list, replacing the 0 in SELPEN or SELTYPE by the
    // value really in effect.
    PenInEffect(at_end ? b.M : static_cast<Single>(b.IU));
    // A 0 records nothing: what was in effect before stays in effect.
    if (at_end && c == 0) b.PEN = drawing.PenColour(drawing.SELPEN);
    if (at_end && t == 0) drawing.LSTYLE = drawing.LMASK;
  }
}

}  // namespace ds
