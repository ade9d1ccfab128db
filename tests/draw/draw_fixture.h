// A real Machine with a small backend whose Poll feeds keys from a queue, and a shared
// block with limits 0..10 x 0..10 on a 500 x 300 drawing area (50 and 30 pixels a unit).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/machine.h"
#include "shared/shared_block.h"
#include "support/hpgl_profile.h"
#include "support/scripted_backend.h"
#include "support/test_block.h"

namespace ds::test {

class DrawFixture : public ::testing::Test {
 protected:
  void SetUp() override { Init(9, 300); }

  void Init(int mode, int scrh) {
    machine = std::make_unique<platform::Machine>(platform::Settings{});
    backend = Install<ScriptedBackend>(*machine);
    backend->keys_from_poll = 0;
    machine->screen().SetMode(mode);
    b = BasicBlock(
        {.xmax = 10, .ymax = 10, .scrw = 500, .scrh = static_cast<Integer>(scrh), .maxpts = 600});
    b.SCRMODE = static_cast<Integer>(mode);
    b.SNDLEN = 1;
    b.PUNITX = b.PUNITY = 100;
    b.PLOTBUFMAX = 50;
    SetHpglProfile(b);
    panel = std::make_unique<Panel>(*machine, b);
    pass = std::make_unique<DrawingPass>(*panel);
  }

  // The list becomes these entries (1..n) and M = n.
  void SetList(const std::vector<std::pair<Single, Single>>& entries) {
    int i = 1;
    for (const auto& [x, y] : entries) {
      b.X[i] = x;
      b.Y[i] = y;
      ++i;
    }
    b.M = static_cast<Single>(entries.size());
  }
  void DrawAll() {
    pass->DRFROM = 0;
    pass->DRTO = 0;
    pass->DRAWMODE = 1;
    pass->DrawPass();
  }
  int Pixel(int x, int y) { return machine->screen().Point(x, y); }
  int LitPixels() {
    int n = 0;
    for (int y = 0; y < machine->screen().height(); ++y)
      for (int x = 0; x < 640; ++x) n += Pixel(x, y) != 0;
    return n;
  }
  // The screen pixel of a user point, rounded as the pass rounds.
  int ScrX(Single x) { return static_cast<int>(std::nearbyint((x - b.XMIN) * 50.0f)); }
  int ScrY(Single y) {
    return static_cast<int>(std::nearbyint(b.SCRH - (y - b.YMIN) * (b.SCRH / 10.0f)));
  }
  std::string Plot() {
    std::string all;
    for (const auto& line : b.PLOTBUF) all += line + "|";
    return all;
  }

  std::unique_ptr<platform::Machine> machine;
  ScriptedBackend* backend = nullptr;
  SharedBlock b;
  std::unique_ptr<Panel> panel;
  std::unique_ptr<DrawingPass> pass;
};

}  // namespace ds::test
