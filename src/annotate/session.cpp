/*
 * Places strokes over the drawing by mouse or keys and appends the accepted ones to the shared
 * point list. Show has to come first: it sets the scales, looks for a mouse and keeps a picture of
 * the drawing area. Place wipes each preview by putting that picture back, so the picture must be
 * taken again whenever the drawing changes, as Store does. The point `at` outlives each placement;
 * callers read it after an acceptance, and the next placement starts from it. HandBack ends the
 * visit by starting MAIN.
 */
#include "annotate/session.h"

#include <algorithm>
#include <cmath>

#include "output/data_store.h"
#include "panel/frame_grid.h"
#include "platform/keyboard.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds::annotate {

namespace {

constexpr int kDrawWidth = 528;  // the drawing area left of the panel
constexpr int kOutsideRow = 20;  // the refused placement's reason, free in both programs
const std::string kEscape = "\x1b";

// Clamped before rounding, so a point far outside the window still gives a coordinate within 16
// bits: 40000 becomes 32766.
int ToPixel(Single v) {
  return static_cast<int>(std::lround(std::clamp<Single>(v, -32767, 32766)));
}

}  // namespace

// Each polyline is led by a break record that carries the pen in x and the type in y, both added
// to the break value. Polylines of 5 and 2 points therefore take 9 entries, the room Store has to
// find.
Appended StrokeRecords(const std::vector<Polyline>& strokes, Single brk, Single pen, Single type) {
  Appended a;
  for (const Polyline& line : strokes) {
    a.x.push_back(brk + pen);
    a.y.push_back(brk + type);
    for (const Point& p : line) {
      a.x.push_back(static_cast<Single>(p.x));
      a.y.push_back(static_cast<Single>(p.y));
    }
  }
  return a;
}

Session::Session(platform::Machine& machine, SharedBlock& block)
    : m(machine),
      b(block),
      panel(machine, block),
      pass(panel),
      mouse(machine.mouse()),
      at{block.XCUR, block.YCUR} {}

// Limits 7.5 units apart and 50 parts give 0.15; a window without height gives 1.
std::string Session::FrameShare(Single parts) const {
  const Single h = b.YMAX - b.YMIN;
  return rt::Digits(h > 0 ? h / parts : 1);
}

int Session::Height() const { return std::clamp(static_cast<int>(b.SCRH), 1, m.screen().height()); }

void Session::Show(const std::string& title, bool layers_behind) {
  if (layers_behind)
    DataStore(m, b, panel).ScreenWithLayersBehind();
  else
    panel.ScreenSetup();
  // A window without extent leaves the old scale standing instead of dividing by zero.
  if (b.XMAX > b.XMIN) b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
  if (b.YMAX > b.YMIN) b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  const Single gx = b.GRIDNX != 0 ? (b.XMAX - b.XMIN) / b.GRIDNX : 0;
  const Single gy = b.GRIDNY != 0 ? (b.YMAX - b.YMIN) / b.GRIDNY : 0;
  DrawFrame(panel, gx, gy);
  pass.DRFROM = pass.DRTO = 0;
  // The pass may change PEN in the shared block, so the value from before is put back.
  const Single keep_pen = b.PEN;
  pass.DrawPass();
  b.PEN = keep_pen;
  panel.BlankPanel();
  panel.PrintAt(1, 68, title);
  mouse.LibraryInit();
  // Function 0 resets the mouse driver and returns nonzero in the first argument when a mouse is
  // there.
  int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  mouse.MouseCall(m1, m2, m3, m4);
  has_mouse_ = m1 != 0;
  // Taken last, so that the picture holds the finished frame and drawing but no preview.
  Keep();
}

void Session::Keep() { kept_ = m.screen().Get(0, 0, kDrawWidth - 1, Height() - 1); }

void Session::Restore() {
  // kPset overwrites the pixels, so preview and marker vanish whatever colours they were drawn in.
  if (!kept_.empty()) m.screen().Put(0, 0, kept_, platform::PutAction::kPset);
}

// An empty answer keeps the old value, and so does Escape, which returns false. Texts are cut to
// 13 characters, the columns 68 to 80 of the panel.
bool Session::AskValue(int row, const std::string& label, std::string& value) {
  panel.LineClear(row, row + 1, 67);
  panel.PrintAt(row, 68, (label + " " + value).substr(0, 13));
  const bool answered = panel.AskOrEscape(row + 1, 68);
  if (answered && !panel.ANSTEXT.empty()) value = panel.ANSTEXT;
  panel.LineClear(row, row + 1, 67);
  panel.PrintAt(row, 68, (label + " " + value).substr(0, 13));
  return answered;
}

// Screen y grows downwards, so it is counted from SCRH. With x limits 0 to 10 and SCRW 527 the
// scale is 52.7, and pixel 527 gives 10. A zero scale gives the lower limit on that axis.
Point Session::FromScreen(int x, int y) const {
  Point p{b.XMIN, b.YMIN};
  if (b.SCALEX != 0) p.x = b.XMIN + x / b.SCALEX;
  if (b.SCALEY != 0) p.y = b.YMIN + (b.SCRH - y) / b.SCALEY;
  return p;
}

void Session::DrawStrokes(const std::vector<Polyline>& strokes, int attr) {
  DrawUserPolylines(panel, strokes, attr);
}

void Session::DrawMarker(Point p, int attr) {
  platform::Screen& s = m.screen();
  const int x = ToPixel(ScreenX(b, static_cast<Single>(p.x)));
  const int y = ToPixel(ScreenY(b, static_cast<Single>(p.y)));
  // The view keeps the marker off the panel; as it starts at 0,0, the coordinates need no shift.
  s.View(0, 0, kDrawWidth - 1, Height() - 1);
  s.Line(x - 4, y, x + 4, y, attr);
  s.Line(x, y - 3, x, y + 3, attr);
  s.ViewOff();
}

std::string Session::PenAtEnd() {
  pass.PenInEffect(b.M);
  return rt::Digits(pass.SELPEN);
}

// Whole pens from 1 to 16 pass; 0, 2.5 and 17 do not.
bool Session::PenAnswer(const std::string& answer) {
  const Single pen = rt::Val(answer);
  return pen >= 1 && pen <= 16 && pen == std::floor(pen);
}

// Break records are skipped and the first of equally near points wins. A best_d of -1 means none
// found yet, so a list without points returns p unchanged.
Point Session::Nearest(Point p) const {
  Point best = p;
  double best_d = -1;
  const int n = std::min<int>(static_cast<int>(b.M), static_cast<int>(b.X.size()) - 1);
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (b.X[k] >= b.BRK) continue;
    const double d = std::hypot(b.X[k] - p.x, b.Y[k] - p.y);
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = {b.X[k], b.Y[k]};
    }
  }
  return best;
}

bool Session::FollowMouse() {
  int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  if (b.PTRMODE == 1) {
    // Motion counts, at the editor's user units per count.
    m1 = 11;
    mouse.MouseCall(m1, m2, m3, m4);
    if (m3 == 0 && m4 == 0) return false;
    // A hundred counts make one frame unit: with FRAMEW 10 and a window 10 units wide, 100 counts
    // move the point by 1. The y count is subtracted because it grows downwards.
    if (b.FRAMEW > 0) at.x += m3 * (b.XMAX - b.XMIN) / (b.FRAMEW * 100);
    if (b.FRAMEH > 0) at.y -= m4 * (b.YMAX - b.YMIN) / (b.FRAMEH * 100);
    return true;
  }
  m1 = 3;
  mouse.MouseCall(m1, m2, m3, m4);
  const bool moved = m3 != mouse_x_ || m4 != mouse_y_;
  // Where the mouse rests when placing begins does not pull the point away.
  const bool first = mouse_x_ < 0;
  mouse_x_ = m3;
  mouse_y_ = m4;
  // The position is remembered even when it is over the panel or below the drawing, but the point
  // stays where it was.
  if (!moved || first || m3 >= kDrawWidth || m4 >= Height()) return false;
  at = FromScreen(m3, m4);
  return true;
}

// Runs until the user accepts, drops or leaves, and restores the kept picture before every return.
// With snap set, Escape moves the point to the nearest one and the loop goes on, so kEscape comes
// back only without it.
Session::Placed Session::Place(const std::function<std::vector<Polyline>(Point)>& preview,
                               bool snap) {
  platform::Keyboard& kb = m.keyboard();
  const int colour = HighlightAttribute(m.screen());
  panel.PrintAt(2, 68, "STEP=" + rt::PrintNumber(b.STEP));
  bool redraw = true;
  // Accepting is refused while a stroke leaves the limits: the plot would cut it off.
  auto accepted = [&] {
    if (InsideLimits(preview(at))) return true;
    // The message stays until the point moves, since the redraw clears its row.
    panel.PrintAt(kOutsideRow, 68, "OUT OF LIMITS");
    panel.AlertTune();
    return false;
  };
  for (;;) {
    if (redraw) {
      Restore();
      DrawStrokes(preview(at), colour);
      DrawMarker(at, colour);
      panel.PrintAt(12, 67, "X=" + rt::FormatUsing("#######.####", static_cast<Single>(at.x)));
      panel.PrintAt(13, 67, "Y=" + rt::FormatUsing("#######.####", static_cast<Single>(at.y)));
      panel.LineClear(kOutsideRow, kOutsideRow, 67);
      redraw = false;
    }
    if (has_mouse_ && (b.PTRMODE == 1 || b.PTRMODE == 2)) {
      // While the mouse moves, buttons and keys wait; they are read once a poll finds no movement.
      if (FollowMouse()) {
        redraw = true;
        continue;
      }
      int m1 = 3, m2 = 0, m3 = 0, m4 = 0;
      mouse.MouseCall(m1, m2, m3, m4);
      if ((m2 & 1) != 0) {
        // Waits for the release, or one long press would also accept the next placement.
        while ((m2 & 1) != 0) {
          m.Idle();
          m1 = 3;
          mouse.MouseCall(m1, m2, m3, m4);
        }
        if (!accepted()) continue;
        Restore();
        return Placed::kAccepted;
      }
    }
    const std::string key = kb.Inkey();
    if (key.empty()) {
      m.Idle();
      continue;
    }
    if (key == "\r") {
      if (!accepted()) continue;
      Restore();
      return Placed::kAccepted;
    }
    if (key.size() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '.')) {
      panel.StepEntry(key);
      continue;
    }
    if (key == "\b") {
      Restore();
      return Placed::kDropped;
    }
    if (key == kEscape) {
      if (!snap) {
        Restore();
        return Placed::kEscape;
      }
      at = Nearest(at);
      redraw = true;
      continue;
    }
    if (const platform::KeypadStep d = platform::KeypadDirection(key); d.dx != 0 || d.dy != 0) {
      // Without a positive STEP a key moves a hundredth of the window width, 0.1 in a window 10
      // units wide.
      const Single step = b.STEP > 0 ? b.STEP : (b.XMAX - b.XMIN) / 100;
      at.x += d.dx * step;
      at.y += d.dy * step;
      redraw = true;
    }
  }
}

bool Session::InsideLimits(const std::vector<Polyline>& strokes) const {
  for (const Polyline& line : strokes)
    for (const Point& p : line) {
      const auto x = static_cast<Single>(p.x), y = static_cast<Single>(p.y);
      // Points on the limits count as inside. The test is written negated so that a NaN coordinate
      // is refused too.
      if (!(x >= b.XMIN && x <= b.XMAX && y >= b.YMIN && y <= b.YMAX)) return false;
    }
  return true;
}

bool Session::Store(const std::vector<Polyline>& strokes, Single pen) {
  // The list is 1-based: with M at 100 and 9 entries needed, indexes 101 to 109 are filled, so the
  // arrays must hold at least 110. Nothing is changed when the room is short.
  const auto need = static_cast<double>(fonts::StoredPoints(strokes));
  const auto first = static_cast<std::size_t>(b.M) + 1;
  if (b.M + need > b.MAXPTS || first + static_cast<std::size_t>(need) > b.X.size() ||
      first + static_cast<std::size_t>(need) > b.Y.size()) {
    panel.MaxLimit();
    return false;
  }
  // Looked up while M still marks the old end, so the new records take over the type in effect
  // there.
  pass.PenInEffect(b.M);
  const Appended a = StrokeRecords(strokes, b.BRK, pen, pass.SELTYPE);
  for (std::size_t k = 0; k < a.x.size(); ++k) {
    b.X[first + k] = a.x[k];
    b.Y[first + k] = a.y[k];
  }
  b.M += static_cast<Single>(a.x.size());
  // Only the new entries are drawn, starting at the break record that carries their pen.
  pass.DRFROM = static_cast<Single>(first);
  pass.DRTO = b.M;
  pass.DRAWMODE = 1;
  const Single keep_pen = b.PEN;
  pass.DrawPass();
  b.PEN = keep_pen;
  // Without this the next Restore would wipe the stored strokes off the screen.
  Keep();
  return true;
}

void Session::HandBack(Single resumesel, Single nextmenu) {
  // Both values must be in the block before Start hands control to MAIN.
  b.RESUMESEL = resumesel;
  b.NEXTMENU = nextmenu;
  m.programs().Start("MAIN");
}

}  // namespace ds::annotate
