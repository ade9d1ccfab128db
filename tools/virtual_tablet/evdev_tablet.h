// A USB graphics tablet as the virtual tablet's puck. Linux gives its pen as input events;
// one reader turns them into positions and buttons, fed by the device through libevdev or
// by a recording in evemu's text format. See docs/tablets.md.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "tablet_device.h"

namespace CLI {
class App;
}

namespace vtablet {

// An absolute axis as the kernel describes it: its range and last value in counts, and
// its counts per millimetre (0 when the device does not say).
struct Axis {
  int minimum = 0, maximum = 0, value = 0;
  double resolution = 0;
};

// What the reader must know of a device: its X and Y axes and whether it tells when a
// tool comes near (a device without tool codes is taken as always near).
struct PenDevice {
  std::string name;
  Axis x, y;
  bool tells_proximity = false;
};

struct EvdevOptions {
  std::string device;        // --evdev: the event node
  std::string replay;        // --replay: a recording in evemu's format instead
  bool list = false;         // --list
  bool grab = false;         // --grab: the pen's events for the tablet alone
  double counts_per_mm = 0;  // for a device that gives no resolution of its own
  bool used() const { return !device.empty() || !replay.empty(); }
};

void AddEvdevOptions(CLI::App& app, EvdevOptions& ev);

// How a frame of events (up to SYN_REPORT) changed what the tablet sends.
enum class PenChange { kNone, kMoved, kButton, kAway };

// The pen's state from one device's events. Buttons: the tip or the first stylus button
// #1, the second stylus button #2, the eraser's tip or a pad button #4; the button that
// says more wins when several are held.
class PenReader {
 public:
  explicit PenReader(const PenDevice& d) : d_(d), x_(d.x.value), y_(d.y.value) {}

  PenChange Feed(unsigned type, unsigned code, int value);
  // A tool is in proximity.
  bool near() const { return reported_.near; }
  // The pen as the puck: inches from the lower-left corner of the active area (the
  // device's y runs down), its button, as of the last frame.
  Step Puck() const;

 private:
  struct Held {
    bool near = false;
    int button = 0;
    int x = 0, y = 0;
  };
  Held Now() const;

  PenDevice d_;
  int x_, y_;
  bool pen_ = false, eraser_ = false, touch_ = false, stylus_ = false, stylus2_ = false;
  unsigned pad_ = 0;  // pad buttons held, as a bit mask
  Held reported_;
};

// The pen as the tablet's puck: a reader with its device or recording. Live (a device):
// every press and release is queued, the position is the live puck. Paced (a recording):
// each frame that changes something is one record, the next frame read when it was sent;
// the recording's times are not kept. Out of proximity the tablet sends nothing.
class PenSource {
 public:
  virtual ~PenSource() = default;
  // Puts the pen's state as it is before any event into the tablet.
  void Prime(Tablet& tablet) const;
  // Takes what came into the tablet; false when the device went away.
  bool Pump(Tablet& tablet);
  // Reads up to the next frame that changes what the tablet sends and tells how; kNone
  // when no event is waiting or none will come (ended).
  PenChange NextChange();
  const PenReader& reader() const { return reader_; }
  // The recording is read to its end, or the device went away (unplugged).
  bool ended() const { return ended_; }

 protected:
  enum class Next { kEvent, kNone, kEnd };
  PenSource(const PenDevice& d, bool paced) : reader_(d), paced_(paced) {}
  virtual Next NextEvent(unsigned& type, unsigned& code, int& value) = 0;

 private:
  PenReader reader_;
  bool paced_;
  bool ended_ = false;
};

// The source of the options (an event node or a recording), or null with the reason in
// `why`: a path that is no character device, is no input device, cannot be read, or a
// device without absolute X and Y, or with no resolution and no --counts-per-mm.
std::unique_ptr<PenSource> OpenPenSource(const EvdevOptions& ev, std::string& why);

// Writes a line for each input device with absolute X and Y (path, name, range and
// resolution); says on `err` when there is none or some could not be read. The exit code.
int ListPenDevices(std::ostream& out, std::ostream& err);

}  // namespace vtablet
