// The editor rig with drive C: on a fresh temporary folder and a shared block as BENDER
// fills it for a chosen screen mode and picture option. Keys typed into
// the dialogues come from a queue, one per idle call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bender/bender.h"
#include "support/editor_fixture.h"

namespace ds::test {

class PictureFixture : public EditorRig<ScriptedBackend> {
 protected:
  PictureFixture() : EditorRig({.data_folder = true}) { backend->read_ticks = true; }

  void Init(int mode, int picopt, int plot_lines = 200) {
    bender::Config c;
    c.screen_mode = mode;
    c.picture_option = picopt;
    c.max_points = 400;
    c.plot_buffer_lines = plot_lines;
    c.audio = false;
    b = bender::NewBlock(c);
    b.BRK = kBrk;
    b.FRAMEW = 10, b.FRAMEH = 7.5f;
    b.XMIN = 0, b.XMAX = 10, b.YMIN = 0, b.YMAX = 7.5f;
    b.GRIDNX = b.GRIDNY = 1;
    editor->panel.ScreenSetup();
  }

  // Text typed followed by Enter, for each answer.
  void Type(std::initializer_list<std::string> answers) {
    for (const std::string& a : answers) {
      backend->Type(a);
      backend->Type("\r");
    }
  }

  std::vector<std::uint8_t> Pixels() const { return machine->screen().Render().pixels; }
  std::filesystem::path Host(const std::string& name) const { return dir / name; }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

}  // namespace ds::test
