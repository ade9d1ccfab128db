// The runtime's fixed error numbers and the one exception type that carries them.
// Error traps resume at the end of an operation, not at the failing line, so every
// run-time failure of the platform and the programs travels as a RunError.
#pragma once

#include <stdexcept>
#include <string>

namespace ds {

enum class ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kInternal = 51,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kCommBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

class RunError : public std::runtime_error {
 public:
  // detail is for logs and tests (a host path, an errno text); the programs look
  // only at the number.
  explicit RunError(ErrorCode code, const std::string& detail = {});
  ErrorCode code() const noexcept { return code_; }
  int number() const noexcept { return static_cast<int>(code_); }

 private:
  ErrorCode code_;
};

}  // namespace ds
