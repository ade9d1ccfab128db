// BENDER as a program of the runner. Kept apart so the tools that only make blocks do not
// need the machine.
#include "bender/bender.h"
#include "platform/machine.h"

namespace ds::bender {

int RunBender(platform::Machine& m, SharedBlock& b) {
  // RESUMESEL stays: a fresh block (NewBlock) carries 9 for the cold start, and the editor
  // that starts BENDER has left the menu it wants to come back to.
  FillConfiguration(b, LoadConfig(DefaultConfigPath()));
  m.programs().Start("MAIN");
}

}  // namespace ds::bender
