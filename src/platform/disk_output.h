// Output files replaced whole: new contents go to a temporary beside the target and take
// its place only once they are safely on disk.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/files.h"

namespace ds::platform {

// OPEN FOR OUTPUT (append: FOR APPEND) on a host file. Close commits the new contents with
// one rename; Abandon, a failed write or the end of the process leave the old file as it
// was (with append, the old contents come first, without their end mark).
std::unique_ptr<Channel> OpenDiskOutput(std::filesystem::path target, bool append);

}  // namespace ds::platform
