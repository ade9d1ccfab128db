/*
 * Creates a pseudo-terminal, sets its slave raw, optionally links a path to it and returns the
 * master.
 */
#include "pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace vline {

int OpenPty(const std::string& link, const char* tool, int& slave) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const char* name = ::ptsname(master);
  if (name == nullptr) return -1;
  slave = ::open(name, O_RDWR | O_NOCTTY);
  termios t{};
  if (slave < 0 || ::tcgetattr(slave, &t) != 0) return -1;
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (!link.empty()) {
    std::error_code ec;
    // create_symlink fails on an existing path, so one left by an earlier run goes first.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(name, link, ec);
    if (ec) {
      std::cerr << tool << ": cannot link " << link << ": " << ec.message() << "\n";
      return -1;
    }
  }
  // endl flushes, so a program reading the name through a pipe gets it at once.
  std::cout << name << std::endl;
  return master;
}

}  // namespace vline
