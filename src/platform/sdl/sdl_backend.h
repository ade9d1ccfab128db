// The windowed machine: SDL2 window, host keyboard and mouse, square-wave sound.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace ds::platform {

// Opens the window (and the sound device unless settings.sound is off). Without a
// display it throws std::runtime_error("no display: ...").
std::unique_ptr<Backend> MakeSdlBackend(const Settings& settings);

}  // namespace ds::platform
