// Fields of the text files that other tools write and people edit by hand: point data
// files and the layer directory. The runtime's INPUT# rules, with one difference: a line
// end never closes an empty field, so an empty line (or one of blanks and NULs, a stray
// CR, the rest of a line after a comma) separates instead of reading as 0. Only a comma
// closes an empty field ("1,,2").
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace ds {

class FieldScanner {
 public:
  enum class Mode {
    kNumbers,  // blanks end a field as commas and line ends do
    kTexts,    // blanks belong to the field (trailing ones dropped); a field may be quoted
    kWords,    // blanks end a field as in kNumbers; a field may be quoted
  };

  explicit FieldScanner(Mode mode = Mode::kNumbers) : mode_(mode) {}

  // Takes the next byte of the file. True when that byte completed a field, which field()
  // holds until the next call. An end mark (1Ah) ends the file: later bytes are ignored.
  bool Push(char byte);
  // The end of the bytes: true when a last field was still open.
  bool Finish();
  const std::string& field() const { return done_; }
  bool ended() const { return state_ == State::kEnded; }

  // The same as pushing the bytes [p, end) one by one, handing each completed field to
  // take (std::string_view -> bool, false when no further field is wanted). Stops after
  // the end mark or the field take refused, and returns where; the view is valid only
  // during the call. A field of plain number characters is handed straight from the
  // bytes: no copy, no call per byte.
  template <class Take>
  const char* Scan(const char* p, const char* end, Take&& take) {
    return ScanValues(p, end, take, nullptr);
  }
  // As Scan, but a field that is one plain decimal number (what FieldValue reads with one
  // from_chars) is parsed where it stands and handed to take_value (float -> bool) as its
  // value: the field's bytes are gone over once. A number beyond the single's range, and
  // every other field, still go to take as text.
  template <class Take, class TakeValue>
  const char* ScanValues(const char* p, const char* end, Take&& take, TakeValue&& take_value);

 private:
  enum class State { kBetween, kField, kQuoted, kAfterQuote, kAfterBlanks, kEnded };

  static constexpr char kEndMark = 0x1A;
  static constexpr std::size_t kFieldMax = 255;

  static bool IsStop(char c) {
    return c == ',' || c == '\r' || c == '\n' || c == ' ' || c == kEndMark;
  }
  static bool IsPlain(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E' || c == 'e';
  }

  bool Between(char byte);
  bool Complete(State next);

  Mode mode_;
  State state_ = State::kBetween;
  std::string cur_;
  std::string done_;
};

template <class Take, class TakeValue>
const char* FieldScanner::ScanValues(const char* p, const char* end, Take&& take,
                                     TakeValue&& take_value) {
  constexpr bool kValues = !std::is_same_v<std::decay_t<TakeValue>, std::nullptr_t>;
  while (p < end) {
    if (mode_ == Mode::kNumbers && state_ == State::kAfterBlanks) {
      while (p < end && *p == ' ') ++p;
      if (p == end) break;
      // Blanks and then one comma or line end are a single separator.
      state_ = State::kBetween;
      if (*p == ',' || *p == '\n' || *p == '\r') ++p;
      continue;
    }
    if (mode_ == Mode::kNumbers && state_ == State::kBetween) {
      while (p < end && (*p == ' ' || *p == '\0' || *p == '\n' || *p == '\r')) ++p;
      const char* const f = p;
      if constexpr (kValues) {
        // from_chars takes only number characters, so a number it ends at a separator
        // inside these bytes is the whole field; its lead keeps out "inf" and "nan".
        const char lead = p < end && *p == '-' && p + 1 < end ? p[1] : p < end ? *p : ' ';
        float v = 0;
        const std::from_chars_result r =
            (lead >= '0' && lead <= '9') || lead == '.'
                ? std::from_chars(p, end, v)
                : std::from_chars_result{p, std::errc::invalid_argument};
        if (r.ec == std::errc() && r.ptr < end && IsStop(*r.ptr) &&
            static_cast<std::size_t>(r.ptr - f) <= kFieldMax) {
          const char stop = *r.ptr;
          p = r.ptr + 1;
          if (stop == ',' || stop == '\r' || stop == '\n') {
            // Still between fields: the next one straight away.
            if (!take_value(v)) return p;
            continue;
          }
          if (stop == ' ') state_ = State::kAfterBlanks;
          if (stop == kEndMark) state_ = State::kEnded;
          if (!take_value(v) || state_ == State::kEnded) return p;
          continue;
        }
      }
      while (p < end && IsPlain(*p)) ++p;
      const auto size = static_cast<std::size_t>(p - f);
      if (p < end && size > 0 && size <= kFieldMax) {
        const char stop = *p;
        if (IsStop(stop)) {
          ++p;
          if (stop == ' ') state_ = State::kAfterBlanks;
          if (stop == kEndMark) state_ = State::kEnded;
          if (!take(std::string_view(f, size)) || state_ == State::kEnded) return p;
          continue;
        }
      }
      // Anything else, or a field that runs on past these bytes, goes byte by byte.
      p = f;
      if (p == end) break;
    }
    const bool done = Push(*p++);
    if (done && !take(std::string_view(done_))) return p;
    if (state_ == State::kEnded) return p;
  }
  return p;
}

// Every field of bytes, in order.
std::vector<std::string> ScanFields(std::string_view bytes,
                                    FieldScanner::Mode mode = FieldScanner::Mode::kNumbers);

}  // namespace ds
