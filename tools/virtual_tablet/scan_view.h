// A scanned drawing as the tablet's surface: the page's pixels and resolution, the window's
// view of it (zoom about a point, pan, fit), the levelling turn, and the handler that turns
// the window's input into the puck. Plain code with no window, so tests feed it events.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tablet_device.h"

namespace vtablet {

struct Point {
  double x = 0, y = 0;
};

// Image pixels run from the top-left corner with y down; inches from the lower-left, y up.
struct Page {
  int width_px = 0, height_px = 0;
  double dpi = 300;
  Point Inches(Point px) const { return {px.x / dpi, (height_px - px.y) / dpi}; }
};

// Turns reported positions by minus the angle of a line marked on a crooked scan, about the
// page's centre, then shifts them so the whole turned page keeps positive positions (the
// fixed-width record formats have no sign).
class Levelling {
 public:
  // The line through a and b (inches) becomes level; a line drawn right to left means the
  // same. False, and nothing changes, when the points coincide.
  bool Set(const Page& page, Point a, Point b);
  void Clear() { *this = Levelling(); }
  double angle_deg() const;
  bool on() const { return angle_ != 0; }
  Point Apply(Point inches) const;

 private:
  Point Turn(Point p) const;
  double angle_ = 0;  // radians
  Point centre_, shift_;
};

// The window's view of the page: window pixel = (image pixel - origin) × zoom.
class View {
 public:
  // The whole page, centred in an area of w × h window pixels.
  void Fit(const Page& page, int w, int h);
  Point ToImage(Point window) const;
  Point ToWindow(Point image) const;
  // The image point under `window` stays under it.
  void ZoomAbout(Point window, double factor);
  // The page follows a drag of (dx, dy) window pixels.
  void Pan(double dx, double dy);
  double zoom() const { return zoom_; }

 private:
  double zoom_ = 1;
  Point origin_;
};

enum class ScanInput {
  kMotion,    // the pointer at a window position
  kPointAt,   // the pointer at an image position (the events file)
  kPress,     // puck button `button` (1, 2, 4) goes down
  kRelease,   // and up
  kPanPress,  // a drag that pans begins at a window position
  kPanRelease,
  kWheel,  // `steps` notches about the pointer, up to zoom in
  kKey,
  kResize,  // the view area is now `width` × `height`
};

enum class ScanKey { kLeft, kRight, kUp, kDown, kHome, kLevel, kClearLevel, kEscape };

struct ScanEvent {
  ScanInput kind = ScanInput::kMotion;
  Point at;
  int button = 0;
  int steps = 0;
  ScanKey key = ScanKey::kHome;
  int width = 0, height = 0;
};

class ScanView {
 public:
  // The view is fitted to an area of w × h window pixels.
  ScanView(const Page& page, int w, int h);

  // Takes one event. A button going down or up gives the record to queue, so that no press
  // is lost however short; while a levelling line is marked, button #1 marks and sends
  // nothing.
  std::optional<Step> Handle(const ScanEvent& e);
  // The puck now: the pointer in inches, levelled, and the button held (#1 before #2 before #4).
  Step Puck() const;
  // Zoom, the puck's position in inches and the button, the turn, and what levelling asks.
  std::string Status() const;

  const Page& page() const { return page_; }
  const View& view() const { return view_; }
  Point pointer() const { return pointer_; }  // image pixels
  const std::vector<Point>& marks() const { return marks_; }
  bool marking() const { return marking_; }
  const Levelling& levelling() const { return level_; }

 private:
  void PointerAt(Point image);

  Page page_;
  View view_;
  int w_, h_;
  Point pointer_;
  int held_ = 0;  // bits of the puck buttons 1, 2, 4
  bool panning_ = false;
  Point pan_from_;
  bool marking_ = false;
  bool mark_held_ = false;
  std::vector<Point> marks_;  // image pixels of the levelling line
  Levelling level_;
};

}  // namespace vtablet
