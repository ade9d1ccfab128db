// DRAW C and A: full circles from centre and boundary, arcs between two picked points with
// a centre the user steps along the chord's bisector, and the generator both share.
#include "commands/circles.h"

#include <cmath>
#include <string>
#include <utility>

#include "commands/draw_menu.h"
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

Single Sign(Single v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

Single Squared(Single dx, Single dy) { return dx * dx + dy * dy; }

// Radians to degrees as the panel shows them: the product is taken in double precision.
Single Degrees(Single radians) { return rt::ToSingle(static_cast<double>(radians) * 57.29578); }

// Graphics stay clipped to the drawing area while the arc command runs, whichever way it
// ends (an error on the way included).
class ViewGuard {
 public:
  ViewGuard(platform::Screen& s, int x2, int y2) : s_(s) { s_.View(0, 0, x2, y2); }
  ~ViewGuard() { s_.ViewOff(); }
  ViewGuard(const ViewGuard&) = delete;
  ViewGuard& operator=(const ViewGuard&) = delete;

 private:
  platform::Screen& s_;
};

}  // namespace

Single VectorAngle(Single dx, Single dy, Single pi_value) {
  const Single a = std::atan(std::fabs(dy / (dx + 0.00000001f)));
  if (dy > 0 && dx <= 0) return pi_value - a;
  if (dy <= 0 && dx <= 0) return pi_value + a;
  if (dy < 0 && dx >= 0) return 2 * pi_value - a;
  return a;
}

void Editor::GenerateFigure(bool arc) {
  b.M0 = b.M;
  const int m0 = static_cast<int>(b.M0);
  const bool joins = b.X[m0] == circle.XA && b.Y[m0] == circle.YA;
  // The list must keep room for the break the limit writes: it never passes MAXPTS.
  if (b.M0 + (joins ? 0 : 1) >= b.MAXPTS) {
    panel.MaxLimit();
    return;
  }
  int k = m0;
  if (!joins) {
    ++k;
    b.X[k] = b.Y[k] = b.BRK;
  }
  Single ta = circle.ANGLE0;
  Single tb = circle.ANGLE < circle.ANGLE0 ? circle.ANGLE + 2 * b.PI : circle.ANGLE;
  Single d = 1;
  if (arc) {
    const Single to_a = Squared(circle.XA - (circle.XREF + draw.RADIUS * std::cos(ta)),
                                circle.YA - (circle.YREF + draw.RADIUS * std::sin(ta)));
    const Single to_b = Squared(circle.XA - (circle.XREF + draw.RADIUS * std::cos(tb)),
                                circle.YA - (circle.YREF + draw.RADIUS * std::sin(tb)));
    // Generation starts at the end nearer the start point.
    if (to_a > to_b) {
      d = -1;
      std::swap(ta, tb);
    }
  }
  const Single r = draw.RADIUS * b.PUNITX / b.PLOTUPI;  // radius in inches on the plot
  const Single delta = d / (10 * r + 1 / std::fabs(tb - ta) + 2);
  for (Single t = ta; d > 0 ? t <= tb : t >= tb; t += delta) {
    ++k;
    b.M = static_cast<Single>(k);
    if (b.M >= b.MAXPTS) {
      panel.MaxLimit();
      b.X[k] = b.Y[k] = b.BRK;
      return;
    }
    b.X[k] = circle.XREF + draw.RADIUS * std::cos(t);
    b.Y[k] = circle.YREF + draw.RADIUS * std::sin(t);
  }
  ++k;
  b.M = static_cast<Single>(k);
  b.X[k] = circle.XREF + draw.RADIUS * std::cos(ta);
  b.Y[k] = circle.YREF + draw.RADIUS * std::sin(ta);
  if (!arc) return;
  // The arc ends exactly on the picked point its last generated point came near.
  const Single px = b.X[k - 1], py = b.Y[k - 1];
  if (Squared(px - circle.XE, py - circle.YE) < Squared(px - circle.XA, py - circle.YA)) {
    b.X[k] = circle.XE;
    b.Y[k] = circle.YE;
  } else {
    b.X[k] = circle.XA;
    b.Y[k] = circle.YA;
  }
}

void Editor::CentreStep() {
  const Single dir = Sign(cursor.DIR);
  circle.DXC = dir * b.STEP;
  if (std::fabs(circle.YA - circle.YE) < 0.001f) {
    circle.DYC = circle.DXC;
    circle.DXC = 0;
  } else if (circle.XA == circle.XE) {
    circle.DXC = dir * b.STEP;
    circle.DYC = 0;
  } else {
    circle.DYC = -(circle.XA - circle.XE) / (circle.YA - circle.YE) * circle.DXC;
  }
}

void Editor::ArcAngles() {
  draw.RADIUS = std::sqrt(Squared(circle.XA - circle.XREF, circle.YA - circle.YREF));
  circle.ANGLE0 = VectorAngle(circle.XE - circle.XREF, circle.YE - circle.YREF, b.PI);
  circle.ANGLE = VectorAngle(circle.XA - circle.XREF, circle.YA - circle.YREF, b.PI);
  if (circle.REVERSE == 1) std::swap(circle.ANGLE0, circle.ANGLE);
  if (std::fabs(circle.ANGLE0 - circle.ANGLE) < 0.000001f) circle.ANGLE += b.PI;
}

void Editor::PreviewArc(int colour) {
  const Single a = b.SCRMODE >= 9 ? 0.85f : 0.49f;
  const Single asp = 7 * a * (b.XMAX - b.XMIN) / (9 * (b.YMAX - b.YMIN));
  const Single pixels =
      asp <= 1 ? draw.RADIUS * b.PUNITX / b.PPIXX : draw.RADIUS * b.PUNITY / b.PPIXY;
  const int radius = rt::CInt(rt::Int(pixels + 0.5f));
  const int cx = rt::CInt(ScreenX(b, circle.XREF));
  const int cy = rt::CInt(ScreenY(b, circle.YREF));
  // The end may lie half a turn beyond a full circle, which the primitive refuses; the same
  // direction one turn back draws the same arc.
  const Single turn = 2 * b.PI;
  const Single start = circle.ANGLE0 > turn ? circle.ANGLE0 - turn : circle.ANGLE0;
  const Single end = circle.ANGLE > turn ? circle.ANGLE - turn : circle.ANGLE;
  m.screen().Circle(cx, cy, radius, colour, start, end, asp);
}

bool Editor::AcceptFigure(int row) {
  panel.Tone(150, 2 * b.SNDLEN);
  panel.Ask(row, 70, "    OK?   ", 77);
  if (!StartsWith(panel.ANS, 'N')) return true;
  drawing.DRFROM = b.M0;
  drawing.DRTO = b.M;
  drawing.DRAWMODE = 0;
  drawing.DrawPass();
  drawing.DRAWMODE = 1;
  for (int k = static_cast<int>(b.M0) + 1; k <= b.M; ++k) b.X[k] = b.Y[k] = 0;
  b.M = b.M0;
  return false;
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

void Editor::ShowArcValues() {
  panel.PrintAt(14, 69, rt::FormatUsing("#######.####", draw.RADIUS));
  panel.PrintAt(15, 72, rt::FormatUsing("####.###", Degrees(circle.ANGLE0)));
  panel.PrintAt(16, 72, rt::FormatUsing("####.###", Degrees(circle.ANGLE)));
}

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
      PreviewArc(0);
    } else if (b.CMD == "\r") {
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
  PreviewArc(0);
  drawing.DRFROM = b.M0;
  drawing.DRTO = b.M;
  drawing.DRAWMODE = 1;
  drawing.DrawPass();
  DrawFrame();
  AcceptFigure(8);
}

}  // namespace ds
