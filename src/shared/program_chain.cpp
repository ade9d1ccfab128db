#include "shared/program_chain.h"

#include <iostream>
#include <map>

#include "platform/errors.h"
#include "platform/machine.h"
#include "shared/block_file.h"

namespace ds {
namespace {

// What Programs::Start makes of a name: a built-in or an outside program. RunError 53
// when there is no such program.
platform::HandOver Locate(platform::Machine& m, const std::string& name) {
  try {
    m.programs().Start(name);
  } catch (platform::HandOver& h) {
    return std::move(h);
  }
}

// Runs an outside program on a copy of the block in the private folder; returns the name
// of the program to run next. A failed run leaves the block as it was and goes back to
// the caller, which then resumes where it left its own RESUMESEL.
std::string RunOutside(platform::Machine& m, SharedBlock& block, const platform::HandOver& h,
                       const std::string& caller) {
  const auto file = m.programs().PrivateDir() / "block.bin";
  platform::OutsideResult result;
  try {
    WriteBlockFile(file, block);
    result = m.programs().RunOutside(h.outside, file);
  } catch (const RunError& e) {
    std::cerr << h.name << " could not be started (error " << e.number() << "): " << e.what()
              << "\n";
    return caller;
  } catch (const std::exception& e) {
    std::cerr << h.name << " could not be started: " << e.what() << "\n";
    return caller;
  }
  if (result.exit_code != 0) {
    std::cerr << h.name << " ended with exit code " << result.exit_code
              << "; the shared block is not taken back\n";
    return caller;
  }
  try {
    block = ReadBlockFile(file);
  } catch (const BlockFileError& e) {
    std::cerr << h.name << " left a bad shared block, which is not taken back: " << e.what()
              << "\n";
    return caller;
  }
  return result.next.empty() ? std::string("MAIN") : result.next;
}

}  // namespace

ChainEnd RunChain(platform::Machine& machine, SharedBlock& block, const ProgramRegistry& registry,
                  const std::string& first) {
  for (const auto& name : registry.Names()) machine.programs().RegisterBuiltIn(name);
  platform::HandOver next = Locate(machine, first);
  std::string caller = "MAIN";        // where a failed outside start goes back to
  std::map<std::string, int> starts;  // of each outside program since MAIN last ran
  for (;;) {
    if (!next.outside.empty()) {
      std::string after = caller;
      if (++starts[next.name] > kMaxStartsWithoutMain) {
        std::cerr << next.name << " could not be started (error "
                  << static_cast<int>(ErrorCode::kOutOfMemory) << "): it was started "
                  << kMaxStartsWithoutMain << " times without MAIN running in between\n";
      } else {
        after = RunOutside(machine, block, next, caller);
      }
      try {
        next = Locate(machine, after);
      } catch (const RunError& e) {
        std::cerr << "cannot start " << after << " (error " << e.number() << "); starting MAIN\n";
        next = Locate(machine, "MAIN");
      }
      continue;
    }
    ProgramEntry entry = registry.Find(next.name);
    if (entry == nullptr) throw RunError(ErrorCode::kFileNotFound, next.name);
    caller = next.name;
    if (next.name == "MAIN") starts.clear();
    try {
      return ChainEnd{entry(machine, block), false};
    } catch (platform::HandOver& h) {
      next = std::move(h);
    } catch (const platform::PowerOff& p) {
      return ChainEnd{p.exit_code, true};
    }
  }
}

}  // namespace ds
