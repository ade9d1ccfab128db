// A virtual device (the virtual plotter or tablet) as a child process: its pty's slave path
// is its first output line. Ended and waited for by Stop or the destructor.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace ds::test {

// Starts the program args[0] with the arguments and the file actions; -1 when it cannot.
inline pid_t SpawnProgram(std::vector<std::string> args, const posix_spawn_file_actions_t* fa) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], fa, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

class VirtualDevice {
 public:
  // args[0] is the program's path.
  explicit VirtualDevice(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_ = SpawnProgram(std::move(args), &fa);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') slave += c;
    ::close(fds[0]);
  }
  ~VirtualDevice() { Stop(); }
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  // Ends the device (SIGTERM lets it write its report) and waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::string slave;

 private:
  pid_t pid_ = -1;
};

}  // namespace ds::test
