// Calibration of the tablet against two corners of the working frame, the scale set-up,
// the coordinate entry and the frame limits of the plotter path.
#include <cmath>
#include <optional>
#include <string_view>

#include "panel/file_dialogue.h"
#include "panel/frame_grid.h"
#include "panel/plot_buffer.h"
#include "platform/runtime.h"
#include "tracer/tracer.h"

namespace ds::tracer {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;
// The left arrow arrives as a two-character key, a zero byte and then K, so a typed K is not taken
// for it.
const std::string kLeftArrow = std::string(1, '\0') + "K";

}  // namespace

// The plotter path stops after opening the plotter and selecting pen 1, so only the screen path
// sets the screen factors and empties the plot buffer count.
void Tracer::ScaleSetup(ScaleFor target) {
  ScaleFactors(b, frame);
  if (target == ScaleFor::kPlotter) {
    OpenPlotterT();
    SendPlotterText(b.PlotText(plottxt::kPenSel) + "1");
    return;
  }
  PrepareScreenCommands(b);
  panel.ScreenSetup();
  ScreenFactors(b);
  b.PLOTBUFN = 0;
}

// Reads a number typed after column col: the first character goes to col + 1. It returns only on
// Enter, once ValInRange gives a value for the text; a refused text is blanked on the screen and
// typing starts again. Spaces are skipped.
Single Tracer::AnswerAt(int row, int col) {
  std::string text;
  for (;;) {
    const std::string key = NextKey();
    if (key == " ") continue;
    if (key == std::string(1, kEnter)) {
      if (const std::optional<Single> v = rt::ValInRange(text)) return *v;
      // No single holds it: refused as the editor's answer field refuses it.
      ErrorTune();
      panel.PrintAt(row, col + 1, std::string(text.size(), ' '));
      text.clear();
      continue;
    }
    if (key == std::string(1, kBackspace) || key == kLeftArrow) {
      if (text.empty()) continue;
      // The last character stands at col + size, so it is blanked before the text gets shorter.
      // With col 68 and the text 12, column 70 is blanked and 1 remains.
      panel.PrintAt(row, col + static_cast<int>(text.size()), " ");
      text.pop_back();
      continue;
    }
    // Other keys of more than one character, such as the remaining arrows, must not get into the
    // number.
    if (key.size() != 1) continue;
    const int at = col + static_cast<int>(text.size()) + 1;
    // Column 80 is the last one used. From col 68 the field takes 12 characters, in columns 69 to
    // 80; a 13th only beeps.
    if (at >= 81) {
      panel.Beep();
      continue;
    }
    text += key;
    panel.PrintAt(row, at, key);
  }
}

void Tracer::CoordinateEntry(Single& x, Single& y) {
  Tone(110);
  Tone(90);
  panel.PrintAt(18, 68, "ENTER");
  panel.PrintAt(19, 68, "COORDINATES:");
  panel.PrintAt(20, 67, "X=");
  x = AnswerAt(20, 68);
  panel.PrintAt(21, 67, "Y=");
  y = AnswerAt(21, 68);
  ClearRows(18, 21, 67);
}

// Takes one corner twice over: x and y get its position from the tablet, ux and uy the user
// coordinates typed for it. With CALMODE at 1 the tablet loop ends only with kCorner, so its
// result need not be looked at.
void Tracer::TakeCorner(const CornerTexts& t, Single& x, Single& y, Single& ux, Single& uy) {
  panel.PrintAt(4, t.move_col, t.move);
  panel.PrintAt(5, 68, "to the plot");
  panel.PrintAt(6, 67, t.frame);
  panel.PrintAt(7, 67, t.corner);
  panel.PrintAt(8, 67, "and press #1");
  panel.PrintAt(9, 68, "button.");
  frame.CALMODE = 1;
  OpenTabletGuarded();
  tab.READSTATE = 0;
  TabletLoop();
  x = b.XCUR;
  y = b.YCUR;
  TONEFREQ = 990;
  m.files().CloseAll();
  CoordinateEntry(ux, uy);
  Tone(990);
}

// Repeats both corners until CornersInOrder accepts them. During a pass LLX, LLY, PLOTW and PLOTH
// come to hold the two corner positions, and LLUX, LLUY, URUX and URUY the user values typed for
// them.
void Tracer::Calibrate() {
  for (;;) {
    place = Place::kCalibrate;
    TOL = 0.001f;
    ClearScreen();
    panel.ScreenSetup();
    tab.misfit_shown = false;
    frame.CALMODE = 1;
    // During calibration user units are inches of the paper frame.
    b.XMIN = 0, b.XMAX = b.PLOTW, b.YMIN = 0, b.YMAX = b.PLOTH;
    ScaleSetup(ScaleFor::kScreen);
    GridScale(b, frame);
    DrawFrame(panel, frame.GRIDCX, frame.GRIDCY);
    panel.PrintAt(2, 69, "DIGITIZER");
    panel.PrintAt(13, 67, "X=");
    panel.PrintAt(14, 67, "Y=");
    panel.PrintAt(1, 69, "CALIBRATE");
    TakeCorner({"Move cursor", 68, "frame's LOWER", " LEFT corner"}, frame.LLX, frame.LLY,
               frame.LLUX, frame.LLUY);
    TakeCorner({" Move cursor", 67, "frame's UPPER", " RIGHT corner"}, b.PLOTW, b.PLOTH, frame.URUX,
               frame.URUY);

    if (!CornersInOrder(b, frame)) {
      panel.PrintAt(15, 67, "ERROR re-try");
      ErrorTune();
      PauseFor(3000);
      // The second corner was written over PLOTW and PLOTH, from which the next pass takes its
      // inch limits, so the full frame size has to be put back first.
      frame.LLX = 0, b.PLOTW = b.FRAMEW, b.PLOTH = b.FRAMEH, frame.LLY = 0;
      frame.CALMODE = 1;
      tab.READSTATE = 1;
      continue;
    }
    tab.READSTATE = 0;
    // From here the limits are the user values typed at the corners, no longer inches, and
    // GridScale below works from them.
    b.XMIN = frame.LLUX, b.XMAX = frame.URUX, b.YMAX = frame.URUY, b.YMIN = frame.LLUY;
    WidenToPaper(b, frame);
    // While CALMODE is 1, button 1 ends the tablet loop as a corner; it must be 0 before points
    // can be stored.
    frame.CALMODE = 0;
    NPTS = 0;
    ClearScreen();
    GridScale(b, frame);
    return;
  }
}

// Has both frame corners set on the plotter, with the point count emptied around each, and goes
// round again on an answer that begins with Y. A zero PLOTW or PLOTH also repeats it, whatever the
// answer.
void Tracer::PlotterFrameSetup() {
  platform::Screen& s = m.screen();
  for (;;) {
    ClearScreen();
    frame.LLX = 0, b.PLOTW = b.FRAMEW, frame.LLY = 0, b.PLOTH = b.FRAMEH;
    s.Color(11);
    panel.PrintAt(10, 17, "PREPARE TO DETERMINE POSITIONS OF FRAME CORNERS");
    Tone(560);
    PauseFor(6000);
    FindMouse();
    NPTS = 0;
    PlotterDigitize(1);
    NPTS = 0;
    PlotterDigitize(2);
    NPTS = 0;
    ClearScreen();
    KEYIN = InputAt(9, 24, "READJUST FRAME CORNERS");
    if (b.PLOTH != 0 && b.PLOTW != 0 && !KEYIN.starts_with("Y")) break;
  }
  FrameLimitsDialogue();
}

// Asks for all four limits again until each maximum is above its minimum and both widths are
// finite. XMIN -3E38 with XMAX 3E38 is refused: each is a valid single, but their difference
// overflows to infinity.
void Tracer::FrameLimitsDialogue() {
  for (;;) {
    ClearScreen();
    panel.PrintAt(9, 3, "ENTER FRAME LIMITS XMIN,XMAX,YMIN,YMAX IN USER UNITS ");
    // A limit no single holds is NaN here, which no comparison passes: asked again.
    const auto limit = [&](int col, std::string_view prompt) {
      return rt::ValInRange(InputAt(11, col, prompt)).value_or(std::nanf(""));
    };
    b.XMIN = limit(3, "XMIN =");
    b.XMAX = limit(23, "XMAX =");
    b.YMIN = limit(43, "YMIN =");
    b.YMAX = limit(63, "YMAX =");
    // The widths divide the screen: one beyond the singles would make every scale 0.
    if (b.XMAX > b.XMIN && b.YMAX > b.YMIN && std::isfinite(b.XMAX - b.XMIN) &&
        std::isfinite(b.YMAX - b.YMIN))
      break;
    ErrorTune();
  }
  frame.XUNITS = InputAt(13, 3, "TYPE `NAME' OF X USER UNITS (OPTIONAL)");
  // The zoom copy is written only after the limits have passed, so refused answers do not reach
  // it.
  b.ZXMIN = b.XMIN, b.ZXMAX = b.XMAX, b.ZYMIN = b.YMIN, b.ZYMAX = b.YMAX;
  frame.YUNITS = InputAt(15, 3, "TYPE `NAME' OF Y USER UNITS (OPTIONAL)");
}

}  // namespace ds::tracer
