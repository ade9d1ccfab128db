// The plotter as digitiser: the pen is steered over the paper from the keypad or the
// mouse, and nothing is read back, so the pen position is the count kept here. The same
// key loop aligns the pen on the two frame corners and digitises the data.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "panel/plot_buffer.h"
#include "platform/runtime.h"
#include "tracer/tracer.h"

namespace ds::tracer {

namespace {

constexpr int kLink = 1;  // the plotter's file number
constexpr char kTab = 9, kEnter = 13, kEscape = 27;

// The mouse's motion turned into steps: a slight motion still moves by one step.
Single MotionSteps(int counts, Single step) {
  // Int drops the fraction, so 120 counts at step 50 give 2 steps. Between 0.1 and 1 the result is
  // raised to 1: 20 counts give one step, 3 counts none. The sign is put back last.
  const Single v = static_cast<Single>(std::abs(counts)) / step;
  Single n = rt::Int(v);
  if (v > 0.1f && v < 1) n += 1;
  return counts < 0 ? -n : n;
}

}  // namespace

void Tracer::SendPlotterText(const std::string& t) { m.files().Print(kLink, t + "\r\n", false); }

void Tracer::OpenPlotterT() {
  // The pen positions count from the paper's lower-left corner up to the paper's size, so
  // the scaling is the paper's, also while PLOTW, PLOTH hold a frame corner.
  link = b.PlotText(plottxt::kPlotPort) == "P" ? "LPT1:" : SplitPlotDevice(b.PLOTDEV).device;
  tablet_link = false;
  const Single w = b.PLOTW, h = b.PLOTH;
  b.PLOTW = b.FRAMEW, b.PLOTH = b.FRAMEH;
  try {
    plotter.OpenPlotter();
  } catch (...) {
    b.PLOTW = w, b.PLOTH = h;
    throw;
  }
  b.PLOTW = w, b.PLOTH = h;
}

// prefix is a position in the plotter texts, such as pen up or pen down. The coordinates go out as
// whole plotter units and are full positions, not differences from the last move.
std::string Tracer::MovePen(int prefix, Single x, Single y) const {
  return b.PlotText(prefix) + rt::Digits(rt::Int(x)) + b.PlotText(plottxt::kCoordSep) +
         rt::Digits(rt::Int(y)) + b.PlotText(plottxt::kTerm);
}

void Tracer::FindMouse() {
  platform::Mouse& mouse = m.mouse();
  pen.MOUSEON = 0;
  if (!mouse.present()) return;
  platform::MouseRegs r;
  mouse.Int33(r);
  // Function 0 resets the mouse driver, which answers -1 in ax when a mouse is there; any other
  // answer leaves MOUSEON at 0 and the key loop on the keypad alone.
  if (r.ax != -1) return;
  pen.MOUSEON = 1;
  r = {};
  mouse.Int33(r);
  r = {15, 0, 8, 8};
  mouse.Int33(r);
}

void Tracer::PointTable(bool header) {
  platform::Screen& s = m.screen();
  if (header) {
    Tone(220);
    Tone(150);
    s.Color(13);
    panel.PrintAt(3, 44, " POINT #      X              Y      ");
    s.Color(11);
  }
  for (int i = NPTS - 1; i <= NPTS + 1; ++i) {
    if (i < 0) continue;
    // The table is a ring of ten rows: with NPTS 12 the entries 11, 12 and 13 belong to rows 5, 6
    // and 7. The row after the newest is blanked, which clears an old entry or one just erased.
    const int row = 4 + i % 10;
    s.Color(11);
    panel.PrintAt(row, 44, rt::Spaces(36));
    if (i < 1 || i > NPTS) continue;
    const auto k = static_cast<std::size_t>(i);
    s.Color(i == NPTS ? 15 : 11);
    panel.PrintAt(row, 44,
                  "  " + rt::NumberText(static_cast<Single>(i)) + rt::Spaces(6) +
                      rt::NumberText(b.X[k]) + rt::Spaces(6) + rt::NumberText(b.Y[k]));
  }
  s.Color(11);
}

void Tracer::CornerCheck() {
  place = Place::kCornerCheck;
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(b.SCRMODE == 2 ? 30 : 14);
  panel.PrintAt(9, 27, "VERIFY CORNER POSITIONS!");
  s.Color(15);
  const Single a = rt::Int(b.PLOTUPI * frame.LLX), c = rt::Int(b.PLOTUPI * frame.LLY);
  const Single w = rt::Int(b.PLOTUPI * b.PLOTW), d = rt::Int(b.PLOTUPI * b.PLOTH);
  panel.PrintAt(11, 27, "PRESS RETURN TO SKIP THE PAUSES");
  const Single corners[5][2] = {{a, c}, {w, c}, {w, d}, {a, d}, {a, c}};
  bool wait = true;
  for (const auto& corner : corners) {
    SendPlotterText(MovePen(plottxt::kPenUp, corner[0], corner[1]));
    SendPlotterText(b.PlotText(plottxt::kStartDraw));
    // A start-draw text that only sets absolute plotting (HPGL's "PA") leaves the pen up:
    // a pen-down move to the same corner makes the dot with any profile.
    SendPlotterText(MovePen(plottxt::kPenDown, corner[0], corner[1]));
    if (wait && PauseFor(10000)) wait = false;
  }
}

void Tracer::PenScreen(int phase) {
  platform::Screen& s = m.screen();
  place = Place::kPlotterKeys;
  pen.PLOTPHASE = static_cast<Single>(phase);
  pen.FIRSTPASS = 1;
  b.BLANKLINE = rt::Spaces(23);
  ClearScreen();
  Tone(620);
  Tone(463);
  pen.title = "PLOTTER DIGITIZING INPUT";
  pen.end_text = "LAST POINT";
  if (phase == 1) {
    pen.title = "ALIGN PEN AT LOWER LEFT";
    pen.end_text.clear();
    pen.PENX = pen.PENY = 0;
    b.DIGDIV = 50;
    frame.LLX = 0, b.PLOTW = b.FRAMEW, frame.LLY = 0, b.PLOTH = b.FRAMEH;
    b.XMIN = 0, b.XMAX = b.FRAMEW, b.YMIN = 0, b.YMAX = b.FRAMEH;
    pen.xunit = pen.yunit = "inches";
  }
  if (phase == 2) {
    frame.LLX = pen.SAVEDLLX;
    frame.LLY = pen.SAVEDLLY;
    pen.title = "ALIGN PEN AT UPPER RIGHT";
    pen.end_text.clear();
  }
  pen.reference = "Lower Left Corner";
  if (phase == 0) {
    pen.PENX = frame.LLPX;
    pen.PENY = frame.LLPY;
    pen.xunit = frame.XUNITS;
    pen.yunit = frame.YUNITS;
    pen.reference = "(XMIN, YMIN)";
    PointTable(true);
  }
  ScaleSetup(ScaleFor::kPlotter);
  pen.DIRX = pen.DIRY = 0;
  if (phase == 2) b.DIGDIV = pen.CORNERSTEP;
  // A step below one would stand the pen still (and a zero step divides the mouse motion).
  b.DIGDIV = std::max<Single>(b.DIGDIV, 1);
  SendPlotterText(MovePen(plottxt::kPenUp, pen.PENX, pen.PENY));

  s.Color(15);
  panel.PrintAt(6, 1, "Pen Position Measured from " + pen.reference);
  s.Color(10);
  panel.PrintAt(1, 1, "*** " + pen.title + " ***");
  s.Color(15);
  panel.PrintAt(3, 5, "STEP SIZE = ");
  panel.PrintAt(8, 5, "HORIZONTAL =");
  panel.PrintAt(11, 5, "VERTICAL   =");
  s.Color(12);
  panel.PrintAt(13, 1, "Use numeric keypad for pen direction.");
  int row = 14;
  auto help = [&](std::string_view key, std::string_view what) {
    s.Color(12);
    panel.PrintAt(row, 1, "Press [");
    s.Color(14);
    s.Print(key);
    s.Color(12);
    s.Print("] ");
    s.Print(what);
    ++row;
  };
  if (phase == 0) help("TAB", "for a BREAK POINT.");
  help("+", "for LARGER  step size.");
  help("-", "for SMALLER step size.");
  help("!", "to toggle AUDIO.");
  help("D", "to LOWER pen.");
  help("U", "to RAISE pen.");
  if (phase == 0) {
    help("*", "to DIGITIZE a position.");
    help("ESC", "to ERASE last point.");
    help("RETURN", "to END the data set.");
  } else {
    help("RETURN", "to INDICATE frame corner.");
  }
  pen.MOVEPEN = plottxt::kPenUp;
  if (phase == 0) {
    s.Color(10);
    panel.PrintAt(row, 1,
                  "XMIN = " + rt::PrintNumber(b.XMIN) + " XMAX = " + rt::PrintNumber(b.XMAX) +
                      " YMIN = " + rt::PrintNumber(b.YMIN) + " YMAX = " + rt::PrintNumber(b.YMAX));
    s.Color(12);
  }
}

Single Tracer::PenUserX() const { return (pen.PENX - frame.LLPX) / b.PUNITX + b.XMIN; }
Single Tracer::PenUserY() const { return (pen.PENY - frame.LLPY) / b.PUNITY + b.YMIN; }

void Tracer::ShowPenPosition(int phase) {
  platform::Screen& s = m.screen();
  const Single x = phase == 0 ? PenUserX() : pen.PENX / b.PLOTUPI;
  const Single y = phase == 0 ? PenUserY() : pen.PENY / b.PLOTUPI;
  s.Color(14);
  panel.PrintAt(8, 17, rt::FormatUsing("#######.####", x));
  s.Color(15);
  s.Print(" " + pen.xunit);
  s.Color(14);
  panel.PrintAt(11, 17, rt::FormatUsing("#######.####", y));
  s.Color(15);
  s.Print(" " + pen.yunit);
}

void Tracer::ShowPenStep() {
  platform::Screen& s = m.screen();
  s.Color(14);
  panel.PrintAt(3, 17, rt::FormatUsing("##.###", b.DIGDIV * 0.005f));
  s.Color(15);
  s.Print(" inches");
  b.DIGDIV0 = b.DIGDIV;
  Tone(b.DIGDIV * 5 + 300);
}

std::string Tracer::ReadPenKey(int phase) {
  std::string k = m.keyboard().Inkey();
  if (pen.MOUSEON == 1 && phase == 0) {
    platform::MouseRegs r{3, 0, 0, 0};
    m.mouse().Int33(r);
    // A button acts when it goes down: the loop runs many passes while a click lasts,
    // and each would store the position again.
    if (r.bx != pen.MB) {
      if (r.bx == 1) k = "*";
      if (r.bx == 2) k = std::string(1, kTab);
      if (r.bx == 3) k = std::string(1, kEscape);
    }
    pen.MB = static_cast<Integer>(r.bx);
  }
  return k;
}

Tracer::PenAction Tracer::MousePenMotion() {
  if (pen.MOUSEON != 1) {
    m.Idle();
    return PenAction::kNext;
  }
  platform::MouseRegs r{11, 0, 0, 0};
  m.mouse().Int33(r);
  pen.DIRX = MotionSteps(r.cx, b.DIGDIV);
  pen.DIRY = -MotionSteps(r.dx, b.DIGDIV);
  if (pen.DIRX == 0 && pen.DIRY == 0) {
    m.Idle();
    return PenAction::kNext;
  }
  return PenAction::kStep;
}

void Tracer::StorePenPoint(Single x, Single y, bool is_break) {
  // The point list ends at MAXPTS and its arrays.
  if (!HasRoom(1)) return;
  NPTS = rt::AddInt(NPTS, 1);
  const auto n = static_cast<std::size_t>(NPTS);
  b.X[n] = x;
  b.Y[n] = y;
  if (is_break) {
    Tone(1100);
    Tone(120);
    Tone(800);
  }
  PointTable(true);
}

bool Tracer::PenEnter(int phase) {
  platform::Screen& s = m.screen();
  if (phase == 1) {
    frame.LLX = pen.PENX / b.PLOTUPI;
    frame.LLY = pen.PENY / b.PLOTUPI;
    pen.SAVEDLLX = frame.LLX, pen.SAVEDLLY = frame.LLY;
    pen.CORNERSTEP = b.DIGDIV;
    pen.PLOTPHASE = 0;
    return true;
  }
  if (phase == 2) {
    b.PLOTW = pen.PENX / b.PLOTUPI;
    b.PLOTH = pen.PENY / b.PLOTUPI;
    CornerCheck();
    return true;
  }
  Tone(200);
  Tone(500);
  s.Color(b.SCRMODE == 2 ? 30 : 14);
  panel.PrintAt(1, 54, pen.end_text);
  PauseFor(6000);
  s.Color(15);
  KEYIN = InputAt(1, 50, "CONTINUE DIGITIZING");
  if (KEYIN.starts_with("N")) {
    ClearScreen();
    pen.PLOTPHASE = 0;
    return true;
  }
  panel.PrintAt(1, 50, rt::Spaces(23));
  return false;
}

void Tracer::AwaitNumLockOff() {
  platform::Screen& s = m.screen();
  // Asked once a run: a key pressed at the message is the answer, whatever the lock's state.
  while (m.keyboard().num_lock() && pen.NUMLOCKANS.empty()) {
    s.Locate(1, 52);
    Tone(399);
    s.Color(b.SCRMODE == 2 ? 27 : 11);
    panel.PrintAt(1, 52, "PRESS NUM LOCK KEY");
    Tone(40);
    pen.NUMLOCKANS = m.keyboard().Inkey();
    if (pen.NUMLOCKANS.empty()) m.Idle();
  }
  s.Color(11);
  panel.PrintAt(1, 50, rt::Spaces(23));
  s.Color(11);
}

Tracer::PenAction Tracer::PenKey(int phase, const std::string& k) {
  if (k.empty() && pen.FIRSTPASS == 0) return MousePenMotion();
  if (pen.FIRSTPASS == 1) {
    pen.FIRSTPASS = 0;
    ShowPenPosition(phase);
    ShowPenStep();
    return PenAction::kNext;
  }
  if (k == "*" && phase == 0) {
    StorePenPoint(rt::Int(PenUserX() * 10000 + 0.5f) / 10000,
                  rt::Int(PenUserY() * 10000 + 0.5f) / 10000, false);
    return PenAction::kShow;
  }
  if (k == "+") {
    b.DIGDIV += 1;
    ShowPenStep();
    return PenAction::kNext;
  }
  if (k == "!") {
    b.SNDLEN = std::abs(1 - b.SNDLEN);
    return PenAction::kNext;
  }
  // Erasing the last point goes on as any other key does: a step of none to where the pen is.
  if (k == std::string(1, kEscape) && phase == 0 && NPTS > 0) {
    Tone(333);
    Tone(555);
    const auto n = static_cast<std::size_t>(NPTS);
    b.X[n] = 0, b.Y[n] = 0;
    m.screen().Color(11);
    NPTS = static_cast<Integer>(NPTS - 1);
    PointTable(false);
  }
  if (k == "-") {
    b.DIGDIV = std::max<Single>(b.DIGDIV - 1, 1);
    ShowPenStep();
    return PenAction::kNext;
  }
  if (k == std::string(1, kEnter)) {
    if (PenEnter(phase)) return PenAction::kDone;
  } else {
    AwaitNumLockOff();
  }
  if (k == "D") {
    pen.MOVEPEN = plottxt::kPenDown;
    SendPlotterText(b.PlotText(plottxt::kStartDraw));
    return PenAction::kNext;
  }
  if (k == "U") {
    pen.MOVEPEN = plottxt::kPenUp;
    SendPlotterText(b.PlotText(plottxt::kPartEnd));
    return PenAction::kNext;
  }
  const platform::KeypadStep d = platform::KeypadDirection(k);
  pen.DIRX = static_cast<Single>(d.dx);
  pen.DIRY = static_cast<Single>(d.dy);
  if (b.PlotText(plottxt::kPlotAxes) == "A") pen.DIRX = std::exchange(pen.DIRY, pen.DIRX) * -1;
  if (k == std::string(1, kTab) && phase == 0) {
    StorePenPoint(b.BRK, b.BRK, true);
    return PenAction::kNext;
  }
  return PenAction::kStep;
}

namespace {

// One step along an axis of the paper (0 to `size` inches); true when it reached an edge,
// where the pen stops.
bool StepAxis(Single& at, Single dir, Single step, Single units_per_in, Single size) {
  at = dir * step * units_per_in / 200 + at;
  if (at < 0) {
    at = 0;
    return true;
  }
  if (at > units_per_in * size) {
    at = units_per_in * size;
    return true;
  }
  return false;
}

}  // namespace

void Tracer::StepPen() {
  // The vertical step is not taken once the horizontal one met the edge.
  const bool limit = StepAxis(pen.PENX, pen.DIRX, b.DIGDIV, b.PLOTUPI, b.FRAMEW) ||
                     StepAxis(pen.PENY, pen.DIRY, b.DIGDIV, b.PLOTUPI, b.FRAMEH);
  if (limit) {
    Tone(130);
    Tone(180);
    return;
  }
  SendPlotterText(MovePen(static_cast<int>(pen.MOVEPEN), pen.PENX, pen.PENY));
  if (pen.MOUSEON != 1) Tone(300);
}

void Tracer::PlotterDigitize(int phase) {
  PenScreen(phase);
  bool list_full = false;
  for (;;) {
    std::string k = ReadPenKey(phase);
    // A full list ends the phase as RETURN does.
    if (std::exchange(list_full, false)) k = std::string(1, kEnter);
    const PenAction action = PenKey(phase, k);
    if (action == PenAction::kDone) return;
    if (action == PenAction::kNext) continue;
    if (action == PenAction::kStep) StepPen();
    ShowPenPosition(phase);
    list_full = NPTS >= b.MAXPTS;
  }
}

}  // namespace ds::tracer
