#include "platform/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/errors.h"
#include "platform/file_io.h"

namespace ds::platform {
namespace {

constexpr int kPrinterWidth = 255;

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

}  // namespace

std::unique_ptr<Channel> OpenPrinter(const std::string& target) {
  return std::make_unique<Printer>(target);
}

}  // namespace ds::platform
