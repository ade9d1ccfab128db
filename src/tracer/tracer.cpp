// TRACER's top level: the start, the device menu, the new-data question, the hand-back to
// MAIN and the one error handler with its restart at the device menu.
#include "tracer/tracer.h"

#include <cmath>
#include <utility>

#include "panel/file_dialogue.h"
#include "panel/plot_buffer.h"
#include "platform/runtime.h"

namespace ds {

namespace tracer {

namespace {

constexpr char kEnter = 13;

}  // namespace

// Members are built in the order the class declares them, so panel must stay declared ahead of
// drawing and plotter, which take it.
Tracer::Tracer(platform::Machine& machine, SharedBlock& block)
    : m(machine),
      b(block),
      panel(machine, block),
      drawing(panel),
      plotter(machine, block, panel, drawing) {}

void Tracer::Tone(Single freq_hz) {
  // Stored unrounded and before the attempt, so ErrorTune has a pitch to repeat even if this tone
  // is refused.
  TONEFREQ = freq_hz;
  try {
    panel.Tone(std::nearbyint(freq_hz), b.SNDLEN);
  } catch (const RunError&) {
    // A tone the platform refuses is skipped.
  }
}

void Tracer::ErrorTune() {
  if (b.RESUMESEL != 9) {
    panel.AlertTune();
  } else {
    Tone(TONEFREQ);
  }
}

std::string Tracer::NextKey() {
  // RecoverTablet may have taken a key while looking for Escape; it is older than anything still
  // in the keyboard, so it goes first, and the exchange hands it out just once.
  if (!tab.held_key.empty()) return std::exchange(tab.held_key, std::string());
  for (;;) {
    std::string key = m.keyboard().Inkey();
    if (!key.empty()) return key;
    m.Idle();
  }
}

void Tracer::KeyWait() { KEYIN = NextKey(); }

void Tracer::PauseFor(Single length) {
  // Runs in steps of 4, so the pause is rounded up: length 10 gives c = 1, 5, 9 and a pause of 12.
  // Keys other than RETURN are taken and lost.
  for (Single c = 1; c <= length; c += 4) {
    if (m.keyboard().Inkey() == std::string(1, kEnter)) return;
    m.Pause(4);
  }
}

void Tracer::ClearRows(int from, int to, int col) { panel.LineClear(from, to, col); }

void Tracer::SurePrompt(int row) {
  Tone(240);
  Tone(480);
  panel.PrintAt(row, 67, "   SURE?     ");
  m.screen().Locate(row, 75);
  KeyWait();
  // Only the echo is blanked for a key of several characters; KEYIN keeps it for the caller.
  panel.PrintAt(row, 75, KEYIN.size() == 1 ? KEYIN : std::string(" "));
}

void Tracer::ClearScreen() { m.screen().Cls(); }

std::string Tracer::InputAt(int row, int col, std::string_view prompt) {
  m.screen().Locate(row, col);
  return InputLine(m, std::string(prompt) + "? ");
}

char Tracer::DeviceMenu() {
  platform::Screen& s = m.screen();
  for (;;) {
    place = Place::kDeviceMenu;
    Tone(110);
    Tone(90);
    USETABLET = 0;
    ClearScreen();
    s.Color(11);
    panel.PrintAt(8, 20, "WHAT ARE YOU USING FOR A DIGITIZING DEVICE?");
    panel.PrintAt(9, 20, std::string(43, '-'));
    s.Color(15);
    panel.PrintAt(10, 20, "D = DIGITIZER");
    panel.PrintAt(11, 20, "P = PLOTTER");
    panel.PrintAt(12, 20, "Q = QUIT");
    KeyWait();
    // The comparison is case-sensitive; any other key sounds the tones and draws the menu again.
    if (KEYIN == "D" || KEYIN == "P" || KEYIN == "Q") return KEYIN[0];
  }
}

bool Tracer::NewDataQuestion() {
  place = Place::kNewData;
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(15);
  KEYIN = InputAt(8, 20, "DO YOU WANT TO START A NEW SET OF DATA");
  // An empty answer counts as no, so the stored points are kept unless the answer begins with a
  // capital Y.
  const bool fresh = KEYIN.starts_with("Y");
  if (fresh) {
    b.LAYERSON = 0;
    b.LAYERNAME.clear();
    NPTS = 0;
    b.M = 0;
    b.M0 = 0;
    b.PLOTBUFN = 0;
  }
  if (USETABLET == 0) {
    // The plot scale comes before the plotter is opened, so its scaling is never built
    // from an unset resolution.
    ScaleFactors(b, frame);
    s.Color(b.SCRMODE == 2 ? 27 : 11);
    panel.PrintAt(10, 24, "TURN PLOTTER ON, PRESS `RETURN'");
    KeyWait();
    OpenPlotterT();
    // Counting goes on from the stored points; after a fresh start M is already 0.
    NPTS = rt::CInt(b.M);
    b.PLOTBUFN -= 1;
  }
  return fresh;
}

void Tracer::PlotterDigitizing() {
  place = Place::kPlotter;
  b.CMD.clear();
  const bool was_empty = b.M <= 0;
  const bool fresh = NewDataQuestion();
  // Without points to keep, the frame is set up anew; otherwise the existing one stays, so that
  // new points match the old.
  if (was_empty || fresh) {
    PlotterFrameSetup();
  } else {
    FindMouse();
  }
  PlotterDigitize(0);
  // Stored before the link is used again: if the send below fails, Run's handler takes over with
  // the count already in the shared block.
  b.M = NPTS;
  SendPlotterText(b.PlotText(plottxt::kEndA));
  panel.ScreenSetup();
  m.files().CloseAll();
  WidenToPaper(b, frame);
  b.RESUMESEL = 2;
  b.CMD.clear();
  HandBack();
}

void Tracer::HandBack() {
  b.RESUMESEL = 2;
  // Run saved this value at the start, so MAIN gets back the grid setting it had.
  b.GRIDNX = SAVEDGRIDNX;
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  m.programs().Start("MAIN");
}

void Tracer::RestartFields() {
  m.files().CloseAll();
  b.IX = rt::CInt(b.SCRW * 0.5);
  b.IY = rt::CInt(b.SCRH * 0.5);
}

void Tracer::ErrorPanel(const RunError& e, std::string_view what) {
  m.files().CloseAll();
  // Set ahead of the early return, so the tablet loop is told to leave even when no panel is
  // shown.
  tab.READSTATE = 1;
  if (e.code() == ErrorCode::kBadFileNumber) return;
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(15);
  // The "line" is the number of the current Place, such as 410 for an error while reading the
  // tablet; each operation must therefore set place on entry.
  panel.PrintAt(10, 27,
                "ERROR = " + rt::PrintNumber(static_cast<Single>(e.number())) + "IN LINE " +
                    rt::PrintNumber(static_cast<Single>(static_cast<int>(place))));
  if (!what.empty()) panel.PrintAt(11, 27, what);
  panel.PrintAt(12, 27, "PRESS RETURN TO CONTINUE");
  KeyWait();
  // Done after the key, and only for a refused file name; the empty check guards the index.
  if (e.code() == ErrorCode::kBadFileName && !b.DRV.empty()) b.DRV[0].clear();
}

void Tracer::Run() {
  place = Place::kStart;
  SAVEDGRIDNX = b.GRIDNX;
  TOL = 0.001f;
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  for (;;) {
    // The menu stands outside the try, so a RunError raised in it leaves Run instead of coming
    // back to the menu.
    const char device = DeviceMenu();
    if (device == 'Q') HandBack();
    try {
      if (device == 'P') {
        USETABLET = 0;
        // Ends in HandBack and so does not return; the lines below serve the tablet alone.
        PlotterDigitizing();
      }
      // Must be set before NewDataQuestion, which opens the plotter when it finds 0 here.
      USETABLET = 1;
      ClearScreen();
      b.BLANK = std::string(11, ' ');
      // Pixels per user unit: 640 pixels over 0 to 10 give 64.
      b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
      b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
      if (b.M > 0) NewDataQuestion();
      TabletDigitize();
      frame.LLX = 0, frame.LLY = 0;
      HandBack();
    } catch (const RunError& e) {
      // Errors show the panel and a Restart passes silently; both then reach RestartFields and the
      // menu, with the point list left alone.
      ErrorPanel(e);
    } catch (const Restart&) {
    }
    RestartFields();
  }
}

}  // namespace tracer

int RunTracer(platform::Machine& m, SharedBlock& b) {
  tracer::Tracer t(m, b);
  // Run does not return, which is why no value is returned here.
  t.Run();
}

}  // namespace ds
