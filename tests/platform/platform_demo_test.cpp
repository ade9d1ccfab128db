// The show-case pictures of every mode against the checked-in references.
#include <gtest/gtest.h>

#include <string>

#include "demo_scenes.h"
#include "support/golden.h"

namespace ds::demo {
namespace {

class DemoPictures : public ::testing::TestWithParam<int> {};

TEST_P(DemoPictures, MatchTheReference) {
  platform::Screen screen;
  DrawDemo(screen, GetParam());
  const std::string name = "mode" + std::to_string(GetParam()) + ".png";
  EXPECT_TRUE(test::MatchesGolden(
      screen.Render(true), std::string(DS_SOURCE_DIR) + "/tests/golden/platform_demo/" + name));
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoPictures, ::testing::ValuesIn(kDemoModes));

}  // namespace
}  // namespace ds::demo
