// The tablet screen over the layers' picture: with layers on, the working picture lies
// under the drawing and the frame, in the colour modes from the block images and in the
// two-colour mode from the display memory image; with layers off the screen starts clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bender/bender.h"
#include "output/data_store.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"
#include "tracer/tracer.h"

namespace ds::tracer {
namespace {

namespace fs = std::filesystem;

struct ScreenCase {
  const char* name;
  int mode;
  bool layers;
};

class TabletScreenPicture : public ::testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override {
    dir = test::MakeTempFolder(std::string("ds_tabscreen_") + GetParam().name);
    platform::Settings s;
    s.drives['C'] = dir;
    machine = std::make_unique<platform::Machine>(s);
    backend = test::Install<test::ScriptedBackend>(*machine);
    bender::Config c;
    c.screen_mode = GetParam().mode;
    c.max_points = 50;
    c.audio = false;
    b = bender::NewBlock(c);
    b.FRAMEW = b.PLOTW = 10, b.FRAMEH = b.PLOTH = 8;
    b.XMIN = b.ZXMIN = 0, b.XMAX = b.ZXMAX = 10, b.YMIN = b.ZYMIN = 0, b.YMAX = b.ZYMAX = 8;
    b.GRIDNX = b.GRIDNY = 1;
    tracer = std::make_unique<Tracer>(*machine, b);
  }
  void TearDown() override {
    tracer.reset();
    machine.reset();
    test::RemoveTempFolder(dir);
  }

  fs::path dir;
  std::unique_ptr<platform::Machine> machine;
  test::ScriptedBackend* backend = nullptr;
  SharedBlock b;
  std::unique_ptr<Tracer> tracer;
};

// A mark well inside the frame saved as the working picture, the screen cleared, then the
// tablet screen.
TEST_P(TabletScreenPicture, TheLayersPictureLiesUnderTheDrawing) {
  const ScreenCase& k = GetParam();
  platform::Screen& s = machine->screen();
  tracer->panel.ScreenSetup();
  s.Line(100, 60, 140, 60, 1);
  DataStore(*machine, b, tracer->panel).SaveWorkingPicture();
  ASSERT_TRUE(fs::exists(dir / "SCRATCH.PIC"));
  s.Cls();
  b.LAYERSON = k.layers ? 1 : 0;
  b.M = 0;
  tracer->TabletScreen();
  EXPECT_EQ(s.Point(120, 60) > 0, k.layers);
  EXPECT_EQ(s.Point(100, 60) > 0, k.layers);
}

INSTANTIATE_TEST_SUITE_P(Modes, TabletScreenPicture,
                         ::testing::Values(ScreenCase{"Nine", 9, true}, ScreenCase{"Two", 2, true},
                                           ScreenCase{"NineOff", 9, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ds::tracer
