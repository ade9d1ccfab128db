// GRBL's side of the line: character-counting streaming into its receive buffer, and its
// answers read and put into words.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace gcode {

// Lines sent and not yet answered. GRBL's ring buffer of rx_buffer bytes holds one byte
// fewer than its size; a line goes only when it fits behind the ones still unanswered,
// its newline counted. A line longer than the whole buffer goes alone, so that the job
// cannot stall on it.
class Streamer {
 public:
  explicit Streamer(int rx_buffer = 128) : room_(static_cast<std::size_t>(rx_buffer) - 1) {}
  bool Fits(std::string_view line) const {
    const std::size_t n = line.size() + 1;
    return held_ + n <= room_ || sent_.empty();
  }
  void Sent(std::string_view line) {
    sent_.push_back(line.size() + 1);
    held_ += line.size() + 1;
  }
  // An ok or error: GRBL has taken the oldest line out of its buffer. False when no line
  // was waiting for it.
  bool Answered() {
    if (sent_.empty()) return false;
    held_ -= sent_.front();
    sent_.pop_front();
    return true;
  }
  // The controller was reset: what it held is gone.
  void Reset() {
    sent_.clear();
    held_ = 0;
  }
  std::size_t unanswered_bytes() const { return held_; }
  std::size_t unanswered_lines() const { return sent_.size(); }

 private:
  std::size_t room_;
  std::size_t held_ = 0;
  std::deque<std::size_t> sent_;
};

enum class ReplyKind { kOk, kError, kAlarm, kWelcome, kStatus, kMessage, kOther };

struct Reply {
  ReplyKind kind = ReplyKind::kOther;
  int code = 0;       // error:N and ALARM:N
  std::string state;  // a status report's machine state: Idle, Run, Hold:0, Alarm, ...
};

// One line GRBL sent, its line end taken off.
Reply ReadReply(std::string_view line);

// What GRBL's numbered answers mean, in words.
std::string ErrorWords(int code);
std::string AlarmWords(int code);

}  // namespace gcode
