// The display adapter's show-case: every primitive in one picture per mode. Shared by the
// platform_demo program and the golden-picture test.
#pragma once

#include <array>

#include "platform/screen.h"

namespace ds::demo {

inline constexpr std::array<int, 5> kDemoModes = {0, 2, 8, 9, 10};

// Sets the mode and draws the mode's show-case; the visible page then holds the picture.
void DrawDemo(platform::Screen& screen, int mode);

}  // namespace ds::demo
