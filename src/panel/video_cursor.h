// The fast routines of the cursor loop: the dotted cross-hair drawn straight into display
// memory, the point searches over the raw point-list arrays and the mouse driver call.
// None of them allocates; the searches run over the whole point list on every key.
#pragma once

#include <cstdint>
#include <span>

#include "platform/mouse.h"
#include "platform/screen.h"

namespace ds {

// Inverts the dotted cross-hair through (col, row): one pixel in eight along the row across
// the 528-pixel drawing area, and the column in every fourth row from the top. Mode 2 works
// on B800h; 8 and 9 on A000h plane by plane through the sequencer and graphics-controller
// ports, so a pixel of colour c becomes c XOR 15. Any other mode is treated as mode 2 with
// the plane loop. Two calls with the same arguments restore the screen. The map mask and
// read map are left at plane 0: the caller restores the adapter for the drawing services.
void CrossHair(platform::Screen& screen, int col, int row, int mode);

// The nearest entry to (x0, y0) among indices i..n strictly inside the window
// xlo < x < xhi, ylo < y < yhi: the squared distance is compared with min (the caller
// starts it at BRK); on dist <= min the entry becomes idx and dist the new min, so the later
// index wins a tie. idx and min stay as they were when nothing qualifies. The first index
// is examined even when it lies beyond n; i is left one past the last index examined.
// Differences, squares and the sum are single precision cut toward zero.
void NearestScan(float& min, int& idx, float x0, float y0, int& i, int n, std::span<const float> x,
                 std::span<const float> y, float xlo, float ylo, float xhi, float yhi);
// The same scan with every cut emulated in double arithmetic, whatever the rounding mode:
// the path for a cursor at infinity, and the measure the hardware-rounded scan is held to.
void NearestScanCut(float& min, int& idx, float x0, float y0, int& i, int n,
                    std::span<const float> x, std::span<const float> y, float xlo, float ylo,
                    float xhi, float yhi);

// From index i down to 1: the highest index whose x exceeds v goes to found_x, likewise y to
// found_y; each is searched only while it is 0. Stops once both are found. Index 0 is never
// examined, so i = 0 examines nothing.
void BreakScanBack(int i, std::span<const float> x, std::span<const float> y, float v, int& found_x,
                   int& found_y);

// The first index from i to n with sx = a and sy = b: i becomes that index + 1, or 0 when
// none matches (at once when i > n).
void ScreenPosSearch(int& i, int n, std::int16_t a, std::int16_t b,
                     std::span<const std::int16_t> sx, std::span<const std::int16_t> sy);

// The mouse driver as the programs call it: function m1 with m2, m3 and m4 in the
// registers BX, CX, DX, results back in m1..m4. m4 is the first word of the caller's array:
// functions 9 and 18 take the 32-word cursor mask from it, 12 the word after it, 16 four
// words of it. Without a driver ever seen, function 0 answers m1 = 0, m2 = -1 and calls
// nothing.
class MouseLink {
 public:
  explicit MouseLink(platform::Mouse& mouse) : mouse_(mouse) {}
  // Program start: no driver has been seen yet.
  void LibraryInit() { driver_seen_ = false; }
  void MouseCall(int& m1, int& m2, int& m3, std::span<std::int16_t> m4);
  // The common case of a single fourth value.
  void MouseCall(int& m1, int& m2, int& m3, int& m4);

 private:
  platform::Mouse& mouse_;
  bool driver_seen_ = false;
};

}  // namespace ds
