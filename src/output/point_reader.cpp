#include "output/point_reader.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "platform/runtime.h"

namespace ds {

namespace {

constexpr std::size_t kAfterEnd = 6;  // the limits and the frame

}  // namespace

Single FieldValue(std::string_view field) {
  if (!field.empty()) {
    const char* const p = field.data();
    const char* const end = p + field.size();
    // from_chars would read "inf" and "nan", which VAL reads as 0.
    const char lead = p[0] == '-' && field.size() > 1 ? p[1] : p[0];
    if ((lead >= '0' && lead <= '9') || lead == '.') {
      float v = 0;
      const auto r = std::from_chars(p, end, v);
      if (r.ec == std::errc() && r.ptr == end) return v;
    }
  }
  return rt::Val(field);
}

bool IsEndWord(std::string_view field) { return field == "END" || field == "end"; }

PointReader::PointReader(std::vector<Single>& x, std::vector<Single>& y, int start, int capacity,
                         bool after_end)
    : x_(x),
      y_(y),
      capacity_(
          std::min({capacity, static_cast<int>(x.size()) - 1, static_cast<int>(y.size()) - 1})),
      want_after_(after_end),
      last_(std::max(start, 1) - 1) {}

bool PointReader::Take(std::string_view field) {
  if (IsEndWord(field)) {
    any_ = true;
    // The end line's second word, and a repeated one, are no numbers.
    if (ended_ && after_.empty()) return true;
    if (!ended_ && !pending_) {
      ended_ = true;
      return want_after_;
    }
  }
  // A word where a number is wanted reads as 0.
  return TakeValue(FieldValue(field));
}

bool PointReader::TakeAfterEnd(Single value) {
  after_.push_back(value);
  return after_.size() < kAfterEnd;
}

}  // namespace ds
