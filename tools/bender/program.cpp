// BENDER as a program of the runner. Kept apart so the tools that only make blocks do not
// need the machine.
#include "bender/bender.h"
#include "platform/machine.h"

namespace ds::bender {

int RunBender(platform::Machine& m, SharedBlock& b) {
  FillConfiguration(b, LoadConfig(DefaultConfigPath()));
  b.RESUMESEL = 9;
  m.programs().Start("MAIN");
}

}  // namespace ds::bender
