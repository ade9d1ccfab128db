// ARROWS: dimensions between two points of the drawing, with arrowheads and the measured
// distance in stroke text.
#include <cmath>

#include "annotate/annotate.h"
#include "annotate/dimension.h"
#include "annotate/session.h"
#include "platform/runtime.h"

namespace ds {

namespace {

using annotate::Session;

struct Arrows {
  explicit Arrows(platform::Machine& m, SharedBlock& b) : s(m, b) {}
  Session s;
  std::string decimals = "2", height, head, kind = "H", closed = "O", pen, unit;

  bool AskStyle() {
    for (;;) {
      if (!s.AskValue(3, "DECIMALS", decimals) || !s.AskValue(5, "TEXT HT", height) ||
          !s.AskValue(7, "ARROW", head) || !s.AskValue(9, "HEAD O/C", closed) ||
          !s.AskValue(11, "PEN", pen) || !s.AskValue(14, "UNIT", unit))
        return false;
      const Single d = rt::Val(decimals);
      if (d >= 0 && d <= 6 && d == std::floor(d) && rt::Val(height) > 0 && rt::Val(head) > 0 &&
          (closed[0] == 'O' || closed[0] == 'C' || closed[0] == 'o' || closed[0] == 'c') &&
          Session::PenAnswer(pen))
        return true;
      s.panel.AlertTune();
    }
  }

  annotate::DimStyle Style() const {
    annotate::DimStyle d;
    d.head = rt::Val(head);
    d.head_kind =
        closed[0] == 'C' || closed[0] == 'c' ? annotate::Head::kClosed : annotate::Head::kOpen;
    d.decimals = static_cast<int>(rt::Val(decimals));
    d.unit = unit;
    d.text.height = rt::Val(height);
    return d;
  }

  // The placement named at row 19 and its keys: Escape snaps to the nearest point while
  // a point is picked and leaves while the line is placed.
  void Say(const std::string& what, bool escape_snaps) {
    s.panel.LineClear(19, 23, 67);
    s.panel.PrintAt(19, 68, what);
    s.panel.PrintAt(21, 68, "RETURN:ACCEPT");
    s.panel.PrintAt(22, 68, escape_snaps ? "ESC:  NEAREST" : "ESC:  EXIT");
    s.panel.PrintAt(23, 68, "BKSP: DROP");
  }

  // One dimension: false when the user leaves.
  bool OneDimension() {
    // The last label stays at row 19 until the next pick.
    s.panel.LineClear(16, 18, 67);
    s.panel.LineClear(20, 23, 67);
    std::string k = kind;
    for (;;) {
      if (!s.AskValue(16, "H/V/A", k)) return false;
      if (annotate::KindFromLetter(k[0])) break;
      s.panel.AlertTune();
    }
    kind = k;
    const annotate::DimKind dk = *annotate::KindFromLetter(kind[0]);
    const annotate::DimStyle style = Style();
    auto none = [](fonts::Point) { return std::vector<fonts::Polyline>{}; };
    Say("FIRST POINT", true);
    if (s.Place(none, true) != Session::Placed::kAccepted) return true;
    const fonts::Point a = s.at;
    auto from_a = [&](fonts::Point p) { return std::vector<fonts::Polyline>{{a, p}}; };
    Say("SECOND POINT", true);
    if (s.Place(from_a, true) != Session::Placed::kAccepted) return true;
    const fonts::Point b = s.at;
    auto dimension = [&](fonts::Point p) {
      const auto d = annotate::MakeDimension(a, b, p, dk, style);
      return d ? d->All() : std::vector<fonts::Polyline>{};
    };
    Say("PLACE LINE", false);
    const Session::Placed placed = s.Place(dimension, false);
    if (placed == Session::Placed::kEscape) return false;
    if (placed != Session::Placed::kAccepted) return true;
    const auto d = annotate::MakeDimension(a, b, s.at, dk, style);
    s.panel.LineClear(19, 23, 67);
    if (!d) {
      s.panel.AlertTune();
      return true;
    }
    if (s.Store(d->All(), rt::Val(pen))) s.panel.PrintAt(19, 68, d->label.substr(0, 13));
    return true;
  }
};

}  // namespace

int RunArrows(platform::Machine& m, SharedBlock& b) {
  Arrows w(m, b);
  w.height = w.head = w.s.FrameShare(50);
  w.pen = w.s.PenAtEnd();
  w.s.Show("DIMENSION");
  if (w.AskStyle()) {
    while (w.OneDimension()) {
    }
  }
  // The ADOP entry with a redraw: a menu switch alone would show ADOP over a cleared
  // drawing area.
  w.s.HandBack(11, 0);
}

}  // namespace ds
