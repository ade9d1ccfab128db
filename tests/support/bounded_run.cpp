/*
 * Forks a shell into its own process group, polls for its end until a deadline and then gathers
 * its error output. That output goes to a temporary file rather than a pipe, so a command that
 * writes a lot cannot stall on a full pipe while the parent is only polling.
 */
#include "support/bounded_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace ds::test {

BoundedResult RunBounded(const std::string& command, int seconds) {
  BoundedResult r;
  char err_name[] = "/tmp/ds-bounded-XXXXXX";
  const int err_fd = ::mkstemp(err_name);
  // Without a temporary file, or later without a child, the result keeps exit code -1, which no
  // finished command yields.
  if (err_fd < 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(err_fd, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err_fd);
  if (pid < 0) {
    ::unlink(err_name);
    return r;
  }
  ::setpgid(pid, pid);  // also here, so the group exists whichever side runs first
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(-pid, SIGKILL);  // whatever the command left running
  // A shell killed at the deadline gives 128 + 9 = 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(err_name);
  std::ostringstream text;
  text << in.rdbuf();
  r.stderr_text = text.str();
  ::unlink(err_name);
  return r;
}

}  // namespace ds::test
