// MAIN's entry: the runner calls it with the machine and the shared block it loaded.
#pragma once

#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// Runs the editor until it ends (returns the exit code) or hands over to another program
// (platform::HandOver propagates to the runner).
int RunMain(platform::Machine& m, SharedBlock& b);

}  // namespace ds
