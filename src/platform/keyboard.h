// The keyboard as the runtime offers it: a buffer read without waiting, F1-F10 as event
// keys with handlers, the capital-letter lock and the Num Lock state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace ds::platform {

// Scan codes of the extended keys (delivered as code 0 followed by the scan code).
// clang-format off
enum class Scan : std::uint8_t {
  kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
  kPgDn = 81, kIns = 82, kDel = 83,
};
// clang-format on

// One key as the buffer holds it: an ASCII character, or 0 and a scan code.
struct Key {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  static Key Char(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }
  static Key Extended(Scan s) { return Key{0, static_cast<std::uint8_t>(s)}; }
  // The INKEY$ text of the key: one character, or two (code 0 and the scan code).
  std::string Text() const;
  bool operator==(const Key&) const = default;
};

enum class EventState { kOff, kOn, kStopped };

class Keyboard {
 public:
  // INKEY$: "" when nothing waits. Pending event traps run first (between two steps of
  // the caller), and a trapped key never reaches the caller.
  std::string Inkey();
  bool HasKey() const { return !buffer_.empty(); }
  std::size_t waiting() const { return buffer_.size(); }

  // ON KEY(n) GOSUB: the handler runs between two steps of the caller's loop, i.e. inside
  // Inkey() or CheckEvents(). n is 1..10 (F1..F10).
  void BindEventKey(int n, std::function<void()> handler);
  // KEY(n) ON / OFF / STOP. OFF drops presses; STOP holds one press until ON.
  void SetEventKey(int n, EventState state);
  // Runs the handlers of trapped keys now (the runtime's check between statements).
  void CheckEvents();

  // The capital-letter lock (keyboard status byte bit 40h): while on, letters arrive in
  // upper case (and shifted letters in lower case, as the BIOS does).
  void SetCapsLock(bool on) { caps_lock_ = on; }
  bool caps_lock() const { return caps_lock_; }
  void SetNumLock(bool on) { num_lock_ = on; }
  bool num_lock() const { return num_lock_; }

  // Backend side: a key pressed. shifted tells whether Shift was held for a letter.
  // A full buffer drops the key, as the BIOS does (held keys stop piling up).
  void Push(Key key, bool shifted = false);
  void Clear() { buffer_.clear(); }
  // A trapped press waits for its handler (ON or STOP).
  bool EventPending() const { return pending_ > 0; }

  static constexpr std::size_t kBufferKeys = 15;

 private:
  struct EventKey {
    std::function<void()> handler;
    EventState state = EventState::kOff;
    bool pending = false;
  };
  // Every change of a key's pending flag, so that the count of pending keys stays right:
  // the drawing pass asks for it at every point.
  void Mark(EventKey& e, bool pending);

  std::deque<Key> buffer_;
  std::array<EventKey, 10> events_{};
  int pending_ = 0;  // keys whose press waits for its handler
  bool in_handler_ = false;
  bool caps_lock_ = false;
  bool num_lock_ = false;
};

}  // namespace ds::platform
