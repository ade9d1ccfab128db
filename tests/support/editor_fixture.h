// The one rig of the editor's unit tests: a real Machine whose user is a scripted backend,
// a shared block and an Editor on it; with a data folder, drive C: is a fresh temporary
// folder of the test's own, removed after the machine. EditorFixture puts the rig on
// limits 0..10 x 0..10 over a 500 x 300 drawing area (50 and 30 pixels a unit).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"
#include "support/test_block.h"

namespace ds::test {

// Where the rig's machine keeps its files.
struct RigFiles {
  bool data_folder = false;   // drive C: on a temporary folder of the test's own
  std::string drive_c = {};   // drive C: on this folder inside it instead ("" = the folder)
  bool printer_file = false;  // LPT1 writes LPT1.PRN in the folder
};

template <class Backend>
class EditorRig : public ::testing::Test {
 protected:
  explicit EditorRig(const RigFiles& files = {})
      : dir(files.data_folder ? FolderOfTest() : std::filesystem::path{}),
        machine(std::make_unique<platform::Machine>(SettingsFor(files))),
        backend(Install<Backend>(*machine)),
        editor(std::make_unique<Editor>(*machine, b)) {}
  ~EditorRig() override {
    editor.reset();
    machine.reset();  // before the folder it maps
    if (!dir.empty()) RemoveTempFolder(dir);
  }

  std::filesystem::path dir;  // the data folder, or empty
  SharedBlock b;
  std::unique_ptr<platform::Machine> machine;
  Backend* backend;
  std::unique_ptr<Editor> editor;

 private:
  static std::filesystem::path FolderOfTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return MakeTempFolder(std::string("ds_") + info->test_suite_name() + "_" + info->name());
  }
  platform::Settings SettingsFor(const RigFiles& files) const {
    platform::Settings s;
    if (dir.empty()) return s;
    const std::filesystem::path c = files.drive_c.empty() ? dir : dir / files.drive_c;
    std::filesystem::create_directories(c);
    s.drives['C'] = c;
    if (files.printer_file) s.lpt1 = (dir / "LPT1.PRN").string();
    return s;
  }
};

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

class EditorFixture : public EditorRig<TimedBackend> {
 protected:
  explicit EditorFixture(const RigFiles& files = {}) : EditorRig(files) {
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

  platform::Machine& m = *machine;
  Editor& e = *editor;
};

}  // namespace ds::test
