// A machine whose user is a queue of keys: each Idle() hands over the next key, and the
// test counts how often the program waited.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "platform/machine.h"
#include "shared/shared_block.h"
#include "support/screen_text.h"
#include "support/scripted_backend.h"

namespace ds::test {

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture()
      : machine(platform::Settings{}),
        backend_(Install<ScriptedBackend>(machine)),
        keys(backend_->keys),
        panel(machine, block) {
    // Each wait is one clock tick; pauses are added up apart from the clock.
    backend_->wait_ticks = true;
    backend_->pauses_tick = false;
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
    return ScreenText(machine.screen(), row, col, len);
  }

  std::vector<std::string> Tones() {
    std::vector<std::string> out;
    for (const auto& t : machine.speaker().log()) out.push_back(t.what);
    return out;
  }

  SharedBlock block;
  platform::Machine machine;
  ScriptedBackend* backend_;
  std::deque<platform::Key>& keys;
  Panel panel;
};

}  // namespace ds::test
