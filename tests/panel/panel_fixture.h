// A machine whose user is a queue of keys: each Idle() hands over the next key, and the
// test counts how often the program waited.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds::test {

// The program waited for a key that the test never queued.
struct KeysUsedUp : std::runtime_error {
  KeysUsedUp() : std::runtime_error("the program waits for more keys than the test gave") {}
};

class QueueBackend : public platform::Backend {
 public:
  explicit QueueBackend(std::deque<platform::Key>& keys) : keys_(keys) {}
  void Idle(platform::Machine& m) override {
    ++idles;
    ++ticks_;
    if (keys_.empty()) throw KeysUsedUp();
    m.keyboard().Push(keys_.front());
    keys_.pop_front();
  }
  void Poll(platform::Machine&) override {}
  std::uint64_t Ticks() override { return ticks_; }
  void Elapse(double seconds) override { elapsed_s += seconds; }
  bool headless() const override { return true; }

  int idles = 0;
  double elapsed_s = 0;

 private:
  std::deque<platform::Key>& keys_;
  std::uint64_t ticks_ = 0;
};

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture() : machine(platform::Settings{}), panel(machine, block) {
    auto backend = std::make_unique<QueueBackend>(keys);
    backend_ = backend.get();
    machine.SetBackend(std::move(backend));
    machine.screen().SetMode(9);
    block.BLANK = std::string(11, ' ');
    block.SNDLEN = 1;
  }

  // Keys typed one by one: each character is a key; "\x01" names Left-arrow.
  void Type(const std::string& text) {
    for (char c : text) {
      keys.push_back(c == '\x01' ? platform::Key::Extended(platform::Scan::kLeft)
                                 : platform::Key::Char(c));
    }
  }
  void TypeKey(platform::Key k) { keys.push_back(k); }

  std::string TextAt(int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
      const std::uint8_t ch = machine.screen().CharAt(row, c);
      s += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return s;
  }

  std::vector<std::string> Tones() {
    std::vector<std::string> out;
    for (const auto& t : machine.speaker().log()) out.push_back(t.what);
    return out;
  }

  std::deque<platform::Key> keys;
  SharedBlock block;
  platform::Machine machine;
  Panel panel;
  QueueBackend* backend_ = nullptr;
};

}  // namespace ds::test
