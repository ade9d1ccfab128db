/*
 * Plays a digitising tablet at the far end of a serial line. Serve is the loop: it gathers bytes
 * into lines for Tablet::Received, which answers requests and initialisations, and calls Tick,
 * which sends unasked in the streaming modes. Both take their records from NextRecord, where
 * queued button changes come before the live puck and the live puck before the script; Record
 * formats them and Send writes them. A TabletWindow feeds the tablet through Queue and SetLive.
 * Tablet has no locks, so everything that calls it must stay on the serving thread.
 */
#include "tablet_device.h"

#include <SDL.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vtablet {

namespace {

// A received line for the report: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& line) {
  std::string out;
  for (unsigned char c : line) {
    // The backslash is escaped as well, as \x5c, so that an escape in the report can't be mistaken
    // for received text. Pure ASCII also matters to the JSON report, as nlohmann's dump throws on
    // invalid UTF-8.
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

}  // namespace

// A line that is all comment gives an empty stream, on which the first extraction fails;
// ReadScript relies on this to skip it.
std::istringstream LineWords(std::string line) {
  const auto hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  return std::istringstream(line);
}

// Lines that don't start with two numbers and a whole number are skipped, and so is an unknown
// fourth word. A file that can't be opened gives no steps, which the Tablet replaces by a resting
// puck.
std::vector<Step> ReadScript(const std::string& path) {
  std::vector<Step> steps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words = LineWords(line);
    Step s;
    if (!(words >> s.x >> s.y >> s.button)) continue;
    std::string more;
    if (words >> more) {
      if (more == "hold") {
        s.hold = true;
      } else if (more.size() > 1 && more[0] == 'x') {
        // "x5" sends the step five times; "x0" is raised to one, so each step is sent at least
        // once.
        s.count = std::max(1L, std::stol(more.substr(1)));
      }
    }
    steps.push_back(s);
  }
  return steps;
}

// Positions become counts by dividing by the scale: 1.5 inches at 0.001 is 1500. The padded widths
// are minimums, so a larger count makes the record longer instead of being cut.
std::string Record(const Options& o, const Step& s) {
  const long cx = std::lround(s.x / o.scale), cy = std::lround(s.y / o.scale);
  char buf[96];
  switch (o.format) {
    case 1: {
      // The button is coded as a character ahead of two six-digit fields: button 1 at 1.5, 2.0
      // inches gives "4001500002000".
      const char b = s.button == 1 ? '4' : s.button == 2 ? 'D' : s.button == 4 ? 'd' : '0';
      std::snprintf(buf, sizeof buf, "%c%06ld%06ld", b, cx, cy);
      break;
    }
    case 3:
      // With no button the leading digit is left out altogether: "01500 02000" against "101500
      // 02000" for button 1.
      if (s.button == 0)
        std::snprintf(buf, sizeof buf, "%05ld %05ld", cx, cy);
      else
        std::snprintf(buf, sizeof buf, "%d%05ld %05ld", s.button % 10, cx, cy);
      break;
    case 4:
      // The finer the scale, the wider the fields: 0.01 gives four digits, 0.001 five. The cast
      // makes 0.001 compare equal to the float constant, so it falls on the five-digit side.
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

std::string SettingsLines(const Options& o) {
  // TOML basic strings: the request text is the user's and may hold anything.
  const auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        q += '\\';
        q += static_cast<char>(c);
      } else if (c < 32 || c == 127) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        q += esc;
      } else {
        q += static_cast<char>(c);
      }
    }
    return q + "\"";
  };
  char scale[32];
  std::snprintf(scale, sizeof scale, "%g", o.scale);
  std::ostringstream s;
  s << "[tablet]\n"
    << "device = " << quoted("COM1:9600,N,8,1,CS0,DS0") << "\n"
    << "format = " << quoted(std::to_string(o.format)) << "\n"
    << "scale = " << quoted(scale) << "\n"
    << "request = " << quoted(o.request) << "\n"
    << "init = " << quoted("") << "\n";
  return s.str();
}

Tablet::Tablet(const Options& o, std::vector<Step> steps, const std::atomic<bool>& stop)
    : o_(o), stop_(stop), steps_(std::move(steps)), rng_(o.seed) {
  // steps_ must never be empty: NextRecord takes size() - 1 and Advance takes back().
  if (steps_.empty()) steps_.push_back(Step{1, 1, 0, 1, false});
}

void Tablet::Received(const std::string& line, int fd, int slave) {
  // Noted before any test, so the report also shows what a silent tablet was sent.
  received_.push_back(Printable(line));
  if (o_.mode == "silent" || gone_) return;
  if (line == std::string(1, '\0')) return;  // the wake-up line before a polled init
  if (o_.mode == "polled" && line == o_.request) {
    ++requests_;
    // With the puck away and no button change queued, a request is counted but gets no answer.
    if (away_ && pending_.empty()) return;
    Send(fd, NextRecord());
    return;
  }
  if (line.empty()) return;
  // Anything else is an initialisation: what was not yet read is stale.
  ++inits_;
  // On a pty this drops the records the program has not read yet. It has to come before the answer
  // is sent, or the answer would be dropped with them.
  if (slave >= 0) (void)::tcflush(slave, TCIFLUSH);
  pending_.clear();
  // An initialisation is the one thing that ends a hold step; a counted step goes on where it was.
  if (cur_ < steps_.size() && steps_[cur_].hold) Advance();
  Send(fd, o_.answer + "\r\n");
}

void Tablet::Flushed() { pending_.clear(); }

// Polled mode sends nothing from here, as its records are answers given in Received. The function
// returns at once when nothing is due, so it can be called on every pass.
void Tablet::Tick(int fd, int slave) {
  if (gone_ || o_.mode == "silent" ||
      (o_.mode != "stream" && o_.mode != "unplugged" && o_.mode != "slow" && o_.mode != "garbage" &&
       o_.mode != "overlong"))
    return;
  if (away_ && pending_.empty()) return;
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
      // next_ is left alone, so once the program has read the record the next one can go without a
      // further full interval.
      return;
    }
    if (!arrived_ && now - sent_at_ < std::chrono::milliseconds(30)) return;
  }
  // Counted from now and not from the last due time, so a pause in reading is not made up for by a
  // burst. At a rate of 50 the gap is 20000 microseconds.
  next_ = now + std::chrono::microseconds(static_cast<long>(1e6 / per_s));
  sent_at_ = now;
  arrived_ = false;
  if (o_.mode == "garbage") {
    // Drawn from the seeded generator, so the same seed repeats the same garbage. Neither garbage
    // nor the overlong digits count as records in the report.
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
  // With unplug_after at 20, twenty records go out and the next due moment sets gone_ instead;
  // Serve then closes the line.
  if (o_.mode == "unplugged" && sent_ >= o_.unplug_after) {
    gone_ = true;
    return;
  }
  Send(fd, NextRecord());
}

nlohmann::json Tablet::Report() const {
  return {{"received", received_}, {"records", sent_}, {"requests", requests_}, {"inits", inits_}};
}

// Queued changes and the live puck return before the script is touched, so the script's place does
// not move while they are used.
std::string Tablet::NextRecord() {
  if (!pending_.empty()) {
    const Step s = pending_.front();
    pending_.pop_front();
    ++sent_;
    return Record(o_, s);
  }
  if (has_live_) {
    ++sent_;
    return Record(o_, live_);
  }
  const Step& s = steps_[std::min(cur_, steps_.size() - 1)];
  // Formatted before Advance, which may append to steps_ and so leave the reference s dangling.
  std::string r = Record(o_, s);
  ++sent_;
  // A step with count 3 is left after its third record; a hold step is left only through Received.
  if (cur_ < steps_.size() && !s.hold && ++in_step_ >= s.count) Advance();
  return r;
}

void Tablet::Advance() {
  if (cur_ < steps_.size()) ++cur_;
  in_step_ = 0;
  // After the script the puck lies still at its last position.
  if (cur_ >= steps_.size()) {
    Step rest = steps_.back();
    rest.button = 0, rest.hold = false, rest.count = 1;
    steps_.push_back(rest);
    cur_ = steps_.size() - 1;
    // A count no run will use up: 2^40 records at 5000 a second last about seven years. The
    // appended step copies the last position with the button released, so a script that ends on a
    // press does not keep it down.
    steps_.back().count = 1L << 40;
  }
}

void Tablet::Send(int fd, const std::string& text) {
  if (o_.mode == "slow") {
    // Written byte by byte, so a 15-byte record takes about 0.3 s. The serving loop stands still
    // meanwhile.
    for (char c : text) {
      if (::write(fd, &c, 1) < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A full line or a failed write is tried again every millisecond, from the first byte not yet
    // taken; only the stop flag ends the wait.
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (stop_) return;
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Each stage is tried only when the one before it worked, and the members left null tell the
// caller of a failure.
SdlWindow::SdlWindow(const std::string& title, int w, int h, std::uint32_t flags) {
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  video_ = true;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                             flags);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

SdlWindow::~SdlWindow() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_) SDL_Quit();
}

// The members are initialised in their declared order, so w_ and h_ must stay ahead of sdl_, which
// is built from them. The defaults give 12 x 50 = 600 by 9 x 50 = 450 pixels.
TabletWindow::TabletWindow(const Options& o)
    : o_(o),
      w_(static_cast<int>(o.width_in * o.pixels_per_inch)),
      h_(static_cast<int>(o.height_in * o.pixels_per_inch)),
      sdl_("virtual tablet", w_, h_, 0) {}

// Window rows count downwards and tablet inches upwards, so y is flipped: in a window 450 high,
// row 350 is (450 - 350) / 50 = 2 inches. With several buttons held, left wins over right and
// right over middle.
Step TabletWindow::Puck() const {
  Step puck;
  puck.x = mx_ / static_cast<double>(o_.pixels_per_inch);
  puck.y = (h_ - my_) / static_cast<double>(o_.pixels_per_inch);
  puck.button = (held_ & SDL_BUTTON(SDL_BUTTON_LEFT))     ? 1
                : (held_ & SDL_BUTTON(SDL_BUTTON_RIGHT))  ? 2
                : (held_ & SDL_BUTTON(SDL_BUTTON_MIDDLE)) ? 4
                                                          : 0;
  return puck;
}

bool TabletWindow::Pump(Tablet& tablet) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) return false;
    if (e.type == SDL_MOUSEMOTION) mx_ = e.motion.x, my_ = e.motion.y;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      // A click that focuses the window may come with no motion before it.
      mx_ = e.button.x, my_ = e.button.y;
      const std::uint32_t bit = SDL_BUTTON(e.button.button);
      const std::uint32_t before = held_;
      held_ = e.type == SDL_MOUSEBUTTONDOWN ? held_ | bit : held_ & ~bit;
      if (e.type == SDL_MOUSEBUTTONDOWN) dots_.emplace_back(mx_, my_);
      // Queued when the mask changes, even if the button reported stays the same: pressing right
      // while left is held sends another record with button 1.
      if (held_ != before) tablet.Queue(Puck());
    }
  }
  const Step puck = Puck();
  tablet.SetLive(puck);
  Draw();
  char title[96];
  std::snprintf(title, sizeof title, "virtual tablet  x %.3f  y %.3f  button %d", puck.x, puck.y,
                puck.button);
  SDL_SetWindowTitle(sdl_.window(), title);
  return true;
}

void TabletWindow::Draw() {
  SDL_Renderer* const ren = sdl_.renderer();
  SDL_SetRenderDrawColor(ren, 235, 235, 225, 255);
  SDL_RenderClear(ren);
  SDL_SetRenderDrawColor(ren, 190, 190, 200, 255);
  for (int x = 0; x < w_; x += o_.pixels_per_inch) SDL_RenderDrawLine(ren, x, 0, x, h_);
  // Drawn from the bottom row upwards, as y = 0 lies there and the grid must mark whole inches
  // from it.
  for (int y = h_ - 1; y >= 0; y -= o_.pixels_per_inch) SDL_RenderDrawLine(ren, 0, y, w_, y);
  SDL_SetRenderDrawColor(ren, 20, 60, 200, 255);
  for (const auto& [x, y] : dots_) {
    const SDL_Rect dot{x - 2, y - 2, 5, 5};
    SDL_RenderFillRect(ren, &dot);
  }
  SDL_SetRenderDrawColor(ren, 200, 30, 30, 255);
  SDL_RenderDrawLine(ren, mx_ - 8, my_, mx_ + 8, my_);
  SDL_RenderDrawLine(ren, mx_, my_ - 8, mx_, my_ + 8);
  SDL_RenderPresent(ren);
}

void Serve(const Options& o, Tablet& tablet, int fd, int slave,
           const std::function<bool(Tablet&)>& pump, const std::atomic<bool>& stop,
           const std::function<bool(Tablet&)>& each_pass) {
  // On a pty the master hears of the program's flush of the line (its open) as a packet.
  int packet = 0;
  if (slave >= 0) {
    int on = 1;
    if (::ioctl(fd, TIOCPKT, &on) == 0) packet = 1;
  }
  std::string line;
  bool closed = false;
  auto last_frame = Clock::now();
  while (!stop) {
    if (pump && Clock::now() - last_frame > std::chrono::milliseconds(15)) {
      last_frame = Clock::now();
      if (!pump(tablet)) break;
    }
    pollfd p{fd, POLLIN, 0};
    // The 1 ms wait also paces the loop while the line is quiet.
    if (!closed && ::poll(&p, 1, 1) > 0 && (p.revents & POLLIN) != 0) {
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      ssize_t i = 0;
      if (packet != 0 && n > 0) {
        // In packet mode each read from the master starts with a status byte. Zero means data
        // follows and only that byte is skipped; any other value is a notice without data, so the
        // whole read is passed over.
        if (buf[0] != TIOCPKT_DATA) {
          if ((buf[0] & TIOCPKT_FLUSHREAD) != 0) tablet.Flushed();
          i = n;
        } else {
          i = 1;
        }
      }
      for (; i < n; ++i) {
        const char c = buf[i];
        // CR alone ends a line, so "\r\n" and "\r" both give one line. The text is kept across
        // reads, since a line may come in pieces.
        if (c == '\n') continue;
        if (c == '\r') {
          tablet.Received(line, fd, slave);
          // Characters past 256 are dropped until the next CR, so an endless line can't use up
          // memory.
          line.clear();
        } else if (line.size() < 256) {
          line += c;
        }
      }
    }
    // Run before Tick, so a record sent in this pass already has the puck's newest position and
    // button changes.
    if (each_pass && !each_pass(tablet)) break;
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
}

}  // namespace vtablet
