// BENDER, our stand-in for the configuration program: fills the configuration fields of
// the shared block from a TOML file (docs/configuration.md) and starts MAIN.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "shared/shared_block.h"

namespace ds {
namespace platform {
class Machine;
}

namespace bender {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Plotter { kHpgl, kDmpl };

struct Config {
  int screen_mode = 9;
  int display = -1;  // DISPSET(0); -1: monochrome (1) in mode 10, colour (0) otherwise
  int max_points = 16000;
  int plot_buffer_lines = 200;
  Plotter plotter = Plotter::kHpgl;
  std::string plotter_device = "COM1:9600,N,8,1";
  float frame_width = 10.0f, frame_height = 7.5f;
  std::string data_drive;
  std::array<std::string, 11> drive_table{};
  int picture_option = 0;
  bool audio = true;
  int pointing_mode = 0;
  int palette_foreground = -1, palette_highlight = -1, palette_background = 0;  // -1: by display
  int break_x = 600, break_y = 600;
  float symbol_x_factor = 1, symbol_y_factor = 1, symbol_rotation = 0;
  std::string tablet_device = "COM2:9600,N,8,1";
  std::string tablet_request = "P";
  std::string tablet_format = "1";
  std::string tablet_init;
  std::string tablet_scale = "0.001";
  std::map<int, std::string> plot_texts;  // position -> text, over the profile
};

// DS_CONFIG, else ~/.config/draftstation/bender.toml (may not exist).
std::filesystem::path DefaultConfigPath();
// A missing file gives the defaults; a malformed file, an unknown key, a value of the
// wrong type or out of range throws ConfigError naming the key.
Config LoadConfig(const std::filesystem::path& path);
Config ParseConfig(std::string_view toml_text, std::string_view source = "configuration");

// Fills every configuration field and dimensions the arrays. A block that already holds a
// drawing keeps it (its entries 0..M), unless the new MAXPTS is below M (ConfigError).
void FillConfiguration(SharedBlock& b, const Config& c);
// A fresh block as BENDER leaves it at the first start: configuration filled, RESUMESEL 9.
SharedBlock NewBlock(const Config& c);

// The built-in program: loads DefaultConfigPath(), fills the block and starts MAIN.
// RESUMESEL is left as found: 9 on a fresh block, the editor's menu when it started BENDER.
int RunBender(platform::Machine& m, SharedBlock& b);

}  // namespace bender
}  // namespace ds
