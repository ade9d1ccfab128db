// Drives and sequential files as the runtime offers them, with BASIC file numbers: disk
// files on drive letters mapped to host folders, the printer port and serial devices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"
#include "temporaries.h"

namespace ds::platform {

enum class OpenMode { kInput, kOutput, kAppend };

// One open file number: a disk file, the printer port or a serial device.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The next byte, or -1 at the end (files) / when nothing arrives in time (devices raise
  // error 24 instead).
  virtual int Get() = 0;
  virtual int PeekByte() = 0;
  // The next byte if it is already there, else -1; never waits. A line end read from a
  // device takes its LF only when it has arrived, so a reader never stalls on it.
  virtual int PeekNow() { return PeekByte(); }
  // The bytes read ahead and not yet taken, reading more when none are left; empty at the
  // end. Only what Skip takes is used up: the rest is there again for the next reader.
  // Channels that read nothing ahead give one byte at a time.
  virtual std::string_view ReadAhead() {
    const int c = PeekByte();
    if (c < 0) return {};
    ahead_ = static_cast<char>(c);
    return {&ahead_, 1};
  }
  virtual void Skip(std::size_t n) {
    while (n-- > 0) Get();
  }
  virtual bool AtEnd() = 0;
  virtual int Waiting() = 0;  // LOC: bytes waiting (devices); record position (files)
  virtual void Close() = 0;   // commits an output file (atomic replace)
  // Drops an output file's new contents; other channels just close.
  virtual void Abandon() { Close(); }
  // The host file behind a disk channel (empty for devices).
  virtual std::filesystem::path HostFile() const { return {}; }

 private:
  char ahead_ = 0;
};

class Files {
 public:
  explicit Files(const Settings& settings);
  ~Files();

  // OPEN name FOR mode AS #n (n 1..15). name is "[d:]NAME.EXT" on a drive (8.3, matched
  // case-insensitively; error 64 for a bad name), "LPT1:", or "COMn:options" / a host
  // device path followed by ":options" for a serial device. Output to a disk file goes
  // to a temporary file that replaces the old one only on Close, so a failure never
  // leaves a torn file. Errors: 53 missing, 70 permission, 61 disk full, 71 drive not
  // mapped or not there, 55 number in use, 68 no such port. A device is read and
  // written whatever the mode; "LPT1:" is output only (54) and every OPEN of it appends.
  void Open(int n, std::string_view name, OpenMode mode);
  void Close(int n);
  void CloseAll();
  // Drops an output file without committing it (the old file stays).
  void Abandon(int n);
  bool IsOpen(int n) const;

  // PRINT #n, text with CR LF (or without, for PRINT #n, text;).
  void Print(int n, std::string_view text, bool line_end = true);
  // INPUT #n: one numeric / text field (commas, blanks and line ends separate; quoted
  // texts). Past the end: error 62.
  float InputNumber(int n);
  std::string InputText(int n);
  // LINE INPUT #n: up to CR LF, at most 255 characters.
  std::string LineInput(int n);
  bool Eof(int n);
  int Loc(int n);
  Channel& channel(int n);

  // FILES pattern ("*.*", "B:*.DAT"): the matching names as "NAME.EXT", sorted.
  std::vector<std::string> List(std::string_view pattern) const;
  bool Exists(std::string_view name) const;
  void Kill(std::string_view name);
  // BSAVE / BLOAD: the 7-byte header (FDh, segment, offset, length) and the bytes.
  void Bsave(std::string_view name, std::uint16_t segment, std::uint16_t offset,
             const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> Bload(std::string_view name);
  // The host path a DOS name stands for (existing file matched case-insensitively, or
  // the upper-case name for a new one). Error 64 for a bad name, 71 for a drive not there.
  std::filesystem::path HostPath(std::string_view name) const;

 private:
  // HostPath, with '*' and '?' allowed in the last part when allow_pattern is set.
  std::filesystem::path Resolve(std::string_view name, bool allow_pattern) const;
  // The channel of number n, freed from the table before it is closed (null: none open).
  std::unique_ptr<Channel> Take(int n);

  const Settings& settings_;
  std::map<int, std::unique_ptr<Channel>> open_;
};

}  // namespace ds::platform
