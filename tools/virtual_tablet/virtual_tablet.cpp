// A digitising tablet on a pseudo-terminal (or a given serial device): it answers the
// initialisation line and serves records in any of TRACER's five formats, streamed or
// polled by the request text, from a script of positions and buttons. It can also be
// silent, be unplugged after a while, trickle slowly, or send garbage or an endless line.
// See docs/tablets.md.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

struct Options {
  std::string link, device, script, log;
  std::string mode = "stream";
  int format = 2;
  double scale = 0.001;  // inches per count
  double rate = 50;      // records a second
  std::string request = "?";
  std::string answer = "OK";
  int unplug_after = 20;  // records before an unplugged tablet goes away
  unsigned seed = 1;
  bool window = false;
  double width_in = 12, height_in = 9;  // the tablet's area in the window
  int pixels_per_inch = 50;
};

// One step of the script: a position in inches and a button, sent `count` times, or until
// the next initialisation line when hold is set.
struct Step {
  double x = 0, y = 0;
  int button = 0;
  long count = 1;
  bool hold = false;
};

std::vector<Step> ReadScript(const std::string& path) {
  std::vector<Step> steps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Step s;
    if (!(words >> s.x >> s.y >> s.button)) continue;
    std::string more;
    if (words >> more) {
      if (more == "hold") {
        s.hold = true;
      } else if (more.size() > 1 && more[0] == 'x') {
        s.count = std::max(1L, std::stol(more.substr(1)));
      }
    }
    steps.push_back(s);
  }
  return steps;
}

std::string Record(const Options& o, const Step& s) {
  const long cx = std::lround(s.x / o.scale), cy = std::lround(s.y / o.scale);
  char buf[96];
  switch (o.format) {
    case 1: {
      const char b = s.button == 1 ? '4' : s.button == 2 ? 'D' : s.button == 4 ? 'd' : '0';
      std::snprintf(buf, sizeof buf, "%c%06ld%06ld", b, cx, cy);
      break;
    }
    case 3:
      if (s.button == 0)
        std::snprintf(buf, sizeof buf, "%05ld %05ld", cx, cy);
      else
        std::snprintf(buf, sizeof buf, "%d%05ld %05ld", s.button % 10, cx, cy);
      break;
    case 4:
      if (static_cast<float>(o.scale) > 0.001f)
        std::snprintf(buf, sizeof buf, "%04ld,%04ld,%d", cx, cy, s.button % 10);
      else
        std::snprintf(buf, sizeof buf, "%05ld,%05ld,%d", cx, cy, s.button % 10);
      break;
    case 5: std::snprintf(buf, sizeof buf, "%ld,%ld,%d,0", cx, cy, s.button); break;
    default: std::snprintf(buf, sizeof buf, "%ld,%ld,%d", cx, cy, s.button); break;
  }
  return std::string(buf) + "\r\n";
}

// A received line for the report: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& line) {
  std::string out;
  for (unsigned char c : line) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class Tablet {
 public:
  Tablet(const Options& o, std::vector<Step> steps)
      : o_(o), steps_(std::move(steps)), rng_(o.seed) {
    if (steps_.empty()) steps_.push_back(Step{1, 1, 0, 1, false});
  }

  // A line the program sent.
  void Received(const std::string& line, int fd, int slave) {
    received_.push_back(Printable(line));
    if (o_.mode == "silent" || gone_) return;
    if (line == std::string(1, '\0')) return;  // the wake-up line before a polled init
    if (o_.mode == "polled" && line == o_.request) {
      ++requests_;
      Send(fd, NextRecord());
      return;
    }
    if (line.empty()) return;
    // Anything else is an initialisation: what was not yet read is stale.
    ++inits_;
    if (slave >= 0) (void)::tcflush(slave, TCIFLUSH);
    if (cur_ < steps_.size() && steps_[cur_].hold) Advance();
    Send(fd, o_.answer + "\r\n");
  }

  // Stream mode: the next record when the line is free and the rate allows.
  void Tick(int fd, int slave) {
    if (gone_ || o_.mode == "silent" ||
        (o_.mode != "stream" && o_.mode != "unplugged" && o_.mode != "slow" &&
         o_.mode != "garbage" && o_.mode != "overlong"))
      return;
    const auto now = Clock::now();
    const double per_s = o_.mode == "slow" ? std::min(o_.rate, 2.0) : o_.rate;
    if (now < next_) return;
    if (slave >= 0) {
      // One record on the line at a time: the next goes when the last one was read. A
      // record on its way through the pty is not yet counted as waiting, so a record
      // never seen waiting is given a moment before it counts as read.
      int pending = 0;
      if (::ioctl(slave, FIONREAD, &pending) == 0 && pending > 0) {
        arrived_ = true;
        return;
      }
      if (!arrived_ && now - sent_at_ < std::chrono::milliseconds(30)) return;
    }
    next_ = now + std::chrono::microseconds(static_cast<long>(1e6 / per_s));
    sent_at_ = now;
    arrived_ = false;
    if (o_.mode == "garbage") {
      std::uniform_int_distribution<int> len(1, 40), byte(0, 255);
      std::string g;
      for (int n = len(rng_); n > 0; --n) g += static_cast<char>(byte(rng_));
      g += "\r\n";
      Send(fd, g);
      return;
    }
    if (o_.mode == "overlong") {
      Send(fd, std::string(64, '7'));  // digits without end
      return;
    }
    if (o_.mode == "unplugged" && sent_ >= o_.unplug_after) {
      gone_ = true;
      return;
    }
    Send(fd, NextRecord());
  }

  bool gone() const { return gone_; }
  // The puck as the window's mouse shows it: it replaces the script.
  void SetLive(const Step& s) { live_ = s, has_live_ = true; }

  nlohmann::json Report() const {
    return {
        {"received", received_}, {"records", sent_}, {"requests", requests_}, {"inits", inits_}};
  }

 private:
  std::string NextRecord() {
    if (has_live_) {
      ++sent_;
      return Record(o_, live_);
    }
    const Step& s = steps_[std::min(cur_, steps_.size() - 1)];
    std::string r = Record(o_, s);
    ++sent_;
    if (cur_ < steps_.size() && !s.hold && ++in_step_ >= s.count) Advance();
    return r;
  }
  void Advance() {
    if (cur_ < steps_.size()) ++cur_;
    in_step_ = 0;
    // After the script the puck lies still at its last position.
    if (cur_ >= steps_.size()) {
      Step rest = steps_.back();
      rest.button = 0, rest.hold = false, rest.count = 1;
      steps_.push_back(rest);
      cur_ = steps_.size() - 1;
      steps_.back().count = 1L << 40;
    }
  }
  void Send(int fd, const std::string& text) {
    if (o_.mode == "slow") {
      for (char c : text) {
        if (::write(fd, &c, 1) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (g_stop) return;
        continue;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  const Options& o_;
  Step live_;
  bool has_live_ = false;
  std::vector<Step> steps_;
  std::size_t cur_ = 0;
  long in_step_ = 0;
  long sent_ = 0, requests_ = 0, inits_ = 0;
  bool gone_ = false;
  std::vector<std::string> received_;
  Clock::time_point next_{};
  Clock::time_point sent_at_{};
  bool arrived_ = true;
  std::mt19937 rng_;
};

// A drawing area for the mouse: the tablet's surface with an inch grid, the puck's cross
// and a dot where a button went down. Left button is #1, right #2, middle #4.
class TabletWindow {
 public:
  explicit TabletWindow(const Options& o) : o_(o) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    w_ = static_cast<int>(o.width_in * o.pixels_per_inch);
    h_ = static_cast<int>(o.height_in * o.pixels_per_inch);
    window_ = SDL_CreateWindow("virtual tablet", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               w_, h_, 0);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  ~TabletWindow() {
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  bool ok() const { return renderer_ != nullptr; }

  // Events and the picture; false when the window was closed.
  bool Pump(Step& puck) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return false;
      if (e.type == SDL_MOUSEMOTION) mx_ = e.motion.x, my_ = e.motion.y;
      if (e.type == SDL_MOUSEBUTTONDOWN) dots_.push_back({e.button.x, e.button.y});
    }
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    puck.x = mx_ / static_cast<double>(o_.pixels_per_inch);
    puck.y = (h_ - my_) / static_cast<double>(o_.pixels_per_inch);
    puck.button = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT))     ? 1
                  : (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT))  ? 2
                  : (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) ? 4
                                                              : 0;
    Draw();
    char title[96];
    std::snprintf(title, sizeof title, "virtual tablet  x %.3f  y %.3f  button %d", puck.x, puck.y,
                  puck.button);
    SDL_SetWindowTitle(window_, title);
    return true;
  }

 private:
  void Draw() {
    SDL_SetRenderDrawColor(renderer_, 235, 235, 225, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, 190, 190, 200, 255);
    for (int x = 0; x < w_; x += o_.pixels_per_inch) SDL_RenderDrawLine(renderer_, x, 0, x, h_);
    for (int y = h_ - 1; y >= 0; y -= o_.pixels_per_inch)
      SDL_RenderDrawLine(renderer_, 0, y, w_, y);
    SDL_SetRenderDrawColor(renderer_, 20, 60, 200, 255);
    for (const auto& [x, y] : dots_) {
      const SDL_Rect r{x - 2, y - 2, 5, 5};
      SDL_RenderFillRect(renderer_, &r);
    }
    SDL_SetRenderDrawColor(renderer_, 200, 30, 30, 255);
    SDL_RenderDrawLine(renderer_, mx_ - 8, my_, mx_ + 8, my_);
    SDL_RenderDrawLine(renderer_, mx_, my_ - 8, mx_, my_ + 8);
    SDL_RenderPresent(renderer_);
  }

  const Options& o_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int w_ = 0, h_ = 0;
  int mx_ = 0, my_ = 0;
  std::vector<std::pair<int, int>> dots_;
};

int OpenDevice(const Options& o) {
  const int fd = ::open(o.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios t{};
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
  app.add_option("--log", o.log, "JSON report of what was received and sent, written at the end");
  CLI11_PARSE(app, argc, argv);
  if (o.format == 4 && o.mode == "stream") o.mode = "polled";

  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  int slave = -1;
  const int fd = o.device.empty() ? vline::OpenPty(o.link, "virtual_tablet", slave) : OpenDevice(o);
  if (fd < 0) {
    std::cerr << "virtual_tablet: no line to serve\n";
    return 2;
  }
  Tablet tablet(o, o.script.empty() ? std::vector<Step>{} : ReadScript(o.script));
  std::unique_ptr<TabletWindow> window;
  if (o.window) {
    window = std::make_unique<TabletWindow>(o);
    if (!window->ok()) {
      std::cerr << "virtual_tablet: no window: " << SDL_GetError() << "\n";
      return 2;
    }
  }
  std::string line;
  bool closed = false;
  auto last_frame = Clock::now();
  while (!g_stop) {
    if (window && Clock::now() - last_frame > std::chrono::milliseconds(15)) {
      last_frame = Clock::now();
      Step puck;
      if (!window->Pump(puck)) break;
      tablet.SetLive(puck);
    }
    pollfd p{fd, POLLIN, 0};
    if (!closed && ::poll(&p, 1, 1) > 0 && (p.revents & POLLIN) != 0) {
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '\n') continue;
        if (c == '\r') {
          tablet.Received(line, fd, slave);
          line.clear();
        } else if (line.size() < 256) {
          line += c;
        }
      }
    }
    if (!closed) tablet.Tick(fd, slave);
    if (tablet.gone() && !closed) {
      // Pulled out: the device goes away.
      closed = true;
      if (slave >= 0) ::close(slave), slave = -1;
      ::close(fd);
      if (!o.link.empty()) std::filesystem::remove(o.link);
    }
    if (closed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!closed) {
    if (slave >= 0) ::close(slave);
    ::close(fd);
    if (!o.link.empty()) std::filesystem::remove(o.link);
  }
  if (!o.log.empty()) {
    std::ofstream out(o.log);
    out << tablet.Report().dump() << "\n";
  }
  return 0;
}
