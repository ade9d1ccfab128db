#include "output/field_scanner.h"

namespace ds {

namespace {

bool EndsField(char byte) { return byte == ',' || byte == '\r' || byte == '\n'; }

void DropTrailingBlanks(std::string& field) {
  while (!field.empty() && field.back() == ' ') field.pop_back();
}

}  // namespace

bool FieldScanner::Complete(State next) {
  done_.swap(cur_);
  cur_.clear();
  state_ = next;
  return true;
}

bool FieldScanner::Between(char byte) {
  switch (byte) {
    case kEndMark: state_ = State::kEnded; return false;
    // A line end closes no field of its own: not on an empty line, not after a comma.
    case ' ':
    case '\0':
    case '\n':
    case '\r': return false;
    case ',': return Complete(State::kBetween);
    default: break;
  }
  if (byte == '"' && mode_ == Mode::kTexts) {
    state_ = State::kQuoted;
    return false;
  }
  cur_.push_back(byte);
  state_ = State::kField;
  return false;
}

bool FieldScanner::Push(char byte) {
  switch (state_) {
    case State::kEnded: return false;
    case State::kBetween: return Between(byte);
    case State::kAfterBlanks:
      if (byte == ' ') return false;
      // Blanks and then one comma or line end are a single separator.
      state_ = State::kBetween;
      if (byte == ',' || byte == '\n' || byte == '\r') return false;
      return Between(byte);
    case State::kQuoted:
      if (byte == kEndMark) return Complete(State::kEnded);
      if (byte == '\r') return Complete(State::kBetween);
      if (byte == '"' || cur_.size() >= kFieldMax) {
        // What follows the closing quote up to the separator is not part of the field.
        state_ = State::kAfterQuote;
        return false;
      }
      cur_.push_back(byte);
      return false;
    case State::kAfterQuote:
      if (byte == kEndMark) return Complete(State::kEnded);
      return EndsField(byte) ? Complete(State::kBetween) : false;
    case State::kField: break;
  }

  const bool texts = mode_ == Mode::kTexts;
  if (byte == kEndMark || EndsField(byte)) {
    if (texts) DropTrailingBlanks(cur_);
    return Complete(byte == kEndMark ? State::kEnded : State::kBetween);
  }
  if (byte == ' ' && !texts) return Complete(State::kAfterBlanks);
  if (cur_.size() >= kFieldMax) {
    // A field is at most 255 characters long; the next one begins with this byte.
    if (texts) DropTrailingBlanks(cur_);
    Complete(State::kBetween);
    Between(byte);
    return true;
  }
  cur_.push_back(byte);
  return false;
}

bool FieldScanner::Finish() {
  const State was = state_;
  state_ = State::kEnded;
  if (was != State::kField && was != State::kQuoted && was != State::kAfterQuote) return false;
  if (mode_ == Mode::kTexts && was == State::kField) DropTrailingBlanks(cur_);
  return Complete(State::kEnded);
}

std::vector<std::string> ScanFields(std::string_view bytes, FieldScanner::Mode mode) {
  FieldScanner scan(mode);
  std::vector<std::string> fields;
  scan.Scan(bytes.data(), bytes.data() + bytes.size(), [&](std::string_view f) {
    fields.emplace_back(f);
    return true;
  });
  if (scan.Finish()) fields.push_back(scan.field());
  return fields;
}

}  // namespace ds
