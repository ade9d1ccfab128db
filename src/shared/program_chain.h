// The hand-over loop: runs one program after another on the same machine and block until
// one ends or the machine is switched off.
#pragma once

#include <string>

#include "shared/program_registry.h"
#include "shared/shared_block.h"

namespace ds {
namespace platform {
class Machine;
}

// Registers every name of the registry with the machine's Programs, then runs `first`.
// A hand-over to a built-in program runs it at once with the same machine and block; one
// to an outside program passes the block through a file in the private folder and takes
// it back when the program exits 0 (a failed run leaves the block as it was and goes back
// to the program that started it). The same outside program started more than
// kMaxStartsWithoutMain times while MAIN does not run is refused the same way.
// How often one outside program may be started without MAIN running in between: one that
// names itself next, or a ring of them, would otherwise run for good. The start past it is
// refused with error 7 and counts as a failed start.
inline constexpr int kMaxStartsWithoutMain = 8;

struct ChainEnd {
  int exit_code = 0;
  bool power_off = false;  // the machine was switched off rather than a program ending
};
ChainEnd RunChain(platform::Machine& machine, SharedBlock& block, const ProgramRegistry& registry,
                  const std::string& first);

}  // namespace ds
