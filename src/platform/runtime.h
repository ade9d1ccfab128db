// The runtime's number semantics: every operation prints and reads numbers through here,
// so the screen, the files and the plotter streams agree to the character.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds::rt {

using Single = float;
using Integer = std::int16_t;

// STR$: a blank or "-" in front, up to seven significant digits, "E+nn" form where the
// magnitude needs it (" .1", " 1E+07", "-.5", " 0").
std::string NumberText(Single v);
// PRINT of a number: NumberText followed by one blank.
std::string PrintNumber(Single v);
// NumberText without the blank of its sign column (the panel's " PTS=" count, plotter
// coordinates). A minus sign stays, so a negative value never prints as a positive one.
std::string Digits(Single v);
// The same texts written into out, which must hold kNumberTextMax characters; each returns
// the end of what it wrote.
inline constexpr int kNumberTextMax = 16;
char* NumberTextTo(char* out, Single v);
char* DigitsOfAnyTo(char* out, Single v);
inline char* DigitsTo(char* out, Single v) {
  // Whole numbers below 10^7, every plotter coordinate, are their integer's digits.
  if (v > -1e7f && v < 1e7f) {
    const auto whole = static_cast<std::int32_t>(v);
    if (static_cast<Single>(whole) == v) return std::to_chars(out, out + kNumberTextMax, whole).ptr;
  }
  return DigitsOfAnyTo(out, v);
}

// PRINT USING with a picture of '#' and at most one '.', e.g. "####.###": right-aligned,
// rounded half up, "%" in front when the number does not fit.
std::string FormatUsing(std::string_view picture, Single v);

// VAL: blanks skipped anywhere, sign, digits, point, E/D exponent, &H/&O; stops at the
// first character that cannot continue a number; no number at all reads as 0.
Single Val(std::string_view text);
// VAL without its error: empty where VAL would raise error 6 (a number beyond the single
// range), for the readers of typed answers and files that refuse such a number themselves.
std::optional<Single> ValInRange(std::string_view text);

// Conversion to an integer as the runtime assigns it: round half to even; a result
// outside -32768..32767 raises error 6 (overflow), never a wrap-around.
Integer CIntChecked(double v);
inline Integer CInt(double v) {
  // Adding and taking away 1.5 * 2^52 rounds to a whole number in the current mode, as
  // nearbyint does, without a call; the range test also sends NaN the checked way.
  if (v > -32768.5 && v < 32767.5) {
    constexpr double kRound = 0x1.8p52;
    return static_cast<Integer>((v + kRound) - kRound);
  }
  return CIntChecked(v);
}
// INT: round toward minus infinity (stays a single).
inline Single Int(Single v) { return std::floor(v); }
// FIX: truncate toward zero.
Single Fix(Single v);
// A double narrowed to a single; a finite value beyond the single range raises error 6.
Single ToSingle(double v);
// A finite double that narrows to a finite single (ToSingle takes it without error 6).
bool FitsSingle(double v);
// Checked 16-bit arithmetic on integers: a result outside the range raises error 6.
Integer AddInt(Integer a, Integer b);
Integer SubInt(Integer a, Integer b);

// A truth value as a number: true is -1, false is 0.
constexpr Single Truth(bool b) { return b ? -1.0f : 0.0f; }

std::string Spaces(int n);

}  // namespace ds::rt
