#include "platform/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/host_files.h"

namespace ds::platform {
namespace {

// The variable that passes the lock's descriptor down to a runner an outside program
// starts again, so that the nested run belongs to the same session.
constexpr const char* kLockVariable = "DS_SESSION_LOCK";

bool SameFile(int fd, const std::filesystem::path& path) {
  struct stat a {};
  struct stat b {};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

long HolderPid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 ? pid : -1;
}

}  // namespace

Session::Session(std::filesystem::path folder) : folder_(std::move(folder)) {}

Session::~Session() {
  if (fd_ >= 0) ::close(fd_);
}

long Session::Lock() {
  if (fd_ >= 0) return 0;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path path = folder_ / kLockName;
  if (const char* passed = std::getenv(kLockVariable); passed != nullptr && *passed != '\0') {
    const int fd = static_cast<int>(std::strtol(passed, nullptr, 10));
    // The same open file as the parent's: flock on it is the parent's own lock.
    if (fd > 2 && SameFile(fd, path) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      inherited_ = true;
      return 0;
    }
  }
  // Not close-on-exec: an outside program, and a runner it starts again, hold the
  // session with us while they run.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return 0;  // a folder we cannot lock in is left to the file operations
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const long pid = errno == EWOULDBLOCK ? HolderPid(fd) : 0;
    ::close(fd);
    return pid;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
  fd_ = fd;
  ::setenv(kLockVariable, std::to_string(fd).c_str(), 1);
  return 0;
}

bool Session::HasRecord() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(RecordPath(), ec);
}

std::vector<std::uint8_t> Session::ReadRecord() const { return ReadHostFile(RecordPath()); }

void Session::WriteRecord(std::span<const std::uint8_t> bytes) {
  ReplaceHostFile(RecordPath(), bytes);
}

void Session::RemoveRecord() {
  std::error_code ec;
  std::filesystem::remove(RecordPath(), ec);
}

void Session::SetRecordAside() {
  std::error_code ec;
  std::filesystem::rename(RecordPath(), folder_ / (std::string(kRecordName) + ".bad"), ec);
}

std::string Session::RecordTime() const {
  struct stat st {};
  if (::stat(RecordPath().c_str(), &st) != 0) return {};
  std::tm local{};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return {};
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace ds::platform
