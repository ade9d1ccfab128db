// HELP, the summary of the editor's keys and commands that Tab shows. It runs in the same
// window, changes nothing in the shared block, and starts MAIN again: the editor finds
// RESUMESEL of the menu Tab was pressed in, and CMD = "HELP" when it cut the screen arrays.
#pragma once

#include <string>
#include <vector>

#include "shared/shared_block.h"

namespace ds {

namespace platform {
class Machine;
}

// The pages of the summary, each at most 22 lines of at most 78 characters.
const std::vector<std::vector<std::string>>& HelpPages();

// The program: the pages one after the other (any key for the next, Escape to leave at
// once), then MAIN.
int RunHelp(platform::Machine& m, SharedBlock& b);

}  // namespace ds
