/*
 * Turns window input into the position and button of a puck on a scanned page. ScanView::Handle
 * takes each event and changes the view, the pointer or the levelling line; a change of the held
 * buttons also returns a record. The pointer is kept in image pixels, and Puck converts it to
 * inches and then applies the levelling turn. Events that change the view work from the pointer's
 * window position taken before the change, so the mouse and the page stay in step.
 */
#include "scan_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vtablet {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 64;

// An unknown button gives no bit, so pressing it leaves the held set unchanged and sends nothing.
int Bit(int button) { return button == 1 ? 1 : button == 2 ? 2 : button == 4 ? 4 : 0; }

}  // namespace

bool Levelling::Set(const Page& page, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return false;
  // Folds the direction into the range above -90 up to and including 90 degrees, so the order of
  // the two points does not matter: a line at 170 degrees becomes -10, and one at -90 becomes 90.
  double angle = std::atan2(dy, dx);
  if (angle > std::numbers::pi / 2) angle -= std::numbers::pi;
  if (angle <= -std::numbers::pi / 2) angle += std::numbers::pi;
  angle_ = angle;
  centre_ = {page.width_px / page.dpi / 2, page.height_px / page.dpi / 2};
  shift_ = {};
  // The lowest turned corner sets the shift. An 8.5 × 11 inch page turned by 90 degrees about
  // (4.25, 5.5) has its minimum at (-1.25, 1.25), so the shift (1.25, -1.25) brings it back to
  // zero.
  double min_x = INFINITY, min_y = INFINITY;
  for (const Point corner : {Point{0, 0}, Point{2 * centre_.x, 0}, Point{0, 2 * centre_.y},
                             Point{2 * centre_.x, 2 * centre_.y}}) {
    const Point t = Turn(corner);
    min_x = std::min(min_x, t.x), min_y = std::min(min_y, t.y);
  }
  shift_ = {-min_x, -min_y};
  return true;
}

double Levelling::angle_deg() const { return angle_ * 180 / std::numbers::pi; }

// Rotates about the centre without the shift, because Set needs the bare turn to work the shift
// out.
Point Levelling::Turn(Point p) const {
  const double c = std::cos(-angle_), s = std::sin(-angle_);
  const double x = p.x - centre_.x, y = p.y - centre_.y;
  return {c * x - s * y + centre_.x, s * x + c * y + centre_.y};
}

Point Levelling::Apply(Point inches) const {
  if (!on()) return inches;
  const Point t = Turn(inches);
  return {t.x + shift_.x, t.y + shift_.y};
}

void View::Fit(const Page& page, int w, int h) {
  if (page.width_px <= 0 || page.height_px <= 0 || w <= 0 || h <= 0) return;
  // The smaller ratio lets both sides fit. A 3000 × 2000 page in 600 × 500 gets zoom 0.2 and
  // origin (0, -250), which leaves 50 window pixels free above and below.
  zoom_ = std::min(static_cast<double>(w) / page.width_px, static_cast<double>(h) / page.height_px);
  origin_ = {(page.width_px - w / zoom_) / 2, (page.height_px - h / zoom_) / 2};
}

Point View::ToImage(Point window) const {
  return {origin_.x + window.x / zoom_, origin_.y + window.y / zoom_};
}

Point View::ToWindow(Point image) const {
  return {(image.x - origin_.x) * zoom_, (image.y - origin_.y) * zoom_};
}

void View::ZoomAbout(Point window, double factor) {
  const Point fixed = ToImage(window);
  // The zoom is clamped before the origin is worked out from it, so the fixed point holds at the
  // limits too.
  zoom_ = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
  origin_ = {fixed.x - window.x / zoom_, fixed.y - window.y / zoom_};
}

// Window distances shrink by the zoom: at 0.2, a drag of 10 pixels moves the origin by 50 image
// pixels, against the drag.
void View::Pan(double dx, double dy) { origin_.x -= dx / zoom_, origin_.y -= dy / zoom_; }

ScanView::ScanView(const Page& page, int w, int h) : page_(page), w_(w), h_(h) {
  view_.Fit(page_, w_, h_);
  pointer_ = {page_.width_px / 2.0, page_.height_px / 2.0};
}

void ScanView::PointerAt(Point image) {
  pointer_ = {std::clamp(image.x, 0.0, static_cast<double>(page_.width_px)),
              std::clamp(image.y, 0.0, static_cast<double>(page_.height_px))};
}

std::optional<Step> ScanView::Handle(const ScanEvent& e) {
  // The mouse stays where it is on the screen while the view changes under it.
  const Point on_screen = view_.ToWindow(pointer_);
  switch (e.kind) {
    case ScanInput::kMotion:
      // During a pan the pointer is left alone: the page moves with the mouse, so the same image
      // point stays under it. Each motion pans only by the distance since the last one.
      if (panning_) {
        view_.Pan(e.at.x - pan_from_.x, e.at.y - pan_from_.y);
        pan_from_ = e.at;
      } else {
        PointerAt(view_.ToImage(e.at));
      }
      break;
    case ScanInput::kPointAt: PointerAt(e.at); break;
    case ScanInput::kPress:
    case ScanInput::kRelease: {
      const bool down = e.kind == ScanInput::kPress;
      if (e.button == 1 && down && marking_) {
        marks_.push_back(pointer_);
        mark_held_ = true;
        if (marks_.size() == 2) {
          marking_ = false;
          // The marks are converted without the current levelling, so a new line replaces the old
          // turn and does not add to it. If both marks coincide they are dropped and the earlier
          // turn stays.
          if (!level_.Set(page_, page_.Inches(marks_[0]), page_.Inches(marks_[1]))) marks_.clear();
        }
        break;
      }
      // Swallows the release that belongs to a marking press. It tests mark_held_ and not
      // marking_, which the second mark has already cleared by the time its button comes up.
      if (e.button == 1 && !down && mark_held_) {
        mark_held_ = false;
        break;
      }
      const int before = held_;
      held_ = down ? held_ | Bit(e.button) : held_ & ~Bit(e.button);
      // A repeated press or a stray release changes no bit and gives no record. The record carries
      // the winning button, so pressing #2 while #1 is held still reports #1.
      if (held_ != before) return Puck();
      break;
    }
    case ScanInput::kPanPress:
      panning_ = true;
      pan_from_ = e.at;
      break;
    case ScanInput::kPanRelease: panning_ = false; break;
    // Steps multiply: three notches give 1.25³, about 1.95, and negative steps zoom out. The
    // pointer needs no update, as its image point is the one held fixed.
    case ScanInput::kWheel: view_.ZoomAbout(on_screen, std::pow(kZoomStep, e.steps)); break;
    case ScanInput::kResize:
      w_ = e.width, h_ = e.height;
      // A resize fits the whole page again and drops the user's zoom and pan.
      view_.Fit(page_, w_, h_);
      PointerAt(view_.ToImage(on_screen));
      break;
    case ScanInput::kKey:
      switch (e.key) {
        // A positive distance moves the page right and so shows more of its left side; each key
        // press moves an eighth of the area.
        case ScanKey::kLeft: view_.Pan(w_ / 8.0, 0); break;
        case ScanKey::kRight: view_.Pan(-w_ / 8.0, 0); break;
        case ScanKey::kUp: view_.Pan(0, h_ / 8.0); break;
        case ScanKey::kDown: view_.Pan(0, -h_ / 8.0); break;
        case ScanKey::kHome: view_.Fit(page_, w_, h_); break;
        case ScanKey::kLevel:
          marking_ = true;
          marks_.clear();
          break;
        case ScanKey::kClearLevel:
          level_.Clear();
          marks_.clear();
          marking_ = false;
          break;
        case ScanKey::kEscape:
          // Only an unfinished line loses its marks; those of a finished line stay, and so does
          // the turn.
          if (marking_) marks_.clear();
          marking_ = false;
          break;
      }
      // A pan or fit by key moves the page under a mouse that stays still.
      if (e.key != ScanKey::kLevel && e.key != ScanKey::kClearLevel && e.key != ScanKey::kEscape)
        PointerAt(view_.ToImage(on_screen));
      break;
  }
  return std::nullopt;
}

Step ScanView::Puck() const {
  const Point in = level_.Apply(page_.Inches(pointer_));
  Step s;
  s.x = in.x, s.y = in.y;
  s.button = (held_ & 1) != 0 ? 1 : (held_ & 2) != 0 ? 2 : (held_ & 4) != 0 ? 4 : 0;
  return s;
}

std::string ScanView::Status() const {
  // Built from the same Puck that makes the records, so the inches shown already include the
  // levelling.
  const Step s = Puck();
  char text[160];
  std::snprintf(text, sizeof text, "zoom %.0f%%  x %.3f in  y %.3f in  button %s",
                view_.zoom() * 100, s.x, s.y,
                s.button == 0   ? "-"
                : s.button == 1 ? "#1"
                : s.button == 2 ? "#2"
                                : "#4");
  std::string line = text;
  if (level_.on()) {
    std::snprintf(text, sizeof text, "  levelled %.2f deg", level_.angle_deg());
    line += text;
  }
  if (marking_)
    line += marks_.empty() ? "  LEVEL: click a point of a level line"
                           : "  LEVEL: click a second point of the line";
  return line;
}

}  // namespace vtablet
