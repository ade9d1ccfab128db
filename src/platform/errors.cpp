/*
 * Builds the exception's message from the error number, adding the detail when given.
 */
#include "platform/errors.h"

namespace ds {

RunError::RunError(ErrorCode code, const std::string& detail)
    : std::runtime_error("error " + std::to_string(static_cast<int>(code)) +
                         (detail.empty() ? "" : ": " + detail)),
      code_(code) {}

}  // namespace ds
