// Area and perimeter of the last box or circle, and LENGTH's angle, distance and total.
#include "commands/measure.h"

#include <cmath>

#include "commands/draw_menu.h"
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// A value as the standard number text without its sign column.
std::string Shown(Single v) { return rt::Digits(v); }

}  // namespace

Single MoveAngle(Single dx, Single dy) {
  if (dx == 0) {
    if (dy > 0) return 90;
    if (dy < 0) return 270;
    return 0;
  }
  Single a = rt::ToSingle(std::atan(static_cast<double>(dy / dx)) * 57.29578);
  if (dx * dy < 0) a += 180;
  if (dy < 0) a += 180;
  if (dy == 0 && dx < 0) a += 180;
  return a;
}

void Editor::ShowArea() {
  panel.LineClear(19, 23, 67);
  panel.PrintAt(24, 67, rt::Spaces(13));
  panel.PrintAt(19, 68, "AREA:");
  panel.PrintAt(20, 67, Shown(draw.AREAVAL));
  panel.PrintAt(21, 68, "PERIMETER:");
  panel.PrintAt(22, 67, Shown(draw.PERIM));
  if (b.CMD == "C") {
    panel.PrintAt(23, 68, "RADIUS:");
    panel.PrintAt(24, 67, Shown(draw.RADIUS));
  }
}

void Editor::ShowLength(Single dx, Single dy, Single d, Single total) {
  panel.PrintAt(19, 69, "ANGLE:");
  panel.PrintAt(20, 68, rt::Spaces(13));
  panel.PrintAt(20, 68, rt::FormatUsing("###.###", MoveAngle(dx, dy)));
  panel.PrintAt(21, 67, "  DISTANCE:   ");
  panel.PrintAt(22, 68, rt::Spaces(13));
  panel.PrintAt(22, 67, Shown(d));
  panel.PrintAt(23, 69, "TOTALS:   ");
  panel.PrintAt(24, 67, rt::Spaces(13));
  panel.PrintAt(24, 67, Shown(total));
}

}  // namespace ds
