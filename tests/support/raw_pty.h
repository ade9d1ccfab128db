// A pseudo-terminal standing in for a serial line: raw, and its slave side held open here
// too, so the line stays up while the program under test opens, closes and reopens it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>  // posix_openpt, grantpt, unlockpt, ptsname
#include <termios.h>
#include <unistd.h>

#include <string>

namespace ds::test {

class RawPty {
 public:
  RawPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave = ::ptsname(master_);
    held_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(held_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(held_, TCSANOW, &t);
  }
  ~RawPty() {
    if (held_ >= 0) ::close(held_);
    if (master_ >= 0) ::close(master_);
  }
  RawPty(const RawPty&) = delete;
  RawPty& operator=(const RawPty&) = delete;

  int master() const { return master_; }
  std::string slave;  // empty when no pseudo-terminal could be had

 private:
  int master_ = -1;
  int held_ = -1;
};

}  // namespace ds::test
