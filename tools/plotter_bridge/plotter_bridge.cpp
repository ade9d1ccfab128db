// plotter_bridge: stands on a pseudo-terminal (or a given device) as the HPGL or DMPL
// plotter MAIN plots to, reads the stream with the virtual plotter's interpreter, and
// draws each job on a GRBL pen plotter over its serial port.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "gcode.h"
#include "grbl_stream.h"
#include "plotter_model.h"
#include "pty.h"
#include "shared/block_file.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

struct Options {
  std::string profile, grbl, device, link, block;
  std::string lang = "hpgl", origin = "corner";
  double units_per_inch = 0;  // 0: the block's, else 1016 (HPGL) or 1000 (DMPL)
  int buffer = 1024;          // the free bytes ESC . B reports
  int idle_ms = 3000;
  int jobs = 0;  // end after this many (0: run until a signal)
  int connect_ms = 5000;
  int device_baud = 9600;
  bool optimize = false;  // each job's strokes reordered within each pen for less pen-up travel
};

[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "plotter_bridge: " << what << "\n";
  std::exit(2);
}

speed_t Speed(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default:
      Fail("the controller's baud rate " + std::to_string(baud) +
           " is none of 9600, "
           "19200, 38400, 57600, 115200, 230400");
  }
}

int OpenSerial(const std::string& path, int baud) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Fail("cannot open " + path);
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, Speed(baud));
    ::cfsetospeed(&t, Speed(baud));
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n > 0) {
      s.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{fd, POLLOUT, 0};
    (void)::poll(&p, 1, 100);
  }
}

// Lines as they come off a line, CR, LF or both ending them.
class LineReader {
 public:
  template <typename F>
  void Feed(std::string_view bytes, F&& on_line) {
    for (char c : bytes) {
      if (c == '\r' || c == '\n') {
        if (!partial_.empty()) on_line(partial_);
        partial_.clear();
      } else {
        partial_ += c;
      }
    }
  }

 private:
  std::string partial_;
};

// Keys on the bridge's terminal, one at a time and without echo, while it runs.
class Keys {
 public:
  Keys() {
    if (::isatty(0) == 0 || ::tcgetattr(0, &saved_) != 0) return;
    termios t = saved_;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(0, TCSANOW, &t) == 0;
  }
  ~Keys() {
    if (raw_) ::tcsetattr(0, TCSANOW, &saved_);
  }
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;
  bool open = true;  // standard input has not ended

 private:
  termios saved_{};
  bool raw_ = false;
};

enum class End { kDone, kError, kAlarm, kReset, kAborted };

const char* Words(End e) {
  switch (e) {
    case End::kDone: return "done";
    case End::kError: return "ended by an error, the pen up";
    case End::kAlarm: return "ended by an alarm, the pen up";
    case End::kReset: return "ended by a reset of the controller, the pen up";
    case End::kAborted: return "aborted, the pen up";
  }
  return "";
}

// One job on the controller: its lines streamed into GRBL's buffer, the answers counted,
// and on an error, an alarm, a reset or an abort the pen lifted before the job ends.
class Job {
 public:
  Job(int fd, const gcode::Profile& profile, std::vector<gcode::Line> lines)
      : fd_(fd), profile_(profile), lines_(std::move(lines)), streamer_(profile.rx_buffer) {
    for (const gcode::Line& l : lines_) total_mm_ += l.down_mm;
  }

  double total_mm() const { return total_mm_; }
  std::size_t lines() const { return lines_.size(); }
  bool over() const { return phase_ == Phase::kOver; }
  End end() const { return end_.value_or(End::kDone); }

  // Sends what may go now.
  void Pump(Clock::time_point now) {
    if (phase_ == Phase::kDrawing) {
      if (end_) {
        if (streamer_.unanswered_lines() == 0) {
          Lift();
          Enter(Phase::kLifting);
        }
      } else if (paused_) {
        if (streamer_.unanswered_lines() == 0 && pen_down_ && !lifted_) {
          Lift();
          lifted_ = true;
          Say("the pen is lifted: r goes on");
        }
      }
    }
    while (!extra_.empty() && streamer_.Fits(extra_.front())) {
      Send(extra_.front(), -1);
      extra_.pop_front();
    }
    if (phase_ == Phase::kDrawing && !end_ && !paused_ && extra_.empty()) {
      while (next_ < lines_.size() && streamer_.Fits(lines_[next_].text)) {
        Send(lines_[next_].text, static_cast<long>(next_));
        ++next_;
      }
    }
    const bool quiet = extra_.empty() && streamer_.unanswered_lines() == 0;
    if (quiet && (phase_ == Phase::kLifting ||
                  (phase_ == Phase::kDrawing && !end_ && next_ == lines_.size()))) {
      Enter(Phase::kSettling);
      idle_seen_ = false;
    }
    if (now - last_status_ >= status_every) {
      WriteAll(fd_, "?");
      last_status_ = now;
    }
    // The moves the controller has taken are finished when it reports itself idle; one
    // that answers no status query is given a bound.
    if (phase_ == Phase::kSettling && (idle_seen_ || now - since_ > std::chrono::seconds(30))) {
      Enter(Phase::kOver);
    }
    Bounds(now);
  }

  void Reply(const std::string& line, Clock::time_point now) {
    const gcode::Reply r = gcode::ReadReply(line);
    switch (r.kind) {
      case gcode::ReplyKind::kOk:
      case gcode::ReplyKind::kError: {
        const long index = sent_.empty() ? -1 : sent_.front();
        const std::string text = sent_text_.empty() ? "" : sent_text_.front();
        if (streamer_.Answered()) {
          sent_.pop_front();
          sent_text_.pop_front();
        }
        if (r.kind == gcode::ReplyKind::kOk) {
          if (index >= 0) {
            if (done_mm_ == 0 && first_ok_ == Clock::time_point{}) first_ok_ = now;
            done_mm_ += lines_[static_cast<std::size_t>(index)].down_mm;
          }
          return;
        }
        Say("GRBL error " + std::to_string(r.code) + ": " + gcode::ErrorWords(r.code) +
            " (the line \"" + text + "\")");
        // The lines behind the refused one would draw past its point: the machine is
        // stopped at once.
        if (!end_) {
          end_ = End::kError;
          Hold();
        }
        return;
      }
      case gcode::ReplyKind::kAlarm:
        Say("GRBL alarm " + std::to_string(r.code) + ": " + gcode::AlarmWords(r.code));
        if (!end_ || *end_ == End::kError) end_ = End::kAlarm;
        // In alarm GRBL holds the lines it has and takes no G-code: it is reset, and
        // unlocked only to lift the pen.
        extra_.clear();
        WriteAll(fd_, "\x18");
        Enter(Phase::kUnlocking);
        return;
      case gcode::ReplyKind::kWelcome:
        if (phase_ != Phase::kUnlocking) {
          Say("the controller was reset (" + line + ")");
          if (!end_) end_ = End::kReset;
        }
        Restarted();
        return;
      case gcode::ReplyKind::kStatus:
        state_ = r.state;
        // Held still (GRBL 0.9 says Hold alone): what it holds is thrown away by a reset,
        // which keeps the position now that nothing moves.
        if (phase_ == Phase::kHolding &&
            (state_ == "Hold:0" || state_ == "Hold" || state_ == "Idle")) {
          WriteAll(fd_, "\x18");
          Enter(Phase::kUnlocking);
        }
        if (state_ == "Idle" || state_ == "Alarm") idle_seen_ = phase_ == Phase::kSettling;
        if (state_.starts_with("Hold") && !paused_ && !hold_said_) {
          Say("the controller holds (a pen change, or its hold button): press r to go on");
          hold_said_ = true;
        }
        return;
      case gcode::ReplyKind::kMessage:
      case gcode::ReplyKind::kOther: return;
    }
  }

  void Key(char k) {
    if (k == 'p' && !paused_ && !end_) {
      paused_ = true;
      Say("paused: the pen lifts when the controller has done the lines it holds");
    } else if (k == 'r') {
      if (state_.starts_with("Hold")) WriteAll(fd_, "~");
      hold_said_ = false;
      if (paused_) {
        paused_ = false;
        if (lifted_) {
          for (const gcode::Line& l : gcode::PenDownLines(profile_)) extra_.push_back(l.text);
          lifted_ = false;
        }
        Say("going on");
      }
    } else if ((k == 'a' || k == 'q') && !end_) {
      Say("aborting: the machine is held, then the pen lifted");
      Abort();
    }
  }
  void Abort() {
    if (end_) return;
    end_ = End::kAborted;
    Hold();
  }

  // The share of the pen-down length the controller has taken, and the time left at the
  // rate measured so far.
  std::string Progress(Clock::time_point now) const {
    const double share = total_mm_ > 0 ? done_mm_ / total_mm_ : 1;
    char buf[160];
    std::string left = "--:--";
    const double s = std::chrono::duration<double>(now - first_ok_).count();
    if (done_mm_ > 0 && s > 0) {
      const long rest = std::lround((total_mm_ - done_mm_) / (done_mm_ / s));
      std::snprintf(buf, sizeof buf, "%ld:%02ld", rest / 60, rest % 60);
      left = buf;
    }
    std::snprintf(buf, sizeof buf, "%5.1f%% of %.0f mm drawn, %s left, %s%s", 100 * share,
                  total_mm_, left.c_str(), state_.empty() ? "-" : state_.c_str(),
                  paused_ ? " (paused)" : "");
    return buf;
  }

  static constexpr auto status_every = std::chrono::milliseconds(250);

 private:
  enum class Phase { kDrawing, kHolding, kUnlocking, kLifting, kSettling, kOver };

  static void Say(const std::string& s) { std::cout << s << std::endl; }

  void Enter(Phase p) {
    phase_ = p;
    since_ = Clock::now();
  }
  // A controller that stops answering does not hold the bridge for ever: each wait for it
  // has a bound, and the job goes on to its end from there.
  void Bounds(Clock::time_point now) {
    if (now - since_ < std::chrono::seconds(10)) return;
    if (phase_ == Phase::kHolding) {
      Say("the controller did not report its hold: reset");
      WriteAll(fd_, "\x18");
      Enter(Phase::kUnlocking);
    } else if (phase_ == Phase::kUnlocking) {
      Say("no welcome after the reset");
      Restarted();
    } else if (phase_ == Phase::kLifting && now - since_ > std::chrono::seconds(30)) {
      Say("the controller does not answer: the pen may still be down");
      Enter(Phase::kOver);
    }
  }
  // After a reset the controller holds nothing: unlocked, the pen lifted.
  void Restarted() {
    streamer_.Reset();
    sent_.clear();
    sent_text_.clear();
    extra_ = {"$X"};
    Lift();
    Enter(Phase::kLifting);
  }
  // A feed hold: the machine stops, the reset follows once its status says it has.
  void Hold() {
    WriteAll(fd_, "!");
    extra_.clear();
    Enter(Phase::kHolding);
  }
  void Lift() {
    for (const gcode::Line& l : gcode::PenUpLines(profile_)) extra_.push_back(l.text);
  }
  void Send(const std::string& text, long index) {
    streamer_.Sent(text);
    sent_.push_back(index);
    sent_text_.push_back(text);
    if (text == profile_.pen_down) pen_down_ = true;
    if (text == profile_.pen_up) pen_down_ = false;
    WriteAll(fd_, text + "\n");
  }

  int fd_;
  const gcode::Profile& profile_;
  std::vector<gcode::Line> lines_;
  gcode::Streamer streamer_;
  std::deque<long> sent_;  // the job's line of each unanswered one; -1 for an added line
  std::deque<std::string> sent_text_;
  std::deque<std::string> extra_;  // pen lifts and lowerings that go before the job's lines
  std::size_t next_ = 0;
  Phase phase_ = Phase::kDrawing;
  Clock::time_point since_ = Clock::now();  // when the phase began
  std::optional<End> end_;
  bool paused_ = false, lifted_ = false, pen_down_ = false, hold_said_ = false;
  bool idle_seen_ = false;
  std::string state_;
  double total_mm_ = 0, done_mm_ = 0;
  Clock::time_point first_ok_{}, last_status_{};
};

// Waits for GRBL's welcome after a soft reset.
void Connect(int fd, const Options& o, LineReader& reader) {
  WriteAll(fd, "\x18");
  const auto until = Clock::now() + std::chrono::milliseconds(o.connect_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) Fail("no GRBL controller answers on " + o.grbl);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    bool welcome = false;
    reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)), [&](const std::string& l) {
      if (gcode::ReadReply(l).kind == gcode::ReplyKind::kWelcome) {
        std::cout << "controller: " << l << std::endl;
        welcome = true;
      }
    });
    if (welcome) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{
      "Stands as an HPGL or DMPL plotter on a pseudo-terminal and draws each job on a "
      "GRBL pen plotter"};
  ds::tools::AddStandardFlags(app, "plotter_bridge");
  app.add_option("--profile", o.profile, "the machine's device profile (TOML)")->required();
  app.add_option("--grbl", o.grbl, "the controller's serial device (default: the profile's)");
  app.add_option("--device", o.device, "stand on this serial device instead of a pty");
  app.add_option("--device-baud", o.device_baud, "the speed of --device")
      ->check(CLI::IsMember({9600, 19200, 38400, 57600, 115200, 230400}));
  app.add_option("--link", o.link, "make this path a symlink to the pty's slave");
  app.add_option("--block", o.block, "MAIN's shared block: its plotter language and resolution")
      ->check(CLI::ExistingFile);
  app.add_option("--lang", o.lang, "hpgl or dmpl")->check(CLI::IsMember({"hpgl", "dmpl"}));
  app.add_option("--resolution", o.units_per_inch, "plotter units per inch")
      ->check(CLI::PositiveNumber);
  app.add_option("--origin", o.origin, "corner, or centre for a plotter whose 0,0 is mid-paper")
      ->check(CLI::IsMember({"corner", "centre"}));
  app.add_option("--buffer", o.buffer, "free bytes the buffer query reports")
      ->check(CLI::Range(16, 65536));
  app.add_option("--idle-ms", o.idle_ms, "a job ends after this long without a byte")
      ->check(CLI::Range(10, 3600000));
  app.add_option("--jobs", o.jobs, "end after this many jobs");
  app.add_flag("--optimize", o.optimize,
               "reorder each job's strokes within each pen for less pen-up travel");
  app.add_option("--connect-ms", o.connect_ms, "how long to wait for the controller's welcome")
      ->check(CLI::Range(10, 600000));
  CLI11_PARSE(app, argc, argv);

  gcode::Profile profile;
  try {
    profile = gcode::LoadProfile(o.profile);
  } catch (const gcode::GcodeError& e) {
    Fail(e.what());
  }
  if (o.grbl.empty()) o.grbl = profile.port;
  if (o.grbl.empty()) Fail("no controller: give --grbl or [grbl] port in the profile");
  double frame_w = 10, frame_h = 7.5;  // inches
  if (!o.block.empty()) {
    try {
      const ds::SharedBlock b = ds::ReadBlockFile(o.block);
      std::string lang = b.PlotText(ds::plottxt::kPlotLang);
      for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lang != "hpgl" && lang != "dmpl") Fail("the block's plotter language is " + lang);
      o.lang = lang;
      if (o.units_per_inch == 0)
        o.units_per_inch = std::atof(b.PlotText(ds::plottxt::kPlotRes).c_str());
      if (b.PlotText(ds::plottxt::kPlotModel) == "75") o.origin = "centre";
      if (b.FRAMEW > 0 && b.FRAMEH > 0) frame_w = b.FRAMEW, frame_h = b.FRAMEH;
    } catch (const std::exception& e) {
      Fail(o.block + ": " + e.what());
    }
  }
  if (!(o.units_per_inch > 0)) o.units_per_inch = o.lang == "dmpl" ? 1000 : 1016;

  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  const int grbl = OpenSerial(o.grbl, profile.baud);
  LineReader replies;
  Connect(grbl, o, replies);

  // After IN, P1 and P2 span the frame (BENDER's 10 x 7.5 inches unless the block says),
  // about its centre on a plotter whose origin is there.
  vplot::Setup setup{o.units_per_inch, 0, 0, frame_w * o.units_per_inch,
                     frame_h * o.units_per_inch};
  if (o.origin == "centre")
    setup = {o.units_per_inch, -setup.p2_x / 2, -setup.p2_y / 2, setup.p2_x / 2, setup.p2_y / 2};
  vplot::Interpreter interp(o.lang == "dmpl" ? vplot::Language::kDmpl : vplot::Language::kHpgl,
                            setup);
  int slave = -1;
  const int plot = o.device.empty() ? vline::OpenPty(o.link, "plotter_bridge", slave)
                                    : OpenSerial(o.device, o.device_baud);
  if (plot < 0) Fail("no pseudo-terminal");
  if (!o.device.empty()) std::cout << o.device << std::endl;

  Keys keys;
  vplot::DeviceControl queries;
  std::size_t taken = 0;  // strokes already in a job
  int ends_seen = 0;      // DMPL plot ends already looked at
  gcode::Point pen_at;    // where the last job left the pen (plot units), for the next order
  auto last_byte = Clock::now();
  bool finished = true;  // the interpreter has carried out what the stream left open
  std::optional<Job> job;
  int jobs = 0, failed = 0;
  const bool tty = ::isatty(2) != 0;
  for (;;) {
    pollfd p[3] = {{plot, POLLIN, 0}, {grbl, POLLIN, 0}, {0, POLLIN, 0}};
    (void)::poll(p, keys.open ? 3 : 2, 50);
    const auto now = Clock::now();
    char buf[4096];
    // The plot side is always read, so that its queries are answered at once.
    for (;;) {
      const ssize_t n = ::read(plot, buf, sizeof buf);
      if (n <= 0) break;
      last_byte = now;
      finished = false;
      for (ssize_t i = 0; i < n; ++i)
        if (queries.Feed(buf[i]) == vplot::DeviceControl::Step::kLetter) {
          const std::string answer = vplot::DeviceControlAnswer(queries.letter(), o.buffer);
          if (!answer.empty()) WriteAll(plot, answer);
        }
      interp.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (keys.open && (p[2].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) keys.open = false;
      for (ssize_t i = 0; i < n && job; ++i) job->Key(buf[i]);
    }
    if ((p[1].revents & POLLIN) != 0) {
      const ssize_t n = ::read(grbl, buf, sizeof buf);
      if (n > 0)
        replies.Feed(std::string_view(buf, static_cast<std::size_t>(n)), [&](const std::string& l) {
          if (job) job->Reply(l, now);
        });
    }
    if (g_stop && job) job->Abort();
    if (!job) {
      if (g_stop) break;
      const std::vector<vplot::Stroke>& strokes = interp.strokes();
      const bool idle = now - last_byte > std::chrono::milliseconds(o.idle_ms);
      // A stream that has gone quiet is over: an instruction it left open is carried out.
      if (idle && !finished) {
        interp.Finish();
        finished = true;
      }
      // HPGL puts the pen away at the end of a plot, DMPL ends it with "@".
      const bool plot_end = interp.plot_ends() > ends_seen;
      ends_seen = interp.plot_ends();
      const bool ended = interp.pen() == 0 || plot_end || idle;
      if (strokes.size() > taken && ended) {
        const std::vector<vplot::Stroke> drawn(strokes.begin() + static_cast<long>(taken),
                                               strokes.end());
        taken = strokes.size();
        // The job's pen-down polylines in the order they came, reordered from where the
        // pen stands when asked, before they become G-code.
        std::vector<gcode::Stroke> polylines = gcode::Polylines(drawn);
        if (o.optimize && !polylines.empty()) {
          const plot_order::Travel t = plot_order::Optimize(polylines, pen_at);
          std::cout << "job " << jobs + 1 << ": pen-up travel " << std::lround(t.before)
                    << " units before reordering, " << std::lround(t.after) << " after"
                    << std::endl;
        }
        if (!polylines.empty()) pen_at = polylines.back().points.back();
        try {
          job.emplace(grbl, profile, gcode::Lines(polylines, profile, o.units_per_inch));
          ++jobs;
          std::cout << "job " << jobs << ": " << polylines.size() << " strokes, " << job->lines()
                    << " lines, " << std::lround(job->total_mm()) << " mm to draw" << std::endl;
        } catch (const gcode::GcodeError& e) {
          ++jobs;
          ++failed;
          std::cout << "job " << jobs << " refused: " << e.what() << std::endl;
        }
      }
    }
    if (job) {
      job->Pump(now);
      const std::string progress = job->Progress(now);
      if (tty) std::cerr << "\r" << progress << "   " << std::flush;
      if (job->over()) {
        if (tty) std::cerr << "\n";
        if (job->end() != End::kDone) ++failed;
        std::cout << "job " << jobs << " " << Words(job->end()) << std::endl;
        job.reset();
      }
    }
    if (!job && o.jobs > 0 && jobs >= o.jobs) break;
  }
  ::close(plot);
  if (slave >= 0) ::close(slave);
  ::close(grbl);
  return failed > 0 ? 3 : 0;
}
