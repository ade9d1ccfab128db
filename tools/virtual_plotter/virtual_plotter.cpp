// A pen plotter on a pseudo-terminal (or reading a file): a small input buffer emptied at
// the pen's pace, one of three flow controls, and a picture and a report of what it drew.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "platform/png.h"
#include "plotter_model.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

struct Options {
  std::string input, link, png, report;
  std::string lang = "hpgl", flow = "rtscts";
  int buffer = 256;
  double rate = 64;      // bytes the pen takes from the buffer per millisecond
  int baud = 0;          // the line's speed; 10 bits a character
  double line_rate = 0;  // characters a second the line carries (0: unlimited)
  int margin = -1;       // XOFF when this few bytes are free (default 64, at most half)
  int xon_held = -1;     // XON when this few bytes are held (default a quarter)
  bool off = false;
  int idle_ms = 0;  // end after this long without a byte (0: only on a signal)
  int width = 528, height = 350;
  double extent_x = 10160, extent_y = 7620;
};

struct Counts {
  long long received = 0, lost = 0, queries = 0, xoffs = 0, xons = 0;
  long long most_after_xoff = 0;  // the sender's lead: bytes come after one XOFF
};

class Plotter {
 public:
  Plotter(const Options& o, vplot::Interpreter& interp) : o_(o), interp_(interp) {}

  // One byte off the line. Device control (ESC . B) is answered at once and takes no room.
  void Receive(char c, int master) {
    ++counts.received;
    if (paused_) counts.most_after_xoff = std::max(counts.most_after_xoff, ++after_xoff_);
    if (esc_ == 1) {
      esc_ = c == '.' ? 2 : 0;
      if (esc_ == 2) return;
    } else if (esc_ == 2) {
      esc_ = 0;
      if (c == 'B' || c == 'b') {
        ++counts.queries;
        Reply(master, std::to_string(Free()) + "\r");
        return;
      }
      return;  // other device-control letters: ignored
    }
    if (c == '\x1b') {
      esc_ = 1;
      return;
    }
    if (static_cast<int>(held_.size()) >= o_.buffer) {
      ++counts.lost;
      return;
    }
    held_ += c;
  }

  // The pen works through what the buffer holds.
  void Drain(double ms) {
    budget_ = std::min(budget_ + ms * o_.rate, static_cast<double>(o_.buffer));
    const auto n = std::min(held_.size(), static_cast<std::size_t>(budget_));
    if (n == 0) return;
    interp_.Feed(std::string_view(held_).substr(0, n));
    held_.erase(0, n);
    budget_ -= static_cast<double>(n);
  }
  void DrainAll() {
    interp_.Feed(held_);
    held_.clear();
  }

  // A real plotter's XOFF at a high-water mark, XON at a low one.
  void Flow(int master) {
    if (o_.flow != "xon") return;
    const int margin = o_.margin >= 0 ? o_.margin : std::min(64, o_.buffer / 2);
    const int xon_held = o_.xon_held >= 0 ? o_.xon_held : o_.buffer / 4;
    if (!paused_ && Free() <= margin) {
      Reply(master, "\x13");
      paused_ = true;
      after_xoff_ = 0;
      ++counts.xoffs;
    } else if (paused_ && Held() <= xon_held) {
      Reply(master, "\x11");
      paused_ = false;
      ++counts.xons;
    }
  }

  int Free() const { return o_.buffer - Held(); }
  int Held() const { return static_cast<int>(held_.size()); }
  Counts counts;

 private:
  static void Reply(int master, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(master, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  const Options& o_;
  vplot::Interpreter& interp_;
  std::string held_;
  double budget_ = 0;
  int esc_ = 0;
  bool paused_ = false;
  long long after_xoff_ = 0;
};

int OpenPty(const Options& o, int& slave) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const char* name = ::ptsname(master);
  if (name == nullptr) return -1;
  // Held open by us, so the line stays up between the program's opens and closes.
  slave = ::open(name, O_RDWR | O_NOCTTY);
  termios t{};
  if (slave < 0 || ::tcgetattr(slave, &t) != 0) return -1;
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (!o.link.empty()) {
    std::error_code ec;
    std::filesystem::remove(o.link, ec);
    std::filesystem::create_symlink(name, o.link, ec);
    if (ec) {
      std::cerr << "virtual_plotter: cannot link " << o.link << ": " << ec.message() << "\n";
      return -1;
    }
  }
  std::cout << name << std::endl;
  return master;
}

// The plotter at a line's pace: each character takes its time on the wire, the pen
// works meanwhile, and an XOFF goes out at the character that reaches the high-water
// mark. What the sender wrote beyond that still arrives, as on a real line.
void TakeAtLineRate(const Options& o, Plotter& plotter, int master, double ms, double& line_budget,
                    char* buf, int size) {
  int want = o.flow == "rtscts" ? std::min(plotter.Free(), size) : size;
  line_budget += ms * o.line_rate / 1000;
  want = std::min(want, static_cast<int>(line_budget));
  ssize_t n = 0;
  if (want > 0) n = ::read(master, buf, static_cast<std::size_t>(want));
  if (n <= 0) n = 0;
  // A line with nothing to carry (or held by CTS) banks no time.
  if (n < want || want <= 0)
    line_budget = std::min(line_budget - static_cast<double>(n), 1.0);
  else
    line_budget -= static_cast<double>(n);
  const double per = n > 0 ? std::min(1000 / o.line_rate, ms / static_cast<double>(n)) : 0;
  plotter.Drain(ms - per * static_cast<double>(n));
  for (ssize_t i = 0; i < n; ++i) {
    plotter.Drain(per);
    plotter.Receive(buf[i], master);
    plotter.Flow(master);
  }
  plotter.Flow(master);
  if (n == 0) {
    pollfd p{master, POLLIN, 0};
    (void)::poll(&p, 1, want > 0 ? 1 : 0);
    if (want <= 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void RunPty(const Options& o, Plotter& plotter, int master) {
  auto last = Clock::now();
  auto last_byte = last;
  char buf[4096];
  double line_budget = 0;
  for (;;) {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    if (g_stop) break;
    if (o.idle_ms > 0 && plotter.counts.received > 0 &&
        now - last_byte > std::chrono::milliseconds(o.idle_ms))
      break;
    if (o.off) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (o.line_rate > 0) {
      const long long before = plotter.counts.received;
      TakeAtLineRate(o, plotter, master, ms, line_budget, buf, sizeof buf);
      if (plotter.counts.received != before) last_byte = Clock::now();
      continue;
    }
    plotter.Drain(ms);
    // With the hardware handshake the plotter takes no more than it has room for; what
    // it leaves waits in the line (on a pty: in the kernel, and the writer blocks).
    const int want = o.flow == "rtscts" ? std::min<int>(plotter.Free(), sizeof buf)
                                        : static_cast<int>(sizeof buf);
    if (want <= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1) <= 0 || (p.revents & POLLIN) == 0) {
      plotter.Flow(master);
      continue;
    }
    const ssize_t n = ::read(master, buf, static_cast<std::size_t>(want));
    if (n <= 0) continue;
    last_byte = Clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      plotter.Receive(buf[i], master);
      if (o.flow == "xon") plotter.Flow(master);
    }
  }
  if (o.off) return;
  // The end: everything still in the line reaches the pen.
  for (;;) {
    plotter.DrainAll();
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0) break;
    const ssize_t n = ::read(
        master, buf, std::min<std::size_t>(sizeof buf, static_cast<std::size_t>(plotter.Free())));
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) plotter.Receive(buf[i], master);
  }
  plotter.DrainAll();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"A virtual pen plotter on a pseudo-terminal or reading a plot file"};
  app.add_option("--input", o.input, "read this file instead of standing on a pty");
  app.add_option("--link", o.link, "make this path a symlink to the pty's slave");
  app.add_option("--lang", o.lang, "hpgl or dmpl")->check(CLI::IsMember({"hpgl", "dmpl"}));
  app.add_option("--flow", o.flow, "rtscts, xon, query or none")
      ->check(CLI::IsMember({"rtscts", "xon", "query", "none"}));
  app.add_option("--buffer", o.buffer, "input buffer in bytes")->check(CLI::Range(16, 65536));
  app.add_option("--rate", o.rate, "bytes the pen takes per millisecond")
      ->check(CLI::PositiveNumber);
  app.add_option("--baud", o.baud, "line speed: the line carries baud / 10 characters a second")
      ->check(CLI::Range(50, 4000000));
  app.add_option("--line-rate", o.line_rate, "characters a second the line carries")
      ->check(CLI::PositiveNumber);
  app.add_option("--xoff-margin", o.margin, "XOFF when this few bytes are free");
  app.add_option("--xon-held", o.xon_held, "XON when this few bytes are held");
  app.add_flag("--off", o.off, "switched off: reads nothing, answers nothing");
  app.add_option("--idle-ms", o.idle_ms, "end after this long without a byte");
  app.add_option("--png", o.png, "picture of what the pen drew");
  app.add_option("--report", o.report, "JSON report: counts and strokes");
  app.add_option("--width", o.width, "picture width")->check(CLI::Range(8, 8192));
  app.add_option("--height", o.height, "picture height")->check(CLI::Range(8, 8192));
  app.add_option("--extent-x", o.extent_x, "plotter units across the picture")
      ->check(CLI::PositiveNumber);
  app.add_option("--extent-y", o.extent_y, "plotter units up the picture")
      ->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);
  if (o.line_rate <= 0 && o.baud > 0) o.line_rate = o.baud / 10.0;

  vplot::Interpreter interp(o.lang == "dmpl" ? vplot::Language::kDmpl : vplot::Language::kHpgl);
  Plotter plotter(o, interp);
  if (!o.input.empty()) {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) {
      std::cerr << "virtual_plotter: cannot read " << o.input << "\n";
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    // A file is read at the pen's pace: no flow control is needed and nothing is lost.
    for (char c : bytes) {
      plotter.Receive(c, -1);
      if (plotter.Free() == 0) plotter.DrainAll();
    }
    plotter.DrainAll();
  } else {
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    int slave = -1;
    const int master = OpenPty(o, slave);
    if (master < 0) {
      std::cerr << "virtual_plotter: no pseudo-terminal\n";
      return 2;
    }
    RunPty(o, plotter, master);
    ::close(slave);
    ::close(master);
    if (!o.link.empty()) std::filesystem::remove(o.link);
  }
  interp.Finish();

  if (!o.png.empty()) {
    ds::platform::WritePng(
        o.png, vplot::Render(interp.strokes(), o.width, o.height, o.extent_x, o.extent_y));
  }
  const Counts& c = plotter.counts;
  nlohmann::json report = {{"received", c.received},
                           {"lost", c.lost},
                           {"queries", c.queries},
                           {"xoff", c.xoffs},
                           {"xon", c.xons},
                           {"most_after_xoff", c.most_after_xoff},
                           {"instructions", interp.instructions()},
                           {"unknown", interp.unknown()},
                           {"ip", interp.ip},
                           {"sc", interp.sc}};
  nlohmann::json strokes = nlohmann::json::array();
  for (const vplot::Stroke& s : interp.strokes())
    strokes.push_back({s.pen, s.x1, s.y1, s.x2, s.y2});
  report["strokes"] = std::move(strokes);
  if (!o.report.empty()) {
    std::ofstream out(o.report);
    out << report.dump() << "\n";
  } else {
    std::cerr << "received " << c.received << " lost " << c.lost << " queries " << c.queries
              << "\n";
  }
  return 0;
}
