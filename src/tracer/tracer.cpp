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

// The port a device text names: "COM2:9600,N,8,1" gives "COM2", "/dev/ttyUSB0:9600" the path.
std::string PortName(const std::string& device) {
  // The colon is looked for from the last slash on, so one inside a directory name does not cut
  // the path short. Without a colon the whole text is the name.
  const std::size_t slash = device.rfind('/');
  return device.substr(0, device.find(':', slash == std::string::npos ? 0 : slash));
}

// The runtime's meaning of an error number, as the panel shows it.
std::string_view Meaning(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall: return "ILLEGAL FUNCTION CALL";
    case ErrorCode::kOverflow: return "OVERFLOW";
    case ErrorCode::kOutOfMemory: return "OUT OF MEMORY";
    case ErrorCode::kSubscriptOutOfRange: return "SUBSCRIPT OUT OF RANGE";
    case ErrorCode::kDivisionByZero: return "DIVISION BY ZERO";
    case ErrorCode::kTypeMismatch: return "TYPE MISMATCH";
    case ErrorCode::kDeviceTimeout: return "DEVICE TIMEOUT";
    case ErrorCode::kDeviceFault: return "DEVICE FAULT";
    case ErrorCode::kInternal: return "INTERNAL ERROR";
    case ErrorCode::kBadFileNumber: return "BAD FILE NAME OR NUMBER";
    case ErrorCode::kFileNotFound: return "FILE NOT FOUND";
    case ErrorCode::kBadFileMode: return "BAD FILE MODE";
    case ErrorCode::kFileAlreadyOpen: return "FILE ALREADY OPEN";
    case ErrorCode::kDeviceIo: return "DEVICE I/O ERROR";
    case ErrorCode::kDiskFull: return "DISK FULL";
    case ErrorCode::kInputPastEnd: return "INPUT PAST END OF FILE";
    case ErrorCode::kBadFileName: return "BAD FILE NAME";
    case ErrorCode::kDeviceUnavailable: return "DEVICE UNAVAILABLE";
    case ErrorCode::kCommBufferOverflow: return "COMMUNICATION BUFFER OVERFLOW";
    case ErrorCode::kPermissionDenied: return "PERMISSION DENIED";
    case ErrorCode::kDiskNotReady: return "DISK NOT READY";
    case ErrorCode::kPathFileAccess: return "PATH/FILE ACCESS ERROR";
    case ErrorCode::kPathNotFound: return "PATH NOT FOUND";
  }
  // A code not listed gives empty text, which leaves the panel's second line blank.
  return {};
}

}  // namespace

// Members are built in the order the class declares them: drawing needs panel, and plotter needs
// both, so their declarations must keep that order.
Tracer::Tracer(platform::Machine& machine, SharedBlock& block)
    : m(machine),
      b(block),
      panel(machine, block),
      drawing(panel),
      plotter(machine, block, panel, drawing) {}

void Tracer::Tone(Single freq_hz) {
  // Stored before the attempt, so ErrorTune can repeat this frequency even if the platform refused
  // it.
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
  // A held key goes out before the keyboard is polled, and the exchange empties it so that it is
  // delivered once.
  if (!tab.held_key.empty()) return std::exchange(tab.held_key, std::string());
  for (;;) {
    std::string key = m.keyboard().Inkey();
    if (!key.empty()) return key;
    m.Idle();
  }
}

void Tracer::KeyWait() { KEYIN = NextKey(); }

bool Tracer::PauseFor(Single length) {
  // Goes in steps of 4, so a length of 10 makes three pauses, 12 in all, and a length below 1
  // makes none. Keys other than RETURN pressed meanwhile are read and lost.
  for (Single c = 1; c <= length; c += 4) {
    if (m.keyboard().Inkey() == std::string(1, kEnter)) return true;
    m.Pause(4);
  }
  return false;
}

void Tracer::ClearRows(int from, int to, int col) { panel.LineClear(from, to, col); }

void Tracer::SurePrompt(int row) {
  Tone(240);
  Tone(480);
  panel.PrintAt(row, 67, "   SURE?     ");
  // Column 75 is the cell right after the question mark, where the answer is echoed. A key text
  // that is not one character shows as a blank, but KEYIN keeps it.
  m.screen().Locate(row, 75);
  KeyWait();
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
    // The match is exact; another key draws the menu again, tones included.
    if (KEYIN == "D" || KEYIN == "P" || KEYIN == "Q") return KEYIN[0];
  }
}

bool Tracer::NewDataQuestion() {
  place = Place::kNewData;
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(15);
  KEYIN = InputAt(8, 20, "DO YOU WANT TO START A NEW SET OF DATA");
  // Kept in a local because the KeyWait of the plotter prompt below overwrites KEYIN. An empty
  // answer counts as no.
  const bool fresh = KEYIN.starts_with("Y");
  if (fresh) {
    b.LAYERSON = 0;
    b.LAYERNAME.clear();
    NPTS = 0;
    b.M = 0;
    b.M0 = 0;
    b.PLOTBUFN = 0;
  }
  // Only the plotter path goes on from here; Run sets USETABLET to 1 before it asks this question
  // for a tablet.
  if (USETABLET == 0) {
    // The plot scale comes before the plotter is opened, so its scaling is never built
    // from an unset resolution.
    ScaleFactors(b, frame);
    s.Color(b.SCRMODE == 2 ? 27 : 11);
    panel.PrintAt(10, 24, "TURN PLOTTER ON, PRESS `RETURN'");
    KeyWait();
    OpenPlotterT();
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
  // With no points, or with a new set, the frame corners have to be taken first; otherwise
  // digitising goes on in the existing frame.
  if (was_empty || fresh) {
    PlotterFrameSetup();
  } else {
    FindMouse();
    // No corner phase set the step: it is the one kept from the last run.
    b.DIGDIV = b.DIGDIV0;
  }
  PlotterDigitize(0);
  // M is set before the end text is sent: if the link fails there, the error handler would not
  // copy NPTS, since that happens only while capturing is true.
  b.M = NPTS;
  SendPlotterText(b.PlotText(plottxt::kEndA));
  panel.ScreenSetup();
  m.files().CloseAll();
  // Reads PLOTW and PLOTH as the upper-right corner, so it must come before HandBack sets them to
  // the paper size. With corners at 2 and 8 inches on 10-inch paper and x from 0 to 60, the limits
  // become -20 to 80, still 10 units per inch.
  WidenToPaper(b, frame);
  b.RESUMESEL = 2;
  b.CMD.clear();
  HandBack();
}

void Tracer::HandBack() {
  b.RESUMESEL = 2;
  // Puts back the value Run saved at the start, so changes made to GRIDNX during the run do not
  // reach MAIN.
  b.GRIDNX = SAVEDGRIDNX;
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  m.programs().Start("MAIN");
}

void Tracer::RestartFields() {
  m.files().CloseAll();
  // The cursor goes back to the middle of the screen: a width of 640 gives IX 320.
  b.IX = rt::CInt(b.SCRW * 0.5);
  b.IY = rt::CInt(b.SCRH * 0.5);
}

bool Tracer::KeepCaptured() {
  if (!capturing) return false;
  // Cleared so that a second call cannot overwrite M with an old NPTS.
  capturing = false;
  b.M = NPTS;
  return true;
}

std::string Tracer::ErrorWords(const RunError& e) const {
  const std::string device = tablet_link ? "THE DIGITIZER" : "THE PLOTTER";
  switch (e.code()) {
    case ErrorCode::kDeviceUnavailable:
      // A link of "COM2:9600,N,8,1" gives "COM2 IS NOT CONNECTED". Before a link has been named,
      // the general meaning is used.
      if (!link.empty()) return PortName(link) + " IS NOT CONNECTED";
      break;
    case ErrorCode::kPermissionDenied:
      if (!link.empty()) return "NO ACCESS TO " + PortName(link);
      break;
    case ErrorCode::kDeviceTimeout:
    case ErrorCode::kDeviceIo: return device + " DOES NOT ANSWER";
    case ErrorCode::kDeviceFault: return device + " IS NOT READY";
    case ErrorCode::kCommBufferOverflow: return "TOO MUCH DATA FROM " + device;
    case ErrorCode::kIllegalFunctionCall:
      if (tablet_link && !FormatFromNumber(tab.TABFMT))
        return "NO DIGITIZER FORMAT" + rt::NumberText(tab.TABFMT);
      break;
    default: break;
  }
  return std::string(Meaning(e.code()));
}

void Tracer::ErrorPanel(const RunError& e) {
  m.files().CloseAll();
  tab.READSTATE = 1;
  // Done before the early return below, so the points survive an error that shows no panel too.
  const bool kept = KeepCaptured();
  if (e.code() == ErrorCode::kBadFileNumber) return;
  platform::Screen& s = m.screen();
  ClearScreen();
  s.Color(15);
  panel.PrintAt(10, 27,
                "ERROR = " + rt::PrintNumber(static_cast<Single>(e.number())) + "IN LINE " +
                    rt::PrintNumber(static_cast<Single>(static_cast<int>(place))));
  panel.PrintAt(11, 27, ErrorWords(e));
  panel.PrintAt(12, 27, "PRESS RETURN TO CONTINUE");
  if (kept && b.M > 0) panel.PrintAt(14, 27, rt::Digits(b.M) + " POINTS ARE KEPT");
  KeyWait();
  // The first drive entry is emptied after a bad file name; the check for an empty list guards the
  // index.
  if (e.code() == ErrorCode::kBadFileName && !b.DRV.empty()) b.DRV[0].clear();
}

void Tracer::Run() {
  place = Place::kStart;
  SAVEDGRIDNX = b.GRIDNX;
  TOL = 0.001f;
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  for (;;) {
    const char device = DeviceMenu();
    // HandBack does not return, so nothing below runs for "Q".
    if (device == 'Q') HandBack();
    try {
      if (device == 'P') {
        USETABLET = 0;
        // Ends in HandBack or an exception, so control does not fall through into the tablet
        // steps.
        PlotterDigitizing();
      }
      USETABLET = 1;
      ClearScreen();
      b.BLANK = std::string(11, ' ');
      b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
      b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
      // Asked only when there are points to keep or drop.
      if (b.M > 0) NewDataQuestion();
      TabletDigitize();
      frame.LLX = 0, frame.LLY = 0;
      HandBack();
    } catch (const RunError& e) {
      ErrorPanel(e);
    } catch (const Restart&) {
      // A restart shows no panel, but the points taken so far still become the list.
      KeepCaptured();
    }
    // Reached only from the two handlers, since the try block otherwise ends in HandBack. The next
    // pass shows the device menu again.
    RestartFields();
  }
}

}  // namespace tracer

int RunTracer(platform::Machine& m, SharedBlock& b) {
  tracer::Tracer t(m, b);
  // Run does not return, which is why no int is returned here.
  t.Run();
}

}  // namespace ds
