// platform_demo OUTDIR: one PNG per screen mode showing every primitive of the display
// adapter, for a person to look at.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "common/program_info.h"
#include "demo_scenes.h"
#include "platform/png.h"

int main(int argc, char** argv) {
  CLI::App app{"Draws every primitive of the display adapter in every mode into PNG files"};
  ds::tools::AddStandardFlags(app, "platform_demo");
  std::filesystem::path out;
  bool dark_phase = false;
  app.add_option("outdir", out, "Folder for mode0.png ... mode10.png")->required();
  app.add_flag("--dark-phase", dark_phase, "Show the blinking attributes in their dark phase");
  CLI11_PARSE(app, argc, argv);
  std::filesystem::create_directories(out);
  ds::platform::Screen screen;
  for (int mode : ds::demo::kDemoModes) {
    ds::demo::DrawDemo(screen, mode);
    const auto file = out / ("mode" + std::to_string(mode) + ".png");
    ds::platform::WritePng(file, screen.Render(!dark_phase));
    std::cout << file.string() << "\n";
  }
  return 0;
}
