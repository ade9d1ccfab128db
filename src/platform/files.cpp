#include "platform/files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/errors.h"
#include "platform/runtime.h"
#include "platform/serial.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kEndMark = 0x1A;
constexpr std::size_t kFieldMax = 255;
constexpr int kPrinterWidth = 255;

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

[[noreturn]] void ThrowErrno(int e, const std::string& what) {
  throw RunError(CodeOfErrno(e), what + ": " + std::strerror(e));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool NameChar(char c, bool pattern) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  if (pattern && (c == '*' || c == '?')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// The 8.3 rule: one to eight name characters, optionally a point and up to three more.
bool Valid83(std::string_view name, bool pattern = false) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  for (char c : base) {
    if (!NameChar(c, pattern)) return false;
  }
  for (char c : ext) {
    if (!NameChar(c, pattern)) return false;
  }
  return true;
}

// DOS wildcards on one part (name or extension): '*' takes the rest, '?' one or none.
bool MatchPart(std::string_view pat, std::string_view text) {
  std::size_t i = 0;
  for (char p : pat) {
    if (p == '*') return true;
    if (p == '?') {
      if (i < text.size()) ++i;
      continue;
    }
    if (i >= text.size() || p != text[i]) return false;
    ++i;
  }
  return i == text.size();
}

bool MatchDos(std::string_view pattern, std::string_view name) {
  auto split = [](std::string_view s) {
    const std::size_t dot = s.find('.');
    return std::pair(s.substr(0, dot), dot == std::string_view::npos ? "" : s.substr(dot + 1));
  };
  const auto [pb, pe] = split(pattern);
  const auto [nb, ne] = split(name);
  return MatchPart(pb, nb) && MatchPart(pe, ne);
}

std::string FindEntry(const fs::path& folder, std::string_view dos, bool want_folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string host = entry.path().filename().string();
    if (Upper(host) == dos && (!want_folder || entry.is_directory(ec))) return host;
  }
  return {};
}

std::string ReadAll(int fd, const std::string& what) {
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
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

// 0, or the errno of the write that failed.
int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string SlurpFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path.string());
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw RunError(ErrorCode::kPathFileAccess, path.string() + " is a folder");
  }
  return ReadAll(fd, path.string());
}

[[noreturn]] void BadMode(const char* what) { throw RunError(ErrorCode::kBadFileMode, what); }

// Read as a stream through a buffer of its own, so a file far larger than what its reader
// keeps never takes more memory than the buffer.
class DiskInput final : public Channel {
 public:
  explicit DiskInput(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(errno, path_.string());
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      Close();
      throw RunError(ErrorCode::kPathFileAccess, path_.string() + " is a folder");
    }
  }
  ~DiskInput() override { Close(); }
  DiskInput(const DiskInput&) = delete;
  DiskInput& operator=(const DiskInput&) = delete;

  void Write(std::string_view) override { BadMode("file open for input"); }
  int Get() override {
    if (!Fill()) return -1;
    ++pos_;
    return static_cast<unsigned char>(buf_[next_++]);
  }
  int PeekByte() override { return Fill() ? static_cast<unsigned char>(buf_[next_]) : -1; }
  bool AtEnd() override { return !Fill() || buf_[next_] == kEndMark; }
  std::string_view ReadAhead() override {
    if (!Fill()) return {};
    return {buf_.data() + next_, have_ - next_};
  }
  void Skip(std::size_t n) override {
    n = std::min(n, have_ - next_);
    next_ += n;
    pos_ += n;
  }
  int Waiting() override { return static_cast<int>((pos_ + 127) / 128); }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  fs::path HostFile() const override { return path_; }

 private:
  // True when a byte is there to take.
  bool Fill() {
    if (next_ < have_) return true;
    if (fd_ < 0) return false;
    for (;;) {
      const ssize_t n = ::read(fd_, buf_.data(), buf_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowErrno(errno, path_.string());
      next_ = 0;
      have_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  fs::path path_;
  int fd_ = -1;
  std::array<char, 65536> buf_{};
  std::size_t next_ = 0;
  std::size_t have_ = 0;
  std::size_t pos_ = 0;  // bytes taken so far
};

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

namespace {

// New contents go to a hidden file beside the target and replace it only once they are
// safely on disk, so a full disk or a killed process leaves the old file as it was.
class DiskOutput final : public Channel {
 public:
  DiskOutput(fs::path target, bool append) : target_(std::move(target)) {
    struct stat st {};
    const bool existed = ::stat(target_.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
      throw RunError(ErrorCode::kPathFileAccess, target_.string() + " is a folder");
    }
    if (existed && ::access(target_.c_str(), W_OK) != 0) ThrowErrno(errno, target_.string());
    std::string old;
    if (append && existed) {
      old = SlurpFile(target_);
      // The old end mark would hide everything appended after it.
      while (!old.empty() && old.back() == static_cast<char>(kEndMark)) old.pop_back();
    }
    fd_ = CreateTemporaryFile(target_, temp_);
    if (fd_ < 0) {
      const int e = errno;
      temp_.clear();
      ThrowErrno(e, target_.string());
    }
    if (existed) (void)::fchmod(fd_, st.st_mode & 07777);
    try {
      buffer_ = std::move(old);
      Flush();
    } catch (...) {
      Drop();
      throw;
    }
  }
  ~DiskOutput() override { Drop(); }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw RunError(ErrorCode::kBadFileNumber, "file closed");
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= 65536) Flush();
  }
  int Get() override { BadMode("file open for output"); }
  int PeekByte() override { BadMode("file open for output"); }
  bool AtEnd() override { BadMode("file open for output"); }
  int Waiting() override { return static_cast<int>((written_ + 127) / 128); }

  void Close() override {
    if (fd_ < 0) return;
    if (failed_) {
      // The failed write was reported; closing only drops the new contents.
      Drop();
      return;
    }
    try {
      Flush();
      if (::fsync(fd_) != 0) ThrowErrno(errno, temp_.string());
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) ThrowErrno(errno, temp_.string());
      if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, target_.string());
      temp_.clear();
    } catch (...) {
      Drop();
      throw;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      (void)::fsync(dir);
      ::close(dir);
    }
  }
  void Abandon() override { Drop(); }
  fs::path HostFile() const override { return target_; }

 private:
  void Flush() {
    const std::string pending = std::move(buffer_);
    buffer_.clear();
    if (const int e = WriteFully(fd_, pending)) {
      // What reached the file is torn now: it must never be committed.
      failed_ = true;
      ThrowErrno(e, target_.string());
    }
  }
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  fs::path target_;
  fs::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t written_ = 0;
  bool failed_ = false;
};

// LPT1: a file (each OPEN appends, so successive plots collect in it), a device, or a
// command fed through a pipe. Lines wrap at 255 columns like the runtime's WIDTH 255.
class Printer final : public Channel {
 public:
  explicit Printer(const std::string& target) {
    if (!target.empty() && target[0] == '|') {
      OpenPipe(target.substr(1));
      return;
    }
    struct stat st {};
    const bool device = ::stat(target.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    fd_ = device ? ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)
                 : ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      const int e = errno;
      throw RunError(
          e == ENOENT || e == ENODEV || e == ENXIO ? ErrorCode::kDeviceUnavailable : CodeOfErrno(e),
          "LPT1: " + target + ": " + std::strerror(e));
    }
  }
  ~Printer() override {
    try {
      Close();
    } catch (const RunError&) {
      // Closing from a destructor: the failure was the caller's to see earlier.
    }
  }

  void Write(std::string_view bytes) override {
    std::string out;
    for (char c : bytes) {
      if (c == '\r' || c == '\n') {
        column_ = 0;
      } else if (column_ == kPrinterWidth) {
        out += "\r\n";
        column_ = 0;
      }
      out.push_back(c);
      if (c != '\r' && c != '\n') ++column_;
    }
    Send(out);
  }
  int Get() override { BadMode("LPT1: is output only"); }
  int PeekByte() override { BadMode("LPT1: is output only"); }
  bool AtEnd() override { BadMode("LPT1: is output only"); }
  int Waiting() override { return 0; }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
      int status = 0;
      while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
      child_ = -1;
      // After a failed write the command's end was already reported.
      if (!failed_ && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        throw RunError(ErrorCode::kDeviceFault,
                       "LPT1: printer command ended with status " + std::to_string(status));
      }
    }
  }

 private:
  void OpenPipe(const std::string& command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno(errno, "LPT1: pipe");
    child_ = ::fork();
    if (child_ < 0) {
      const int e = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      ThrowErrno(e, "LPT1: fork");
    }
    if (child_ == 0) {
      ::dup2(fds[0], STDIN_FILENO);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    fd_ = fds[1];
  }

  void Send(std::string_view bytes) {
    if (fd_ < 0) throw RunError(ErrorCode::kBadFileNumber, "LPT1: closed");
    // A printer command that quits early must cost an error, not the process: hold
    // SIGPIPE back during the write and swallow the one it raised.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    const int error = WriteFully(fd_, bytes);
    if (error == EPIPE) {
      const timespec zero{0, 0};
      (void)sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    failed_ = failed_ || error != 0;
    if (error == EPIPE) throw RunError(ErrorCode::kDeviceFault, "LPT1: printer command ended");
    if (error != 0) ThrowErrno(error, "LPT1:");
  }

  int fd_ = -1;
  pid_t child_ = -1;
  int column_ = 0;
  bool failed_ = false;
};

// "COMn:...", or a host path followed by ":options".
bool IsSerialName(std::string_view name) {
  const std::string up = Upper(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  if (up.compare(0, 3, "COM") == 0) {
    std::size_t i = 3;
    while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i]))) ++i;
    if (i > 3 && i < up.size() && up[i] == ':') return true;
  }
  if (name.empty() || name[0] != '/') return false;
  const std::size_t slash = name.rfind('/');
  return name.find(':', slash) != std::string_view::npos;
}

// Another device name ("LPT2:", "SCRN:"): a port this machine does not have.
bool IsOtherDevice(std::string_view name) {
  if (name.size() < 4 || name.back() != ':') return false;
  for (char c : name.substr(0, name.size() - 1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Field reading shared by disk files and devices.
bool AtFieldEnd(int b) { return b < 0 || b == kEndMark; }

void ThrowPastEnd() { throw RunError(ErrorCode::kInputPastEnd, "input past end"); }

int SkipLeading(Channel& c) {
  for (;;) {
    const int b = c.PeekByte();
    if (b != ' ' && b != '\n' && b != 0) return b;
    c.Get();
  }
}

// Consumes the separator that ended a field: a comma, CR (with its LF), or blanks that
// may be followed by either.
void EndField(Channel& c) {
  int b = c.PeekNow();
  if (b == ' ') {
    while (c.PeekNow() == ' ') c.Get();
    b = c.PeekNow();
  }
  if (b == ',' || b == '\n') {
    c.Get();
  } else if (b == '\r') {
    c.Get();
    if (c.PeekNow() == '\n') c.Get();
  }
}

}  // namespace

Files::Files(const Settings& settings) : settings_(settings) {
  (void)settings_.DataFolder();
  for (const auto& [letter, folder] : settings_.drives) {
    (void)letter;
    SweepTemporaries(folder);
  }
}

Files::~Files() {
  // Unclosed output never replaces a good file: an owner that forgets Close loses only
  // the new contents.
  for (auto& [n, ch] : open_) {
    (void)n;
    try {
      ch->Abandon();
    } catch (const RunError&) {
      // A printer command's failure has nobody left to tell.
    }
  }
}

fs::path Files::HostPath(std::string_view name) const { return Resolve(name, false); }

fs::path Files::Resolve(std::string_view name, bool allow_pattern) const {
  std::string_view rest = name;
  char drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(2);
  }
  const auto it = settings_.drives.find(drive);
  if (it == settings_.drives.end()) {
    throw RunError(ErrorCode::kDiskNotReady, std::string(1, drive) + ": not mapped");
  }
  std::error_code ec;
  fs::path folder = it->second;
  if (!fs::is_directory(folder, ec)) {
    throw RunError(ErrorCode::kDiskNotReady, folder.string() + " is not there");
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t sep = rest.find_first_of("\\/", start);
    if (sep == std::string_view::npos) sep = rest.size();
    parts.emplace_back(rest.substr(start, sep - start));
    start = sep + 1;
  }
  if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
  const bool pattern =
      allow_pattern && !parts.empty() && parts.back().find_first_of("*?") != std::string::npos;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool leaf = i + 1 == parts.size();
    if (!Valid83(parts[i], leaf && pattern)) {
      throw RunError(ErrorCode::kBadFileName, std::string(name));
    }
    const std::string dos = Upper(parts[i]);
    if (leaf) {
      if (pattern) return folder / dos;
      const std::string host = FindEntry(folder, dos, false);
      return folder / (host.empty() ? dos : host);
    }
    const std::string host = FindEntry(folder, dos, true);
    if (host.empty()) throw RunError(ErrorCode::kPathNotFound, std::string(name));
    folder /= host;
  }
  throw RunError(ErrorCode::kBadFileName, std::string(name));
}

void Files::Open(int n, std::string_view name, OpenMode mode) {
  if (n < 1 || n > 15)
    throw RunError(ErrorCode::kBadFileNumber, "file number " + std::to_string(n));
  if (IsOpen(n)) throw RunError(ErrorCode::kFileAlreadyOpen, "file number " + std::to_string(n));
  std::unique_ptr<Channel> ch;
  if (Upper(name) == "LPT1:") {
    if (mode == OpenMode::kInput) BadMode("LPT1: is output only");
    ch = std::make_unique<Printer>(settings_.lpt1);
  } else if (IsSerialName(name)) {
    ch = OpenSerial(ParseSerialText(name, settings_));
  } else if (IsOtherDevice(name)) {
    throw RunError(ErrorCode::kDeviceUnavailable, std::string(name));
  } else {
    const fs::path path = HostPath(name);
    for (const auto& [other, open] : open_) {
      (void)other;
      if (mode != OpenMode::kInput && open->HostFile() == path) {
        throw RunError(ErrorCode::kFileAlreadyOpen, path.string());
      }
    }
    if (mode == OpenMode::kInput) {
      ch = std::make_unique<DiskInput>(path);
    } else {
      ch = std::make_unique<DiskOutput>(path, mode == OpenMode::kAppend);
    }
  }
  open_[n] = std::move(ch);
}

void Files::Close(int n) {
  auto it = open_.find(n);
  if (it == open_.end()) return;
  std::unique_ptr<Channel> ch = std::move(it->second);
  open_.erase(it);
  ch->Close();
}

void Files::CloseAll() {
  // Every number is freed even when one commit fails; the first failure is reported.
  std::optional<RunError> first;
  while (!open_.empty()) {
    try {
      Close(open_.begin()->first);
    } catch (const RunError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

void Files::Abandon(int n) {
  auto it = open_.find(n);
  if (it == open_.end()) return;
  std::unique_ptr<Channel> ch = std::move(it->second);
  open_.erase(it);
  ch->Abandon();
}

bool Files::IsOpen(int n) const { return open_.count(n) != 0; }

Channel& Files::channel(int n) {
  auto it = open_.find(n);
  if (it == open_.end())
    throw RunError(ErrorCode::kBadFileNumber, "file number " + std::to_string(n));
  return *it->second;
}

void Files::Print(int n, std::string_view text, bool line_end) {
  Channel& c = channel(n);
  if (!line_end) {
    c.Write(text);
    return;
  }
  std::string line(text);
  line += "\r\n";
  c.Write(line);
}

float Files::InputNumber(int n) {
  Channel& c = channel(n);
  if (AtFieldEnd(SkipLeading(c))) ThrowPastEnd();
  std::string field;
  for (int b = c.PeekByte(); !AtFieldEnd(b) && field.size() < kFieldMax; b = c.PeekByte()) {
    if (b == ' ' || b == ',' || b == '\r' || b == '\n') break;
    field.push_back(static_cast<char>(c.Get()));
  }
  EndField(c);
  return rt::Val(field);
}

std::string Files::InputText(int n) {
  Channel& c = channel(n);
  int b = SkipLeading(c);
  if (AtFieldEnd(b)) ThrowPastEnd();
  std::string field;
  if (b == '"') {
    c.Get();
    for (b = c.PeekByte(); !AtFieldEnd(b) && b != '"' && b != '\r' && field.size() < kFieldMax;
         b = c.PeekByte()) {
      field.push_back(static_cast<char>(c.Get()));
    }
    if (b == '"') c.Get();
    // Whatever follows the closing quote up to the separator is not part of the field.
    for (b = c.PeekByte(); !AtFieldEnd(b) && b != ',' && b != '\r' && b != '\n'; b = c.PeekByte()) {
      c.Get();
    }
  } else {
    for (; !AtFieldEnd(b) && b != ',' && b != '\r' && b != '\n' && field.size() < kFieldMax;
         b = c.PeekByte()) {
      field.push_back(static_cast<char>(c.Get()));
    }
    while (!field.empty() && field.back() == ' ') field.pop_back();
  }
  EndField(c);
  return field;
}

std::string Files::LineInput(int n) {
  Channel& c = channel(n);
  int b = c.PeekByte();
  if (AtFieldEnd(b)) ThrowPastEnd();
  std::string line;
  for (; !AtFieldEnd(b) && b != '\r' && line.size() < kFieldMax; b = c.PeekByte()) {
    line.push_back(static_cast<char>(c.Get()));
  }
  if (b == '\r') {
    c.Get();
    if (c.PeekNow() == '\n') c.Get();
  }
  return line;
}

bool Files::Eof(int n) { return channel(n).AtEnd(); }

int Files::Loc(int n) { return channel(n).Waiting(); }

std::vector<std::string> Files::List(std::string_view pattern) const {
  const fs::path where = Resolve(pattern, true);
  const std::string pat = where.filename().string();
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(where.parent_path(), ec)) {
    std::string host = entry.path().filename().string();
    if (!entry.is_regular_file(ec) || !Valid83(host)) continue;
    const std::string dos = Upper(host);
    if (MatchDos(pat, dos)) names.push_back(dos);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Files::Exists(std::string_view name) const {
  fs::path path;
  try {
    path = HostPath(name);
  } catch (const RunError& e) {
    if (e.code() == ErrorCode::kBadFileName || e.code() == ErrorCode::kPathNotFound) return false;
    throw;
  }
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void Files::Kill(std::string_view name) {
  const fs::path path = Resolve(name, true);
  std::vector<fs::path> victims;
  const std::string leaf = path.filename().string();
  if (leaf.find_first_of("*?") != std::string::npos) {
    for (const std::string& dos : List(name)) {
      victims.push_back(path.parent_path() / FindEntry(path.parent_path(), dos, false));
    }
  } else {
    victims.push_back(path);
  }
  if (victims.empty()) throw RunError(ErrorCode::kFileNotFound, std::string(name));
  for (const fs::path& victim : victims) {
    for (const auto& [n, open] : open_) {
      (void)n;
      if (open->HostFile() == victim) throw RunError(ErrorCode::kFileAlreadyOpen, victim.string());
    }
    struct stat st {};
    if (::stat(victim.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      throw RunError(ErrorCode::kPathFileAccess, victim.string());
    }
    if (::unlink(victim.c_str()) != 0) ThrowErrno(errno, victim.string());
  }
}

void Files::Bsave(std::string_view name, std::uint16_t segment, std::uint16_t offset,
                  const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() > 0xFFFF) throw RunError(ErrorCode::kIllegalFunctionCall, "BSAVE length");
  const auto length = static_cast<std::uint16_t>(bytes.size());
  std::string data;
  data.push_back(static_cast<char>(0xFD));
  for (std::uint16_t word : {segment, offset, length}) {
    data.push_back(static_cast<char>(word & 0xFF));
    data.push_back(static_cast<char>(word >> 8));
  }
  data.append(bytes.begin(), bytes.end());
  DiskOutput out(HostPath(name), false);
  out.Write(data);
  out.Close();
}

std::vector<std::uint8_t> Files::Bload(std::string_view name) {
  const std::string data = SlurpFile(HostPath(name));
  if (data.size() < 7 || static_cast<unsigned char>(data[0]) != 0xFD) {
    throw RunError(ErrorCode::kBadFileMode, std::string(name) + " is no memory image");
  }
  const std::size_t length = static_cast<unsigned char>(data[5]) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(data[6])) << 8);
  const std::size_t have = std::min(length, data.size() - 7);
  return std::vector<std::uint8_t>(data.begin() + 7,
                                   data.begin() + 7 + static_cast<std::ptrdiff_t>(have));
}

}  // namespace ds::platform
