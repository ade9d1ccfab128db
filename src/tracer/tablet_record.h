// Tablet records: how each of the five formats is read off the line and taken apart into a
// position in inches and a button. The parser is a pure function of the record's bytes so
// that it can be tested by tables and fuzzed; the reading from the port is in tablet.cpp.
#pragma once

#include <optional>
#include <string_view>

#include "shared/shared_block.h"

namespace ds::tracer {

// 1: one field "Bxxxxxxyyyyyy" (B = '4', 'D' or 'd'); 2: "x,y,b"; 3: one field of 11 or 12
// characters "[b]xxxxx yyyyy"; 4: polled, one line "xxxxx,yyyyy,b" (or "xxxx,yyyy,b" when a
// count is worth more than a thousandth of an inch); 5: "x,y,b,d".
enum class TabletFormat { k1 = 1, k2 = 2, k3 = 3, k4 = 4, k5 = 5 };

// A format number as DIGFMT holds it; anything but 1 to 5 is none.
std::optional<TabletFormat> FormatFromNumber(Single n);

// Whether a format reads a single field (up to a comma or the line end) rather than a line.
bool ReadsOneField(TabletFormat f);

// The longest record text the reader keeps; more before the end of a record makes the
// record overlong, and it is dropped.
inline constexpr std::size_t kRecordMax = 64;

struct TabletRecord {
  Single TABX = 0, TABY = 0;  // inches from the tablet's origin
  Single BUTTON = 0;
  bool operator==(const TabletRecord&) const = default;
};

// The decimal number at the start of text: blanks anywhere are skipped, then an optional
// sign, digits and at most one point; it stops at the first other character, so there is
// no exponent. No digits read as 0.
double DeviceNumber(std::string_view text);

// Takes one record apart. The record is the field (formats 1 and 3) or the line (2, 4, 5)
// without its line end. Gives nothing for a record that does not fit its format: too short
// or too long, or position slices that hold anything but blanks, a sign, digits and one
// point. Counts are multiplied by tabscale in double precision and rounded to single.
std::optional<TabletRecord> ParseRecordFields(TabletFormat format, std::string_view record,
                                              Single tabscale);

// A position on an axis through the origin is never taken.
bool OnAxis(const TabletRecord& r);

// ParseRecordFields without the records on an axis.
std::optional<TabletRecord> ParseTabletRecord(TabletFormat format, std::string_view record,
                                              Single tabscale);

}  // namespace ds::tracer
