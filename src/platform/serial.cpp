/*
 * Turns a serial device text into options, opens and sets up the tty, and moves bytes over it.
 * ParseSerialText fills SerialOptions; OpenSerial applies them through BuildTermios and hands the
 * descriptor to a SerialChannel. The descriptor is non-blocking, so waits are made with poll or
 * short sleeps against a steady-clock deadline, and running out of time raises kDeviceTimeout.
 * Received bytes pass through Fill into in_, which feeds the reading methods. With XON on,
 * WriteXon calls Fill as well, because an XOFF arrives in the same stream as the data.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <thread>

#include "platform/errors.h"
#include "platform/serial_termios.h"

namespace ds::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Fill compares received bytes with these, and BuildTermios gives them to the line discipline as
// VSTART and VSTOP, so both sides obey the same characters.
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
// Small enough that looking for XOFF between chunks costs little; at most the in-flight
// bound, so a whole chunk fits once the line has room.
constexpr std::size_t kXonChunkBytes = 8;
static_assert(kXonChunkBytes <= static_cast<std::size_t>(kXonInFlightBytes));

// Pairs a baud number with its termios code. The table is also the list of speeds ParseSerialText
// accepts, so a new speed needs only a new entry here.
struct Speed {
  int baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{75, B75},       {110, B110},      {150, B150},     {300, B300},
                             {600, B600},     {1200, B1200},    {1800, B1800},   {2400, B2400},
                             {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                             {57600, B57600}, {115200, B115200}};

// Puts the whole device text in front of the reason, so the message shows what was parsed.
[[noreturn]] void BadOptions(std::string_view text, const std::string& why) {
  throw RunError(ErrorCode::kBadFileNumber, std::string(text) + ": " + why);
}

// The cast to unsigned char matters: toupper is undefined for a negative char.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A whole number 0..max, or -1 when the text is not one.
int Number(std::string_view s, int max = 65535) {
  // Seven digits at most keep v at or below 9999999, so the sum cannot overflow an int before it
  // is compared with max.
  if (s.empty() || s.size() > 7) return -1;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    v = v * 10 + (c - '0');
  }
  return v <= max ? v : -1;
}

// With DS_SERIAL_TRACE naming a file, a line per write, block and flow character, stamped
// in microseconds of the monotonic clock, so it lines up with the virtual plotter's trace.
class Trace {
 public:
  // Opened for appending, so a later channel adds to the file instead of emptying it. Without the
  // variable, or when the file cannot be opened, file_ stays null and Note does nothing.
  Trace() {
    const char* path = std::getenv("DS_SERIAL_TRACE");
    if (path != nullptr && *path != '\0') file_ = std::fopen(path, "a");
  }
  ~Trace() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void Note(const char* event, long long n = 0) {
    if (file_ == nullptr) return;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
    std::fprintf(file_, "%lld %s %lld\n", static_cast<long long>(us.count()), event, n);
  }

 private:
  std::FILE* file_ = nullptr;
};

// Rounds down to whole milliseconds: with 0.9 ms left it gives 0, which the callers take as
// expired. It never goes negative, which poll would read as waiting forever.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Owns the descriptor from construction until Close or the destructor. in_ holds bytes already
// taken from the driver but not yet read by the caller.
class SerialChannel final : public Channel {
 public:
  SerialChannel(int fd, SerialOptions options, bool kernel_xon) : fd_(fd), o_(std::move(options)) {
    trace_.Note(kernel_xon ? "open-kernel-xon" : "open", o_.baud);
  }
  // Close leaves fd_ at -1, so the descriptor is not closed twice. Unlike Close, this has no wait
  // of its own for queued output.
  ~SerialChannel() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Builds the text to send first, then writes it in as many pieces as the driver takes. With LF
  // on, "A\rB" goes out as "A\r\nB", while "A\r\n" is unchanged; a CR that ends the call counts as
  // standing alone.
  void Write(std::string_view bytes) override {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      out.push_back(bytes[i]);
      // Our lines already end in CR LF; LF adds one only where a CR stands alone.
      if (bytes[i] == '\r' && o_.lf_after_cr && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
        out.push_back('\n');
      }
    }
    if (o_.xonxoff) {
      WriteXon(out);
      return;
    }
    std::string_view rest = out;
    // The limit is on time without progress, not on the whole write: each piece accepted starts it
    // afresh, so a long text on a slow line does not time out.
    auto deadline = Clock::now() + std::chrono::milliseconds(WriteLimitMs());
    while (!rest.empty()) {
      // Asked again before each attempt, since CTS may drop between pieces. Under RTSCTS the
      // driver watches the line itself.
      if (o_.cts_ms > 0 && !o_.rtscts) WaitLine(TIOCM_CTS, o_.cts_ms, "CTS");
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
        deadline = Clock::now() + std::chrono::milliseconds(WriteLimitMs());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN means the driver's queue is full; that case goes on to wait for room until the
      // deadline.
      if (n < 0 && errno != EAGAIN) Fault(errno);
      const int left = RemainingMs(deadline);
      if (left == 0) Timeout("output blocked");
      pollfd p{fd_, POLLOUT, 0};
      (void)::poll(&p, 1, left);
    }
  }

  int Get() override {
    WaitByte();
    // Through unsigned char, so byte FF comes back as 255 and not as -1, which PeekNow uses for
    // "nothing there".
    const int b = static_cast<unsigned char>(in_.front());
    in_.pop_front();
    return b;
  }
  int PeekByte() override {
    WaitByte();
    return static_cast<unsigned char>(in_.front());
  }
  // Takes in what the driver holds but does not wait; -1 when there is nothing.
  int PeekNow() override {
    if (in_.empty()) Fill(0);
    return in_.empty() ? -1 : static_cast<unsigned char>(in_.front());
  }
  // True means nothing is waiting at this moment; a byte that arrives later makes it false again.
  bool AtEnd() override { return PeekNow() < 0; }
  // Adds what Fill has already taken in to what the driver still holds. If the driver cannot say,
  // its share counts as 0.
  int Waiting() override {
    int pending = 0;
    if (::ioctl(fd_, FIONREAD, &pending) != 0) pending = 0;
    return static_cast<int>(in_.size()) + pending;
  }
  // The wait is WriteLimitMs capped at 5 s: 1000 ms with the default CS, 5000 instead of 60000
  // under CS0. A second call returns at once.
  void Close() override {
    if (fd_ < 0) return;
    // Let what was written leave the port, but never wait without bound.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::min(WriteLimitMs(), 5000));
    while (QueuedOut() > 0 && RemainingMs(deadline) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd_);
    fd_ = -1;
  }

 private:
  // The line discipline stops at XOFF (or we do, where it passes XOFF on), but whatever
  // the driver or the adapter has queued below it still goes out. Writing no faster than
  // the line carries, and never more than kXonInFlightBytes ahead, keeps that tail short.
  void WriteXon(std::string_view rest) {
    // At 9600,N,8,1 a character is 10 bits, so the line carries 960 a second and byte_time is
    // about 1.04 ms.
    const std::chrono::duration<double> byte_time(1.0 / LineBytesPerSecond(o_));
    auto deadline = Clock::now() + std::chrono::milliseconds(WriteLimitMs());
    while (!rest.empty()) {
      // Looks for an XOFF before each chunk. Ordinary bytes that come along go to in_ for later
      // reads, so a write can also raise the receive errors Fill throws.
      Fill(0);
      while (paused_) {
        // The deadline still runs from the last accepted write, so a held XOFF ends in an error.
        // Waiting in slices of at most 20 ms, Fill returns early when input such as the XON
        // arrives.
        if (RemainingMs(deadline) == 0) Timeout("XOFF held past the time-out");
        Fill(std::min(RemainingMs(deadline), 20));
      }
      const auto now = Clock::now();
      // Characters the line should still be carrying by the clock. When line_free_at_ has passed,
      // the difference is negative and counts as 0.
      const double on_line = std::max(0.0, (line_free_at_ - now) / byte_time);
      // Takes the more cautious of two figures, the clock's estimate and the driver's count. With
      // 5.2 on the line and 9 queued, ahead is 9 and room 7, too little for a chunk of 8.
      const int ahead = std::max(static_cast<int>(std::ceil(on_line)), QueuedOut());
      const int room = kXonInFlightBytes - ahead;
      const int want = static_cast<int>(std::min<std::size_t>(rest.size(), kXonChunkBytes));
      // Waits for room for a whole chunk, or for all that remains if that is shorter, so the text
      // does not go out in single bytes.
      if (room < want) {
        if (RemainingMs(deadline) == 0) Timeout("output queue not draining");
        // Until the line has room for the chunk, but an XOFF ends the wait at once.
        // A driver queue slower than the line is looked at again after one character.
        const double bytes = std::max(1.0, on_line - (kXonInFlightBytes - want));
        // With 12 characters on the line and a chunk of 8 wanted, the wait is for 12 - (16 - 8) =
        // 4 characters, about 4.2 ms at 960 a second.
        WaitInput(std::min<std::chrono::duration<double>>(bytes * byte_time,
                                                          std::chrono::milliseconds(20)));
        continue;
      }
      if (o_.cts_ms > 0 && !o_.rtscts) WaitLine(TIOCM_CTS, o_.cts_ms, "CTS");
      // Offers all the room there is, not just a chunk: on an idle line the first write may hand
      // over 16 bytes, and the next follows once about 8 have left.
      const ssize_t n =
          ::write(fd_, rest.data(), std::min(rest.size(), static_cast<std::size_t>(room)));
      if (n > 0) {
        trace_.Note("write", n);
        const auto sent = Clock::now();
        // Bytes queue behind what the line already carries, or start from now if it was idle.
        // Without the max, idle time would count as credit and let a later burst through.
        line_free_at_ = std::max(line_free_at_, sent) + std::chrono::duration_cast<Clock::duration>(
                                                            byte_time * static_cast<double>(n));
        rest.remove_prefix(static_cast<std::size_t>(n));
        deadline = sent + std::chrono::milliseconds(WriteLimitMs());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) Fault(errno);
      // The line discipline holds the output after the plotter's XOFF (kernel IXON).
      trace_.Note("blocked", static_cast<long long>(rest.size()));
      // The poll after this lasts only 2 ms because it watches for output room alone; the loop
      // must soon get back to Fill to read what came in.
      if (RemainingMs(deadline) == 0) Timeout("output blocked");
      pollfd p{fd_, POLLOUT, 0};
      (void)::poll(&p, 1, 2);
    }
  }

  // Sleeps up to `wait`, or until something arrives to be read.
  void WaitInput(std::chrono::duration<double> wait) const {
    // Uses ppoll for its nanosecond time-out: at 115200,N,8,1 a character takes about 87
    // microseconds, far below poll's one-millisecond step.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd p{fd_, POLLIN, 0};
    (void)::ppoll(&p, 1, &ts, nullptr);
  }

  // CSn sets more than the CTS wait: it is also how long a write may go without progress. Under
  // CS0 the fixed limit applies.
  int WriteLimitMs() const { return o_.cts_ms > 0 ? o_.cts_ms : kUncheckedWriteLimitMs; }

  // A device that cannot report its queue counts as empty; WriteXon then paces by the clock alone,
  // and Close does not wait.
  int QueuedOut() const {
    int queued = 0;
    return ::ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
  }

  [[noreturn]] void Timeout(const std::string& what) const {
    throw RunError(ErrorCode::kDeviceTimeout, o_.device + ": " + what);
  }
  [[noreturn]] void Fault(int e) const {
    throw RunError(ErrorCode::kDeviceIo, o_.device + ": " + std::strerror(e));
  }

  // Handshake lines; a port without modem lines (a pseudo-terminal) counts as ready.
  void WaitLine(int line, int timeout_ms, const char* name) const {
    // Looks at the line every 5 ms, and at the line before the deadline, so one that is already up
    // passes even with no time left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      int status = 0;
      if (::ioctl(fd_, TIOCMGET, &status) != 0 || (status & line) != 0) return;
      if (RemainingMs(deadline) == 0) Timeout(std::string(name) + " not raised");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void WaitByte() {
    if (!in_.empty()) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(o_.read_ms);
    while (in_.empty()) {
      // Goes round again when Fill brought only flow characters, with the time that is left. At
      // zero it looks once more without waiting, so TO0 still finds a byte that is already there.
      const int left = RemainingMs(deadline);
      if (left == 0) {
        Fill(0);
        if (in_.empty()) Timeout("nothing received");
        return;
      }
      Fill(left);
    }
  }

  // Moves what the driver holds into our buffer, waiting up to timeout_ms for the first
  // byte. Flow-control characters are taken out of the stream when XON is on.
  void Fill(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    // A signal can also end the poll with nothing read; the callers loop on their own deadlines,
    // so that counts as no input yet.
    if (ready <= 0 || (p.revents & POLLIN) == 0) {
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) {
        // The far end hung up: nothing will arrive; let the wait run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 5)));
      }
      return;
    }
    // Errors are noted here and raised after the loop, so the driver is emptied first, flow
    // characters are still obeyed and good bytes stay in in_.
    bool overflow = false;
    bool bad_parity = false;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN means the driver is empty; EIO, as from a pseudo-terminal whose other end is gone,
      // is treated the same way. A read of 0 also just means no more for now, since VMIN and VTIME
      // are 0.
      if (n < 0 && (errno == EAGAIN || errno == EIO)) break;
      if (n < 0) Fault(errno);
      if (n == 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (o_.parity_check) {
          // PARMRK marks a bad character as FF 00 c and a real FF as FF FF.
          if (mark_ == 0 && c == '\xFF') {
            mark_ = 1;
            continue;
          }
          // FF FF sets mark_ to 1, then back to 0, and the second FF goes on as data. FF 00 41
          // takes it to 1, then 2, and the 41 is dropped with bad_parity set.
          if (mark_ == 1) {
            mark_ = c == '\0' ? 2 : 0;
            if (mark_ == 2) continue;
          } else if (mark_ == 2) {
            mark_ = 0;
            bad_parity = true;
            continue;
          }
        }
        // Comes before the check for a full buffer, so an XON still releases the writer when in_
        // has no room. With XON on, these two values cannot be received as data.
        if (o_.xonxoff && (c == kXon || c == kXoff)) {
          paused_ = c == kXoff;
          trace_.Note(paused_ ? "xoff" : "xon");
          continue;
        }
        // When the buffer is full, the newest bytes are dropped and those already stored are kept.
        if (static_cast<int>(in_.size()) >= o_.rb_size) {
          overflow = true;
          continue;
        }
        in_.push_back(c);
      }
    }
    // When both happened in one pass, the parity error is the one reported.
    if (bad_parity) throw RunError(ErrorCode::kDeviceIo, o_.device + ": parity or framing error");
    if (overflow)
      throw RunError(ErrorCode::kCommBufferOverflow, o_.device + ": receive buffer full");
  }

  int fd_;
  SerialOptions o_;
  std::deque<char> in_;
  // Follows the last flow character Fill saw. Where the line discipline takes XOFF for itself this
  // stays false, and the hold shows up as EAGAIN in WriteXon.
  bool paused_ = false;
  // 0: plain data; 1: after an FF; 2: after FF 00. A field and not a local, because a mark can be
  // split between two reads.
  int mark_ = 0;
  Clock::time_point line_free_at_{};  // when the line has carried all we handed over
  Trace trace_;
};

}  // namespace

// The defaults 300,E,7,1 make 1 + 7 + 1 + 1 = 10 bits, so 30 characters a second.
double LineBytesPerSecond(const SerialOptions& o) {
  const int bits = 1 + o.data_bits + (o.parity == 'N' ? 0 : 1) + o.stop_bits;
  return static_cast<double>(o.baud) / bits;
}

void BuildTermios(const SerialOptions& o, termios& t) {
  // Must come first: cfmakeraw itself sets 8 data bits and clears parity and IXON, so it would
  // undo the settings below. t should already hold the port's present attributes, which are
  // changed in place.
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL makes the driver ignore the modem status lines; OpenSerial checks DSR and DCD itself,
  // with time-outs.
  t.c_cflag |= CLOCAL | CREAD;
  switch (o.data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  // CMSPAR makes the parity bit a constant: 1 (mark) with PARODD, 0 (space) without it.
  switch (o.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    default: break;
  }
  if (o.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (o.rtscts) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
  if (o.xonxoff) {
    // The line discipline stops the output the moment XOFF arrives, however late this
    // program runs; our own pacing still bounds what the driver holds below it.
    t.c_iflag |= IXON;
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
  }
  // PARMRK puts a mark before a bad character, which Fill looks for; with INPCK alone it would
  // read as a plain zero byte.
  if (o.parity_check && o.parity != 'N') t.c_iflag |= INPCK | PARMRK;
  // A read returns at once with whatever is there, even nothing; the waiting is done by poll in
  // Fill.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // Stands for a speed missing from the table. ParseSerialText refuses those, so it matters only
  // for options filled in some other way.
  speed_t speed = B300;
  for (const Speed& s : kSpeeds) {
    if (s.baud == o.baud) speed = s.code;
  }
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
}

SerialOptions ParseSerialText(std::string_view text, const Settings& settings) {
  SerialOptions o;
  const std::size_t slash = text.rfind('/');
  // Searches from the last slash, so a folder name may contain a colon: in "/dev/a:b/tty0:9600"
  // the port ends after tty0. A text without a slash is searched from the start.
  const std::size_t colon = text.find(':', slash == std::string_view::npos ? 0 : slash);
  if (colon == std::string_view::npos) BadOptions(text, "no ':' after the port");
  const std::string port(text.substr(0, colon));
  const std::string up = Upper(port);
  if (!port.empty() && port[0] == '/') {
    o.device = port;
  } else if (up.size() == 4 && up.compare(0, 3, "COM") == 0 && up[3] >= '1' && up[3] <= '4') {
    // COM2 without an entry in the settings becomes /dev/ttyS1. The comparison uses the upper-case
    // copy, so "com2" works too.
    const int n = up[3] - '0';
    const auto it = settings.com.find(n);
    o.device = it != settings.com.end() ? it->second : "/dev/ttyS" + std::to_string(n - 1);
  } else {
    throw RunError(ErrorCode::kDeviceUnavailable, "no such port: " + port);
  }

  std::vector<std::string> fields;
  // Empty fields are kept to hold their place: "9600,,8" gives three, and the empty parity leaves
  // the default.
  std::string_view rest = text.substr(colon + 1);
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string f = Upper(rest.substr(0, comma));
    while (!f.empty() && f.front() == ' ') f.erase(0, 1);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    fields.push_back(f);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }

  bool stop_given = false;
  for (std::size_t i = 0; i < 4 && i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.empty()) continue;
    if (i == 0) {
      // Number gives -1 for text that is not a number; no table entry has that speed, so the same
      // test refuses it.
      o.baud = Number(f, 115200);
      bool known = false;
      for (const Speed& s : kSpeeds) known = known || s.baud == o.baud;
      if (!known) BadOptions(text, "speed " + f);
    } else if (i == 1) {
      if (f.size() != 1 || std::string_view("NEOSM").find(f[0]) == std::string_view::npos) {
        BadOptions(text, "parity " + f);
      }
      o.parity = f[0];
    } else if (i == 2) {
      o.data_bits = Number(f);
      if (o.data_bits < 5 || o.data_bits > 8) BadOptions(text, "data bits " + f);
    } else {
      o.stop_bits = Number(f);
      stop_given = true;
      if (o.stop_bits != 1 && o.stop_bits != 2) BadOptions(text, "stop bits " + f);
    }
  }
  // Decided after the loop because it depends on the speed: 75 and 110 baud get two stop bits,
  // faster ones get one.
  if (!stop_given) o.stop_bits = o.baud <= 110 ? 2 : 1;

  bool cs_given = false;
  std::set<std::string> seen;
  for (std::size_t i = 4; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.empty()) continue;
    // Splits at the first digit: "CS500" becomes "CS" and "500", while "RTSCTS" is all key.
    std::size_t split = 0;
    while (split < f.size() && !std::isdigit(static_cast<unsigned char>(f[split]))) ++split;
    const std::string key = f.substr(0, split);
    const std::string digits = f.substr(split);
    // Goes by the key alone, so "CS,CS500" is refused although the texts differ.
    if (!seen.insert(key).second) BadOptions(text, "option given twice: " + key);
    // -2 means no number was given, -1 a bad one. "CS" takes the default of 1000, "CS0" sets 0,
    // and "CS5X" is refused.
    const int value = digits.empty() ? -2 : Number(digits);
    if (value == -1) BadOptions(text, "option " + f);
    auto timed = [&](int& field, int bare) { field = value == -2 ? bare : value; };
    // These options take no number, so "LF5" matches none of them and ends as an unknown option.
    const bool flag = digits.empty();
    if (key == "CS") {
      timed(o.cts_ms, 1000);
      cs_given = true;
    } else if (key == "DS") {
      timed(o.dsr_ms, 1000);
    } else if (key == "CD") {
      timed(o.cd_ms, 1000);
    } else if (key == "OP") {
      timed(o.open_ms, 10000);
    } else if (key == "TO") {
      timed(o.read_ms, 1000);
    } else if (key == "RB" || key == "TB") {
      timed(key == "RB" ? o.rb_size : o.tb_size, 512);
      if ((key == "RB" ? o.rb_size : o.tb_size) < 1) BadOptions(text, "buffer size " + f);
    } else if (key == "RS" && flag) {
      o.rts = false;
    } else if (key == "LF" && flag) {
      o.lf_after_cr = true;
    } else if (key == "ASC" && flag) {
      o.ascii = true;
    } else if (key == "BIN" && flag) {
      o.ascii = false;
    } else if (key == "PE" && flag) {
      o.parity_check = true;
    } else if (key == "RTSCTS" && flag) {
      o.rtscts = true;
    } else if (key == "XON" && flag) {
      o.xonxoff = true;
    } else {
      BadOptions(text, "unknown option " + f);
    }
  }
  if (seen.count("ASC") && seen.count("BIN")) BadOptions(text, "ASC and BIN together");
  // Without RTS raised, the CTS wait is dropped unless CSn asked for it. Tested after the loop, so
  // the order of RS and CS makes no difference.
  if (!o.rts && !cs_given) o.cts_ms = 0;
  return o;
}

std::unique_ptr<Channel> OpenSerial(const SerialOptions& options) {
  // O_NONBLOCK keeps the open from waiting for carrier and lets reads and writes return at once;
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  const int fd = ::open(options.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the message may change errno.
    const int e = errno;
    const ErrorCode code =
        e == EACCES || e == EPERM ? ErrorCode::kPermissionDenied : ErrorCode::kDeviceUnavailable;
    throw RunError(code, options.device + ": " + std::strerror(e));
  }
  // No SerialChannel owns the descriptor yet, so failures after the open must close it here.
  auto fail = [&](ErrorCode code, const std::string& why) {
    ::close(fd);
    throw RunError(code, options.device + ": " + why);
  };
  termios t{};
  if (!::isatty(fd) || ::tcgetattr(fd, &t) != 0)
    fail(ErrorCode::kDeviceUnavailable, "not a serial port");
  BuildTermios(options, t);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    // A device that refuses the kernel's XON/XOFF gets ours alone.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (!options.xonxoff || ::tcsetattr(fd, TCSANOW, &t) != 0)
      fail(ErrorCode::kDeviceIo, std::strerror(errno));
  }
  termios kept{};
  // tcsetattr succeeds if it could make even one of the changes, so the flags are read back to see
  // whether IXON was kept. The answer only chooses the opening line of the trace.
  const bool kernel_xon = ::tcgetattr(fd, &kept) == 0 && (kept.c_iflag & IXON) != 0;
  (void)::tcflush(fd, TCIFLUSH);

  int status = 0;
  if (::ioctl(fd, TIOCMGET, &status) == 0) {
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &dtr);
    (void)::ioctl(fd, options.rts ? TIOCMBIS : TIOCMBIC, &rts);
    // DSR and DCD must come up within their time-outs, and the whole open within OPn.
    const auto open_deadline = Clock::now() + std::chrono::milliseconds(options.open_ms);
    for (auto [line, ms, name] : {std::tuple{TIOCM_DSR, options.dsr_ms, "DSR"},
                                  std::tuple{TIOCM_CAR, options.cd_ms, "DCD"}}) {
      if (ms <= 0) continue;
      // The earlier deadline counts: with OP500 and DS1000, DSR gets 500 ms. DCD's own time starts
      // after DSR is up, but the limit for the whole open is shared.
      const auto deadline = std::min(open_deadline, Clock::now() + std::chrono::milliseconds(ms));
      for (;;) {
        if (::ioctl(fd, TIOCMGET, &status) != 0 || (status & line) != 0) break;
        if (RemainingMs(deadline) == 0)
          fail(ErrorCode::kDeviceTimeout, std::string(name) + " not raised");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  // From here on the channel owns fd and closes it.
  return std::make_unique<SerialChannel>(fd, options, kernel_xon);
}

}  // namespace ds::platform
