// The editor rig, whose keys come from a queue when it waits (Idle), and
// whose Escape checks (Poll) see Escape from a chosen poll on; the printer port is a
// file of the test's own folder. The block holds BENDER's HPGL profile, a 10 x 7.5 inch
// frame and the limits 0..100 x 0..75, so one user unit is 101.6 plotter units.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "support/editor_fixture.h"
#include "support/hpgl_profile.h"

namespace ds::test {

class PlotFixture : public EditorRig<ScriptedBackend> {
 protected:
  PlotFixture() : EditorRig({.data_folder = true, .printer_file = true}) {
    backend->wait_ticks = true;
    machine->screen().SetMode(9);
    b.SCRMODE = 9;
    b.BRK = kBrk;
    b.SCRW = 527;
    b.SCRH = 349;
    b.SXBRK = 600;
    b.SYBRK = 600;
    b.XMIN = 0, b.XMAX = 100, b.YMIN = 0, b.YMAX = 75;
    b.FRAMEW = 10, b.FRAMEH = 7.5;
    b.SNDLEN = 0;
    b.MAXPTS = 32100;
    b.PLOTBUFMAX = 200;
    SetHpglProfile(b);
    const auto n = static_cast<std::size_t>(b.MAXPTS) + 8;
    b.X.assign(n, 0);
    b.Y.assign(n, 0);
    b.SX.assign(n, 0);
    b.SY.assign(n, 0);
    b.PLOTBUF.assign(static_cast<std::size_t>(b.PLOTBUFMAX) + 2, "");
  }

  // Appends points (user units) or records to the list.
  void Add(Single x, Single y) {
    b.M += 1;
    b.X[static_cast<std::size_t>(b.M)] = x;
    b.Y[static_cast<std::size_t>(b.M)] = y;
  }
  void Break(int pen, int type) {
    Add(pen == 0 ? kBrk : kBrk + static_cast<Single>(pen),
        type == 0 ? kBrk : kBrk + static_cast<Single>(type));
  }
  // The buffer lines of the pass, up to and with "^".
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const std::string& line : b.PLOTBUF) {
      out.push_back(line);
      if (line == "^") break;
    }
    return out;
  }
  // What the printer port received.
  std::string Printed() const {
    if (!std::filesystem::exists(dir / "LPT1.PRN")) return {};
    const auto bytes = platform::ReadHostFile(dir / "LPT1.PRN");
    return std::string(bytes.begin(), bytes.end());
  }
};

}  // namespace ds::test
