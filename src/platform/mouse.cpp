#include "platform/mouse.h"

#include <algorithm>
#include <cmath>

namespace ds::platform {

namespace {

// The driver keeps its registers 16 bits wide.
int Word(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

}  // namespace

void Mouse::Int33(MouseRegs& r) {
  // Without a driver nothing answers: a reset keeps AX = 0, "not installed".
  if (!present_) return;
  switch (r.ax) {
    case 0: {
      const int height = height_ ? height_() : 200;
      show_count_ = 0;
      min_x_ = 0;
      max_x_ = 639;
      min_y_ = 0;
      max_y_ = std::max(1, height) - 1;
      x_ = (min_x_ + max_x_ + 1) / 2;
      y_ = (min_y_ + max_y_ + 1) / 2;
      motion_x_ = motion_y_ = 0;
      frac_x_ = frac_y_ = 0;
      mickeys_x_ = 8;
      mickeys_y_ = 16;
      hot_x_ = hot_y_ = 0;
      r.ax = -1;
      r.bx = 2;
      break;
    }
    case 1:
      // Show never goes past visible: one show undoes any number of hides only in steps.
      if (show_count_ < 1) ++show_count_;
      break;
    case 2: --show_count_; break;
    case 3:
      r.bx = buttons_ & 3;
      r.cx = x_;
      r.dx = y_;
      break;
    case 4: MoveTo(r.cx, r.dx); break;
    case 7:
      min_x_ = std::min(r.cx, r.dx);
      max_x_ = std::max(r.cx, r.dx);
      MoveTo(x_, y_);
      break;
    case 8:
      min_y_ = std::min(r.cx, r.dx);
      max_y_ = std::max(r.cx, r.dx);
      MoveTo(x_, y_);
      break;
    case 9:
      hot_x_ = r.bx;
      hot_y_ = r.cx;
      cursor_ = mask_;
      break;
    case 11:
      r.cx = Word(motion_x_);
      r.dx = Word(motion_y_);
      motion_x_ = motion_y_ = 0;
      break;
    case 15:
      // A ratio of 0 would divide the host motion by nothing: keep the old one.
      if (r.cx > 0) mickeys_x_ = r.cx;
      if (r.dx > 0) mickeys_y_ = r.dx;
      break;
    default: break;
  }
}

void Mouse::MoveTo(int x, int y) {
  x_ = std::clamp(x, min_x_, max_x_);
  y_ = std::clamp(y, min_y_, max_y_);
}

void Mouse::AddMotion(int dx, int dy) {
  motion_x_ += dx;
  motion_y_ += dy;
}

void Mouse::HostMotion(double dx_px, double dy_px) {
  frac_x_ += dx_px * mickeys_x_ / 8.0;
  frac_y_ += dy_px * mickeys_y_ / 8.0;
  const double whole_x = std::trunc(frac_x_);
  const double whole_y = std::trunc(frac_y_);
  frac_x_ -= whole_x;
  frac_y_ -= whole_y;
  AddMotion(static_cast<int>(whole_x), static_cast<int>(whole_y));
}

}  // namespace ds::platform
