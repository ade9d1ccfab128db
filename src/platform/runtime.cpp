/*
 * Turns singles into text, text into singles, and wider numbers into singles or 16-bit integers;
 * arithmetic and conversions that leave their range raise a RunError overflow. The plain printing
 * functions share one routine for the digits and differ only in what they put around them: a sign
 * column, a bare minus sign or a trailing blank. FormatUsing works from the exact decimal
 * expansion instead, because it rounds half up. Val first rewrites its input into a form
 * std::from_chars accepts, then leaves hard cases to ToSingle. Nothing is remembered between
 * calls.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"

namespace ds::rt {
namespace {

// The text of |v| into out; returns the end. Whole values below 10^7 (every plotter
// coordinate) are plain integers; the rest are rounded to seven significant digits by
// the float's exact value, trailing zeros dropped.
char* UnsignedTo(char* out, Single v) {
  const Single a = std::fabs(v);
  if (a == 0) {
    *out = '0';
    return out + 1;
  }
  if (!std::isfinite(a)) {
    const char* word = std::isnan(a) ? "NAN" : "INF";
    return std::copy_n(word, 3, out);
  }
  // Testing the bound first keeps the cast within int32_t. A fraction fails the round trip and
  // goes on: 2.5 becomes 2, which is not 2.5.
  if (a < 1e7f) {
    const auto whole = static_cast<std::int32_t>(a);
    if (static_cast<Single>(whole) == a) return std::to_chars(out, out + kNumberTextMax, whole).ptr;
  }
  // d.dddddde+XX: correctly rounded, as printf's %.6e.
  char sci[32];
  const char* const sci_end =
      std::to_chars(sci, sci + sizeof sci, static_cast<double>(a), std::chars_format::scientific, 6)
          .ptr;
  char digits[7];
  // sci[1] is the point, so the other six digits start at index 2, the exponent's sign is at 9 and
  // its digits begin at 10.
  digits[0] = sci[0];
  std::copy_n(sci + 2, 6, digits + 1);
  int n = 7;
  while (n > 1 && digits[n - 1] == '0') --n;
  int e = 0;
  for (const char* p = sci + 10; p < sci_end; ++p) e = e * 10 + (*p - '0');
  if (sci[9] == '-') e = -e;
  // Plain notation serves below 10^7 as long as it needs at most seven decimals (n - e - 1).
  // 0.001234 has n = 4 and e = -3 and prints as .001234; 0.01234567 has n = 7 and e = -2, would
  // need eight, and prints as 1.234567E-02.
  if (e <= 6 && e - n >= -8) {
    if (e < 0) {
      *out++ = '.';
      out = std::fill_n(out, -e - 1, '0');
      return std::copy_n(digits, n, out);
    }
    // A fraction can round away: 1200000.125 leaves the digits 12 with e = 6, and five zeros
    // restore 1200000.
    if (n <= e + 1) return std::fill_n(std::copy_n(digits, n, out), e + 1 - n, '0');
    out = std::copy_n(digits, e + 1, out);
    *out++ = '.';
    return std::copy_n(digits + e + 1, n - e - 1, out);
  }
  *out++ = digits[0];
  if (n > 1) {
    *out++ = '.';
    out = std::copy_n(digits + 1, n - 1, out);
  }
  // Two exponent digits are enough: a nonzero finite single lies between about 1E-45 and 3E+38.
  const int m = std::abs(e);
  *out++ = 'E';
  *out++ = e < 0 ? '-' : '+';
  *out++ = static_cast<char>('0' + m / 10);
  *out++ = static_cast<char>('0' + m % 10);
  return out;
}

// A carriage return is not a blank here, so it ends a number.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// &H / &O: 16-bit, so &HFFFF is -1 as the runtime's integers read it.
Single RadixValue(std::string_view text, std::size_t i) {
  // With neither H nor O after the ampersand, the digits are read as octal.
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
    // Tested inside the loop, so a long run of digits cannot overflow value itself.
    if (value > 0xFFFF) throw RunError(ErrorCode::kOverflow, "VAL radix constant");
  }
  // The upper half of the 16-bit range turns negative: &H8000 reads as -32768. No digits at all
  // give 0.
  return static_cast<Single>(static_cast<Integer>(static_cast<std::uint16_t>(value)));
}

}  // namespace

// Negative zero gets the blank, not a minus sign.
char* NumberTextTo(char* out, Single v) {
  *out = std::signbit(v) && v != 0 ? '-' : ' ';
  return UnsignedTo(out + 1, v);
}

char* DigitsOfAnyTo(char* out, Single v) {
  // Only the blank of the sign column goes; a minus sign stays, so a negative value
  // can never turn into a positive one in a plotter command.
  if (std::signbit(v) && v != 0) *out++ = '-';
  return UnsignedTo(out, v);
}

std::string NumberText(Single v) {
  char buf[kNumberTextMax];
  return {buf, NumberTextTo(buf, v)};
}

std::string PrintNumber(Single v) {
  char buf[kNumberTextMax + 1];
  char* end = NumberTextTo(buf, v);
  *end++ = ' ';
  return {buf, end};
}

std::string Digits(Single v) {
  char buf[kNumberTextMax];
  return {buf, DigitsTo(buf, v)};
}

std::string FormatUsing(std::string_view picture, Single v) {
  const std::size_t point = picture.find('.');
  const int int_places = static_cast<int>(
      std::count(picture.begin(),
                 point == std::string_view::npos ? picture.end() : picture.begin() + point, '#'));
  // The cap keeps frac[decimals] within the 160 places printed below.
  const int decimals = std::min(
      100, point == std::string_view::npos
               ? 0
               : static_cast<int>(std::count(picture.begin() + point, picture.end(), '#')));
  const bool negative = v < 0;

  // The exact binary value, rounded half up at the picture's decimals (1234.5678 as a
  // single is 1234.5677490..., so "#######.####" shows 1234.5677).
  char buf[512];
  // 160 places hold a finite single exactly, since the finest step, 2^-149, ends at the 149th
  // decimal. snprintf therefore rounds nothing, and the first dropped digit alone decides the
  // rounding.
  std::snprintf(buf, sizeof buf, "%.160f", std::fabs(static_cast<double>(v)));
  std::string exact(buf);
  const std::size_t dot = exact.find('.');
  std::string whole = exact.substr(0, dot);
  std::string frac = exact.substr(dot + 1);
  std::string kept = whole + frac.substr(0, static_cast<std::size_t>(decimals));
  // The carry runs through the decimals into the whole part and may add a digit. 9.99 in "#.#"
  // keeps 99, drops an 8, becomes 100 and splits into 10 and 0; two digits do not fit one place,
  // so the result is "%10.0".
  if (frac[static_cast<std::size_t>(decimals)] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) {
      kept[static_cast<std::size_t>(i)] = '0';
    }
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  std::string int_digits = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
  const std::string dec_digits = kept.substr(int_digits.size());
  const std::size_t first = int_digits.find_first_not_of('0');
  int_digits = first == std::string::npos ? "" : int_digits.substr(first);

  const int needed = static_cast<int>(int_digits.size()) + (negative ? 1 : 0);
  const bool fits = needed <= int_places;
  // A bare fraction gets a leading 0 only where a place is left, or where the number does not fit
  // anyway: 0.5 is " 0.50" in "##.##" but ".50" in ".##", and -0.5 is "-.5" in "#.#".
  if (int_digits.empty() && (!fits || needed < int_places)) int_digits = "0";
  std::string body = (negative ? "-" : "") + int_digits;
  if (point != std::string_view::npos) body += "." + dec_digits;
  if (!fits) return "%" + body;
  const std::size_t width = picture.size();
  return body.size() < width ? Spaces(static_cast<int>(width - body.size())) + body : body;
}

// Copies the usable characters into clean until one cannot continue the number: "1 2.5D1x" becomes
// "12.5e1" and reads as 125.
Single Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '&') return RadixValue(text, i + 1);
  std::string clean;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A leading plus is dropped because from_chars does not accept one.
    if (text[i] == '-') clean.push_back('-');
    ++i;
  }
  bool point = false, mantissa = false, exponent = false, exp_digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    if (c >= '0' && c <= '9') {
      clean.push_back(c);
      (exponent ? exp_digits : mantissa) = true;
    } else if (c == '.' && !point && !exponent) {
      clean.push_back(c);
      point = true;
    } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && !exponent) {
      exponent = true;
      clean.push_back('e');
    } else if ((c == '+' || c == '-') && exponent && !exp_digits && clean.back() == 'e') {
      clean.push_back(c);
    } else {
      break;
    }
  }
  if (!mantissa) return 0;
  if (exponent && !exp_digits) {
    // "1E" or "1E-": the exponent never started.
    while (clean.back() != 'e') clean.pop_back();
    clean.pop_back();
  }
  const char* begin = clean.data();
  const char* end = clean.data() + clean.size();
  float single = 0;
  if (std::from_chars(begin, end, single).ec != std::errc::result_out_of_range) return single;
  // Out of the float's range: beyond it is an overflow, below it reads as zero.
  double wide = 0;
  // A number too big or small for a single may still suit a double: 1E39 then overflows in
  // ToSingle, while 1E-50 narrows to 0. Past the double's range too, the exponent's sign tells the
  // cases apart; clean[exp_at + 1] exists because an empty exponent was removed above.
  if (std::from_chars(begin, end, wide).ec == std::errc::result_out_of_range) {
    const auto exp_at = clean.find('e');
    if (exp_at != std::string::npos && clean[exp_at + 1] == '-') return 0;
    throw RunError(ErrorCode::kOverflow, "VAL " + std::string(text));
  }
  return ToSingle(wide);
}

std::optional<Single> ValInRange(std::string_view text) {
  try {
    return Val(text);
  } catch (const RunError& e) {
    // A radix constant above &HFFFF also ends up here as nullopt; other errors pass through.
    if (e.code() != ErrorCode::kOverflow) throw;
    return std::nullopt;
  }
}

Integer CIntChecked(double v) {
  // NaN needs its own test, as both range comparisons below are false for it.
  if (std::isnan(v)) throw RunError(ErrorCode::kOverflow, "CINT of NaN");
  // nearbyint in the default rounding mode rounds halves to even, as the FPU does.
  const double r = std::nearbyint(v);
  // The range is tested after rounding: 32767.5 rounds to 32768 and fails, while -32768.5 rounds
  // to -32768 and passes.
  if (r < -32768.0 || r > 32767.0) throw RunError(ErrorCode::kOverflow, "CINT");
  return static_cast<Integer>(r);
}

Single Fix(Single v) { return std::trunc(v); }

bool FitsSingle(double v) {
  // Values from half an ulp above FLT_MAX on would round to infinity.
  constexpr double kLimit = 0x1.ffffffp127;
  // The comparison is strict because a value exactly at the limit is a tie that rounds to
  // infinity.
  return std::isfinite(v) && std::fabs(v) < kLimit;
}

Single ToSingle(double v) {
  // Infinities and NaN pass through unchanged; only finite values can raise the error.
  if (std::isfinite(v) && !FitsSingle(v)) throw RunError(ErrorCode::kOverflow, "single range");
  return static_cast<Single>(v);
}

Integer AddInt(Integer a, Integer b) {
  // The sum is formed in int, so 32767 + 1 is seen as 32768 instead of wrapping.
  const int r = int{a} + int{b};
  if (r < -32768 || r > 32767) throw RunError(ErrorCode::kOverflow, "integer addition");
  return static_cast<Integer>(r);
}

Integer SubInt(Integer a, Integer b) {
  const int r = int{a} - int{b};
  if (r < -32768 || r > 32767) throw RunError(ErrorCode::kOverflow, "integer subtraction");
  return static_cast<Integer>(r);
}

// A negative count gives an empty string.
std::string Spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

}  // namespace ds::rt
