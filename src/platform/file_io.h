// The host calls the disk files, their temporaries, the atomic output and the printer
// device share: errno as the runtime's error numbers, whole writes and whole reads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace ds::platform {

// CP/M's end-of-file mark: a reader stops at it, an appending writer drops it.
inline constexpr int kEndMark = 0x1A;

// The runtime's error for a host errno (a missing file 53, a full disk 61 ...).
ErrorCode CodeOfErrno(int e);
[[noreturn]] void ThrowErrno(int e, const std::string& what);
// Error 54: the file is open for the other direction.
[[noreturn]] void BadMode(const char* what);

// 0, or the errno of the write that failed.
int WriteFully(int fd, std::string_view bytes);
// The whole file; a folder is error 75.
std::string SlurpFile(const std::filesystem::path& path);

}  // namespace ds::platform
