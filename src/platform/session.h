// The session on a data folder: the lock that keeps a second start off the folder, and the
// record of the drawing the editor keeps there for a recovery after a crash, a kill or a
// closed window (docs/recovery.md). It belongs to the machine, so it outlives hand-overs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ds::platform {

class Session {
 public:
  explicit Session(std::filesystem::path folder);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  static constexpr const char* kLockName = ".draftstation.lock";
  static constexpr const char* kRecordName = ".draftstation-session";

  // Takes the folder's lock for this process (an flock, so a killed holder leaves nothing
  // stuck), or shares the one the runner that started this process passed down to it.
  // Returns 0, or the process id the holder wrote (-1 when it cannot be read). Without a
  // lock taken the record still works: unit tests and tools run unlocked.
  long Lock();
  bool locked() const { return fd_ >= 0; }
  // Set when the lock came from the runner that started this process: that runner's
  // session goes on here, so its record is not offered for recovery.
  bool inherited() const { return inherited_; }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path RecordPath() const { return folder_ / kRecordName; }
  bool HasRecord() const;
  std::vector<std::uint8_t> ReadRecord() const;  // HostFileError when it cannot be read
  // Replaces the record atomically: a kill at any moment leaves the old one or the new.
  void WriteRecord(std::span<const std::uint8_t> bytes);
  void RemoveRecord();
  // A record that cannot be read is moved aside (kRecordName + ".bad"), so that it is not
  // offered at every start and not lost either.
  void SetRecordAside();
  // When the record was last written, as local "YYYY-MM-DD HH:MM:SS"; empty without one.
  std::string RecordTime() const;

  // The editor's keeping of the record, kept here across hand-overs: the clock tick of the
  // last write, whether this process has written one, and whether the start-up has
  // looked for an earlier session's.
  std::optional<std::uint64_t> last_write;
  bool written = false;
  bool looked = false;

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
  bool inherited_ = false;
};

}  // namespace ds::platform
