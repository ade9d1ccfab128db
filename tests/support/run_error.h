// The runtime's error numbers as values, for tests that expect one.
#pragma once

#include <functional>

#include "platform/errors.h"

namespace ds::test {

// The error number f raises, or 0 when it raises none.
inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace ds::test
