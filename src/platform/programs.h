// Program start by name. The system's own programs (MAIN, TRACER, FAIRE) run in this
// process, so the window stays open; outside programs are separate executables found on
// the program path and run as children with the block in a private folder.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "settings.h"

namespace ds::platform {

class ScratchFolder;

// Thrown by Programs::Start and caught by the runner, which starts the named program:
// the current program has ended.
struct HandOver {
  std::string name;               // upper case, as started
  std::filesystem::path outside;  // empty for a built-in program
};

// Thrown when the machine is switched off: the window closed, or the headless key script
// is used up. The runner ends the process with exit_code.
struct PowerOff {
  int exit_code = 0;
};

struct OutsideResult {
  int exit_code = 0;
  std::string next;  // the program the outside program asked to start ("MAIN" by default)
};

class Programs {
 public:
  // How deep outside programs may nest, counting every runner in the chain: the start
  // past it is refused with RunError 7.
  static constexpr int kMaxNesting = 8;

  explicit Programs(const Settings& settings);
  ~Programs();
  void RegisterBuiltIn(std::string_view name);
  bool IsBuiltIn(std::string_view name) const;
  // Where an outside program lives, or empty. This process's own executable, under any
  // name, is never an outside program.
  std::filesystem::path FindOutside(std::string_view name) const;
  // Starts the program: throws HandOver, or RunError 53 when it cannot be found.
  [[noreturn]] void Start(std::string_view name) const;
  // Runs an outside program with DS_BLOCK=block_file and DS_NEXT=<file it may write the
  // next program's name into> and DS_NESTING=<its depth>, and waits for it.
  OutsideResult RunOutside(const std::filesystem::path& exe,
                           const std::filesystem::path& block_file) const;
  // A folder of mode 0700 made on first use (a ScratchFolder), removed with this.
  const std::filesystem::path& PrivateDir() const;

 private:
  const Settings& settings_;
  std::set<std::string, std::less<>> builtin_;
  mutable std::unique_ptr<ScratchFolder> private_dir_;
  int depth_ = 0;  // DS_NESTING as this process was started
};

}  // namespace ds::platform
