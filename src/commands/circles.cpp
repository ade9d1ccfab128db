// The machinery of DRAW C and A (their entry points are in draw_menu.cpp): the generator
// both share, the arc's centre stepped along the chord's bisector, its angles, preview and
// the acceptance question.
#include "commands/circles.h"

#include <cmath>
#include <string>
#include <utility>

#include "commands/draw_menu.h"
#include "editor/editor.h"
#include "platform/runtime.h"
#include "shared/figure_step.h"

namespace ds {

namespace {

// An empty answer gives false, so a plain Enter at an "OK?" question counts as acceptance.
bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

Single Sign(Single v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Leaves the root out, which is enough where two distances are merely compared; callers that need
// a length take the root themselves.
Single Squared(Single dx, Single dy) { return dx * dx + dy * dy; }

// Radians to degrees as the panel shows them: the product is taken in double precision.
Single Degrees(Single radians) { return rt::ToSingle(static_cast<double>(radians) * 57.29578); }

}  // namespace

// Takes the angle of the absolute slope and places it by the signs of dx and dy. The tiny addend
// keeps a vertical vector from dividing by zero: (0, 1) gives about pi / 2 and (0, -1) about 3 pi
// / 2. For (1, -1) the slope angle is pi / 4, so the result is 7 pi / 4.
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
  const Single delta = d * FigureStep(r, tb - ta);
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

// Must run after each change of centre or REVERSE. The arc goes counter-clockwise from E to A, or
// from A to E when REVERSE is 1. Coinciding angles are moved half a turn apart, since
// GenerateFigure divides by the sweep.
void Editor::ArcAngles() {
  draw.RADIUS = std::sqrt(Squared(circle.XA - circle.XREF, circle.YA - circle.YREF));
  circle.ANGLE0 = VectorAngle(circle.XE - circle.XREF, circle.YE - circle.YREF, b.PI);
  circle.ANGLE = VectorAngle(circle.XA - circle.XREF, circle.YA - circle.YREF, b.PI);
  if (circle.REVERSE == 1) std::swap(circle.ANGLE0, circle.ANGLE);
  if (std::fabs(circle.ANGLE0 - circle.ANGLE) < 0.000001f) circle.ANGLE += b.PI;
}

// Draws from the current centre, radius and angles; colour 0 removes an arc if none of these has
// changed since it was drawn.
void Editor::PreviewArc(int colour) {
  const Single a = b.SCRMODE >= 9 ? 0.85f : 0.49f;
  const Single asp = 7 * a * (b.XMAX - b.XMIN) / (9 * (b.YMAX - b.YMIN));
  // The radius is counted in pixels along x for an aspect up to 1 and along y above it, to match
  // the aspect passed to the circle primitive.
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
  // The figure is drawn again in mode 0 while M still covers it; the entries are cleared and M is
  // set back afterwards.
  drawing.DRFROM = b.M0;
  drawing.DRTO = b.M;
  drawing.DRAWMODE = 0;
  drawing.DrawPass();
  drawing.DRAWMODE = 1;
  for (int k = static_cast<int>(b.M0) + 1; k <= b.M; ++k) b.X[k] = b.Y[k] = 0;
  b.M = b.M0;
  return false;
}

void Editor::ShowArcValues() {
  panel.PrintAt(14, 69, rt::FormatUsing("#######.####", draw.RADIUS));
  panel.PrintAt(15, 72, rt::FormatUsing("####.###", Degrees(circle.ANGLE0)));
  panel.PrintAt(16, 72, rt::FormatUsing("####.###", Degrees(circle.ANGLE)));
}

}  // namespace ds
