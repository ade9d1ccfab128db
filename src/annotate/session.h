// What SCRIBE and ARROWS share: the drawing shown as the editor left it, questions in the
// side panel with remembered defaults, a point placed by keys or mouse over a preview,
// and strokes appended to the point list after a capacity check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fonts/stroke_font.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "panel/video_cursor.h"

namespace ds::annotate {

using fonts::Point;
using fonts::Polyline;

// The points the strokes add to the point list: a break before each polyline, carrying
// the pen and the line type in effect at the end of the list.
struct Appended {
  std::vector<Single> x, y;
};
Appended StrokeRecords(const std::vector<Polyline>& strokes, Single brk, Single pen, Single type);

class Session {
 public:
  // The placement point starts at the editor's cursor.
  Session(platform::Machine& machine, SharedBlock& block);

  platform::Machine& m;
  SharedBlock& b;
  Panel panel;
  DrawingPass pass;
  MouseLink mouse;
  Point at;  // the placement point, kept from one item to the next

  // The frame height over `parts`, as a default answer (1 without limits).
  std::string FrameShare(Single parts) const;

  // The screen set up, with layers_behind the other shown layers' working picture on it,
  // the frame and the whole point list drawn, the panel blanked and the title at row 1;
  // the drawing area is kept for the previews.
  void Show(const std::string& title, bool layers_behind = false);

  // `label` and the value at `row`, column 68; the answer at row + 1. Escape: false. An
  // empty answer keeps `value`; otherwise `value` becomes the answer. The value is shown
  // again and the answer row blanked.
  bool AskValue(int row, const std::string& label, std::string& value);

  enum class Placed { kAccepted, kEscape, kDropped };
  // Moves `at` by the cursor keys (STEP a press, Home/End/PgUp/PgDn diagonally) or by the
  // mouse in the editor's pointing modes 1 and 2, drawing `preview(at)` and a small cross over the
  // kept drawing each time, with the position at rows 12 and 13 and STEP at row 2; digits and "."
  // begin a new STEP as in the editor's cursor loop. Enter or the left button accepts, unless a
  // stroke of the preview leaves the limits: then "OUT OF LIMITS" at row 20 and the error tune.
  // Escape returns kEscape (or, when `snap` is set, moves `at` to the nearest stored point and goes
  // on); Backspace returns kDropped. The kept drawing is back on the screen at the end.
  Placed Place(const std::function<std::vector<Polyline>(Point)>& preview, bool snap);

  // Appends the strokes, each after a break with `pen` and the line type in effect at the
  // end of the list, or, when they would not fit in MAXPTS, shows " MAX. LIMIT " and
  // stores nothing (false). The new part is drawn and kept.
  bool Store(const std::vector<Polyline>& strokes, Single pen);

  // The pen in effect at the end of the list (the editor's pen selection ends the list
  // with its pen record, a hatching with the hatch's), as the PEN question's default.
  std::string PenAtEnd();
  // An answer to PEN names a pen of a pen record: a whole number 1 to 16.
  static bool PenAnswer(const std::string& answer);

  // Every point of the strokes lies within the limits.
  bool InsideLimits(const std::vector<Polyline>& strokes) const;

  // RESUMESEL and NEXTMENU for the editor, then MAIN.
  [[noreturn]] void HandBack(Single resumesel, Single nextmenu);

  // The nearest stored point (not a break) to p; p itself when the list is empty.
  Point Nearest(Point p) const;

 private:
  void Keep();
  void Restore();
  // The mouse's move since the last look, in pointing mode 2 its position, in mode 1 its
  // motion counts: true when `at` moved.
  bool FollowMouse();
  void DrawStrokes(const std::vector<Polyline>& strokes, int attr);
  void DrawMarker(Point p, int attr);
  Point FromScreen(int x, int y) const;
  int Height() const;

  std::vector<std::int16_t> kept_;
  bool has_mouse_ = false;
  int mouse_x_ = -1, mouse_y_ = -1;
};

}  // namespace ds::annotate
