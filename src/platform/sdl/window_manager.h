// Whether a window manager looks after the window: full screen is a request to it, and
// without one nobody grants it.
#pragma once

#include <SDL.h>

namespace ds::platform {

// False only when the window is on an X display that no EWMH window manager serves;
// true on other video drivers, where the driver itself makes the window full screen.
bool WindowManagerServes(SDL_Window* window);

}  // namespace ds::platform
