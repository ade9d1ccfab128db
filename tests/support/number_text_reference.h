// The number texts as first written: every value through "%.6e" and string pieces. Slow
// but plainly right; the tests hold the runtime's fast texts to it byte for byte.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ds::number_text_reference {

// The digits without their point, which belongs after the first: 12.5 is "125" with exponent 1.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// For finite values only, as the text is cut at fixed places: in "1.250000e+01" the six decimals
// start at 2 and the signed exponent at 9. The sign of v is dropped here and added by NumberText.
inline Decimal SevenDigits(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(v)));
  Decimal d;
  std::string_view text(buf);
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, 6));
  d.exponent = std::atoi(buf + 9);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

inline std::string Unsigned(float v) {
  if (v == 0) return "0";
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return "INF";
  const Decimal d = SevenDigits(v);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string out;
  // Plain notation needs a value that rounds below 10 million and at most 7 decimal places. 1E-7
  // has e - n = -8 and gives ".0000001"; 1.5E-7 has -9 and gives "1.5E-07".
  if (e <= 6 && e - n >= -8) {
    if (e < 0) {
      // No zero stands before the point: .05 has e = -2, so one zero and then the 5.
      out = "." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
    } else if (n <= e + 1) {
      // Puts back the zeros that SevenDigits cut: 1200 is "12" with e = 3 and gets two.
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

// A blank holds the place of the minus sign, and negative zero gives " 0".
inline std::string NumberText(float v) {
  return (std::signbit(v) && v != 0 ? "-" : " ") + Unsigned(v);
}

inline std::string Digits(float v) {
  std::string text = NumberText(v);
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace ds::number_text_reference
