#include "figures/stipple.h"

#include <algorithm>
#include <optional>

#include "figures/screens.h"
#include "figures/tally.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace ds {
namespace {

using figures::Polyline;
using figures::Pt;

// The outlines to hatch: the closed polylines of the remembered range.
std::vector<Polyline> RangeOutlines(const SharedBlock& b, int& open) {
  std::vector<Polyline> out;
  open = 0;
  if (b.LASTSTART < 1 || b.LASTEND < b.LASTSTART || b.LASTEND > b.M) return out;
  for (Polyline& pl :
       figures::PolylinesOf(b, static_cast<int>(b.LASTSTART), static_cast<int>(b.LASTEND))) {
    if (pl.closed)
      out.push_back(std::move(pl));
    else
      ++open;
  }
  return out;
}

class Stipple {
 public:
  Stipple(platform::Machine& m, SharedBlock& b) : found_(b), p_(m, b), pass_(p_), b_(b) {}

  void Run() {
    figures::ShowDrawing(p_, pass_, true);
    Restore();
    int open = 0;
    outlines_ = RangeOutlines(b_, open);
    Head();
    if (outlines_.empty() && !PickOutline()) Leave();
    if (open > 0) p_.PrintAt(5, 67, "SKIPPED OPEN " + rt::Digits(static_cast<Single>(open)));
    p_.PrintAt(4, 67, "OUTLINES=" + rt::Digits(static_cast<Single>(outlines_.size())));
    req_.spacing = (b_.XMAX - b_.XMIN) / 50;
    for (;;) {
      if (!AskRequest()) Leave();
      std::vector<std::vector<Pt>> rings;
      for (const Polyline& pl : outlines_) rings.push_back(pl.pts);
      // A spacing so fine that the lines across the outlines' extent outnumber the whole
      // point list is refused before any clipping work.
      const double raw =
          figures::RawLineCount(rings, req_.spacing, req_.angle) * (req_.crossed ? 2 : 1);
      if (raw > b_.MAXPTS) {
        p_.MaxLimit();
        continue;
      }
      const auto lines = Hatch(rings, req_);
      p_.LineClear(12, 12, 67);
      p_.PrintAt(12, 67, "LINES=" + rt::Digits(static_cast<Single>(lines.size())));
      if (lines.empty()) {
        p_.AlertTune();
        continue;
      }
      if (b_.M + HatchEntries(lines.size()) > b_.MAXPTS) {
        p_.MaxLimit();
        continue;
      }
      const int m0 = static_cast<int>(b_.M);
      AppendHatch(b_, lines, req_.pen);
      pass_.DRFROM = static_cast<Single>(m0 + 1);
      pass_.DRTO = b_.M;
      pass_.DRAWMODE = 1;
      pass_.DrawPass();
      Highlight();
      const auto ok = figures::AskOrEscape(p_, 23, 70, " OK? ", 75);
      if (!ok) Leave();
      if (p_.ANS != "N") {
        b_.LASTSTART = static_cast<Single>(m0 + 1);
        b_.LASTEND = b_.M;
        b_.PEN = found_.PEN;
        figures::BackToMain(p_, 6);
      }
      // Refused: the drawing as it was, and the questions again.
      figures::ShowDrawing(p_, pass_, true);
      Restore();
      Head();
      p_.PrintAt(4, 67, "OUTLINES=" + rt::Digits(static_cast<Single>(outlines_.size())));
    }
  }

 private:
  // Everything as found: only an accepted hatching changes the block.
  void Restore() { b_ = found_; }
  [[noreturn]] void Leave() {
    Restore();
    figures::BackToMain(p_, 6);
  }

  void Head() {
    p_.BlankPanel();
    p_.PrintAt(1, 68, "HATCHING");
    p_.PrintAt(24, 67, "(ESC) TO EXIT");
  }

  // The closed polyline the user picks: the cross-hair moves by STEP with the arrow keys
  // and Enter takes the point nearest it; N asks for a point number instead, where Enter
  // alone takes the current point IU.
  bool PickOutline() {
    Single x = b_.XCUR, y = b_.YCUR;
    const Single step = b_.STEP > 0 ? b_.STEP : (b_.XMAX - b_.XMIN) / 100;
    for (;;) {
      p_.LineClear(3, 10, 67);
      p_.PrintAt(3, 67, "PICK OUTLINE");
      p_.PrintAt(4, 67, "ARROWS: MOVE");
      p_.PrintAt(5, 67, "RETURN: PICK");
      p_.PrintAt(6, 67, "N = PT NO.");
      p_.PrintAt(8, 67, message_);
      p_.PrintAt(9, 67, message2_);
      int k = 0;
      for (bool picked = false; !picked;) {
        Cross(x, y, true);
        p_.WaitKey();
        Cross(x, y, false);
        const std::string key = p_.ANSKEY;
        if (key == "\x1b") return false;
        if (key == "\r") {
          k = NearestEntry(b_, x, y);
          picked = true;
        } else if (key == "N" || key == "n") {
          p_.LineClear(3, 10, 67);
          const auto a = figures::AskOrEscape(p_, 3, 67, "PT NO.=", 74);
          if (!a) return false;
          k = a->empty() ? static_cast<int>(b_.IU) : static_cast<int>(p_.ANSVAL);
          picked = true;
        } else if (key.size() == 2 && key[0] == '\0') {
          const auto scan = static_cast<platform::Scan>(static_cast<unsigned char>(key[1]));
          if (scan == platform::Scan::kUp) y += step;
          if (scan == platform::Scan::kDown) y -= step;
          if (scan == platform::Scan::kLeft) x -= step;
          if (scan == platform::Scan::kRight) x += step;
        }
      }
      Polyline pl = figures::PolylineAt(b_, k);
      message_ = message2_ = "";
      if (pl.from == 0) {
        message_ = "NO POINT";
      } else if (!pl.closed) {
        message_ = "OPEN POLYLINE";
        message2_ = "NOT HATCHED";
      } else {
        outlines_.push_back(std::move(pl));
        p_.LineClear(3, 10, 67);
        return true;
      }
      p_.AlertTune();
    }
  }

  // The outlines being hatched, drawn over in the highlight colour.
  void Highlight() {
    std::vector<std::vector<Pt>> rings;
    for (const Polyline& pl : outlines_) rings.push_back(pl.pts);
    DrawUserPolylines(p_, rings, HighlightAttribute(p_.m.screen()));
  }

  // The cross-hair at the user point (x, y): drawn over the screen, or the pixels under it
  // put back.
  void Cross(Single x, Single y, bool show) {
    platform::Screen& s = p_.m.screen();
    const int cx = rt::CInt(std::clamp(ScreenX(b_, x), Single{0}, static_cast<Single>(b_.SCRW)));
    const int cy =
        rt::CInt(std::clamp(ScreenY(b_, y), Single{0}, static_cast<Single>(b_.SCRH - 1)));
    const int x1 = std::max(cx - 8, 0), x2 = std::min(cx + 8, s.width() - 1);
    const int y1 = std::max(cy - 6, 0), y2 = std::min(cy + 6, s.height() - 1);
    if (!show) {
      s.Put(x1, y1, under_, platform::PutAction::kPset);
      return;
    }
    under_ = s.Get(x1, y1, x2, y2);
    const int attr = b_.SCRMODE == 2 ? 1 : 8;
    s.Line(x1, cy, x2, cy, attr);
    s.Line(cx, y1, cx, y2, attr);
  }

  // Spacing, angle, crossing and pen; each value shows in its field, and an empty answer
  // keeps it.
  bool AskRequest() {
    // The line count of the last try stays at row 12 while the questions are asked again.
    p_.LineClear(7, 11, 67);
    p_.LineClear(13, 23, 67);
    auto shown = [](double v) { return rt::Digits(static_cast<Single>(v)); };
    for (;;) {
      const auto s = figures::AskOrEscape(p_, 7, 67, "SPACE=", 73, shown(req_.spacing));
      if (!s) return false;
      // A refused spacing is not kept: the field shows the last good one again.
      const double v = s->empty() ? req_.spacing : p_.ANSVAL;
      if (v > 0) {
        req_.spacing = v;
        break;
      }
      p_.AlertTune();
      p_.LineClear(7, 7, 67);
    }
    const auto a = figures::AskOrEscape(p_, 8, 67, "ANGLE=", 73, shown(req_.angle));
    if (!a) return false;
    if (!a->empty()) req_.angle = p_.ANSVAL;
    const auto c = figures::AskOrEscape(p_, 9, 67, "CROSSED?", 76);
    if (!c) return false;
    req_.crossed = p_.ANS == "Y";
    const auto n = figures::AskOrEscape(p_, 10, 67, "PEN=", 71, shown(req_.pen));
    if (!n) return false;
    // A pen record holds pens 1 to 16; 0 hatches with plain breaks.
    // Clamped before the conversion: a pen of 1E+30 is the last pen, not a wrapped one.
    if (!n->empty()) req_.pen = static_cast<int>(std::clamp(rt::Int(p_.ANSVAL), 0.0f, 16.0f));
    return true;
  }

  const SharedBlock found_;
  Panel p_;
  DrawingPass pass_;
  SharedBlock& b_;
  std::vector<Polyline> outlines_;
  HatchRequest req_;
  std::string message_, message2_;   // why the last pick was refused
  std::vector<std::int16_t> under_;  // the pixels under the cross-hair
};

}  // namespace

std::vector<figures::Segment> Hatch(const std::vector<std::vector<Pt>>& rings,
                                    const HatchRequest& r) {
  auto lines = figures::HatchLines(rings, r.spacing, r.angle);
  if (r.crossed) {
    auto more = figures::HatchLines(rings, r.spacing, r.angle + 90);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

void AppendHatch(SharedBlock& b, const std::vector<figures::Segment>& lines, int pen) {
  auto i = static_cast<std::size_t>(b.M);
  const Single rec_x = pen > 0 ? b.BRK + static_cast<Single>(pen) : b.BRK;
  const Single rec_y = pen > 0 ? b.BRK + 1 : b.BRK;
  for (const figures::Segment& s : lines) {
    ++i;
    b.X[i] = rec_x;
    b.Y[i] = rec_y;
    b.SX[i] = b.SXBRK;
    b.SY[i] = b.SYBRK;
    for (const Pt& q : {s.a, s.b}) {
      ++i;
      b.X[i] = static_cast<Single>(q.x);
      b.Y[i] = static_cast<Single>(q.y);
    }
  }
  b.M = static_cast<Single>(i);
}

int RunStipple(platform::Machine& m, SharedBlock& b) {
  Stipple s(m, b);
  s.Run();
  return 0;
}

}  // namespace ds
