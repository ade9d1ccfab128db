// The virtual tablet's parts: its options, the script of positions, the records of the five
// formats, the tablet that serves them on a line, the window whose mouse is the puck, and
// the loop that ties them together. See docs/tablets.md.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace vtablet {

using Clock = std::chrono::steady_clock;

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
  std::string image, events;  // a scan as the surface (scan_window.h)
  double dpi = 0;             // its resolution when the file has none or is to be overruled
};

// One step of the script: a position in inches and a button, sent `count` times, or until
// the next initialisation line when hold is set.
struct Step {
  double x = 0, y = 0;
  int button = 0;
  long count = 1;
  bool hold = false;
};

std::vector<Step> ReadScript(const std::string& path);

// The words of a line of a script or an events file: from a # on the line is a comment.
std::istringstream LineWords(std::string line);

// One record of the options' format for the step, with its CR LF.
std::string Record(const Options& o, const Step& s);

// The lines of BENDER's settings file that make the block's tablet this one on COM1.
std::string SettingsLines(const Options& o);

class Tablet {
 public:
  // `stop` ends a write that waits for a full line.
  Tablet(const Options& o, std::vector<Step> steps, const std::atomic<bool>& stop);

  // A line the program sent.
  void Received(const std::string& line, int fd, int slave);
  // Stream mode: the next record when the line is free and the rate allows.
  void Tick(int fd, int slave);
  // The program cleared what the line held (it opened the port): presses made before
  // are not for it.
  void Flushed();

  bool gone() const { return gone_; }
  long records() const { return sent_; }
  long inits() const { return inits_; }
  // The puck as the window's mouse shows it: it replaces the script.
  void SetLive(const Step& s) { live_ = s, has_live_ = true, away_ = false; }
  // No puck on the surface (a pen out of proximity): nothing is sent but what is queued.
  void SetAway() { has_live_ = false, away_ = true; }
  // A button going down or up: sent as a record of its own before the live puck, so that
  // no press is lost however short.
  void Queue(const Step& s) { pending_.push_back(s); }
  bool Waiting() const { return !pending_.empty(); }

  nlohmann::json Report() const;

 private:
  std::string NextRecord();
  void Advance();
  void Send(int fd, const std::string& text);

  const Options& o_;
  const std::atomic<bool>& stop_;
  Step live_;
  bool has_live_ = false;
  bool away_ = false;
  std::deque<Step> pending_;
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

// A window with a software renderer; SDL's video is started with it and ended with it. A
// click that gives the window the focus is a click like any other.
class SdlWindow {
 public:
  SdlWindow(const std::string& title, int w, int h, std::uint32_t flags);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  // Null when the window could not be made (SDL_GetError says why).
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

// A drawing area for the mouse: the tablet's surface with an inch grid, the puck's cross
// and a dot where a button went down. Left button is #1, right #2, middle #4.
class TabletWindow {
 public:
  explicit TabletWindow(const Options& o);
  bool ok() const { return sdl_.renderer() != nullptr; }

  // Takes the window's events into the tablet and draws; false when the window was closed.
  // Buttons are followed by their events, never by sampling the mouse, so a press and its
  // release between two frames both reach the tablet.
  bool Pump(Tablet& tablet);

 private:
  Step Puck() const;
  void Draw();

  const Options& o_;
  int w_, h_;
  SdlWindow sdl_;
  int mx_ = 0, my_ = 0;
  std::uint32_t held_ = 0;  // SDL button mask
  std::vector<std::pair<int, int>> dots_;
};

// Serves the line on `fd` (the pty's master, its slave held in `slave`, or -1 for a serial
// device) until `stop`; ends the line and removes the link. `pump`, when given, takes the
// puck's source (a window, a pen) into the tablet every frame and ends the serving by false;
// `each_pass`, when given, runs before every chance to send and ends the serving by false.
void Serve(const Options& o, Tablet& tablet, int fd, int slave,
           const std::function<bool(Tablet&)>& pump, const std::atomic<bool>& stop,
           const std::function<bool(Tablet&)>& each_pass = {});

}  // namespace vtablet
