// The runtime's INPUT at the text cursor, shared by MAIN's file dialogues and TRACER.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace ds {

// INPUT with a prompt at the text cursor: the prompt (its "? " included by the caller), then
// the typed text echoed until Enter; Backspace takes back the last character. The line end
// is printed after Enter. Returns the text as typed.
std::string InputLine(platform::Machine& m, std::string_view prompt);

}  // namespace ds
