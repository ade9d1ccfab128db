// A headless backend for unit tests on a real Machine: the user is a queue of keys, one
// handed over each time the program waits, and the clock moves only when time is made to
// pass. The test machines vary it by overriding the calls where theirs differ.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/machine.h"

namespace ds::test {

// The program waited for a key that the test never queued.
struct KeysUsedUp : std::runtime_error {
  KeysUsedUp() : std::runtime_error("the program waits for more keys than the test gave") {}
};

// The one scripted backend of the unit tests. By default each wait types the next queued
// key and the clock moves only by the pauses. The knobs below give the variations the
// fixtures need; a fixture that must see more (the screen at every wait) derives from it.
class ScriptedBackend : public platform::Backend {
 public:
  std::deque<platform::Key> keys;
  std::uint64_t ticks = 0;

  // Keys arrive at Poll, where long work looks for Escape, once this many polls have
  // passed; a wait then counts as a poll. -1: keys arrive at waits.
  long keys_from_poll = -1;
  long escape_at_poll = -1;  // the poll that finds Escape waiting (-1: never)
  bool wait_ticks = false;   // every wait is one clock tick
  bool read_ticks = false;   // every reading of the clock is one tick later
  bool pauses_tick = true;   // pauses move the clock (they are added up in elapsed_s always)

  long polls = 0;
  int idles = 0;
  double elapsed_s = 0;

  void Idle(platform::Machine& m) override {
    ++idles;
    if (wait_ticks) ++ticks;
    if (keys_from_poll >= 0) {
      Poll(m);
      return;
    }
    TypeNext(m);
  }
  void Poll(platform::Machine& m) override {
    ++polls;
    if (polls == escape_at_poll) m.keyboard().Push(platform::Key::Char('\x1b'));
    if (keys_from_poll >= 0 && polls > keys_from_poll && !keys.empty()) {
      m.keyboard().Push(keys.front());
      keys.pop_front();
    }
  }
  std::uint64_t Ticks() override { return read_ticks ? ticks++ : ticks; }
  void Elapse(double seconds) override {
    elapsed_s += seconds;
    if (pauses_tick && !read_ticks)
      ticks += static_cast<std::uint64_t>(seconds * platform::kTicksPerSecond);
  }
  bool headless() const override { return true; }

  // Queues each character of text as one key.
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(platform::Key::Char(c));
  }

 protected:
  // Throws KeysUsedUp when the queue is empty: waiting on would hang the test.
  void TypeNext(platform::Machine& m) {
    if (keys.empty()) throw KeysUsedUp();
    m.keyboard().Push(keys.front());
    keys.pop_front();
  }
};

// Nothing is typed and no time passes: for runs that never wait and only need a machine.
class StillBackend : public platform::Backend {
 public:
  void Idle(platform::Machine&) override {}
  void Poll(platform::Machine&) override {}
  std::uint64_t Ticks() override { return 0; }
  void Elapse(double) override {}
  bool headless() const override { return true; }
};

// Gives the machine a new backend of type B and returns it; the machine owns it.
template <class B, class... Args>
B* Install(platform::Machine& m, Args&&... args) {
  auto owned = std::make_unique<B>(std::forward<Args>(args)...);
  B* backend = owned.get();
  m.SetBackend(std::move(owned));
  return backend;
}

}  // namespace ds::test
