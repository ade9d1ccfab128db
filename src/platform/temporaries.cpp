#include "platform/temporaries.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/file_io.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// The writer's pid of a temporary's name (".~NAME.<pid>.<n>"), or 0 for any other name.
pid_t TemporaryWriter(const std::string& name) {
  if (name.size() < 7 || name.compare(0, 2, ".~") != 0) return 0;
  const auto digits = [](const std::string& t) {
    return !t.empty() && t.size() <= 10 &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t last = name.rfind('.');
  if (last == std::string::npos || last < 3 || !digits(name.substr(last + 1))) return 0;
  const std::size_t before = name.rfind('.', last - 1);
  if (before == std::string::npos || before < 3) return 0;
  const std::string pid = name.substr(before + 1, last - before - 1);
  if (!digits(pid)) return 0;
  const long long value = std::stoll(pid);
  return value > 0 && value <= 0x3FFFFFFF ? static_cast<pid_t>(value) : 0;
}

// When process pid started, in seconds since the epoch; nullopt when it is not there.
std::optional<long long> ProcessStart(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return std::nullopt;
  const std::size_t paren = line.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(paren + 1));
  std::string field;
  // The start time is the 20th field after the command name, in clock ticks since boot.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  long long ticks = 0;
  try {
    ticks = std::stoll(field);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::ifstream proc_stat("/proc/stat");
  long long boot = -1;
  for (std::string key; proc_stat >> key;) {
    if (key == "btime") {
      proc_stat >> boot;
      break;
    }
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (boot < 0 || hz <= 0) return std::nullopt;
  return boot + ticks / hz;
}

// Whether the writer of a temporary file is gone: no process holds its lock, and the pid
// in its name is not alive, or belongs to a process that started after the file was last
// written (the pid was used again). A writer that has just made its file and not yet
// locked it is alive and older than its file, so it is never taken for gone.
bool WriterGone(const fs::path& file, pid_t pid, bool folders) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Only what this user made: a shared folder holds other users' files too.
  bool gone = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (folders && S_ISDIR(st.st_mode))) &&
              st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (gone && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM)) {
    // Seconds of the boot time and the tick count round: keep two seconds of margin.
    const std::optional<long long> start = ProcessStart(pid);
    gone = start && static_cast<long long>(st.st_mtim.tv_sec) + 2 < *start;
  }
  ::close(fd);
  return gone;
}

}  // namespace

void SweepTemporaries(const fs::path& folder, bool folders) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t pid = TemporaryWriter(name);
    if (pid == 0 || it->is_symlink(ec)) continue;
    const bool dir = folders && it->is_directory(ec);
    if (!dir && !it->is_regular_file(ec)) continue;
    if (!WriterGone(it->path(), pid, folders)) continue;
    if (dir) {
      std::error_code gone;
      fs::remove_all(it->path(), gone);
    } else {
      ::unlink(it->path().c_str());
    }
  }
}

namespace {

fs::path NextTemporaryName(const fs::path& folder, const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return folder /
         (".~" + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter));
}

}  // namespace

int CreateTemporaryFile(const fs::path& target, fs::path& temp) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (int tries = 0; tries < 100; ++tries) {
    temp = NextTemporaryName(folder, target.filename().string());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    // The lock tells a later sweep that this writer is still alive.
    if (fd >= 0) (void)::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

ScratchFolder::ScratchFolder(std::string_view name, fs::path parent) {
  if (parent.empty()) parent = fs::temp_directory_path();
  SweepTemporaries(parent, true);
  for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
    const fs::path p = NextTemporaryName(parent, std::string(name));
    // mode 0700: a folder nobody else can look into or put anything in.
    if (::mkdir(p.c_str(), 0700) == 0) {
      path_ = p;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (path_.empty()) ThrowErrno(errno, (parent / name).string());
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) (void)::flock(fd_, LOCK_EX | LOCK_NB);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ds::platform
