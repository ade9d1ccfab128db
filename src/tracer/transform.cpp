#include "tracer/transform.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "panel/panel.h"
#include "panel/plot_buffer.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace ds::tracer {

namespace {

Single Quotient(Single a, Single d) {
  if (d == 0) throw RunError(ErrorCode::kDivisionByZero, "the frame has no size");
  return a / d;
}

// The nearest 16-bit pixel: a position far off the screen stays far off, without overflow.
Integer Pixel(double v) {
  if (std::isnan(v)) return 32767;
  return static_cast<Integer>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

}  // namespace

Single ToleranceFilter(Single v, Single tol) {
  if (tol == 0 || !std::isfinite(v) || !std::isfinite(tol)) return v;
  // The step as the decimal the user typed (0.001, not the single nearest it), so that
  // whole multiples of it come out as the singles nearest them.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, tol).ptr;
  double step = tol;
  std::from_chars(text, end, step);
  const double q = static_cast<double>(v) / step;
  // The quotient of a value on the grid can come out a few units of the last place of a
  // single away from the whole number; it is taken as that number.
  const double nearest = std::nearbyint(q);
  const double slack = 16 * FLT_EPSILON * std::max(1.0, std::fabs(q));
  const double steps = std::fabs(q - nearest) <= slack ? nearest : std::floor(q);
  return rt::ToSingle(steps * step);
}

void ScaleFactors(SharedBlock& b, FrameFields& f) {
  b.PLOTUPI = rt::Val(b.PlotText(plottxt::kPlotRes));
  b.PUNITX = Quotient(b.PLOTW - f.LLX, b.XMAX - b.XMIN) * b.PLOTUPI;
  b.PUNITY = Quotient(b.PLOTH - f.LLY, b.YMAX - b.YMIN) * b.PLOTUPI;
  f.LLPX = rt::Int(b.PLOTUPI * f.LLX + 0.5f);
  f.LLPY = rt::Int(b.PLOTUPI * f.LLY + 0.5f);
}

void ScreenFactors(SharedBlock& b) {
  b.PPIXX = Quotient(b.PLOTUPI * b.FRAMEW, b.SCRW);
  b.PPIXY = Quotient(b.PLOTUPI * b.FRAMEH, b.SCRH);
}

void GridScale(SharedBlock& b, FrameFields& f) {
  f.GRIDCY = Quotient(b.YMAX - b.YMIN, b.GRIDNY);
  f.GRIDCX = Quotient(b.XMAX - b.XMIN, b.GRIDNX);
  b.SCALEX = Quotient(b.SCRW, b.XMAX - b.XMIN);
  b.SCALEY = Quotient(b.SCRH, b.YMAX - b.YMIN);
}

void CornersFromLimits(SharedBlock& b, FrameFields& f) {
  const Single a = Quotient(b.FRAMEW, b.ZXMAX - b.ZXMIN);
  f.LLX = a * b.XMIN;
  b.PLOTW = a * b.XMAX;
  const Single c = Quotient(b.FRAMEH, b.ZYMAX - b.ZYMIN);
  f.LLY = c * b.YMIN;
  b.PLOTH = c * b.YMAX;
}

void WidenToPaper(SharedBlock& b, FrameFields& f) {
  const Single dx = b.XMAX - b.XMIN;
  const Single dy = b.YMAX - b.YMIN;
  const Single wx = b.PLOTW - f.LLX;
  const Single wy = b.PLOTH - f.LLY;
  b.XMIN = b.XMIN - Quotient(f.LLX, wx) * dx;
  b.XMAX = Quotient(b.FRAMEW - b.PLOTW, wx) * dx + b.XMAX;
  b.YMIN = b.YMIN - Quotient(f.LLY, wy) * dy;
  b.YMAX = Quotient(b.FRAMEH - b.PLOTH, wy) * dy + b.YMAX;
  f.LLX = 0;
  b.PLOTW = b.FRAMEW;
  f.LLY = 0;
  b.PLOTH = b.FRAMEH;
  b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
  b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
  b.ZXMIN = b.XMIN;
  b.ZYMIN = b.YMIN;
  b.ZXMAX = b.XMAX;
  b.ZYMAX = b.YMAX;
}

bool CornersInOrder(const SharedBlock& b, const FrameFields& f) {
  return b.PLOTW > f.LLX && b.PLOTH > f.LLY && f.URUX > f.LLUX && f.URUY > f.LLUY;
}

void TabletToUser(SharedBlock& b, const FrameFields& f, Single tabx, Single taby) {
  const bool calibrating = f.CALMODE == 1;
  const Single x0 = calibrating ? 0 : b.ZXMIN;
  const Single y0 = calibrating ? 0 : b.ZYMIN;
  const Single xu = tabx * b.PLOTUPI;
  const Single yu = taby * b.PLOTUPI;
  b.XCUR = Quotient(xu, b.PUNITX) + x0;
  b.YCUR = Quotient(yu, b.PUNITY) + y0;
}

void UserToScreen(SharedBlock& b) {
  b.IX = Pixel(ScreenX(b, b.XCUR));
  b.IY = Pixel(ScreenY(b, b.YCUR));
}

}  // namespace ds::tracer
