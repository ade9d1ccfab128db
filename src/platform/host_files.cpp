/*
 * Reads a host file whole and replaces one through a temporary file. Replacement depends on its
 * order: write, mode and sync, close, then rename, so path changes only once the new bytes are
 * complete. A step that fails unlinks the temporary and throws HostFileError, whose text Why
 * builds from errno.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/test_fault.h"

namespace ds::platform {
namespace {

std::string Why(const std::filesystem::path& path, const char* what) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HostFileError(Why(path, "cannot open"));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Built before close, which may overwrite the errno that Why reads.
      std::string msg = Why(path, "cannot read");
      ::close(fd);
      throw HostFileError(msg);
    }
    // read may return fewer bytes than asked for; only 0 marks the end.
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return bytes;
}

void ReplaceHostFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path dir = path.parent_path();
  // A bare file name has an empty parent path, and its folder is the current one.
  if (dir.empty()) dir = ".";
  SweepTemporaries(dir);
  std::filesystem::path temp;
  int fd = CreateTemporaryFile(path, temp);
  if (fd < 0) throw HostFileError(Why(path, "cannot create a temporary file beside"));
  const std::string tmpl = temp.string();
  if (TestFaultCommand() == "REPLACE:KILL") {
    // For tests: die as a killed writer would, its temporary written and not yet renamed.
    (void)::write(fd, bytes.data(), bytes.size());
    ::raise(SIGKILL);
  }
  auto fail = [&](const char* what) {
    std::string msg = Why(path, what);
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw HostFileError(msg);
  };
  if (const int e = WriteFully(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
    // WriteFully returns its error number, but Why reads errno.
    errno = e;
    fail("cannot write");
  }
  // A replaced record keeps the usual mode, whatever the umask.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) fail("cannot sync");
  // fail would close fd a second time, so this step cleans up by itself.
  if (::close(fd) != 0) {
    ::unlink(tmpl.c_str());
    throw HostFileError(Why(path, "cannot close"));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    std::string msg = Why(path, "cannot replace");
    ::unlink(tmpl.c_str());
    throw HostFileError(msg);
  }
}

}  // namespace ds::platform
