// What the fields of a point data file mean: the point pairs, then, after the end line,
// the limits and the frame. Knows nothing of files; the reader feeds it fields as they
// come, so nothing of the file is held beyond what the point list keeps.
#pragma once

#include <string_view>
#include <vector>

#include "shared/shared_block.h"

namespace ds {

class PointReader {
 public:
  // Points go to x[start], y[start] onwards, never past index capacity and never below
  // start (entry 0 is no point: start is at least 1). With after_end, the numbers after
  // the end line are collected too.
  PointReader(std::vector<Single>& x, std::vector<Single>& y, int start, int capacity,
              bool after_end);

  // Takes the next field. False once no further field is wanted: the list is full, or the
  // end line was met and what follows it is not wanted or complete. A number too large
  // for a single raises error 6, as VAL does.
  bool Take(std::string_view field);
  // The same for a field known to be a number, with its value (what FieldValue reads).
  // Inline: the reader's loop calls it for every number of the file.
  bool TakeValue(Single value) {
    any_ = true;
    if (ended_) return TakeAfterEnd(value);
    if (!pending_) {
      if (last_ >= capacity_) return false;
      px_ = value;
      pending_ = true;
      return true;
    }
    pending_ = false;
    ++last_;
    x_[static_cast<std::size_t>(last_)] = px_;
    y_[static_cast<std::size_t>(last_)] = value;
    return last_ < capacity_;
  }

  // The index of the last point stored; start - 1 when there is none.
  int last() const { return last_; }
  // The end line was met. A file without one is points only.
  bool ended() const { return ended_; }
  // Up to six numbers after the end line: XMIN, XMAX, YMIN, YMAX, FRAMEW, FRAMEH.
  const std::vector<Single>& after_end() const { return after_; }
  // Any field at all was taken.
  bool any() const { return any_; }

 private:
  bool TakeAfterEnd(Single value);

  std::vector<Single>& x_;
  std::vector<Single>& y_;
  int capacity_;
  bool want_after_;
  int last_;
  bool ended_ = false;
  bool any_ = false;
  bool pending_ = false;  // an x waits for its y
  Single px_ = 0;
  std::vector<Single> after_;
};

// VAL of a field: a plain decimal number straight through from_chars, anything else
// (&H, words, blanks, D exponents, overflow) as VAL reads it. The same bits either way.
Single FieldValue(std::string_view field);

// The end line's word, in the two spellings files have.
bool IsEndWord(std::string_view field);

}  // namespace ds
