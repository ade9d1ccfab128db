/*
 * Asks the environment on each call, turning getenv's null into empty text.
 */
#include "platform/test_fault.h"

#include <cstdlib>

namespace ds::platform {

std::string TestFaultCommand() {
  const char* v = std::getenv("DS_TEST_FAULT");
  return v ? std::string(v) : std::string();
}

}  // namespace ds::platform
