// A pen plotter on a pseudo-terminal (or reading a file): a small input buffer emptied at
// the pen's pace, one of three flow controls, and a picture and a report of what it drew.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/program_info.h"
#include "platform/png.h"
#include "plotter_model.h"
#include "pty.h"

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
  std::string trace;  // timestamped reads, XOFF, XON and losses
  int idle_ms = 0;    // end after this long without a byte (0: only on a signal)
  int width = 528, height = 350;
  double extent_x = 10160, extent_y = 7620;
  std::string origin = "corner";  // where the plotter puts 0,0 on its paper
};

// The paper, extent_x by extent_y plotter units, with 0,0 at its lower left corner or, on
// a plotter whose origin is the paper's centre, in the middle.
vplot::Page PaperOf(const Options& o) {
  if (o.origin == "centre")
    return {-o.extent_x / 2, -o.extent_y / 2, o.extent_x / 2, o.extent_y / 2};
  return {0, 0, o.extent_x, o.extent_y};
}

struct Counts {
  long long received = 0, lost = 0, queries = 0, xoffs = 0, xons = 0;
  long long most_after_xoff = 0;  // the sender's lead: bytes come after one XOFF
};

class Plotter {
 public:
  Plotter(const Options& o, vplot::Interpreter& interp) : o_(o), interp_(interp) {}

  // One byte off the line. Device control (ESC . and a letter, with its parameters) is
  // taken at once and takes no room; ESC . B is answered.
  void Receive(char c, int master) {
    ++counts.received;
    if (paused_) counts.most_after_xoff = std::max(counts.most_after_xoff, ++after_xoff_);
    switch (esc_.Feed(c)) {
      case vplot::DeviceControl::Step::kLetter:
        if (esc_.letter() == 'B') {
          ++counts.queries;
          Reply(master, std::to_string(Free()) + "\r");
        }
        return;
      case vplot::DeviceControl::Step::kTaken: return;
      case vplot::DeviceControl::Step::kNotMine: break;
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
  bool paused() const { return paused_; }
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
  vplot::DeviceControl esc_;
  bool paused_ = false;
  long long after_xoff_ = 0;
};

// A real plotter has a processor of its own and looks at its line at once. Where the
// system allows, this one goes before ordinary processes, so that a busy machine makes
// its XOFF late less often; elsewhere it runs as it is.
void TakeTheLead() { (void)::setpriority(PRIO_PROCESS, 0, -10); }

// With --trace, a line per read, XOFF, XON and lost byte, stamped in microseconds of the
// monotonic clock (as MAIN's DS_SERIAL_TRACE is), for lining the two sides up.
class Trace {
 public:
  explicit Trace(const std::string& path) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
  }
  ~Trace() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  // `model` is the line's time of the event, which may lie before the moment it is noted.
  void Note(const char* event, long long n, Clock::time_point model = {}) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%lld %s %lld %lld\n", Us(Clock::now()), event, n,
                 model == Clock::time_point{} ? 0 : Us(model));
  }

 private:
  static long long Us(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  }
  std::FILE* file_ = nullptr;
};

// The hardware handshake at a line's pace: the plotter takes from the line no faster
// than the line carries, and only what its buffer has room for (the rest waits in the
// kernel, as it waits in the driver behind a dropped CTS).
void TakeAtLineRate(const Options& o, Plotter& plotter, int master, double ms, double& line_budget,
                    char* buf, int size) {
  int want = std::min(plotter.Free(), size);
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
  }
  if (n == 0) {
    pollfd p{master, POLLIN, 0};
    (void)::poll(&p, 1, want > 0 ? 1 : 0);
    if (want <= 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// A line of the given speed between the pty and the plotter's buffer, kept in the line's
// own time: every byte is given the moment it reaches the end of the wire, and the
// buffer and the pen are worked out at those moments, not at the moments this process
// happens to run. The pty hands bytes over in bursts, and a burst after this process was
// held up is bytes the sender wrote while it was away: they cannot have left the sender
// before the pty was last seen empty, and from then on they follow one another at the
// line's pace, as on a wire. Only the flow-control answers go out in real time, as soon
// as the line's time has reached them.
//
// An XOFF that leaves late, because this process was held up, lets the sender write on
// for as long as it is late. Those bytes, as many as the line carries in that time and
// the youngest that came before the XOFF left, are not the sender's fault: they wait
// with the sender, as behind a timely XOFF, and follow at the XON. What the sender was
// ahead when the XOFF was due, and anything it writes after the XOFF has gone out, is
// the sender's own and arrives (and is lost where there is no room).
class Wire {
 public:
  Wire(const Options& o, Plotter& plotter, Trace& trace)
      : line_rate_(o.line_rate),
        plotter_(plotter),
        trace_(trace),
        byte_time_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / o.line_rate))),
        seen_empty_(Clock::now()),
        at_(seen_empty_) {}

  // Takes everything the pty holds, works the line up to now, and waits for what comes
  // next. Returns whether a byte came.
  bool Step(int master) {
    const bool came = Take(master);
    Advance(master, Clock::now());
    if (wire_.empty() && held_.empty()) owed_ = 0;  // the line ran dry: the sender caught up
    Wait(master);
    return came;
  }
  // The end: what is still on the wire or waits with the sender reaches the buffer.
  void Finish(int master) {
    Take(master);
    while (!held_.empty() || !wire_.empty()) {
      if (!plotter_.paused()) Release(at_);
      const auto last = wire_.empty() ? at_ : wire_.back().second;
      // Long enough for the pen to empty the buffer, so that the XON comes.
      Advance(master, last + std::chrono::seconds(1));
    }
  }
  long long most_written_after_xoff() const { return most_written_after_xoff_; }
  double latest_xoff_ms() const { return latest_xoff_ms_; }

 private:
  bool Take(int master) {
    bool came = false;
    char buf[4096];
    for (;;) {
      const auto looked = Clock::now();
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) {
        seen_empty_ = looked;
        return came;
      }
      came = true;
      trace_.Note("read", n);
      for (ssize_t i = 0; i < n; ++i) {
        // Behind held bytes nothing overtakes: the sender's queue is first in, first out.
        if (pty_held_ > 0 || !held_.empty()) {
          if (pty_held_ > 0)
            --pty_held_;
          else
            most_written_after_xoff_ = std::max(most_written_after_xoff_, ++written_after_xoff_);
          held_.push_back(buf[i]);
          continue;
        }
        last_arrival_ = std::max(last_arrival_, seen_empty_) + byte_time_;
        wire_.emplace_back(buf[i], last_arrival_);
      }
    }
  }

  void Advance(int master, Clock::time_point now) {
    while (!wire_.empty() && wire_.front().second <= now) {
      const auto [c, arrival] = wire_.front();
      wire_.pop_front();
      if (ahead_of_held_ > 0) --ahead_of_held_;
      Work(arrival);
      const long long lost = plotter_.counts.lost;
      plotter_.Receive(c, master);
      if (plotter_.counts.lost != lost) trace_.Note("lost", plotter_.counts.lost, arrival);
      Flow(master, arrival);
    }
    Work(std::max(at_, now));
    Flow(master, at_);
  }

  void Work(Clock::time_point until) {
    if (until <= at_) return;
    plotter_.Drain(std::chrono::duration<double, std::milli>(until - at_).count());
    at_ = until;
  }

  void Flow(int master, Clock::time_point when) {
    const long long xoffs = plotter_.counts.xoffs, xons = plotter_.counts.xons;
    plotter_.Flow(master);
    if (plotter_.counts.xoffs != xoffs) {
      trace_.Note("xoff", plotter_.Held(), when);
      HoldWhatLatenessLetThrough(master, when);
    }
    if (plotter_.counts.xons != xons) {
      trace_.Note("xon", plotter_.Held(), when);
      Release(when);
    }
  }

  void HoldWhatLatenessLetThrough(int master, Clock::time_point due) {
    const double late_s = std::chrono::duration<double>(Clock::now() - due).count();
    latest_xoff_ms_ = std::max(latest_xoff_ms_, late_s * 1000);
    int pending = 0;
    if (::ioctl(master, FIONREAD, &pending) != 0) pending = 0;
    long long behind = 0;
    for (auto it = wire_.rbegin(); it != wire_.rend() && it->second > due; ++it) ++behind;
    // The sender cannot see what it wrote in our lateness and stays that far ahead of the
    // line until the line runs dry, so earlier late XOFFs are owed as well.
    owed_ = std::min(behind + pending,
                     owed_ + std::max(0LL, static_cast<long long>(late_s * line_rate_)));
    long long n = owed_;
    // Still in the pty: the youngest of all, written before the XOFF left.
    pty_held_ = static_cast<int>(std::min<long long>(n, pending));
    written_after_xoff_ = 0;
    n -= pty_held_;
    std::deque<char> youngest;
    for (; n > 0 && !wire_.empty() && wire_.back().second > due; --n) {
      youngest.push_front(wire_.back().first);
      wire_.pop_back();
    }
    held_.insert(held_.begin(), youngest.begin(), youngest.end());
    ahead_of_held_ = wire_.size();
    if (!wire_.empty()) last_arrival_ = wire_.back().second;
  }

  // At XON the sender goes on with what it held, ahead of anything written since.
  void Release(Clock::time_point xon) {
    pty_held_ = 0;
    const std::size_t ahead = std::min(ahead_of_held_, wire_.size());
    ahead_of_held_ = 0;
    if (held_.empty()) return;
    std::deque<char> later;
    for (std::size_t i = ahead; i < wire_.size(); ++i) later.push_back(wire_[i].first);
    wire_.resize(ahead);
    last_arrival_ = std::max(wire_.empty() ? xon : wire_.back().second, at_);
    for (const std::deque<char>* q : {&held_, &later})
      for (char c : *q) {
        last_arrival_ += byte_time_;
        wire_.emplace_back(c, last_arrival_);
      }
    held_.clear();
  }

  // Until the next byte reaches the end of the wire, or something comes; at most a
  // millisecond, so that the pty is seen empty often enough for a fair start time.
  void Wait(int master) const {
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::milliseconds(1));
    if (!wire_.empty()) {
      const auto left = wire_.front().second - Clock::now();
      wait = std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(left),
                        std::chrono::nanoseconds(0), wait);
      if (wait.count() == 0) return;
    }
    const timespec ts{0, static_cast<long>(wait.count())};
    pollfd p{master, POLLIN, 0};
    (void)::ppoll(&p, 1, &ts, nullptr);
  }

  const double line_rate_;
  Plotter& plotter_;
  Trace& trace_;
  const Clock::duration byte_time_;
  std::deque<std::pair<char, Clock::time_point>> wire_;  // read, not yet at the wire's end
  std::deque<char> held_;          // let through by a late XOFF: waits with the sender for the XON
  int pty_held_ = 0;               // of those, still in the pty
  std::size_t ahead_of_held_ = 0;  // bytes on the wire older than the held ones
  long long owed_ = 0;  // bytes in the line beyond the sender's own lead, from late XOFFs
  long long written_after_xoff_ = 0, most_written_after_xoff_ = 0;  // queued behind held bytes
  double latest_xoff_ms_ = 0;
  Clock::time_point seen_empty_, last_arrival_{}, at_;
};

struct Lateness {
  double most_ms = 0;                // the latest an XOFF left after the line's time for it
  long long most_written_after = 0;  // the most the sender wrote behind held bytes
};

void RunPty(const Options& o, Plotter& plotter, int master, Trace& trace, Lateness& late) {
  auto last = Clock::now();
  auto last_byte = last;
  char buf[4096];
  double line_budget = 0;
  // The hardware handshake leaves what the plotter has no room for in the kernel, so it
  // cannot take the pty's bytes at once as the wire does.
  std::optional<Wire> wire;
  if (o.line_rate > 0 && o.flow != "rtscts") wire.emplace(o, plotter, trace);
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
    if (wire) {
      if (wire->Step(master)) last_byte = Clock::now();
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
  if (wire) {
    wire->Finish(master);
    late = {wire->latest_xoff_ms(), wire->most_written_after_xoff()};
  }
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
  ds::tools::AddStandardFlags(app, "virtual_plotter");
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
  app.add_option("--trace", o.trace, "timestamped reads, XOFF, XON and losses (line rate only)");
  app.add_option("--width", o.width, "picture width")->check(CLI::Range(8, 8192));
  app.add_option("--height", o.height, "picture height")->check(CLI::Range(8, 8192));
  app.add_option("--extent-x", o.extent_x, "plotter units across the picture")
      ->check(CLI::PositiveNumber);
  app.add_option("--extent-y", o.extent_y, "plotter units up the picture")
      ->check(CLI::PositiveNumber);
  app.add_option("--origin", o.origin,
                 "corner: 0,0 at the paper's lower left; centre: in its middle, and IN's P1 "
                 "and P2 at the paper's corners")
      ->check(CLI::IsMember({"corner", "centre"}));
  CLI11_PARSE(app, argc, argv);
  if (o.line_rate <= 0 && o.baud > 0) o.line_rate = o.baud / 10.0;

  Lateness late;
  const vplot::Page paper = PaperOf(o);
  vplot::Setup setup;
  if (o.origin == "centre") {
    setup.p1_x = paper.x0, setup.p1_y = paper.y0;
    setup.p2_x = paper.x1, setup.p2_y = paper.y1;
  }
  vplot::Interpreter interp(o.lang == "dmpl" ? vplot::Language::kDmpl : vplot::Language::kHpgl,
                            setup);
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
    const int master = vline::OpenPty(o.link, "virtual_plotter", slave);
    if (master < 0) {
      std::cerr << "virtual_plotter: no pseudo-terminal\n";
      return 2;
    }
    Trace trace(o.trace);
    TakeTheLead();
    RunPty(o, plotter, master, trace, late);
    ::close(slave);
    ::close(master);
    if (!o.link.empty()) std::filesystem::remove(o.link);
  }
  interp.Finish();

  if (!o.png.empty()) {
    ds::platform::WritePng(o.png, vplot::Render(interp.strokes(), o.width, o.height, paper));
  }
  const Counts& c = plotter.counts;
  nlohmann::json report = {{"received", c.received},
                           {"lost", c.lost},
                           {"queries", c.queries},
                           {"xoff", c.xoffs},
                           {"xon", c.xons},
                           {"most_after_xoff", c.most_after_xoff},
                           {"latest_xoff_ms", late.most_ms},
                           {"most_written_behind_held", late.most_written_after},
                           {"instructions", interp.instructions()},
                           {"unknown", interp.unknown()},
                           {"ip", interp.ip},
                           {"sc", interp.sc},
                           {"page", {paper.x0, paper.y0, paper.x1, paper.y1}}};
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
