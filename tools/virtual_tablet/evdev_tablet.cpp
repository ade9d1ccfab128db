/*
 * Turns the raw events of a Linux event node or an evemu recording into puck positions and buttons
 * for a Tablet. OpenPenSource opens and checks the input and wraps it in one of two PenSource
 * kinds, which differ in how they fetch the next raw event and whether they are paced. Pump then
 * draws events through NextChange into PenReader, which gathers them and names a change once a
 * report is complete, and hands the resulting puck to the tablet. A recording goes forward only
 * when the tablet has nothing waiting, while a live device is read until it has no more to give.
 */
#include "evdev_tablet.h"

#include <evemu.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

namespace vtablet {

namespace {

constexpr double kMmPerInch = 25.4;

// The tools that hold the pen's place; the mouse and lens tools of some tablets are left
// out: their buttons are the desktop's.
constexpr unsigned kPenTools[] = {BTN_TOOL_PEN, BTN_TOOL_BRUSH, BTN_TOOL_PENCIL, BTN_TOOL_AIRBRUSH};

using HasEvent = std::function<bool(unsigned type, unsigned code)>;
using AxisOf = std::function<Axis(unsigned code)>;

// The device as the reader needs it, or why it cannot serve: the checks are the same for
// an event node and a recording.
bool Describe(const std::string& what, const std::string& name, const HasEvent& has,
              const AxisOf& axis, double counts_per_mm, PenDevice& d, std::string& why) {
  d.name = name;
  const std::string who = what + " (" + name + ")";
  if (!has(EV_ABS, ABS_X) || !has(EV_ABS, ABS_Y)) {
    why = who +
          " has no absolute X and Y, so it is no tablet; virtual_tablet --list names "
          "those that have";
    return false;
  }
  d.x = axis(ABS_X);
  d.y = axis(ABS_Y);
  // A resolution of zero means the device gave none, and only such an axis takes the user's
  // figure. Puck divides by the resolution, so neither axis may leave here without a positive one.
  for (Axis* a : {&d.x, &d.y}) {
    if (a->resolution > 0) continue;
    if (counts_per_mm <= 0) {
      why = who + " does not give its counts per millimetre: name them with --counts-per-mm";
      return false;
    }
    a->resolution = counts_per_mm;
  }
  if (d.x.maximum <= d.x.minimum || d.y.maximum <= d.y.minimum) {
    why = who + " has an empty range of X or Y";
    return false;
  }
  // A device with none of these tool keys cannot say when the pen leaves, so PenReader::Now takes
  // its pen as near all the time.
  d.tells_proximity = has(EV_KEY, BTN_TOOL_RUBBER);
  for (const unsigned tool : kPenTools) d.tells_proximity = d.tells_proximity || has(EV_KEY, tool);
  return true;
}

// Owns both the libevdev handle and the descriptor beneath it, from construction on.
class DeviceSource final : public PenSource {
 public:
  DeviceSource(const PenDevice& d, libevdev* dev, int fd)
      : PenSource(d, false), dev_(dev), fd_(fd) {}
  ~DeviceSource() override {
    // libevdev_free does not close the descriptor, so that is a step of its own.
    libevdev_free(dev_);
    ::close(fd_);
  }
  DeviceSource(const DeviceSource&) = delete;
  DeviceSource& operator=(const DeviceSource&) = delete;

 private:
  Next NextEvent(unsigned& type, unsigned& code, int& value) override {
    for (;;) {
      input_event e{};
      // In sync mode libevdev hands out the differences between its old state and the device's
      // present one, then -EAGAIN when they are used up. That -EAGAIN ends the sync only; ordinary
      // events may be waiting, so the loop reads again.
      const int rc = libevdev_next_event(
          dev_, syncing_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &e);
      if (rc == -EAGAIN) {
        if (!syncing_) return Next::kNone;
        syncing_ = false;  // the state lost to a full buffer has been told again
        continue;
      }
      if (rc < 0) return Next::kEnd;  // unplugged
      // The first SYNC status only announces the loss and its event is skipped. While syncing_ is
      // set, the same status marks a real event, which must fall through to the caller.
      if (rc == LIBEVDEV_READ_STATUS_SYNC && !syncing_) {
        // Events were dropped: the device's state follows as events of their own.
        syncing_ = true;
        continue;
      }
      type = e.type, code = e.code, value = e.value;
      return Next::kEvent;
    }
  }

  libevdev* dev_;
  int fd_;
  bool syncing_ = false;
};

class RecordingSource final : public PenSource {
 public:
  RecordingSource(const PenDevice& d, std::FILE* f) : PenSource(d, true), f_(f) {}
  ~RecordingSource() override { std::fclose(f_); }
  RecordingSource(const RecordingSource&) = delete;
  RecordingSource& operator=(const RecordingSource&) = delete;

 private:
  Next NextEvent(unsigned& type, unsigned& code, int& value) override {
    input_event e{};
    // End of file and an unreadable line both end the recording. The recorded times are not used:
    // Pump sets the pace.
    if (evemu_read_event(f_, &e) <= 0) return Next::kEnd;
    type = e.type, code = e.code, value = e.value;
    return Next::kEvent;
  }

  std::FILE* f_;
};

std::unique_ptr<PenSource> OpenRecording(const EvdevOptions& ev, std::string& why) {
  std::FILE* f = std::fopen(ev.replay.c_str(), "r");
  if (f == nullptr) {
    why = ev.replay + ": " + std::strerror(errno);
    return nullptr;
  }
  const std::unique_ptr<evemu_device, void (*)(evemu_device*)> rec(evemu_new(nullptr),
                                                                   evemu_delete);
  // evemu_read takes the device description and leaves the file at the first event, where
  // RecordingSource goes on reading.
  if (rec == nullptr || evemu_read(rec.get(), f) <= 0) {
    std::fclose(f);
    why = ev.replay + " is not a recording in evemu's format";
    return nullptr;
  }
  evemu_device* r = rec.get();
  const auto has = [r](unsigned type, unsigned code) {
    return evemu_has_event(r, static_cast<int>(type), static_cast<int>(code)) != 0;
  };
  const auto axis = [r](unsigned code) {
    const int c = static_cast<int>(code);
    return Axis{evemu_get_abs_minimum(r, c), evemu_get_abs_maximum(r, c),
                evemu_get_abs_current_value(r, c),
                static_cast<double>(evemu_get_abs_resolution(r, c))};
  };
  PenDevice d;
  if (!Describe(ev.replay, evemu_get_name(r), has, axis, ev.counts_per_mm, d, why)) {
    std::fclose(f);
    return nullptr;
  }
  // From here the source closes the file; each failure above has to close it itself.
  return std::make_unique<RecordingSource>(d, f);
}

// The open device of an event node, or null with the reason.
libevdev* OpenNode(const std::string& path, int& fd, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISCHR(st.st_mode)) {
    why = path + " is no input event node (not a character device)";
    return nullptr;
  }
  // Without O_NONBLOCK an idle pen would block the caller inside Pump; with it, libevdev returns
  // -EAGAIN and NextEvent can say kNone.
  fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    if (errno == EACCES)
      why += " (the user needs the input group or a udev rule for the device: docs/tablets.md)";
    return nullptr;
  }
  libevdev* dev = nullptr;
  if (libevdev_new_from_fd(fd, &dev) < 0) {
    ::close(fd);
    // On failure the caller gets no descriptor to close; on success it must free the device and
    // close fd.
    fd = -1;
    why = path + " is no input event node";
    return nullptr;
  }
  return dev;
}

Axis AxisOfNode(const libevdev* dev, unsigned code) {
  const input_absinfo* a = libevdev_get_abs_info(dev, code);
  if (a == nullptr) return {};
  return Axis{a->minimum, a->maximum, a->value, static_cast<double>(a->resolution)};
}

bool HasXY(const libevdev* dev) {
  return libevdev_has_event_code(dev, EV_ABS, ABS_X) != 0 &&
         libevdev_has_event_code(dev, EV_ABS, ABS_Y) != 0;
}

std::unique_ptr<PenSource> OpenEventNode(const EvdevOptions& ev, std::string& why) {
  int fd = -1;
  libevdev* dev = OpenNode(ev.device, fd, why);
  if (dev == nullptr) return nullptr;
  const auto has = [dev](unsigned type, unsigned code) {
    return libevdev_has_event_code(dev, type, code) != 0;
  };
  const auto axis = [dev](unsigned code) { return AxisOfNode(dev, code); };
  PenDevice d;
  bool ok = Describe(ev.device, libevdev_get_name(dev), has, axis, ev.counts_per_mm, d, why);
  // The grab comes last, so a device that Describe turned down is never taken from the desktop.
  // Closing the descriptor lets it go again.
  if (ok && ev.grab && libevdev_grab(dev, LIBEVDEV_GRAB) < 0) {
    why = ev.device + ": another program holds the device to itself";
    ok = false;
  }
  if (!ok) {
    libevdev_free(dev);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DeviceSource>(d, dev, fd);
}

// The trailing number of an event node's name, for the listing's order.
int NodeNumber(const std::filesystem::path& p) {
  // The name must begin with "event", as the listing's filter ensures, for substr to be valid.
  // "event12" gives 12, so event2 sorts before event10; a name without a plain number gives -1 and
  // comes first.
  const std::string n = p.filename().string().substr(5);
  return n.empty() || !std::all_of(n.begin(), n.end(), ::isdigit) ? -1 : std::stoi(n);
}

}  // namespace

void AddEvdevOptions(CLI::App& app, EvdevOptions& ev) {
  CLI::Option* device = app.add_option(
      "--evdev", ev.device,
      "take the puck from a USB tablet's pen at this event node (/dev/input/eventN)");
  CLI::Option* replay = app.add_option(
      "--replay", ev.replay, "take the puck from a recording of a pen in evemu's text format");
  replay->excludes(device);
  // Programs without a --window option can call this too. Where there is one, it must be added
  // before this call, or the exclusion is not set up.
  if (CLI::Option* window = app.get_option_no_throw("--window")) {
    window->excludes(device);
    window->excludes(replay);
  }
  app.add_flag("--list", ev.list, "name the input devices that have absolute X and Y, and end");
  app.add_option("--counts-per-mm", ev.counts_per_mm,
                 "counts per millimetre of a device that does not give its own")
      ->check(CLI::PositiveNumber);
  app.add_flag("--grab", ev.grab, "take the pen from the desktop while serving it")->needs(device);
}

// Events only update the gathered state until SYN_REPORT closes the report, so X and Y that change
// together come out as one movement and never as a half-changed position.
PenChange PenReader::Feed(unsigned type, unsigned code, int value) {
  const bool down = value != 0;  // 2 repeats a held key
  if (type == EV_ABS && code == ABS_X) x_ = value;
  if (type == EV_ABS && code == ABS_Y) y_ = value;
  if (type == EV_KEY) {
    if (std::find(std::begin(kPenTools), std::end(kPenTools), code) != std::end(kPenTools))
      pen_ = down;
    if (code == BTN_TOOL_RUBBER) eraser_ = down;
    if (code == BTN_TOUCH) touch_ = down;
    if (code == BTN_STYLUS) stylus_ = down;
    if (code == BTN_STYLUS2) stylus2_ = down;
    if (code >= BTN_0 && code <= BTN_9) {
      // One bit for each pad button, so releasing one leaves the others held: BTN_0 + 3 sets and
      // clears the value 8.
      const unsigned bit = 1U << (code - BTN_0);
      pad_ = down ? pad_ | bit : pad_ & ~bit;
    }
  }
  if (type != EV_SYN || code != SYN_REPORT) return PenChange::kNone;
  const Held now = Now();
  const Held before = std::exchange(reported_, now);
  // The order matters: leaving outranks the rest, and a report that both moves and changes the
  // button counts as kButton, so that Pump queues it for a live pen as well.
  if (!now.near) return before.near ? PenChange::kAway : PenChange::kNone;
  if (now.button != before.button) return PenChange::kButton;
  if (!before.near || now.x != before.x || now.y != before.y) return PenChange::kMoved;
  return PenChange::kNone;
}

PenReader::Held PenReader::Now() const {
  Held h;
  h.near = !d_.tells_proximity || pen_ || eraser_;
  if (!h.near) return h;
  h.x = std::clamp(x_, d_.x.minimum, d_.x.maximum);
  h.y = std::clamp(y_, d_.y.minimum, d_.y.maximum);
  // The first match wins: a touching eraser or a held pad button gives 4 even though touch_ alone
  // would give 1, and the second stylus button gives 2 even with the tip down.
  h.button = (eraser_ && touch_) || pad_ != 0 ? 4 : stylus2_ ? 2 : touch_ || stylus_ ? 1 : 0;
  return h;
}

// Works from the last complete report, in inches from the lower left corner. Device Y grows
// downwards, hence the subtraction from the maximum: at 100 counts/mm with Y from 0 to 15240, X
// 2540 gives 1 inch and Y 10160 gives 5080 counts, or 2 inches.
Step PenReader::Puck() const {
  Step s;
  s.x = (reported_.x - d_.x.minimum) / d_.x.resolution / kMmPerInch;
  s.y = (d_.y.maximum - reported_.y) / d_.y.resolution / kMmPerInch;
  s.button = reported_.button;
  return s;
}

void PenSource::Prime(Tablet& tablet) const {
  if (!paced_ && reader_.near())
    tablet.SetLive(reader_.Puck());
  else
    tablet.SetAway();
}

// kNone means either that nothing is waiting or that the source has ended; the caller tells them
// apart by ended_. Once set, ended_ stays set and NextEvent is not called again.
PenChange PenSource::NextChange() {
  for (;;) {
    unsigned type = 0, code = 0;
    int value = 0;
    const Next next = ended_ ? Next::kEnd : NextEvent(type, code, value);
    if (next == Next::kNone) return PenChange::kNone;
    if (next == Next::kEnd) {
      ended_ = true;
      return PenChange::kNone;
    }
    const PenChange c = reader_.Feed(type, code, value);
    if (c != PenChange::kNone) return c;
  }
}

// Returns false only when a live device has ended; a finished recording still returns true.
bool PenSource::Pump(Tablet& tablet) {
  for (;;) {
    if (paced_ && tablet.Waiting()) return true;
    const PenChange c = NextChange();
    if (ended_) {
      // After a recording the pen stays where it was; a device that ends was unplugged.
      if (paced_ && reader_.near()) tablet.SetLive(reader_.Puck());
      return paced_;
    }
    if (c == PenChange::kNone) return true;
    if (c == PenChange::kAway) {
      tablet.SetAway();
      continue;
    }
    // Each recorded movement or button change is queued, but a live pen queues button changes
    // alone. A press and a release read in one call thus make two queued steps, while movement
    // just renews the live position.
    if (paced_ || c == PenChange::kButton) tablet.Queue(reader_.Puck());
    if (!paced_) tablet.SetLive(reader_.Puck());
  }
}

std::unique_ptr<PenSource> OpenPenSource(const EvdevOptions& ev, std::string& why) {
  return ev.replay.empty() ? OpenEventNode(ev, why) : OpenRecording(ev, why);
}

int ListPenDevices(std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  std::vector<fs::path> nodes;
  std::error_code ec;
  // With the error code, a missing /dev/input gives an empty listing instead of an exception.
  for (const auto& e : fs::directory_iterator("/dev/input", ec)) {
    if (e.path().filename().string().starts_with("event")) nodes.push_back(e.path());
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const fs::path& a, const fs::path& b) { return NodeNumber(a) < NodeNumber(b); });
  int listed = 0, unreadable = 0;
  for (const fs::path& p : nodes) {
    int fd = -1;
    std::string why;
    libevdev* dev = OpenNode(p.string(), fd, why);
    if (dev == nullptr) {
      ++unreadable;
      continue;
    }
    // No pen tool is asked for, so other devices with absolute X and Y are listed too.
    if (HasXY(dev)) {
      const Axis x = AxisOfNode(dev, ABS_X), y = AxisOfNode(dev, ABS_Y);
      // A stream of its own keeps std::fixed and the precision from sticking to the caller's. The
      // resolution is written before them and stays plain: 0..21600 at 100 counts/mm shows as 100
      // and 216.0 mm.
      std::ostringstream line;
      line << p.string() << "  \"" << libevdev_get_name(dev) << "\"  X " << x.minimum << ".."
           << x.maximum << ", Y " << y.minimum << ".." << y.maximum;
      if (x.resolution > 0 && y.resolution > 0) {
        line << ", " << x.resolution << " x " << y.resolution << " counts/mm (" << std::fixed
             << std::setprecision(1) << (x.maximum - x.minimum) / x.resolution << " x "
             << (y.maximum - y.minimum) / y.resolution << " mm)";
      } else {
        line << ", no resolution (give --counts-per-mm)";
      }
      out << line.str() << "\n";
      ++listed;
    }
    libevdev_free(dev);
    ::close(fd);
  }
  if (unreadable > 0)
    err << "virtual_tablet: " << unreadable
        << " event nodes could not be read: the user needs the input group or a udev rule "
           "(docs/tablets.md)\n";
  if (listed == 0) err << "virtual_tablet: no input device with absolute X and Y\n";
  return listed > 0 ? 0 : 1;
}

}  // namespace vtablet
