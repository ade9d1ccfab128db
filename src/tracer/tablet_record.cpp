/*
 * Turns the bytes of one tablet record into a position in inches and a button. ParseRecordFields
 * cuts out the x, y and button text as the format lays it out, NumberOnly vets the two position
 * slices, DeviceNumber reads them, and Finish scales them and checks their range.
 * ParseTabletRecord adds the axis test on top. No state is kept between calls, and a refused
 * record comes back as an empty optional.
 */
#include "tracer/tablet_record.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <string>

namespace ds::tracer {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// len characters from position pos (1-based); the caller has checked that they exist.
std::string_view Mid(std::string_view s, std::size_t pos, std::size_t len) {
  return s.substr(pos - 1, len);
}

// A position slice holds a number and nothing else (blanks aside).
bool NumberOnly(std::string_view s) {
  // An empty or blank slice and a lone sign pass as well; DeviceNumber then reads them as 0. A
  // sign after the first digit fails.
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  blanks();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ' || IsDigit(c)) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return true;
}

// A value a single can hold; beyond that the record is not a tablet's.
bool Fits(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

std::optional<TabletRecord> Finish(double tabscale, double x, double y, double button) {
  const double tx = tabscale * x, ty = tabscale * y;
  // Tested before the casts, because converting a double outside a single's range is undefined.
  if (!Fits(tx) || !Fits(ty) || !Fits(button)) return std::nullopt;
  TabletRecord r;
  r.TABX = static_cast<Single>(tx);
  r.TABY = static_cast<Single>(ty);
  r.BUTTON = static_cast<Single>(button);
  return r;
}

// The comma-separated fields of a line; nothing when there are not exactly n.
std::optional<std::array<std::string_view, 4>> Fields(std::string_view line, std::size_t n) {
  std::array<std::string_view, 4> out{};
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // Checked before the write, so out is not overrun as long as n is at most 4. With n = 3,
    // "1,2,3," is refused: the empty text after the last comma counts as a fourth field.
    if (count == n) return std::nullopt;
    out[count++] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count != n) return std::nullopt;
  return out;
}

}  // namespace

std::optional<TabletFormat> FormatFromNumber(Single n) {
  const long k = std::lround(n);
  // lround takes halves away from zero, so 2.5 gives format 3 and 5.5 is refused.
  if (!std::isfinite(n) || k < 1 || k > 5) return std::nullopt;
  return static_cast<TabletFormat>(k);
}

bool ReadsOneField(TabletFormat f) { return f == TabletFormat::k1 || f == TabletFormat::k3; }

double DeviceNumber(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  std::size_t i = 0;
  double sign = 1;
  if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) sign = kept[i++] == '-' ? -1 : 1;
  double value = 0;
  double scale = 0;  // 0 before the point, then the weight of the next digit
  for (; i < kept.size(); ++i) {
    const char c = kept[i];
    // "12.5" builds 1, then 12, then 12 + 0.1 * 5. A second point finds scale already set and ends
    // the number, so "1.2.3" reads as 1.2.
    if (c == '.' && scale == 0) {
      scale = 0.1;
      continue;
    }
    if (!IsDigit(c)) break;
    if (scale == 0) {
      value = value * 10 + (c - '0');
    } else {
      value += scale * (c - '0');
      scale /= 10;
    }
  }
  return sign * value;
}

bool OnAxis(const TabletRecord& r) { return r.TABX == 0 || r.TABY == 0; }

// An empty result means either a misfit or an axis position; a caller that must tell them apart
// uses ParseRecordFields and OnAxis itself.
std::optional<TabletRecord> ParseTabletRecord(TabletFormat format, std::string_view record,
                                              Single tabscale) {
  auto r = ParseRecordFields(format, record, tabscale);
  if (r && OnAxis(*r)) return std::nullopt;
  return r;
}

std::optional<TabletRecord> ParseRecordFields(TabletFormat format, std::string_view a,
                                              Single tabscale) {
  if (a.size() > kRecordMax) return std::nullopt;
  const double scale = tabscale;
  switch (format) {
    case TabletFormat::k1: {
      if (a.size() < 13) return std::nullopt;
      // With tabscale 0.001, "4001234005678" gives x 1.234, y 5.678 and button 1. Characters after
      // the 13th are ignored.
      const std::string_view xs = Mid(a, 2, 6), ys = Mid(a, 8, 6);
      if (!NumberOnly(xs) || !NumberOnly(ys)) return std::nullopt;
      const char first = a[0];
      const double button = first == '4' ? 1 : first == 'D' ? 2 : first == 'd' ? 4 : 0;
      return Finish(scale, DeviceNumber(xs), DeviceNumber(ys), button);
    }
    case TabletFormat::k2:
    case TabletFormat::k5: {
      const auto f = Fields(a, format == TabletFormat::k2 ? 3 : 4);
      // The button field is not vetted: text without a leading number reads as button 0.
      if (!f || !NumberOnly((*f)[0]) || !NumberOnly((*f)[1])) return std::nullopt;
      return Finish(scale, DeviceNumber((*f)[0]), DeviceNumber((*f)[1]), DeviceNumber((*f)[2]));
    }
    case TabletFormat::k3: {
      if (a.size() < 2) return std::nullopt;
      // o counts the characters before x: 0 in "01234 05678", 1 in "101234 05678", 2 in "1 01234
      // 05678". Without any there is no button character.
      const std::size_t o = (a.size() > 11 ? 1 : 0) + (a[1] == ' ' ? 1 : 0);
      if (a.size() < o + 11) return std::nullopt;
      const std::string_view xs = Mid(a, o + 1, 5), ys = Mid(a, o + 7, 5);
      if (!NumberOnly(xs) || !NumberOnly(ys)) return std::nullopt;
      const double button = o != 0 ? DeviceNumber(a.substr(0, 1)) : 0;
      return Finish(scale, DeviceNumber(xs), DeviceNumber(ys), button);
    }
    case TabletFormat::k4: {
      if (!a.empty() && a[0] == '\n') a.remove_prefix(1);
      // Compared in single precision: a scale of exactly 0.001 keeps five-digit counts.
      const std::size_t w = tabscale > 0.001f ? 1 : 0;
      // w = 1 shortens both counts by a digit: "01234,05678,1" needs 13 characters, "1234,5678,1"
      // needs 11. The separators are skipped by position, not checked.
      if (a.size() < 13 - 2 * w) return std::nullopt;
      const std::string_view xs = Mid(a, 1, 5 - w), ys = Mid(a, 7 - w, 5 - w);
      if (!NumberOnly(xs) || !NumberOnly(ys)) return std::nullopt;
      return Finish(scale, DeviceNumber(xs), DeviceNumber(ys), DeviceNumber(Mid(a, 13 - 2 * w, 1)));
    }
  }
  return std::nullopt;
}

}  // namespace ds::tracer
