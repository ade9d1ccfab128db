// Golden pictures: a frame compared with a checked-in palette PNG, attribute by attribute.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen.h"

namespace ds::test {

// Passes when the reference has the frame's size, the same attribute at every pixel and the
// same colour for every attribute in use. A missing reference is written and the check
// fails (look at it, then commit it); on a mismatch NAME-ACTUAL.png is written beside it.
::testing::AssertionResult MatchesGolden(const platform::Frame& frame,
                                         const std::filesystem::path& reference);

}  // namespace ds::test
