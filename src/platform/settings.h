// Platform settings: which backend, where the drives, ports and outside programs are.
// They belong to the machine, never to the shared block.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ds::platform {

struct Settings {
  enum class Backend { kWindow, kHeadless };
  Backend backend = Backend::kWindow;  // DS_MACHINE=window|headless
  std::filesystem::path keys;          // DS_KEYS: the headless key script
  std::filesystem::path out;           // DS_OUT: where headless dumps go
  // Drive letter -> host folder. C: (the default drive) is the data folder DS_DATA,
  // default $XDG_DATA_HOME/draftstation or ~/.local/share/draftstation; DS_DRIVE_A ..
  // DS_DRIVE_Z add or replace letters.
  std::map<char, std::filesystem::path> drives;
  // DS_LPT1: the printer port; a file path, a device path, or "|command" (a pipe).
  // Default: the file LPT1.PRN in the data folder.
  std::string lpt1;
  // DS_COM1..DS_COM4: host device of each COM port (default /dev/ttyS0..3).
  std::map<int, std::string> com;
  // DS_PROGRAM_PATH: colon-separated folders searched for outside programs.
  std::vector<std::filesystem::path> program_path;
  // DS_BIN: the folder of the system's own programs (default: beside the executable).
  std::filesystem::path bin;
  // DS_SHARE: the system's own files, the starter symbols in its folder `symbols`. Default:
  // ShareFolderFor the executable's folder. Drive S: is that folder unless set otherwise.
  std::filesystem::path share;
  int window_scale = 2;        // DS_SCALE
  bool fullscreen = false;     // DS_FULLSCREEN=1
  double pause_unit_ms = 1.0;  // DS_PAUSE_MS: one unit of the counted pause
  bool sound = true;           // DS_SOUND=0 mutes the windowed backend

  // Environment first, then the TOML file named by DS_PLATFORM_FILE (or
  // ~/.config/draftstation/platform.toml) for whatever the environment leaves unset.
  // A malformed file or value throws std::runtime_error with a clear message.
  static Settings Load();
  // Load with the environment read through env (tests pass a table instead of the
  // process environment); env gives nullopt for an unset variable.
  using Environment = std::function<std::optional<std::string>(const std::string&)>;
  static Settings Load(const Environment& env);
  // The data folder (drive C:), made when it is missing. A folder that cannot be made
  // is left to the file operations, which report it as error 71.
  std::filesystem::path DataFolder() const;
  // Where an executable in exe_folder finds the system's files: ../share/draftstation when
  // installed, else the folder above it (a build folder, with bin/ and symbols/).
  static std::filesystem::path ShareFolderFor(const std::filesystem::path& exe_folder);
};

}  // namespace ds::platform
