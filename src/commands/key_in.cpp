// I/O K: points typed instead of pointed at, by their coordinates from a chosen index on,
// or as a new line from the cursor by lengths and angles.
#include "commands/key_in.h"

#include <cmath>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// Rounds to the nearest fourth decimal: 2.00006 becomes floor(20000.6 + 0.5) / 10000 = 2.0001.
// Because of the floor, a negative tie goes up, towards zero.
Single FourDecimals(Single v) { return std::floor(v * 10000.0f + 0.5f) / 10000.0f; }

}  // namespace

// The angle is in degrees from the positive X axis, turned to radians by pi/180. From (1, 2),
// length 10 at 90 degrees gives (1, 12).
void PolarStep(Single x0, Single y0, Single length, Single angle_deg, Single& x, Single& y) {
  const double r = static_cast<double>(angle_deg) * 0.01745329252;
  x = static_cast<Single>(static_cast<double>(x0) + static_cast<double>(length) * std::cos(r));
  y = static_cast<Single>(static_cast<double>(y0) + static_cast<double>(length) * std::sin(r));
  // The rounded pi/180 leaves a tiny cosine at 90 degrees; rounding drops it, so an upright line
  // keeps its X.
  x = FourDecimals(x);
  y = FourDecimals(y);
}

void Editor::KeyIn() {
  if (b.X.size() < static_cast<std::size_t>(b.MAXPTS) + 8) b.DimensionPointList();
  const auto at = [](Integer i) { return static_cast<std::size_t>(i); };
  for (;;) {
    panel.Ask(3, 70, "POLAR?     ", 76);
    if (panel.ANS == "Y") {
      // With M = 10, entry 11 takes the break, 12 the cursor's point and 13 the first typed end
      // point.
      b.LOOPI = static_cast<Integer>(b.M + 3);
      KeyInPolar();
      panel.PrintAt(3, 70, b.BLANK);
      return;
    }
    panel.Ask(3, 70, "START=     ", 76);
    const Single start = panel.ANSVAL;
    // M + 1 appends; a higher start would leave unset entries inside the list.
    if (start > b.M + 1 || start < 1) {
      panel.AlertTune();
      continue;
    }
    b.LOOPI = rt::CInt(start);
    break;
  }
  panel.PrintAt(4, 69, b.BLANK + " ");
  for (;;) {
    if (b.LOOPI > b.MAXPTS) {
      panel.MaxLimit();
      break;
    }
    const std::string index = rt::Digits(b.LOOPI);
    panel.PrintAt(3, 70, "X(" + index + ")=?  ");
    panel.PrintAt(4, 69, b.BLANK + " ");
    const bool empty_x = panel.AskAt(4, 69).empty();
    panel.Tone(67, b.SNDLEN);
    if (empty_x) break;
    const Single old_x = b.X[at(b.LOOPI)];
    b.X[at(b.LOOPI)] = panel.ANSVAL;
    panel.PrintAt(4, 69, b.BLANK + " ");
    // Set as soon as an X is accepted, so IoKeyIn clears the screen even when the Y is then left
    // empty.
    b.NEXTMENU = 0;
    panel.PrintAt(3, 70, "Y(" + index + ")=?  ");
    const bool empty_y = panel.AskAt(4, 69).empty();
    panel.Tone(150, b.SNDLEN);
    if (empty_y) {
      // The point is left as it was: an unfinished entry moves nothing.
      b.X[at(b.LOOPI)] = old_x;
      break;
    }
    b.Y[at(b.LOOPI)] = panel.ANSVAL;
    StorePoint();
    ++b.LOOPI;
    panel.PrintAt(4, 69, b.BLANK + " ");
  }
  panel.PrintAt(3, 70, b.BLANK);
  if (b.LOOPI - 1 > b.M) b.M = static_cast<Single>(b.LOOPI - 1);
}

void Editor::KeyInPolar() {
  const auto at = [](Integer i) { return static_cast<std::size_t>(i); };
  const auto m1 = static_cast<std::size_t>(b.M) + 1;
  // A plain break and the cursor's point wait behind the list; the first stored point
  // takes them in.
  if (m1 + 1 < b.X.size()) {
    // M doesn't count these two entries yet, so leaving at the first length prompt keeps the list
    // unchanged.
    b.X[m1] = b.Y[m1] = b.BRK;
    b.X[m1 + 1] = b.XCUR;
    b.Y[m1 + 1] = b.YCUR;
  }
  for (;;) {
    if (b.LOOPI > b.MAXPTS) {
      panel.MaxLimit();
      return;
    }
    panel.PrintAt(3, 70, "LENGTH=?  ");
    panel.PrintAt(4, 70, b.BLANK);
    panel.AskAt(4, 70);
    keyin.KLEN = panel.ANSVAL;
    panel.Tone(67, b.SNDLEN);
    if (!(keyin.KLEN > 0)) return;
    panel.PrintAt(3, 70, "ANGLE =?  ");
    panel.PrintAt(4, 70, b.BLANK);
    panel.AskAt(4, 70);
    const Single angle = panel.ANSVAL;
    panel.Tone(150, b.SNDLEN);
    const std::size_t i = at(b.LOOPI);
    // Each step starts from the entry before it, so the segments chain on from the cursor's point.
    PolarStep(b.X[i - 1], b.Y[i - 1], keyin.KLEN, angle, b.X[i], b.Y[i]);
    StorePoint();
    ++b.LOOPI;
    panel.PrintAt(4, 70, b.BLANK);
  }
}

// Expects the coordinates already in entry LOOPI, then draws the segment that ends there.
void Editor::StorePoint() {
  drawing.DRAWMODE = 1;
  drawing.DRFROM = static_cast<Single>(b.LOOPI - 1);
  drawing.DRTO = static_cast<Single>(b.LOOPI);
  // Overwriting an existing entry leaves M alone; only an entry past the end extends the list.
  if (b.LOOPI > b.M) b.M = static_cast<Single>(b.LOOPI);
  // LOOPI is shared, so it is kept across the pass for the callers, which step it on afterwards.
  keyin.KSAVE = b.LOOPI;
  drawing.DrawPass();
  b.LOOPI = keyin.KSAVE;
  NoteChange("KEY-IN");
}

}  // namespace ds
