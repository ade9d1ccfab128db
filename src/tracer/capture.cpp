// Tablet digitising: the tablet screen and the tablet loop that turns records and keys into
// points, lines and break records of the shared point list (and serves calibration).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "output/data_store.h"
#include "panel/frame_grid.h"
#include "platform/runtime.h"
#include "tracer/tracer.h"

namespace ds::tracer {

// Each round takes up the list as M gives it, then digitises until quit. After a clear it goes
// round again: a list left with points goes straight back to the tablet screen, an empty one is
// calibrated first.
void Tracer::TabletDigitize() {
  for (;;) {
    TabletSettings();
    // M0 keeps the end of the list as it was before this round. New entries raise NPTS alone; M
    // follows when quitting is confirmed.
    b.M0 = b.M;
    NPTS = rt::CInt(b.M);
    capturing = true;
    ClearScreen();
    if (b.M > 0) {
      CornersFromLimits(b, frame);
      TabletScreen();
      cap.CURSHOWN = 0;
      OpenTabletGuarded();
    } else {
      TabletInstructions();
      Calibrate();
      TabletScreen();
      OpenTabletGuarded();
      b.IX = b.SCRCX;
      b.IY = b.SCRCY;
      tab.PREVX = tab.PREVY = 0;
    }
    if (TabletLoop() == LoopEnd::kQuit) {
      capturing = false;
      return;
    }
  }
}

void Tracer::TabletScreen() {
  place = Place::kTabletScreen;
  panel.ScreenSetup();
  tab.misfit_shown = false;  // the next record that does not fit says so again
  GridScale(b, frame);
  ScaleSetup(ScaleFor::kScreen);
  // The layers' picture goes under the drawing once the screen set-up has cleared it.
  if (b.LAYERSON == 1) DataStore(m, b, panel).LoadScratchPicture();
  if (b.M > 0) {
    drawing.DRFROM = 1;
    drawing.DRTO = b.M;
    drawing.DRAWMODE = 1;
    drawing.DrawPass();
  }
  DrawFrame(panel, frame.GRIDCX, frame.GRIDCY);
  panel.PrintAt(2, 69, "DIGITIZER");
  panel.PrintAt(13, 67, "X=");
  panel.PrintAt(14, 67, "Y=");
  panel.PrintAt(12, 69, " PTS=");
  panel.PrintAt(4, 67, "# 1   = LINES");
  panel.PrintAt(5, 67, "# 2   = POINTS");
  panel.PrintAt(6, 67, "# 4   = RETRY");
  panel.PrintAt(7, 67, "C KEY = CLEAR");
  panel.PrintAt(8, 67, "Q KEY = QUIT");
  panel.PrintAt(10, 69, "TOL.=" + rt::NumberText(TOL));
}

// The image's top left corner lies 5 left of and 3 above the position. A mark that would start off
// the screen is skipped, at ix 4 for example, and since the test depends on the position alone,
// drawing and removing are skipped alike.
void Tracer::DrawMark(Integer ix, Integer iy) {
  const int x = ix - 5, y = iy - 3;
  if (b.CURIMG[0] > 0 && x >= 0 && y >= 0) m.screen().Put(x, y, b.CURIMG);
}

// Entries are numbered from 1, so NPTS + entries is the last index to be written and must stay
// below the array size. With MAXPTS 100 and NPTS 99, one more entry fits and two do not.
bool Tracer::HasRoom(int entries) const {
  const auto size = static_cast<int>(std::min(b.X.size(), b.SX.size()));
  return NPTS + entries <= b.MAXPTS && NPTS + entries < size;
}

// Does not check the limit itself: callers ask HasRoom first, for as many entries as they append.
void Tracer::AppendEntry(Single x, Single y, Integer sx, Integer sy) {
  NPTS = rt::AddInt(NPTS, 1);
  const auto k = static_cast<std::size_t>(NPTS);
  b.X[k] = x;
  b.Y[k] = y;
  b.SX[k] = sx;
  b.SY[k] = sy;
}

// Drops the newest entry again when it falls on the same screen position as the point before it,
// even if the user coordinates differ a little. For P that point lies two back, behind the break
// record, so both go: with M0 5, a break in 6 and a point in 7 equal to 5, NPTS returns to 5.
void Tracer::DuplicateFilter(char kind) {
  cap.CURSHOWN = 1;
  m.Sound(std::nearbyint(7200 / (b.SNDLEN + 1)), 1);
  if (NPTS < b.M0 + 2) return;
  auto same = [&](int i, int j) {
    const auto a = static_cast<std::size_t>(i), c = static_cast<std::size_t>(j);
    return b.SX[a] == b.SX[c] && b.SY[a] == b.SY[c];
  };
  if (kind == 'P' && same(NPTS - 2, NPTS)) NPTS = static_cast<Integer>(NPTS - 2);
  if (kind == 'L' && same(NPTS - 1, NPTS)) NPTS = static_cast<Integer>(NPTS - 1);
}

// Takes back the newest entry; NPTS must be above 0. A point that stands first or follows a break
// loses its pixel, and its break goes with it: point, break, point shrinks from 3 entries to 1. A
// line point loses its line and only its own entry.
void Tracer::RetryLast() {
  platform::Screen& s = m.screen();
  Tone(230);
  const auto last = static_cast<std::size_t>(NPTS);
  if (NPTS == 1 || b.X[last - 1] >= b.BRK) {
    s.PSet(b.SX[last], b.SY[last], 0);
    NPTS = static_cast<Integer>(NPTS - (NPTS == 1 ? 1 : 2));
    // A line point that follows continues from the last entry still stored, as the list
    // does.
    if (NPTS > 0) {
      cap.LASTSX = b.SX[static_cast<std::size_t>(NPTS)];
      cap.LASTSY = b.SY[static_cast<std::size_t>(NPTS)];
    }
    return;
  }
  // Lines of this round are erased from their stored screen positions; for entries up to M0 the
  // drawing pass goes over the last two entries in mode 0 instead.
  if (NPTS > b.M0) {
    s.Line(b.SX[last - 1], b.SY[last - 1], b.SX[last], b.SY[last], 0);
  } else {
    drawing.DRFROM = static_cast<Single>(NPTS - 1);
    drawing.DRTO = NPTS;
    drawing.DRAWMODE = 0;
    drawing.DrawPass();
    drawing.DRAWMODE = 1;
  }
  // Erasing the line also took the pixel of the point it started from, which stays in the list and
  // is set again.
  s.PSet(b.SX[last - 1], b.SY[last - 1], static_cast<int>(drawing.PenColour(b.PEN)));
  NPTS = static_cast<Integer>(NPTS - 1);
  cap.LASTSX = b.SX[last - 1];
  cap.LASTSY = b.SY[last - 1];
}

// SNDLEN flips between 0 and 1. At 0, CursorUpdate also stops looking up the points under the
// cursor.
void Tracer::AudioToggle() {
  m.Sound(300, 1);
  m.Sound(500, 1);
  b.SNDLEN = 1 - b.SNDLEN;
  panel.PrintAt(20, 70, b.SNDLEN == 1 ? "AUDIO ON" : "AUDIO OFF");
  PauseFor(500);
  panel.PrintAt(20, 70, rt::Spaces(9));
  OpenTabletGuarded();
}

// Choice 1 empties the list, so TabletDigitize calibrates anew; choice 2 goes back to the entries
// before this round, and TabletDigitize then sets NPTS from M. Other keys ask again.
void Tracer::ClearOptions() {
  platform::Screen& s = m.screen();
  for (;;) {
    s.Color(15);
    panel.PrintAt(6, 26, " CLEAR OPTIONS: ");
    s.Color(11);
    panel.PrintAt(8, 22, "1). THE ENTIRE DATA SET");
    panel.PrintAt(10, 22, "2). DIGITIZED DATA ONLY");
    s.Locate(12, 34);
    KeyWait();
    panel.PrintAt(12, 34, KEYIN.size() == 1 ? KEYIN : std::string(" "));
    if (KEYIN == "1") {
      NPTS = 0;
      b.M = 0;
      b.M0 = 0;
      b.PLOTBUFN = 0;
      return;
    }
    if (KEYIN == "2") {
      b.M = b.M0;
      return;
    }
    Tone(90);
    ClearScreen();
  }
}

// Moves the mark to XCUR, YCUR. Outside the clip window it sounds a tone and puts the old user and
// screen positions back together, so the two still agree and the mark stays where it was.
void Tracer::CursorDisplay(Single old_x, Single old_y) {
  const Integer old_ix = b.IX, old_iy = b.IY;
  UserToScreen(b);
  if (b.IX < b.CLIPL || b.IX > b.CLIPR || b.IY < b.CLIPT || b.IY > b.CLIPB) {
    m.Sound(std::nearbyint(4200 / (b.SNDLEN + 1)), 1);
    b.IX = old_ix, b.IY = old_iy;
    b.XCUR = old_x, b.YCUR = old_y;
  } else {
    if (cap.CURSHOWN == 1) DrawMark(old_ix, old_iy);
    DrawMark(b.IX, b.IY);
  }
  cap.CURSHOWN = 1;
  panel.PrintAt(13, 69, rt::FormatUsing("#######.####", b.XCUR));
  panel.PrintAt(14, 69, rt::FormatUsing("#######.####", b.YCUR));
  if (frame.CALMODE != 1) panel.PrintAt(12, 74, rt::PrintNumber(NPTS));
}

// Lists the numbers of the entries stored at exactly this pixel. XCUR, YCUR and IU are left at the
// last match, so the display shows stored coordinates rather than the tablet's reading.
void Tracer::PointsUnderCursor(Integer ix, Integer iy) {
  int row = 15, col = 70;
  for (Integer i = 1; i <= NPTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (b.SX[k] != ix || b.SY[k] != iy) continue;
    Tone(static_cast<Single>(40 * row + 640));
    b.IU = i;
    panel.PrintAt(row, 67, "  #");
    panel.PrintAt(row, col, rt::NumberText(i));
    ++row;
    b.XCUR = b.X[k];
    b.YCUR = b.Y[k];
    // Five numbers fill rows 15 to 19 in column 70, and the sixth starts column 75. The eleventh
    // overwrites the sixth.
    if (row > 19) row = 15, col = 75;
  }
  cap.HITSHOWN = 1;
}

void Tracer::CursorUpdate() {
  // No button has the number -1, so the next record with a button down counts as a new press. A
  // held button 1 thus alternates between taking a point and moving the cursor.
  cap.LASTBTN = -1;
  if (!CursorConversion()) return;
  // The update after a list of hits only clears it; the lookup resumes with the one after that.
  if (cap.HITSHOWN == 1) {
    cap.HITSHOWN = 0;
    ClearRows(15, 20, 67);
  } else if (frame.CALMODE == 0 && b.SNDLEN != 0) {
    // The position the cursor goes to is looked up, so the list never lags a record.
    const Integer ix = b.IX, iy = b.IY;
    UserToScreen(b);
    const Integer nx = b.IX, ny = b.IY;
    // CursorDisplay takes the old mark off at IX, IY, so the old position must be back before it
    // runs.
    b.IX = ix, b.IY = iy;
    // A dark pixel spares the search through the whole list.
    if (m.screen().Point(nx, ny) > 0) PointsUnderCursor(nx, ny);
  }
  CursorDisplay(tab.PREVX, tab.PREVY);
}

// Returns nothing when a tablet error was recovered from and the tablet opened again; the caller
// then simply reads once more. Other errors pass through.
std::optional<bool> Tracer::ReadTabletRecovering() {
  try {
    return ReadTabletRecord();
  } catch (const RunError& e) {
    if (!IsTabletError(e)) throw;
    RecoverTablet(e);
    OpenTabletGuarded();
    return std::nullopt;
  }
}

// Reads until a read ends without an error, then drops the key and button it brought. With
// CURSHOWN at 0, the first record acted on moves the cursor and cannot store a point.
void Tracer::EnterTabletLoop() {
  place = Place::kTabletLoop;
  while (!ReadTabletRecovering().has_value()) {
  }
  Tone(90);
  cap.CURSHOWN = 0;
  tab.TKEY.clear();
  tab.BUTTON = 0;
  KEYIN.clear();
}

void Tracer::TabletPoint() {
  b.CMD = "P";
  cap.INLINE = 1;
  // A point after others needs a break record in front of it, hence two entries; the first in the
  // list needs one.
  if (!HasRoom(NPTS > 0 ? 2 : 1)) {
    panel.MaxLimit();
    return;
  }
  m.screen().PSet(b.IX, b.IY, static_cast<int>(drawing.PenColour(b.PEN)));
  cap.LASTSX = b.IX, cap.LASTSY = b.IY;
  if (NPTS > 0) AppendEntry(b.BRK, b.BRK, b.SXBRK, b.SYBRK);
  AppendEntry(b.XCUR, b.YCUR, b.IX, b.IY);
  DuplicateFilter('P');
}

void Tracer::TabletLinePoint() {
  b.CMD = "L";
  if (!HasRoom(1)) {
    panel.MaxLimit();
    return;
  }
  m.screen().Line(cap.LASTSX, cap.LASTSY, b.IX, b.IY, static_cast<int>(drawing.PenColour(b.PEN)));
  cap.LASTSX = b.IX, cap.LASTSY = b.IY;
  AppendEntry(b.XCUR, b.YCUR, b.IX, b.IY);
  DuplicateFilter('L');
}

// Closes the files and takes the mark off before asking. A confirmed Q hands the new entries over
// by setting M to NPTS. After a refusal INLINE is 0, so the next button 1 starts a new line
// instead of joining the last one.
Tracer::TabletAction Tracer::TabletQuitOrClear(char key) {
  m.files().CloseAll();
  DrawMark(b.IX, b.IY);
  if (key == 'Q') {
    b.CMD = "Q";
    USETABLET = 0;
  }
  SurePrompt(key == 'Q' ? 8 : 7);
  if (KEYIN == "Y") {
    if (key == 'Q') {
      ClearRows(18, 23, 67);
      cap.CURSHOWN = 0;
      b.M = NPTS;
      tab.READSTATE = 1;
      return TabletAction::kQuit;
    }
    ClearScreen();
    ClearOptions();
    return TabletAction::kClear;
  }
  panel.PrintAt(key == 'Q' ? 8 : 7, 67, key == 'Q' ? "Q KEY = QUIT" : "C KEY = CLEAR");
  cap.CURSHOWN = 0;
  cap.INLINE = 0;
  OpenTabletGuarded();
  return TabletAction::kEnterAgain;
}

void Tracer::NextColourSelect() {
  // Only the colour display adapter of the two-colour mode has the register.
  if (b.SCRMODE != 2) return;
  // Runs through 1 to 7 and 9 to 15: from 7 it steps to 9, and from 15 back to 1.
  cap.CGASEL += 1;
  if (cap.CGASEL == 8) cap.CGASEL = 9;
  if (cap.CGASEL == 16) cap.CGASEL = 1;
  m.screen().SetColourSelect(static_cast<std::uint8_t>(cap.CGASEL));
}

// Decides what one record does. Without a key or button, with the button of the last action, or
// before the mark is shown, it only moves the cursor. Otherwise the tolerance keys come first,
// then the calibration corner, then the point commands.
Tracer::TabletAction Tracer::TabletRecordAction() {
  // Button #4 retries once a press: held, it would take one entry after another.
  if (tab.TKEY.empty() && tab.BUTTON != 4) cap.RETRYHELD = 0;
  if (cap.CURSHOWN == 0 || (tab.TKEY.empty() && tab.BUTTON == 0) || tab.BUTTON == cap.LASTBTN ||
      (tab.TKEY.empty() && tab.BUTTON == 4 && cap.RETRYHELD == 1)) {
    CursorUpdate();
    return TabletAction::kNext;
  }
  cap.LASTBTN = tab.BUTTON;
  const char key = tab.TKEY.size() == 1 ? tab.TKEY[0] : '\0';
  if (!tab.TKEY.empty()) {
    // The keys L, P and R stand for buttons 1, 2 and 4, so the rest of the method handles keys and
    // buttons alike.
    tab.BUTTON = key == 'L' ? 1 : key == 'P' ? 2 : key == 'R' ? 4 : 0;
    cap.KEYCODE = static_cast<unsigned char>(tab.TKEY[0]);
  }
  const bool digit = std::isdigit(static_cast<unsigned char>(key)) != 0;
  const bool command = digit || key == '=' || key == '-' || key == '.' || key == 'C' || key == 'Q';
  const bool button = tab.BUTTON >= 1 && tab.BUTTON <= 4;
  if (!command && !button) return TabletAction::kNext;
  if (digit || key == '.') {
    m.files().CloseAll();
    EnterTolerance(tab.TKEY);
    return TabletAction::kNext;
  }
  // During calibration only button 1 or L counts here, so Q, C, = and - have no effect until the
  // corners are taken.
  if (frame.CALMODE == 1) {
    if (tab.BUTTON != 1) return TabletAction::kNext;
    b.CMD.clear();
    tab.BUTTON = 0;
    tab.TKEY.clear();
    tab.READSTATE = 1;
    return TabletAction::kCorner;
  }
  // With the list empty, for example after retries, a line has no point to start from, so button 1
  // acts as button 2.
  if (tab.BUTTON == 1 && cap.INLINE != 0 && NPTS == 0) tab.BUTTON = 2, tab.TKEY.clear();
  // The first press of button 1 sets a point and later ones draw lines to it: three presses at
  // different places on an empty list give entries 1, 2 and 3 with no break between.
  if (tab.BUTTON == 2 || (tab.BUTTON == 1 && cap.INLINE == 0)) {
    TabletPoint();
  } else if (tab.BUTTON == 1) {
    TabletLinePoint();
  } else if (key == 'Q' || key == 'C') {
    return TabletQuitOrClear(key);
  } else if (key == '=') {
    NextColourSelect();
  } else if (key == '-') {
    AudioToggle();
  } else if (tab.BUTTON == 4 && NPTS > 0) {
    b.CMD = "R";
    if (tab.TKEY.empty()) cap.RETRYHELD = 1;
    RetryLast();
    // The cursor has not moved; this is called to show the new point count.
    CursorDisplay(b.XCUR, b.YCUR);
  } else if (button) {
    // Button 3, and button 4 on an empty list, only move the cursor.
    CursorUpdate();
  }
  return TabletAction::kNext;
}

// Ends on a corner, a quit or a clear. After a refused question the action is kEnterAgain, which
// leaves the inner loop only and enters again with the mark and keys reset.
Tracer::LoopEnd Tracer::TabletLoop() {
  for (;;) {
    EnterTabletLoop();
    // Passes, each an idle point whether or not a record came.
    TabletAction action = TabletAction::kNext;
    while (action == TabletAction::kNext) {
      place = Place::kTabletLoop;
      m.Idle();
      if (ReadTabletRecovering().value_or(false)) action = TabletRecordAction();
    }
    if (action == TabletAction::kCorner) return LoopEnd::kCorner;
    if (action == TabletAction::kQuit) return LoopEnd::kQuit;
    if (action == TabletAction::kClear) return LoopEnd::kClear;
  }
}

}  // namespace ds::tracer
