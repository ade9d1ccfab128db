// The programs that run inside the runner's process, by name. The runner registers the
// ones it links (MAIN, FAIRE, BENDER); tests register their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/shared_block.h"

namespace ds {
namespace platform {
class Machine;
}

// A program's entry: runs until it ends (returns the exit code) or hands over (throws
// platform::HandOver through Programs::Start).
using ProgramEntry = int (*)(platform::Machine&, SharedBlock&);

class ProgramRegistry {
 public:
  // name is upper case. Registering a name again replaces its entry.
  void Register(std::string_view name, ProgramEntry entry);
  ProgramEntry Find(std::string_view name) const;  // nullptr when not registered
  std::vector<std::string> Names() const;

 private:
  std::vector<std::pair<std::string, ProgramEntry>> table_;
};

}  // namespace ds
