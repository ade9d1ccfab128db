/*
 * Wraps the raw descriptor calls so that host failures surface as RunError numbers. ThrowErrno
 * translates an errno through CodeOfErrno, while WriteFully hands the errno back so that its
 * caller can clean up first. SlurpFile opens a path and passes the descriptor to ReadAll, which
 * closes it on success and on failure.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ds::platform {

ErrorCode CodeOfErrno(int e) {
  switch (e) {
    case ENOENT: return ErrorCode::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return ErrorCode::kDiskFull;
    case ENODEV:
    case ENXIO: return ErrorCode::kDiskNotReady;
    case EISDIR: return ErrorCode::kPathFileAccess;
    case ENOTDIR: return ErrorCode::kPathNotFound;
    case EMFILE:
    case ENFILE: return ErrorCode::kOutOfMemory;
    default: return ErrorCode::kDeviceIo;
  }
}

void ThrowErrno(int e, const std::string& what) {
  throw RunError(CodeOfErrno(e), what + ": " + std::strerror(e));
}

namespace {

std::string ReadAll(int fd, const std::string& what) {
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the read's error is kept first.
      const int e = errno;
      ::close(fd);
      ThrowErrno(e, what);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace

int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // write may accept only part of the bytes; the loop goes on with the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string SlurpFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path.string());
  struct stat st {};
  // Opening a folder read-only succeeds on POSIX, so it has to be recognised here to give error 75
  // instead of a failed read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunError(ErrorCode::kPathFileAccess, path.string() + " is a folder");
  }
  return ReadAll(fd, path.string());
}

void BadMode(const char* what) { throw RunError(ErrorCode::kBadFileMode, what); }

}  // namespace ds::platform
