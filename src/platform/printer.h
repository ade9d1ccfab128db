// LPT1: the printer port as settings map it.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace ds::platform {

// target: a file (each OPEN appends, so successive plots collect in it), a character
// device, or "|command" fed through a pipe. Lines wrap at 255 columns like the runtime's
// WIDTH 255. A missing file's folder or device is error 68; a command that ends early or
// fails is error 25.
std::unique_ptr<Channel> OpenPrinter(const std::string& target);

}  // namespace ds::platform
