/*
 * Runs a test body in a forked child, so that the namespace and mounts it makes end with that
 * process and never touch the test program. The body calls PrivateMounts before either mount
 * function, and its result comes back as an exit code, which ExpectChild turns into a skip, a pass
 * or a failure.
 */
#include "support/private_mounts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace ds::test {
namespace {

// Sends the text in one write, as the kernel demands for the id maps; a short write counts as
// failure.
bool WriteProc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

int RunChild(const std::function<int()>& body) {
  // Unflushed output would be written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Stays 98 when the body throws a standard exception. The child leaves by _exit, which skips
    // the parent's exit handlers but also the flushing, so that is done by hand.
    int code = 98;
    try {
      code = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

bool PrivateMounts() {
  // Read before unshare, because inside the new namespace the ids are unmapped. User 1000 gives
  // the map "0 1000 1": root inside, the same user outside.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // Older kernels have no setgroups file; the gid map is refused later if it matters.
  (void)WriteProc("/proc/self/setgroups", "deny");
  if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return false;
  if (!WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return false;
  // Makes every mount private, so that later ones do not spread to the system's own mount tree.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool MountSmallDisk(const std::filesystem::path& folder, const std::string& size) {
  return ::mount("none", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

bool MountReadOnly(const std::filesystem::path& folder) {
  // A bind mount takes the read-only flag only when mounted again.
  return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

void ExpectChild(int code, const char* what) {
  if (code == kRefused) GTEST_SKIP() << "the kernel refused the namespace for " << what;
  EXPECT_EQ(code, 0) << what;
}

}  // namespace ds::test
