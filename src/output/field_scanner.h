// Fields of the text files that other tools write and people edit by hand: point data
// files and the layer directory. The runtime's INPUT# rules, with one difference: a line
// end never closes an empty field, so an empty line (or one of blanks and NULs, a stray
// CR, the rest of a line after a comma) separates instead of reading as 0. Only a comma
// closes an empty field ("1,,2").
#pragma once

#include <string>
#include <string_view>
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

 private:
  enum class State { kBetween, kField, kQuoted, kAfterQuote, kAfterBlanks, kEnded };

  bool Between(char byte);
  bool Complete(State next);

  Mode mode_;
  State state_ = State::kBetween;
  std::string cur_;
  std::string done_;
};

// Every field of bytes, in order.
std::vector<std::string> ScanFields(std::string_view bytes,
                                    FieldScanner::Mode mode = FieldScanner::Mode::kNumbers);

}  // namespace ds
