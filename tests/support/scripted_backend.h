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

class ScriptedBackend : public platform::Backend {
 public:
  std::deque<platform::Key> keys;
  std::uint64_t ticks = 0;

  void Idle(platform::Machine& m) override { TypeNext(m); }
  void Poll(platform::Machine&) override {}
  std::uint64_t Ticks() override { return ticks; }
  void Elapse(double seconds) override {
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
