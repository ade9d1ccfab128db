// Starts a command in a process group of its own and ends the whole group when the
// command ends or its time is up, so no child it started outlives the test.
#pragma once

#include <string>

namespace ds::test {

struct BoundedResult {
  int exit_code = -1;      // as a shell reports it: 128 + signal when killed
  bool timed_out = false;  // the group was killed when the time was up
  std::string stderr_text;
};

// Runs `command` with /bin/sh, standard input empty and standard output discarded.
BoundedResult RunBounded(const std::string& command, int seconds);

}  // namespace ds::test
