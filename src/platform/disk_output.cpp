#include "platform/disk_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/temporaries.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

std::unique_ptr<Channel> OpenDiskOutput(fs::path target, bool append) {
  return std::make_unique<DiskOutput>(std::move(target), append);
}

}  // namespace ds::platform
