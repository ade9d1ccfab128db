// The line a virtual device serves: a pseudo-terminal in raw mode that a program opens as
// its serial port.
#pragma once

#include <string>

namespace vline {

// Opens a pty master (non-blocking) and holds its slave open in `slave`, so the line stays
// up between the program's opens and closes. With `link`, that path becomes a symlink to
// the slave. Prints the slave's name on stdout; returns the master, or -1 (with a message
// naming `tool` on stderr when the link fails).
int OpenPty(const std::string& link, const char* tool, int& slave);

}  // namespace vline
