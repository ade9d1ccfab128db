/*
 * Checks how Settings::Load turns environment variables and an optional TOML file into the
 * platform's settings. Each test fills env_ and calls Load(), which hands Settings a lookup over
 * that map in place of the process's own environment. Toml() writes platform.toml into the test's
 * folder and records its path in env_, so a test that assigns env_ as a whole must do so before
 * calling it. The cases cover the defaults, the environment, the file and which of them wins, then
 * the S: drive and refused input.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "support/temp_folder.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempFolder("ds-settings");
    // The default data folder is derived from HOME, so this keeps the folder that DataFolder()
    // creates inside the one TearDown removes.
    env_["HOME"] = root_.string();
    // The system's files of the machine the test runs on stay out of the defaults.
    env_["DS_SHARE"] = (root_ / "share").string();
  }
  void TearDown() override { test::RemoveTempFolder(root_); }

  Settings Load() {
    // Unset and empty stay distinct here: a missing name gives nullopt, a name set to "" gives an
    // empty string. The refusal test relies on it, as an empty DS_SOUND must throw while a missing
    // one leaves the default.
    return Settings::Load([this](const std::string& name) -> std::optional<std::string> {
      const auto it = env_.find(name);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    });
  }
  void Toml(const std::string& text) {
    const fs::path file = root_ / "platform.toml";
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before Load() can read it. A second call overwrites the first text.
    std::ofstream(file) << text;
    env_["DS_PLATFORM_FILE"] = file.string();
  }

  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(SettingsTest, DefaultsComeFromHome) {
  const Settings s = Load();
  const fs::path data = root_ / ".local" / "share" / "draftstation";
  EXPECT_EQ(s.backend, Settings::Backend::kWindow);
  EXPECT_EQ(s.drives.at('C'), data);
  EXPECT_EQ(s.drives.size(), 1u);
  EXPECT_EQ(s.lpt1, (data / "LPT1.PRN").string());
  // Port numbers count from 1 and the devices from 0, so COM4 is ttyS3.
  EXPECT_EQ(s.com.at(1), "/dev/ttyS0");
  EXPECT_EQ(s.com.at(4), "/dev/ttyS3");
  EXPECT_EQ(s.window_scale, 2);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_TRUE(s.sound);
  EXPECT_DOUBLE_EQ(s.pause_unit_ms, 1.0);
  EXPECT_FALSE(s.bin.empty());
  // Loading only works out the path; DataFolder() creates it. This check must therefore come
  // before that call.
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(s.DataFolder(), data);
  EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(SettingsTest, EnvironmentSetsEverything) {
  env_ = {{"HOME", root_.string()},    {"DS_MACHINE", "headless"},
          {"DS_KEYS", "/k.keys"},      {"DS_OUT", "/out"},
          {"DS_DATA", "/data"},        {"DS_DRIVE_B", "/floppy"},
          {"DS_DRIVE_C", "/other"},    {"DS_LPT1", "|lpr"},
          {"DS_COM2", "/dev/ttyUSB0"}, {"DS_PROGRAM_PATH", "/a::/b"},
          {"DS_BIN", "/bin/ds"},       {"DS_SCALE", "3"},
          {"DS_FULLSCREEN", "1"},      {"DS_PAUSE_MS", "0.5"},
          {"DS_SOUND", "0"},           {"XDG_DATA_HOME", "/xdg"}};
  const Settings s = Load();
  EXPECT_EQ(s.backend, Settings::Backend::kHeadless);
  EXPECT_EQ(s.keys, "/k.keys");
  EXPECT_EQ(s.out, "/out");
  EXPECT_EQ(s.drives.at('B'), "/floppy");
  // The drive's own variable beats both DS_DATA and XDG_DATA_HOME, which are set to other folders
  // here.
  EXPECT_EQ(s.drives.at('C'), "/other");
  EXPECT_EQ(s.lpt1, "|lpr");
  EXPECT_EQ(s.com.at(2), "/dev/ttyUSB0");
  EXPECT_EQ(s.com.at(1), "/dev/ttyS0");
  // The empty entry between the two colons of "/a::/b" is dropped.
  EXPECT_EQ(s.program_path, (std::vector<fs::path>{"/a", "/b"}));
  EXPECT_EQ(s.bin, "/bin/ds");
  EXPECT_EQ(s.window_scale, 3);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_DOUBLE_EQ(s.pause_unit_ms, 0.5);
  EXPECT_FALSE(s.sound);
}

TEST_F(SettingsTest, TomlFillsWhatTheEnvironmentLeavesUnset) {
  Toml(R"(machine = "headless"
data = "/toml-data"
lpt1 = "/dev/usb/lp0"
program_path = ["/p1", "/p2"]
scale = 4
fullscreen = true
sound = false
pause_ms = 2.0
[drives]
A = "/fd0"
b = "/fd1"
[com]
COM1 = "/dev/serial/by-id/usb-plotter"
)");
  // Both names are also in the file, with 4 and /fd0, so the checks below show that the
  // environment wins one setting at a time.
  env_["DS_SCALE"] = "1";
  env_["DS_DRIVE_A"] = "/env-a";
  const Settings s = Load();
  EXPECT_EQ(s.backend, Settings::Backend::kHeadless);
  EXPECT_EQ(s.drives.at('C'), "/toml-data");
  EXPECT_EQ(s.drives.at('A'), "/env-a");
  // The file spells this key as a lower-case b; drive letters are stored in upper case.
  EXPECT_EQ(s.drives.at('B'), "/fd1");
  EXPECT_EQ(s.lpt1, "/dev/usb/lp0");
  EXPECT_EQ(s.com.at(1), "/dev/serial/by-id/usb-plotter");
  EXPECT_EQ(s.program_path, (std::vector<fs::path>{"/p1", "/p2"}));
  EXPECT_EQ(s.window_scale, 1);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.sound);
  EXPECT_DOUBLE_EQ(s.pause_unit_ms, 2.0);
}

// The system's files beside the executable, installed or in the build folder, and the drive
// S: of the starter symbols they give unless the user maps S: himself.
TEST_F(SettingsTest, SystemFilesAreFoundBesideTheExecutable) {
  const fs::path installed = root_ / "usr";
  fs::create_directories(installed / "bin");
  fs::create_directories(installed / "share" / "draftstation" / "symbols");
  const fs::path build = root_ / "build";
  fs::create_directories(build / "bin");
  fs::create_directories(build / "symbols");
  EXPECT_EQ(Settings::ShareFolderFor(installed / "bin"), installed / "share" / "draftstation");
  // There is no share/draftstation beside this bin folder, so the answer is the folder that holds
  // bin.
  EXPECT_EQ(Settings::ShareFolderFor(build / "bin"), build);

  struct {
    const char* what;
    std::map<std::string, std::string> env;
    std::string toml;
    std::optional<fs::path> drive_s;
  } cases[] = {
      {"installed",
       {{"DS_SHARE", (installed / "share" / "draftstation").string()}},
       "",
       installed / "share" / "draftstation" / "symbols"},
      {"build folder", {{"DS_SHARE", build.string()}}, "", build / "symbols"},
      {"from the file", {}, "share = \"" + build.string() + "\"\n", build / "symbols"},
      {"no symbols there", {{"DS_SHARE", (root_ / "empty").string()}}, "", std::nullopt},
      {"the user's own S:",
       {{"DS_SHARE", build.string()}, {"DS_DRIVE_S", "/mine"}},
       "",
       fs::path("/mine")},
  };
  for (const auto& c : cases) {
    // Starting from the case's own map drops a DS_PLATFORM_FILE or DS_SHARE left by the case
    // before.
    env_ = c.env;
    env_["HOME"] = root_.string();
    if (!c.toml.empty()) Toml(c.toml);
    const Settings s = Load();
    const auto it = s.drives.find('S');
    if (c.drive_s) {
      // An assertion rather than an expectation, because the next line dereferences the iterator.
      ASSERT_NE(it, s.drives.end()) << c.what;
      EXPECT_EQ(it->second, *c.drive_s) << c.what;
    } else {
      EXPECT_EQ(it, s.drives.end()) << c.what;
    }
  }
}

TEST_F(SettingsTest, MalformedInputIsRefusedClearly) {
  struct {
    std::string var, value;
  } bad_env[] = {{"DS_MACHINE", "tty"},
                 {"DS_SCALE", "0"},
                 {"DS_SCALE", "2x"},
                 {"DS_FULLSCREEN", "maybe"},
                 {"DS_PAUSE_MS", "-1"},
                 {"DS_SOUND", ""},
                 {"DS_COM1", "ttyS0"},
                 {"DS_DATA", ""},
                 {"DS_PLATFORM_FILE", "/none.toml"},
                 {"DS_SHARE", ""}};
  for (const auto& b : bad_env) {
    // One bad value at a time beside a good HOME, so the exception can only come from that value.
    env_ = {{"HOME", root_.string()}, {b.var, b.value}};
    EXPECT_THROW(Load(), std::runtime_error) << b.var << "=" << b.value;
  }
  // In turn: a syntax error, a wrong type, an unknown key, a drive name of two letters, and
  // numbers where paths belong.
  for (const char* text : {"machine = ", "scale = \"big\"", "colour = 1", "[drives]\nAB = \"/x\"",
                           "program_path = [1, 2]"}) {
    env_ = {{"HOME", root_.string()}};
    Toml(text);
    EXPECT_THROW(Load(), std::runtime_error) << text;
  }
  env_ = {{"HOME", root_.string()}};
  Toml("machine = ");
  try {
    Load();
  } catch (const std::runtime_error& e) {
    // The loop above already demands the exception for this text; here the message must also name
    // the file at fault.
    EXPECT_NE(std::string(e.what()).find("platform.toml"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ds::platform
