// An editor over a real Machine whose user is a queue of keys, on limits 0..10 x 0..10 over
// a 500 x 300 drawing area (50 and 30 pixels a unit), for unit tests of the commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/test_block.h"

namespace ds::test {

// Keeps every stretch of time the program lets pass, so a pause can be told from a tune.
class TimedBackend : public ScriptedBackend {
 public:
  std::vector<double> stretches_s;
  void Elapse(double seconds) override {
    stretches_s.push_back(seconds);
    ScriptedBackend::Elapse(seconds);
  }
};

using Entries = std::vector<std::pair<Single, Single>>;

class EditorFixture : public ::testing::Test {
 protected:
  // settings: the drives of a test that reads and writes files (none by default).
  explicit EditorFixture(platform::Settings settings = {}) : m(std::move(settings)), e(m, b) {
    backend = Install<TimedBackend>(m);
    m.screen().SetMode(9);
    b = BasicBlock({.xmax = 10, .ymax = 10, .scrw = 500, .scrh = 300, .maxpts = 100});
    b.SCRMODE = 9;
    b.SNDLEN = 1;
    b.BLANK = std::string(11, ' ');
    b.SCALEX = 50, b.SCALEY = 30;
    b.SCRCX = 250, b.SCRCY = 150;
    b.CLIPL = 1, b.CLIPR = 526, b.CLIPT = 1, b.CLIPB = 347;
    b.PEN = 1;
  }

  // The list becomes these entries (1..n), drawn on a clear screen, so that their screen
  // entries are set.
  void SetList(const Entries& entries) {
    int k = 1;
    for (const auto& [x, y] : entries) {
      b.X[k] = x;
      b.Y[k] = y;
      ++k;
    }
    b.M = static_cast<Single>(entries.size());
    m.screen().Cls();
    e.DrawDrawing();
  }

  SharedBlock b;
  platform::Machine m;
  Editor e;
  TimedBackend* backend = nullptr;
};

}  // namespace ds::test
