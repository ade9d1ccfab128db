#include "platform/keyboard.h"

#include <utility>

#include "platform/errors.h"

namespace ds::platform {

namespace {

constexpr int kEventKeys = 10;

int EventIndex(int n) {
  if (n < 1 || n > kEventKeys)
    throw RunError(ErrorCode::kIllegalFunctionCall, "KEY(" + std::to_string(n) + ")");
  return n - 1;
}

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Clears the in-handler mark however the handler leaves (an error inside it included).
class HandlerScope {
 public:
  explicit HandlerScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~HandlerScope() { flag_ = false; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

std::string Key::Text() const {
  if (ascii != 0) return std::string(1, static_cast<char>(ascii));
  return std::string{'\0', static_cast<char>(scan)};
}

std::string Keyboard::Inkey() {
  CheckEvents();
  if (buffer_.empty()) return "";
  Key key = buffer_.front();
  buffer_.pop_front();
  return key.Text();
}

void Keyboard::BindEventKey(int n, std::function<void()> handler) {
  events_[EventIndex(n)].handler = std::move(handler);
}

void Keyboard::SetEventKey(int n, EventState state) {
  EventKey& e = events_[EventIndex(n)];
  e.state = state;
  if (state == EventState::kOff) Mark(e, false);
}

void Keyboard::Mark(EventKey& e, bool pending) {
  pending_ += static_cast<int>(pending) - static_cast<int>(e.pending);
  e.pending = pending;
}

void Keyboard::CheckEvents() {
  // A handler is an implicit STOP for every key: presses made meanwhile wait for the return.
  if (in_handler_) return;
  bool ran = true;
  while (ran) {
    ran = false;
    for (EventKey& e : events_) {
      if (!e.pending || e.state != EventState::kOn || !e.handler) continue;
      Mark(e, false);
      {
        HandlerScope scope(in_handler_);
        e.handler();
      }
      ran = true;
      break;  // lower keys first again: the handler may have changed the states
    }
  }
}

void Keyboard::Push(Key key, bool shifted) {
  if (key.ascii == 0 && key.scan >= static_cast<std::uint8_t>(Scan::kF1) &&
      key.scan <= static_cast<std::uint8_t>(Scan::kF10)) {
    EventKey& e = events_[key.scan - static_cast<std::uint8_t>(Scan::kF1)];
    if (e.state != EventState::kOff && e.handler) {
      Mark(e, true);  // trapped: it never reaches the buffer
      return;
    }
  }
  if (caps_lock_ && IsLetter(key.ascii)) {
    const std::uint8_t lower = key.ascii | 0x20;
    key.ascii = shifted ? lower : static_cast<std::uint8_t>(lower & ~0x20);
  }
  if (buffer_.size() >= kBufferKeys) return;
  buffer_.push_back(key);
}

}  // namespace ds::platform
