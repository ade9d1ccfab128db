/*
 * Maps numbered files to channels and DOS names to host paths. Open chooses a printer, serial,
 * input or output channel from the name and keeps it in open_, which owns it until Take removes it
 * for Close or Abandon. The field readers work only through the Channel interface, so disk files
 * and devices share their parsing. Names for disk work go through Resolve, which walks the mapped
 * drive folder part by part. Output reaches its target only when the channel is closed, so a
 * dropped channel leaves the old file in place.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/disk_output.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/printer.h"
#include "platform/runtime.h"
#include "platform/serial.h"
#include "platform/temporaries.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// Longest field or line one read returns. An unquoted field or a line that is longer is cut here,
// and its remaining bytes stay in the channel for the next read.
constexpr std::size_t kFieldMax = 255;

// Read as a stream through a buffer of its own, so a file far larger than what its reader
// keeps never takes more memory than the buffer.
class DiskInput final : public Channel {
 public:
  explicit DiskInput(fs::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(errno, path_.string());
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      // The destructor does not run when a constructor throws, so the descriptor is closed by
      // hand.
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
  // The end mark counts as the end but is not consumed; Get and ReadAhead would still deliver it,
  // so readers must test for it themselves.
  bool AtEnd() override { return !Fill() || buf_[next_] == kEndMark; }
  std::string_view ReadAhead() override {
    if (!Fill()) return {};
    // The view points into buf_ and holds only until a later call refills the buffer.
    return {buf_.data() + next_, have_ - next_};
  }
  void Skip(std::size_t n) override {
    n = std::min(n, have_ - next_);
    next_ += n;
    pos_ += n;
  }
  // Position in 128-byte blocks, rounded up: 0 bytes give 0, 1 to 128 give 1, and 129 give 2.
  int Waiting() override { return static_cast<int>((pos_ + 127) / 128); }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  fs::path HostFile() const override { return path_; }

 private:
  // True when a byte is there to take.
  bool Fill() {
    // The buffer is refilled only once it is used up, so unread bytes are never overwritten. They
    // can still be taken after Close; only then does the missing descriptor mean the end.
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

// "COMn:...", or a host path followed by ":options".
bool IsSerialName(std::string_view name) {
  const std::string up = DosUpper(name.substr(0, std::min<std::size_t>(name.size(), 8)));
  if (up.compare(0, 3, "COM") == 0) {
    std::size_t i = 3;
    while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i]))) ++i;
    // At least one digit is required: "COM1:" stops with i at 4 on the colon, while "COM:" leaves
    // i at 3 and is not serial.
    if (i > 3 && i < up.size() && up[i] == ':') return true;
  }
  if (name.empty() || name[0] != '/') return false;
  const std::size_t slash = name.rfind('/');
  // Only a colon after the last slash introduces options, so one inside a folder name does not
  // make the path a serial port.
  return name.find(':', slash) != std::string_view::npos;
}

// Another device name ("LPT2:", "SCRN:"): a port this machine does not have.
bool IsOtherDevice(std::string_view name) {
  // The minimum length keeps a bare drive such as "C:" from being taken for a device.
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
    // CR is not skipped, so an empty line still yields an empty field. The byte returned has not
    // been consumed.
    if (b != ' ' && b != '\n' && b != 0) return b;
    c.Get();
  }
}

// Consumes the separator that ended a field: a comma, CR (with its LF), or blanks that
// may be followed by either.
void EndField(Channel& c) {
  // For "12 ,5" the blank and the comma both go, and the next field starts at 5. For "12 13" only
  // the blank goes. At most one comma or line end is taken, so "1,,2" keeps its empty middle
  // field.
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
    // An exception leaving a destructor would end the process, so a RunError stops here and the
    // remaining channels are still abandoned.
    try {
      ch->Abandon();
    } catch (const RunError&) {
      // A printer command's failure has nobody left to tell.
    }
  }
}

fs::path Files::HostPath(std::string_view name) const { return Resolve(name, false); }

fs::path Files::Resolve(std::string_view name, bool allow_pattern) const {
  // The drive letter defaults to C. Each folder part must exist, but the leaf may be missing,
  // because Open also uses this path to create files.
  std::string_view rest = name;
  char drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(2);
  }
  // The letter was upper-cased above, so the map has to be keyed by capital letters.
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
  // The <= lets a trailing separator or an empty name produce an empty last part, which Valid83
  // then refuses with error 64.
  while (start <= rest.size()) {
    std::size_t sep = rest.find_first_of("\\/", start);
    if (sep == std::string_view::npos) sep = rest.size();
    parts.emplace_back(rest.substr(start, sep - start));
    start = sep + 1;
  }
  // One leading separator is dropped, so "\SUB\X" and "SUB\X" both start at the drive's folder;
  // there is no current directory.
  if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
  const bool pattern =
      allow_pattern && !parts.empty() && parts.back().find_first_of("*?") != std::string::npos;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool leaf = i + 1 == parts.size();
    // This also refuses "." and "..", whose base is empty, so a name cannot step up out of the
    // mapped folder. Wildcards pass in the leaf only.
    if (!Valid83(parts[i], leaf && pattern)) {
      throw RunError(ErrorCode::kBadFileName, std::string(name));
    }
    const std::string dos = DosUpper(parts[i]);
    if (leaf) {
      // A pattern names no single entry, so it is returned in upper case for List to split off and
      // match.
      if (pattern) return folder / dos;
      const std::string host = FindEntry(folder, dos, false);
      // An existing entry keeps its host spelling; a new one gets the upper-case name.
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
  // The order of these tests matters: "LPT1:" and "COM1:" also satisfy IsOtherDevice and would be
  // reported as unavailable if that test came first.
  if (DosUpper(name) == "LPT1:") {
    if (mode == OpenMode::kInput) BadMode("LPT1: is output only");
    ch = OpenPrinter(settings_.lpt1);
  } else if (IsSerialName(name)) {
    ch = OpenSerial(ParseSerialText(name, settings_));
  } else if (IsOtherDevice(name)) {
    throw RunError(ErrorCode::kDeviceUnavailable, std::string(name));
  } else {
    const fs::path path = HostPath(name);
    for (const auto& [other, open] : open_) {
      (void)other;
      // Writing is refused while any channel holds the same path. Reading is not: a file open for
      // output still has its old contents under its name until Close, and a reader gets those.
      if (mode != OpenMode::kInput && open->HostFile() == path) {
        throw RunError(ErrorCode::kFileAlreadyOpen, path.string());
      }
    }
    if (mode == OpenMode::kInput) {
      ch = std::make_unique<DiskInput>(path);
    } else {
      ch = OpenDiskOutput(path, mode == OpenMode::kAppend);
    }
  }
  // Stored only after the channel was built, so a failed open leaves the number free.
  open_[n] = std::move(ch);
}

std::unique_ptr<Channel> Files::Take(int n) {
  auto it = open_.find(n);
  if (it == open_.end()) return nullptr;
  // The channel leaves the map before it is closed or abandoned, so the number is free again even
  // when that throws. CloseAll depends on this: otherwise a failing first entry would keep its
  // loop running forever.
  std::unique_ptr<Channel> ch = std::move(it->second);
  open_.erase(it);
  return ch;
}

void Files::Close(int n) {
  // Closing a number that is not open does nothing.
  if (auto ch = Take(n)) ch->Close();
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
  if (auto ch = Take(n)) ch->Abandon();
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
  // Only blanks, line feeds or NULs before the end count as no field at all and raise error 62.
  if (AtFieldEnd(SkipLeading(c))) ThrowPastEnd();
  std::string field;
  // With "  3.5,7" and a line end, the first call skips the blanks, collects "3.5" and takes the
  // comma; the second collects "7" and takes CR and LF.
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
  // Inside quotes commas and blanks belong to the field; a CR or the end still closes it when the
  // second quote is missing. From "A, B" in quotes followed by x,5 the result is A, B; the x is
  // discarded and the comma consumed, leaving 5.
  if (b == '"') {
    c.Get();
    for (b = c.PeekByte(); !AtFieldEnd(b) && b != '"' && b != '\r' && field.size() < kFieldMax;
         b = c.PeekByte()) {
      field.push_back(static_cast<char>(c.Get()));
    }
    // b holds the byte that stopped the loop, still unread, so the quote is taken only if it is
    // really there.
    if (b == '"') c.Get();
    // Whatever follows the closing quote up to the separator is not part of the field.
    for (b = c.PeekByte(); !AtFieldEnd(b) && b != ',' && b != '\r' && b != '\n'; b = c.PeekByte()) {
      c.Get();
    }
  } else {
    // Blanks inside an unquoted field are kept and trailing ones removed afterwards: "AB CD ,3"
    // gives "AB CD".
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
  // Unlike the field readers, this keeps leading blanks, commas, quotes and even a lone LF; only
  // CR ends the line. A last line without CR is returned as it is, and the next call raises error
  // 62.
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
    // Host entries without an 8.3 name are left out, since Resolve would refuse to open them.
    if (!entry.is_regular_file(ec) || !Valid83(host)) continue;
    const std::string dos = DosUpper(host);
    if (MatchDos(pat, dos)) names.push_back(dos);
  }
  // Directory iteration has no defined order, so sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool Files::Exists(std::string_view name) const {
  fs::path path;
  try {
    path = HostPath(name);
  } catch (const RunError& e) {
    // A malformed name or a missing folder simply means the file does not exist. An unmapped drive
    // or absent drive folder still throws error 71.
    if (e.code() == ErrorCode::kBadFileName || e.code() == ErrorCode::kPathNotFound) return false;
    throw;
  }
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void Files::Kill(std::string_view name) {
  const fs::path path = Resolve(name, true);
  // The victims are collected before the first deletion, so the folder does not change while it is
  // being listed.
  std::vector<fs::path> victims;
  const std::string leaf = path.filename().string();
  if (leaf.find_first_of("*?") != std::string::npos) {
    for (const std::string& dos : List(name)) {
      // List returns upper-case names; FindEntry turns each back into the host's spelling, which
      // unlink needs.
      victims.push_back(path.parent_path() / FindEntry(path.parent_path(), dos, false));
    }
  } else {
    victims.push_back(path);
  }
  if (victims.empty()) throw RunError(ErrorCode::kFileNotFound, std::string(name));
  // Files go one at a time: an error on the third leaves the first two deleted.
  for (const fs::path& victim : victims) {
    for (const auto& [n, open] : open_) {
      (void)n;
      if (open->HostFile() == victim) throw RunError(ErrorCode::kFileAlreadyOpen, victim.string());
    }
    struct stat st {};
    // POSIX lets unlink report a folder as EPERM, which would become error 70; testing first gives
    // 75.
    if (::stat(victim.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      throw RunError(ErrorCode::kPathFileAccess, victim.string());
    }
    if (::unlink(victim.c_str()) != 0) ThrowErrno(errno, victim.string());
  }
}

void Files::Bsave(std::string_view name, std::uint16_t segment, std::uint16_t offset,
                  const std::vector<std::uint8_t>& bytes) {
  // The header stores the length in 16 bits, so 65535 bytes is the most it can describe.
  if (bytes.size() > 0xFFFF) throw RunError(ErrorCode::kIllegalFunctionCall, "BSAVE length");
  const auto length = static_cast<std::uint16_t>(bytes.size());
  std::string data;
  data.push_back(static_cast<char>(0xFD));
  // Three little-endian words follow the marker byte, making a 7-byte header; segment 0xB800 is
  // written as 00 B8.
  for (std::uint16_t word : {segment, offset, length}) {
    data.push_back(static_cast<char>(word & 0xFF));
    data.push_back(static_cast<char>(word >> 8));
  }
  data.append(bytes.begin(), bytes.end());
  const std::unique_ptr<Channel> out = OpenDiskOutput(HostPath(name), false);
  out->Write(data);
  // Close performs the commit. Without it the channel's destructor would discard the new contents.
  out->Close();
}

std::vector<std::uint8_t> Files::Bload(std::string_view name) {
  const std::string data = SlurpFile(HostPath(name));
  if (data.size() < 7 || static_cast<unsigned char>(data[0]) != 0xFD) {
    throw RunError(ErrorCode::kBadFileMode, std::string(name) + " is no memory image");
  }
  // Bytes 5 and 6 hold the length, low byte first: 00 40 gives 16384. The saved segment and offset
  // in bytes 1 to 4 are not used, so placing the data is up to the caller.
  const std::size_t length = static_cast<unsigned char>(data[5]) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(data[6])) << 8);
  // A truncated file yields the bytes it has, and anything past the stated length is ignored. The
  // size test above keeps the subtraction from wrapping.
  const std::size_t have = std::min(length, data.size() - 7);
  return std::vector<std::uint8_t>(data.begin() + 7,
                                   data.begin() + 7 + static_cast<std::ptrdiff_t>(have));
}

}  // namespace ds::platform
