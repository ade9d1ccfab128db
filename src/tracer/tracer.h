// TRACER, the digitising program: it asks which device digitises (a tablet on a serial
// port or the plotter), turns positions on paper into points of the shared point list and
// hands back to MAIN's I/O menu. Everything it keeps between runs is in the shared block;
// its working fields live in one Tracer made fresh for every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "output/plot_link.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "shared/shared_block.h"
#include "tracer/tablet_record.h"
#include "tracer/transform.h"

namespace ds {

// The program: the device menu until the user digitises or quits, then MAIN is started.
int RunTracer(platform::Machine& m, SharedBlock& b);

namespace tracer {

// Where an error arose, shown after "IN LINE " on the error panel (docs/tablets.md).
enum class Place : int {
  kStart = 100,
  kDeviceMenu = 110,
  kNewData = 200,
  kPlotter = 300,
  kPlotterKeys = 310,
  kCornerCheck = 320,
  kOpenTablet = 400,
  kReadTablet = 410,
  kTolerance = 420,
  kCalibrate = 500,
  kTabletScreen = 600,
  kTabletLoop = 610,
};

// The device menu again: thrown by the error handler's restart.
struct Restart {};

// The errors of the tablet link that the error handler answers by reopening the port:
// device timeout, device input/output error, buffer overflow, out of memory.
bool IsTabletError(const RunError& e);

// Tablet errors in a row (a silent or unplugged tablet) before the error panel says so.
inline constexpr int kTabletFailuresShown = 3;

// Records in a row that do not fit the tablet's format, or clock ticks since the last one
// that did, before the panel says that they do not fit (a stray record says nothing).
inline constexpr int kMisfitsShown = 20;
inline constexpr std::uint64_t kMisfitTicks = 36;  // 2 seconds

// The panel rows (from column 67) of that message.
inline constexpr int kMisfitRow = 21, kMisfitLastRow = 24;

struct TabletFields {
  Integer TABFMT = 0;
  Single TABSCALE = 0;
  Single TABX = 0, TABY = 0;
  Single BUTTON = 0;
  std::string TKEY;
  Single READSTATE = 0;  // 2: one more request follows; 1: leave the loop at its entry
  Single NODATA = 0;     // polled requests in a row that found no reply
  Single PREVX = 0, PREVY = 0;
  int failures = 0;            // tablet errors since the last good record
  std::string held_key;        // a key the error check or a failed read left for the loop
  int misfits = 0;             // records in a row that did not fit the format
  std::uint64_t fit_tick = 0;  // the clock when the last record fitted or the port opened
  bool misfit_shown = false;   // the panel says the records do not fit; Escape leaves
};

struct CaptureFields {
  Single INLINE = 0;
  Integer LASTSX = 0, LASTSY = 0;
  Single LASTBTN = 0;
  Single CURSHOWN = 0;
  Single KEYCODE = 0;
  Single CGASEL = 0;
  Single HITSHOWN = 0;   // 1 while the list of points under the cursor is on the panel
  Single RETRYHELD = 0;  // 1 from a retry by button #4 until a record without it
};

// The plotter as digitiser: the pen position is TRACER's own count in plotter units.
struct PlotterFields {
  Single PLOTPHASE = 0;  // 0 data, 1 lower-left corner, 2 upper-right corner
  Single PENX = 0, PENY = 0;
  Single MOVEPEN = 7;  // the move prefix: 7 pen raised, 8 pen lowered
  Single DIRX = 0, DIRY = 0;
  Integer FIRSTPASS = 1;
  Single SAVEDLLX = 0, SAVEDLLY = 0;
  Single CORNERSTEP = 0;
  std::string NUMLOCKANS;
  Single MOUSEON = 0;
  Integer MB = 0;  // the mouse buttons as the last pass found them
  std::string title, end_text, reference, xunit, yunit;
};

class Tracer {
 public:
  Tracer(platform::Machine& machine, SharedBlock& block);

  platform::Machine& m;
  SharedBlock& b;
  Panel panel;
  DrawingPass drawing;

  // Top-level fields.
  Single USETABLET = 0;
  Single SAVEDGRIDNX = 0;
  Single TOL = 0;
  Integer NPTS = 0;
  std::string KEYIN;
  Single TONEFREQ = 0;
  Place place = Place::kStart;
  // The device text of the link opened last and whether it is the tablet's, for the error
  // panel's words.
  std::string link;
  bool tablet_link = false;
  // True while NPTS counts the list that tablet digitising builds: an error or a restart
  // then hands the points to M instead of dropping them.
  bool capturing = false;

  TabletFields tab;
  FrameFields frame;
  CaptureFields cap;
  PlotterFields pen;
  PlotterLink plotter;

  // Start, the device menu and the hand-back; never returns (MAIN is started).
  [[noreturn]] void Run();

  // Helpers the other operations share.
  void Tone(Single freq_hz);  // TONEFREQ = freq_hz, SNDLEN ticks; a refused tone is skipped
  void ErrorTune();
  void KeyWait();  // KEYIN = the next key
  // RETURN ends it early; returns whether it did.
  bool PauseFor(Single length);
  void ClearRows(int from, int to, int col);
  void SurePrompt(int row);  // KEYIN = the answer key
  void ClearScreen();
  std::string InputAt(int row, int col, std::string_view prompt);

  // Program flow.
  char DeviceMenu();
  // The new-data-set question; returns whether the user started a new set.
  bool NewDataQuestion();
  void PlotterDigitizing();
  [[noreturn]] void HandBack();
  // The error handler for errors that end at the device menu: the error panel (or nothing
  // for error 52) with the error in words and the points kept, then the restart.
  void ErrorPanel(const RunError& e);
  // The error in words for the panel's second line ("" when there are none).
  std::string ErrorWords(const RunError& e) const;
  // The points tablet digitising took so far become the list (M = NPTS); returns whether
  // a run was under way.
  bool KeepCaptured();
  void RestartFields();

  // The plotter as digitiser.
  void OpenPlotterT();
  // One line to the plotter; unlike a plot, a fault of the link is the user's to see.
  void SendPlotterText(const std::string& t);
  // The move text: prefix text (PLOTTXT position 7 or 8), INT(x), COORDSEP, INT(y), TERM.
  std::string MovePen(int prefix, Single x, Single y) const;
  void FindMouse();
  // One phase: 0 data, 1 lower-left corner, 2 upper-right corner (then the corner check).
  void PlotterDigitize(int phase);
  // What the loop does after a key: read the next, show the position, step the pen first,
  // or end the phase.
  enum class PenAction { kNext, kShow, kStep, kDone };
  // The phase's fields, the first pen move and the screen with its key help.
  void PenScreen(int phase);
  // The key, or the mouse button that went down ("*", TAB, Escape) in the data phase.
  std::string ReadPenKey(int phase);
  PenAction PenKey(int phase, const std::string& k);
  // No key: the mouse's motion as DIRX, DIRY.
  PenAction MousePenMotion();
  // RETURN: true when the phase ends (a corner taken, or digitising not continued).
  bool PenEnter(int phase);
  // "PRESS NUM LOCK KEY" until the lock is off or a key is pressed.
  void AwaitNumLockOff();
  // A point, or a break with its tones, when the list has room.
  void StorePenPoint(Single x, Single y, bool is_break);
  // DIRX, DIRY steps of DIGDIV; at the paper's edge the pen stops with the limit signal.
  void StepPen();
  Single PenUserX() const;
  Single PenUserY() const;
  void ShowPenPosition(int phase);
  void ShowPenStep();
  void CornerCheck();
  void PointTable(bool header);

  // Tablet input.
  void TabletSettings();
  void TabletInstructions();
  void OpenTablet();
  // OpenTablet that recovers from tablet errors as the error handler does.
  void OpenTabletGuarded();
  // One attempt: a key and a record. False when neither came (a dropped record and no key).
  // A key read with a record that cannot be read is kept for the loop; Escape while the
  // panel says the records do not fit goes back to the device menu (throws Restart).
  bool ReadTabletRecord();
  // Counts the records that do not fit the format and shows or clears the panel's message;
  // text is what arrived.
  void WatchFormat(bool fits, const std::string& text);
  // The error handler's answer to a tablet error: Escape restarts; too many in a row show
  // the error panel and restart; otherwise the port is reopened.
  void RecoverTablet(const RunError& e);
  void EnterTolerance(const std::string& first);
  // TABX, TABY to XCUR, YCUR with the tolerance filter; false when the cursor did not move.
  bool CursorConversion();

  // Calibration and frames.
  // The scale factors, then what the next drawing goes to: the screen (its set-up and
  // pixel factors, the plot buffer emptied) or the plotter (opened, pen 1 selected).
  enum class ScaleFor { kScreen, kPlotter };
  void ScaleSetup(ScaleFor target);
  void Calibrate();
  // The texts of one corner's instructions at rows 4 to 7 of the panel.
  struct CornerTexts {
    const char* move;
    int move_col;
    const char* frame;
    const char* corner;
  };
  // One corner: the instructions, the tablet until button #1 (the position into x, y),
  // then its user coordinates typed into ux, uy.
  void TakeCorner(const CornerTexts& t, Single& x, Single& y, Single& ux, Single& uy);
  void CoordinateEntry(Single& x, Single& y);
  Single AnswerAt(int row, int col);
  // The plotter's frame: the corners, "READJUST FRAME CORNERS", then the limits and unit
  // names (ZXMIN..ZYMAX = the limits).
  void PlotterFrameSetup();
  void FrameLimitsDialogue();

  // Tablet capture. TabletDigitize returns when "Q" is confirmed, with M = NPTS.
  void TabletDigitize();
  void TabletScreen();
  enum class LoopEnd { kCorner, kQuit, kClear };
  // The tablet loop; in calibration (CALMODE = 1) it ends at button 1 or "L" with the
  // corner in XCUR, YCUR.
  LoopEnd TabletLoop();
  // What a record read in the loop leads to: the next pass, the loop's entry again, or
  // one of the loop's ends.
  enum class TabletAction { kNext, kEnterAgain, kCorner, kQuit, kClear };
  // The loop's entry: a first record (through tablet errors), the tone, no key or button.
  void EnterTabletLoop();
  // ReadTabletRecord; nullopt when a tablet error came and the port was reopened.
  std::optional<bool> ReadTabletRecovering();
  // The button or key of the record just read.
  TabletAction TabletRecordAction();
  // A point alone ('P'), or a line's next point ('L'), at the cursor.
  void TabletPoint();
  void TabletLinePoint();
  // "Q" or "C" with its confirmation.
  TabletAction TabletQuitOrClear(char key);
  void NextColourSelect();
  void CursorUpdate();
  // The numbers of the points stored at pixel (ix, iy) in rows 15 to 19 of the panel; the
  // cursor takes the exact coordinates of the last one (IU = its index).
  void PointsUnderCursor(Integer ix, Integer iy);
  // The cursor to XCUR, YCUR; outside the cursor window it stays and XCUR, YCUR go back
  // to old_x, old_y.
  void CursorDisplay(Single old_x, Single old_y);
  // Whether the list takes `entries` more without passing MAXPTS or its arrays.
  bool HasRoom(int entries) const;
  void AppendEntry(Single x, Single y, Integer sx, Integer sy);
  // After a point ('P') or line point ('L') is appended: one that lands on the screen
  // position of the point before it is dropped again (with its break for 'P'), so a button
  // held still leaves one entry.
  void DuplicateFilter(char kind);
  void RetryLast();
  void AudioToggle();
  void ClearOptions();
  // The cursor mark by exclusive-or at (ix - 5, iy - 3).
  void DrawMark(Integer ix, Integer iy);

 private:
  std::string ReadRecordText(bool one_field);
  std::string PolledLine();
  std::string ReadLine();
  void SendTablet(std::string_view text);
  std::string NextKey();
};

}  // namespace tracer
}  // namespace ds
