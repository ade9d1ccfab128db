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

// The float's value rounded to seven significant digits: the digits without trailing
// zeros and the decimal exponent of the first one.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal SevenDigits(Single v) {
  char buf[32];
  // %.6e of the float's exact value rounds correctly to seven digits (d.dddddde+XX).
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(v)));
  Decimal d;
  std::string_view text(buf);
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, 6));
  d.exponent = std::atoi(buf + 9);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string Unsigned(Single v) {
  if (v == 0) return "0";
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return "INF";
  const Decimal d = SevenDigits(v);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string out;
  if (e <= 6 && e - n >= -8) {
    if (e < 0) {
      out = "." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
    } else if (n <= e + 1) {
      out = d.digits + std::string(static_cast<std::size_t>(e + 1 - n), '0');
    } else {
      out = d.digits.substr(0, static_cast<std::size_t>(e + 1)) + "." +
            d.digits.substr(static_cast<std::size_t>(e + 1));
    }
    return out;
  }
  out = d.digits.substr(0, 1);
  if (n > 1) out += "." + d.digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  return out + exp;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// &H / &O: 16-bit, so &HFFFF is -1 as the runtime's integers read it.
Single RadixValue(std::string_view text, std::size_t i) {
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
    if (value > 0xFFFF) throw RunError(ErrorCode::kOverflow, "VAL radix constant");
  }
  return static_cast<Single>(static_cast<Integer>(static_cast<std::uint16_t>(value)));
}

}  // namespace

std::string NumberText(Single v) { return (std::signbit(v) && v != 0 ? "-" : " ") + Unsigned(v); }

std::string PrintNumber(Single v) { return NumberText(v) + " "; }

std::string Digits(Single v) {
  // Only the blank of the sign column goes; a minus sign stays, so a negative value
  // can never turn into a positive one in a plotter command.
  std::string text = NumberText(v);
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string FormatUsing(std::string_view picture, Single v) {
  const std::size_t point = picture.find('.');
  const int int_places = static_cast<int>(
      std::count(picture.begin(),
                 point == std::string_view::npos ? picture.end() : picture.begin() + point, '#'));
  const int decimals = std::min(
      100, point == std::string_view::npos
               ? 0
               : static_cast<int>(std::count(picture.begin() + point, picture.end(), '#')));
  const bool negative = v < 0;

  // The exact binary value, rounded half up at the picture's decimals (1234.5678 as a
  // single is 1234.5677490..., so "#######.####" shows 1234.5677).
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.160f", std::fabs(static_cast<double>(v)));
  std::string exact(buf);
  const std::size_t dot = exact.find('.');
  std::string whole = exact.substr(0, dot);
  std::string frac = exact.substr(dot + 1);
  std::string kept = whole + frac.substr(0, static_cast<std::size_t>(decimals));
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
  if (int_digits.empty() && (!fits || needed < int_places)) int_digits = "0";
  std::string body = (negative ? "-" : "") + int_digits;
  if (point != std::string_view::npos) body += "." + dec_digits;
  if (!fits) return "%" + body;
  const std::size_t width = picture.size();
  return body.size() < width ? Spaces(static_cast<int>(width - body.size())) + body : body;
}

Single Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '&') return RadixValue(text, i + 1);
  std::string clean;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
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
  if (std::from_chars(begin, end, wide).ec == std::errc::result_out_of_range) {
    const auto exp_at = clean.find('e');
    if (exp_at != std::string::npos && clean[exp_at + 1] == '-') return 0;
    throw RunError(ErrorCode::kOverflow, "VAL " + std::string(text));
  }
  return ToSingle(wide);
}

Integer CInt(double v) {
  if (std::isnan(v)) throw RunError(ErrorCode::kOverflow, "CINT of NaN");
  // nearbyint in the default rounding mode rounds halves to even, as the FPU does.
  const double r = std::nearbyint(v);
  if (r < -32768.0 || r > 32767.0) throw RunError(ErrorCode::kOverflow, "CINT");
  return static_cast<Integer>(r);
}

Single Int(Single v) { return std::floor(v); }

Single Fix(Single v) { return std::trunc(v); }

Single ToSingle(double v) {
  // Values from half an ulp above FLT_MAX on would round to infinity.
  constexpr double kLimit = 0x1.ffffffp127;
  if (std::isfinite(v) && std::fabs(v) >= kLimit) {
    throw RunError(ErrorCode::kOverflow, "single range");
  }
  return static_cast<Single>(v);
}

Integer AddInt(Integer a, Integer b) {
  const int r = int{a} + int{b};
  if (r < -32768 || r > 32767) throw RunError(ErrorCode::kOverflow, "integer addition");
  return static_cast<Integer>(r);
}

Integer SubInt(Integer a, Integer b) {
  const int r = int{a} - int{b};
  if (r < -32768 || r > 32767) throw RunError(ErrorCode::kOverflow, "integer subtraction");
  return static_cast<Integer>(r);
}

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

}  // namespace ds::rt
