// A switch for tests only: DS_TEST_FAULT=SECTION:LETTER (e.g. "MISC:S") makes MAIN raise an
// internal error when that command runs, so the internal-error panel can be checked end to
// end; DS_TEST_FAULT=REPLACE:KILL makes a whole-file replacement kill its process once the
// temporary is written, as a killed writer leaves it. Unset (the normal case), nothing is
// ever raised.
#pragma once

#include <string>

namespace ds::platform {

// The value of DS_TEST_FAULT, or "" when it is not set.
std::string TestFaultCommand();

}  // namespace ds::platform
