#include "panel/video_cursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>

namespace ds {

namespace {

constexpr std::uint16_t kEgaSegment = 0xA000;
constexpr std::uint16_t kCgaSegment = 0xB800;
constexpr std::uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
constexpr std::uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
constexpr std::uint8_t kMapMask = 2, kReadMap = 4;
constexpr int kRowBytes = 80;
constexpr int kDrawingBytes = 66;  // the 528 pixels of the drawing area
constexpr int kOddBank = 8192;

void XorByte(platform::Screen& s, std::uint16_t segment, int offset, std::uint8_t mask) {
  const auto at = static_cast<std::uint16_t>(offset);
  s.Poke(segment, at, static_cast<std::uint8_t>(s.Peek(segment, at) ^ mask));
}

// f, or the single next to it on the side of zero when step is set (sign and magnitude:
// one step down of the magnitude bits). Branch-free: which way the cut goes is as good as
// random from one entry to the next.
float StepTowardZero(float f, bool step) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) - static_cast<std::uint32_t>(step));
}

// A double narrowed to a single by cutting toward zero, as the routine's arithmetic does;
// beyond the range it stays at the largest single rather than becoming infinite.
float CutToSingle(double v) {
  if (std::fabs(v) > static_cast<double>(FLT_MAX))
    return std::copysign(FLT_MAX, static_cast<float>(v));
  const float f = static_cast<float>(v);
  return StepTowardZero(f, std::fabs(static_cast<double>(f)) > std::fabs(v));
}

// a + b cut toward zero. The double sum can itself be rounded when the exponents lie far
// apart, so the exact remainder decides which way the single went.
float CutSum(float a, float b) {
  const double da = a, db = b;
  const double s = da + db;
  const double bb = s - da;
  const double err = (da - (s - bb)) + (db - bb);  // a + b == s + err exactly
  if (std::fabs(s) > static_cast<double>(FLT_MAX)) return CutToSingle(s);
  const float f = static_cast<float>(s);
  const double over = (static_cast<double>(f) - s) - err;  // sign of f - (a + b)
  // s == 0 gives f == 0 and over == 0: no step.
  return StepTowardZero(f, (s > 0) ? (over > 0) : (over < 0 && s < 0));
}

// A product of two singles is exact in a double, so one cut suffices.
float CutProduct(float a, float b) { return CutToSingle(static_cast<double>(a) * b); }

// Comparisons against the window: a zero value counts as below a zero bound.
bool ValueBelow(float v, float bound) { return (v == 0 && bound == 0) || v < bound; }
bool BoundBelow(float bound, float v) { return bound < v && !(v == 0 && bound == 0); }

}  // namespace

void CrossHair(platform::Screen& screen, int col, int row, int mode) {
  if (col < 0 || row < 0) return;  // nothing of the pattern lies off the top or left
  std::uint16_t segment = kCgaSegment;
  int end = kOddBank;
  bool planes = true;
  switch (mode) {
    case 9:
      segment = kEgaSegment;
      end = 27920;
      break;
    case 8:
      segment = kEgaSegment;
      end = 16384;
      break;
    case 2: planes = false; break;
    default: break;
  }
  const bool interleaved = segment == kCgaSegment;
  // The two-colour buffer keeps even rows from byte 0 and odd rows from 8192.
  const int row_start =
      interleaved ? (row / 2) * kRowBytes + (row % 2 == 1 ? kOddBank : 0) : row * kRowBytes;
  const int column_step = interleaved ? 2 * kRowBytes : 4 * kRowBytes;  // four screen rows
  const auto bit = static_cast<std::uint8_t>(0x80u >> (col % 8));

  if (planes) {
    screen.Out(kSeqIndex, kMapMask);
    screen.Out(kGcIndex, kReadMap);
  }
  for (int p = planes ? 3 : 0; p >= 0; --p) {
    if (planes) {
      screen.Out(kGcData, static_cast<std::uint8_t>(p));
      screen.Out(kSeqData, static_cast<std::uint8_t>(1u << p));
    }
    for (int i = 0; i < kDrawingBytes; ++i) XorByte(screen, segment, row_start + i, 0x80);
    for (int offset = col / 8; offset < end; offset += column_step)
      XorByte(screen, segment, offset, bit);
  }
}

void NearestScanCut(float& min, int& idx, float x0, float y0, int& i, int n,
                    std::span<const float> x, std::span<const float> y, float xlo, float ylo,
                    float xhi, float yhi) {
  const int size = static_cast<int>(std::min(x.size(), y.size()));
  // The body runs at least once, but never reads outside the arrays.
  const int last = std::min(n, size - 1);
  do {
    if (i >= 0 && i < size) {
      const auto k = static_cast<std::size_t>(i);
      const float xi = x[k];
      const float yi = y[k];
      if (BoundBelow(xlo, xi) && ValueBelow(xi, xhi) && BoundBelow(ylo, yi) &&
          ValueBelow(yi, yhi)) {
        const float dx = std::fabs(CutSum(xi, -x0));
        const float dy = std::fabs(CutSum(yi, -y0));
        const float dist = CutSum(CutProduct(dx, dx), CutProduct(dy, dy));
        if (dist <= min) {
          idx = i;
          min = dist;
        }
      }
    }
    ++i;
  } while (i <= last);
}

void NearestScan(float& min, int& idx, float x0, float y0, int& i, int n, std::span<const float> x,
                 std::span<const float> y, float xlo, float ylo, float xhi, float yhi) {
  // With the hardware cutting toward zero, plain single arithmetic is the routine's own:
  // an overflow stays at the largest single. Only an infinite cursor differs (infinity
  // minus a value is exact, not an overflow), and it takes the emulated path.
  if (!std::isfinite(x0) || !std::isfinite(y0)) {
    NearestScanCut(min, idx, x0, y0, i, n, x, y, xlo, ylo, xhi, yhi);
    return;
  }
  const int size = static_cast<int>(std::min(x.size(), y.size()));
  const int first = i;
  const int last = std::min(n, size - 1);
  const float* px = x.data();
  const float* py = y.data();
  float best = min;
  int at = idx;
  const int saved = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  auto examine = [&](int k) {
    const float xi = px[k];
    const float yi = py[k];
    const bool inside = xlo < xi && (xi < xhi || (xi == 0 && xhi == 0)) && ylo < yi &&
                        (yi < yhi || (yi == 0 && yhi == 0));
    const float dx = std::fabs(xi - x0);
    const float dy = std::fabs(yi - y0);
    const float dist = dx * dx + dy * dy;
    if (inside && dist <= best) {
      at = k;
      best = dist;
    }
  };
  // The body runs at least once, but never reads outside the arrays.
  if (first >= 0 && first < size) examine(first);
  for (int k = std::max(first + 1, 0); k <= last; ++k) examine(k);
  std::fesetround(saved);
  min = best;
  idx = at;
  i = std::max(first, last) + 1;
}

void BreakScanBack(int i, std::span<const float> x, std::span<const float> y, float v, int& found_x,
                   int& found_y) {
  const int size = static_cast<int>(std::min(x.size(), y.size()));
  for (int k = std::min(i, size - 1); k >= 1; --k) {
    const auto at = static_cast<std::size_t>(k);
    if (found_x == 0 && x[at] > v) found_x = k;
    if (found_y == 0 && y[at] > v) found_y = k;
    if (found_x != 0 && found_y != 0) return;
  }
}

void ScreenPosSearch(int& i, int n, std::int16_t a, std::int16_t b,
                     std::span<const std::int16_t> sx, std::span<const std::int16_t> sy) {
  const int last = std::min(n, static_cast<int>(std::min(sx.size(), sy.size())) - 1);
  for (int k = std::max(i, 0); k <= last; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (sx[at] == a && sy[at] == b) {
      i = k + 1;
      return;
    }
  }
  i = 0;
}

void MouseLink::MouseCall(int& m1, int& m2, int& m3, std::span<std::int16_t> m4) {
  if (m1 == 0 && !driver_seen_ && !mouse_.present()) {
    m1 = 0;
    m2 = -1;
    return;
  }
  driver_seen_ = true;
  const int function = m1;
  auto word = [&](std::size_t k) { return k < m4.size() ? static_cast<int>(m4[k]) : 0; };
  platform::MouseRegs r{m1, m2, m3, word(0)};
  switch (function) {
    case 9:
    case 18: {
      std::array<std::int16_t, 32> mask{};
      std::copy_n(m4.begin(), std::min(m4.size(), mask.size()), mask.begin());
      mouse_.SetCursorMask(mask);
      break;
    }
    case 12: r.dx = word(1); break;
    case 16:
      r.cx = word(0);
      r.dx = word(1);
      break;
    default: break;
  }
  mouse_.Int33(r);
  auto narrow = [](int v) { return static_cast<int>(static_cast<std::int16_t>(v)); };
  m1 = narrow(r.ax);
  m2 = narrow(r.bx);
  m3 = narrow(r.cx);
  if (function != 9 && function != 12 && function != 16 && !m4.empty())
    m4[0] = static_cast<std::int16_t>(r.dx);
}

void MouseLink::MouseCall(int& m1, int& m2, int& m3, int& m4) {
  std::array<std::int16_t, 1> word{static_cast<std::int16_t>(m4)};
  MouseCall(m1, m2, m3, word);
  m4 = word[0];
}

}  // namespace ds
