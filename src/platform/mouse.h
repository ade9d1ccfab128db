// The mouse driver of interrupt 33h: functions 0, 1, 2, 3, 4, 7, 8, 9, 11 and 15 on the
// registers AX, BX, CX, DX, as the programs call it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace ds::platform {

struct MouseRegs {
  int ax = 0, bx = 0, cx = 0, dx = 0;
};

class Mouse {
 public:
  // Whether a driver is installed (the vector at 0000h:00CCh is non-zero).
  bool present() const { return present_; }
  void SetPresent(bool p) { present_ = p; }

  // INT 33h. Function 0 reset (AX = -1 when present, BX buttons), 1 show, 2 hide, 3 state
  // (BX buttons bit 0 left bit 1 right, CX x, DX y), 4 set position, 7 x range, 8 y range,
  // 9 graphics cursor (BX, CX hot spot; the 32-word mask given by SetCursorMask first),
  // 11 motion counts since the last call (CX, DX, signed), 15 mickeys per 8 pixels.
  // Unknown functions leave the registers unchanged.
  void Int33(MouseRegs& r);
  // The 32-word screen and cursor mask that function 9 takes from ES:DX.
  void SetCursorMask(const std::array<std::int16_t, 32>& mask) { mask_ = mask; }

  // Backend side.
  void MoveTo(int x, int y);       // absolute pixel position (clamped to the ranges)
  void AddMotion(int dx, int dy);  // mickeys
  void SetButtons(int buttons) { buttons_ = buttons; }
  // A host pointer move in screen pixels: counted in mickeys at the ratio of function 15.
  void HostMotion(double dx_px, double dy_px);
  // The screen height the reset takes its default vertical range from (200 or 350 lines).
  void SetHeightSource(std::function<int()> height) { height_ = std::move(height); }

  // For backends drawing the pointer.
  bool visible() const { return show_count_ > 0; }
  int x() const { return x_; }
  int y() const { return y_; }
  int hot_x() const { return hot_x_; }
  int hot_y() const { return hot_y_; }
  int buttons() const { return buttons_; }
  const std::array<std::int16_t, 32>& cursor_mask() const { return cursor_; }

 private:
  bool present_ = true;
  int show_count_ = 0;  // the driver's counter: visible when above 0
  int x_ = 320, y_ = 100;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int buttons_ = 0;
  int motion_x_ = 0, motion_y_ = 0;
  int mickeys_x_ = 8, mickeys_y_ = 16;
  int hot_x_ = 0, hot_y_ = 0;
  std::array<std::int16_t, 32> mask_{};
  std::array<std::int16_t, 32> cursor_{};
  double frac_x_ = 0, frac_y_ = 0;  // mickeys not yet whole
  std::function<int()> height_;
};

}  // namespace ds::platform
