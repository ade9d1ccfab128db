// A digitising tablet on a pseudo-terminal (or a given serial device): it answers the
// initialisation line and serves records in any of TRACER's five formats, streamed or
// polled by the request text, from a script of positions and buttons. It can also be
// silent, be unplugged after a while, trickle slowly, or send garbage or an endless line.
// Its puck can also be a USB tablet's pen (evdev_tablet.h). See docs/tablets.md.
#include <SDL.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "evdev_tablet.h"
#include "pty.h"
#include "scan_window.h"
#include "tablet_device.h"

namespace {

using vtablet::Options;

std::atomic<bool> g_stop{false};
// The handler only sets the flag; Serve looks at it on every pass and Send when a write is
// refused, and the clean-up then happens on the normal way out.
void OnSignal(int) { g_stop = true; }

int OpenDevice(const Options& o) {
  // O_NOCTTY keeps the device from becoming the controlling terminal. With O_NONBLOCK a write to a
  // full line returns at once, and Send does the waiting, where it can see the stop flag.
  const int fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios t{};
  // Raw mode passes CR through unchanged. A terminal that turns CR into LF would never complete a
  // line, since Serve ends lines on CR and drops LF. The line speed is left as the device has it.
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  std::cout << o.device << std::endl;
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"A virtual digitising tablet on a pseudo-terminal or a serial device"};
  ds::tools::AddStandardFlags(app, "virtual_tablet");
  app.add_option("--link", o.link, "make this path a symlink to the pty's slave");
  app.add_option("--device", o.device, "serve this serial device instead of a pty");
  app.add_option("--format", o.format, "record format 1 to 5")->check(CLI::Range(1, 5));
  app.add_option("--scale", o.scale, "inches per count")->check(CLI::PositiveNumber);
  app.add_option("--rate", o.rate, "records a second while streaming")
      ->check(CLI::Range(0.1, 5000.0));
  app.add_option("--script", o.script, "positions: lines 'X Y BUTTON [xN|hold]' in inches");
  app.add_option("--mode", o.mode, "stream, polled, silent, unplugged, slow, garbage, overlong")
      ->check(CLI::IsMember(
          {"stream", "polled", "silent", "unplugged", "slow", "garbage", "overlong"}));
  app.add_option("--request", o.request, "the request text of the polled mode");
  app.add_option("--answer", o.answer, "the answer to an initialisation line");
  app.add_option("--unplug-after", o.unplug_after, "records before an unplugged tablet goes");
  app.add_option("--seed", o.seed, "seed of the garbage");
  app.add_flag("--window", o.window, "take the puck from the mouse over a window");
  app.add_option("--width-in", o.width_in, "inches across the window")
      ->check(CLI::Range(1.0, 60.0));
  app.add_option("--height-in", o.height_in, "inches up the window")->check(CLI::Range(1.0, 60.0));
  app.add_option("--image", o.image, "a scanned drawing (PNG, JPEG, TIFF) as the tablet's surface");
  app.add_option("--dpi", o.dpi, "the scan's dots an inch, over what its file states")
      ->check(CLI::Range(1.0, 100000.0));
  app.add_option("--events", o.events, "play this events file as the scan's mouse");
  app.add_option("--log", o.log, "JSON report of what was received and sent, written at the end");
  bool print_settings = false;
  app.add_flag("--print-settings", print_settings,
               "print the block's tablet settings (lines of BENDER's settings file) and end");
  vtablet::EvdevOptions ev;
  vtablet::AddEvdevOptions(app, ev);
  CLI11_PARSE(app, argc, argv);
  if (ev.list) return vtablet::ListPenDevices(std::cout, std::cerr);
  // Format 4 is served on request only, so streaming gives way to polling even when it was asked
  // for by name. The other modes are kept.
  if (o.format == 4 && o.mode == "stream") o.mode = "polled";
  // Ends before any device, image or line is opened, so the settings can be printed while another
  // tablet is running.
  if (print_settings) {
    std::cout << vtablet::SettingsLines(o);
    return 0;
  }
  std::unique_ptr<vtablet::PenSource> pen;
  // Returning here means that pen and scan are never both set, which the choice of serving loop
  // below counts on.
  if (ev.used() && !o.image.empty()) {
    std::cerr << "virtual_tablet: --image and a pen device are two pucks: give one\n";
    return 2;
  }
  if (ev.used()) {
    std::string why;
    // The pen, like the scan after it, is opened before the line, so a failure here leaves no pty
    // or link behind.
    pen = vtablet::OpenPenSource(ev, why);
    if (!pen) {
      std::cerr << "virtual_tablet: " << why << "\n";
      return 2;
    }
  }

  std::unique_ptr<vtablet::ScanTablet> scan;
  if (!o.image.empty()) {
    scan = std::make_unique<vtablet::ScanTablet>(o);
    if (!scan->error().empty()) {
      std::cerr << "virtual_tablet: " << scan->error() << "\n";
      return 2;
    }
  }

  // Set before the line is opened, so a signal that comes while serving ends the loop normally and
  // the link is removed.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  // Stays -1 for a serial device. Serve and Tablet take that as the sign to leave out packet mode,
  // the flush and the check for unread bytes.
  int slave = -1;
  const int fd = o.device.empty() ? vline::OpenPty(o.link, "virtual_tablet", slave) : OpenDevice(o);
  if (fd < 0) {
    std::cerr << "virtual_tablet: no line to serve\n";
    return 2;
  }
  const char* pty_name = slave >= 0 ? ::ttyname(slave) : nullptr;
  // The link is preferred over the pty's own name, and made absolute so that it holds from any
  // directory.
  const std::string line_path = !o.link.empty()       ? std::filesystem::absolute(o.link).string()
                                : pty_name != nullptr ? std::string(pty_name)
                                                      : o.device;
  // What makes it TRACER's tablet, for a person starting it by hand.
  std::cerr << "virtual_tablet: for TRACER map COM1 to this line (DS_COM1=" << line_path
            << ") and give a fresh block these settings, lines of BENDER's settings file"
               " (docs/tablets.md):\n"
            << vtablet::SettingsLines(o);
  // The tablet keeps references to the options and the stop flag, so both must outlive it. Without
  // a script it gets no steps and rests at 1, 1 inch with no button.
  vtablet::Tablet tablet(
      o, o.script.empty() ? std::vector<vtablet::Step>{} : vtablet::ReadScript(o.script), g_stop);
  std::unique_ptr<vtablet::TabletWindow> window;
  if (scan) {
    // Blocks until the serving ends, and Serve has closed the line by then; the test for scan
    // further down keeps the closed descriptor from being served again.
    scan->Run(tablet, fd, slave, g_stop);
  } else if (o.window) {
    window = std::make_unique<vtablet::TabletWindow>(o);
    if (!window->ok()) {
      std::cerr << "virtual_tablet: no window: " << SDL_GetError() << "\n";
      return 2;
    }
  }
  if (pen) {
    // Done once before the loop, ahead of the first record that could be sent.
    pen->Prime(tablet);
    vtablet::Serve(
        o, tablet, fd, slave, [&pen](vtablet::Tablet& t) { return pen->Pump(t); }, g_stop);
    if (pen->ended() && !ev.device.empty())
      std::cerr << "virtual_tablet: " << ev.device << " went away\n";
  } else if (!scan) {
    // Left empty without a window, and the tablet then runs on its script alone.
    std::function<bool(vtablet::Tablet&)> pump;
    if (window) pump = [&window](vtablet::Tablet& t) { return window->Pump(t); };
    vtablet::Serve(o, tablet, fd, slave, pump, g_stop);
  }
  // Written after the serving has ended, so the counts are final.
  if (!o.log.empty()) {
    std::ofstream out(o.log);
    out << tablet.Report().dump() << "\n";
  }
  // Exit code 1 tells a pen named by its device that went away from a normal end by signal or
  // closed window, which gives 0; the failures in setting up return 2.
  return pen && pen->ended() && !ev.device.empty() ? 1 : 0;
}
