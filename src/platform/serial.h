// A serial device opened from the runtime's device text "COM1:9600,N,8,1,..." on a host
// tty with termios: raw mode, speed, parity, data and stop bits, flow control, time-outs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files.h"
#include "settings.h"

namespace ds::platform {

struct SerialOptions {
  std::string device;  // host path
  int baud = 300;
  char parity = 'E';  // N, E, O, S, M
  int data_bits = 7;
  int stop_bits = 1;
  int cts_ms = 1000;          // CSn: wait for CTS (0 = no check)
  int dsr_ms = 1000;          // DSn
  int cd_ms = 0;              // CDn
  int open_ms = 10000;        // OPn
  int read_ms = 1000;         // time-out of a read that waits (TOn, our addition)
  bool rts = true;            // RS clears this: RTS not raised
  bool lf_after_cr = false;   // LF
  bool rtscts = false;        // RTSCTS: hardware handshake by the driver
  bool xonxoff = false;       // XON: XON/XOFF by the line discipline (IXON) and our pacing
  int rb_size = 512;          // RBn: receive buffer; more waiting than this is error 69
  int tb_size = 512;          // TBn: accepted; the driver's queue does the buffering
  bool parity_check = false;  // PE: a parity or framing error is error 57
  bool ascii = false;         // ASC (BIN, the default, clears it)
};

// A write that makes no progress for this long fails with error 24 even under CS0, so
// a plotter that never sends XON cannot hang the program.
constexpr int kUncheckedWriteLimitMs = 60000;

// With XON the writer never runs more than this many bytes ahead of the line: a byte
// handed over counts until the line rate (or the driver's queue) says it has left. Once
// an XOFF has reached the port the line discipline holds the output, so at most this
// many bytes still reach the plotter; where the device leaves XOFF to us, one chunk more
// may be written in the moment the XOFF was arriving.
constexpr int kXonInFlightBytes = 16;

// Characters a second the line carries: start bit, data bits, parity bit, stop bits.
double LineBytesPerSecond(const SerialOptions& options);

// Parses "COMn:..." (n mapped through the settings) or "/host/path:...". Bad options raise
// error 52; an unknown port 68.
SerialOptions ParseSerialText(std::string_view text, const Settings& settings);
std::unique_ptr<Channel> OpenSerial(const SerialOptions& options);

}  // namespace ds::platform
