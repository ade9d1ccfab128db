// The rig of the bridge's end-to-end tests: a fake GRBL controller on a pseudo-terminal
// of its own (a thread of the test), plotter_bridge as a child process read line by line,
// and the test machine's profile with its millimetres worked out on their own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plotter_model.h"
#include "support/bounded_run.h"
#include "support/gcode_reference.h"
#include "support/raw_pty.h"
#include "support/virtual_device.h"

namespace ds::test {

using Clock = std::chrono::steady_clock;

// A GRBL controller on a pty: a 128-byte receive buffer whose lines are answered in
// turn, each after a millisecond of planning (so that the sender fills the buffer), one
// slow answer, and on request an error or a hard-limit alarm at a given line.
class FakeGrbl {
 public:
  struct Setup {
    int error_at = -1;  // the line answered error:9 (1-based, the G-code lines)
    int alarm_at = -1;  // the line at which ALARM:1 comes instead of an answer
    int slow_at = 30;   // the line answered after slow_ms
    int slow_ms = 300;
    int block_at = -1;  // from this line on nothing is answered until a reset
  };
  explicit FakeGrbl(Setup setup) : setup_(setup) {
    if (pty_.slave.empty()) return;
    slave = pty_.slave;
    ::fcntl(pty_.master(), F_SETFL, ::fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeGrbl() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  FakeGrbl(const FakeGrbl&) = delete;
  FakeGrbl& operator=(const FakeGrbl&) = delete;

  // Answers again from the line it stopped at.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    setup_.block_at = -1;
    locked_ = false;
  }
  // The lines the controller carried out (answered ok), in order.
  std::vector<std::string> Executed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return executed_;
  }
  std::size_t most_unanswered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_unanswered_;
  }
  int resets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
  }

  std::string slave;

 private:
  struct Held {
    std::string line;
    Clock::time_point ready;
  };

  void Say(const std::string& text) {
    const std::string out = text + "\r\n";
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(pty_.master(), out.data() + done, out.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }

  void Run() {
    std::string partial;
    Clock::time_point planned = Clock::now();
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      (void)::poll(&p, 1, 1);
      char buf[512];
      const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '?') {
          const char* state = alarm_ ? "Alarm" : hold_ ? "Hold:0" : "Idle";
          Say(std::string("<") + state + "|MPos:0.000,0.000,0.000|FS:0,0>");
          continue;
        }
        if (c == '!') {
          hold_ = true;
          continue;
        }
        if (c == '\x18') {
          held_.clear();
          partial.clear();
          unanswered_ = 0;
          hold_ = locked_ = false;
          ++resets_;
          Say("");
          Say("Grbl 1.1h ['$' for help]");
          if (alarm_) Say("[MSG:'$H'|'$X' to unlock]");
          continue;
        }
        if (c == '~') continue;
        ++unanswered_;
        most_unanswered_ = std::max(most_unanswered_, unanswered_);
        if (c != '\n') {
          if (c != '\r') partial += c;
          continue;
        }
        ++lines_;
        const int ms = lines_ == setup_.slow_at ? setup_.slow_ms : 1;
        planned = std::max(planned, Clock::now()) + std::chrono::milliseconds(ms);
        held_.push_back({partial + "#" + std::to_string(lines_), planned});
        partial.clear();
      }
      Answer();
    }
  }

  // Answers the lines whose time has come, oldest first.
  void Answer() {
    while (!held_.empty() && held_.front().ready <= Clock::now() && !locked_ && !hold_) {
      std::string line = held_.front().line;
      const std::size_t hash = line.rfind('#');
      const int number = std::stoi(line.substr(hash + 1));
      if (number == setup_.block_at) {
        locked_ = true;
        return;
      }
      held_.pop_front();
      line.resize(hash);
      unanswered_ -= line.size() + 1;
      if (number == setup_.alarm_at) {
        // A hard limit: the controller stops and answers nothing until it is reset.
        Say("ALARM:1");
        alarm_ = locked_ = true;
        return;
      }
      if (line == "$X") {
        alarm_ = false;
        Say("[MSG:Caution: Unlocked]");
        Say("ok");
        executed_.push_back(line);
        continue;
      }
      if (alarm_ || number == setup_.error_at) {
        Say("error:9");
        continue;
      }
      executed_.push_back(line);
      Say("ok");
    }
  }

  Setup setup_;
  RawPty pty_;  // its master non-blocking
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<Held> held_;
  std::vector<std::string> executed_;
  std::size_t unanswered_ = 0, most_unanswered_ = 0;
  int lines_ = 0, resets_ = 0;
  bool alarm_ = false, locked_ = false, hold_ = false;
};

// plotter_bridge as a child process, its output read line by line within a deadline.
class BridgeProcess {
 public:
  explicit BridgeProcess(std::vector<std::string> args) {
    int fds[2], keys[2];
    if (::pipe(fds) != 0 || ::pipe(keys) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, keys[0], 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, keys[1]);
    args.insert(args.begin(), std::string(DS_BIN_DIR) + "/plotter_bridge");
    pid_ = SpawnProgram(std::move(args), &fa);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    ::close(keys[0]);
    out_ = fds[0];
    keys_ = keys[1];
  }
  ~BridgeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (keys_ >= 0) ::close(keys_);
  }
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // A key on the bridge's terminal.
  void Key(char k) const { (void)::write(keys_, &k, 1); }
  // Reads output until a line holds `text`; false when the output ends or time is up.
  bool WaitFor(const std::string& text, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::size_t nl;
      while ((nl = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        output += line + "\n";
        if (line.find(text) != std::string::npos) {
          last = line;
          return true;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[1024];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Waits for the bridge to end by itself (bounded), and returns its exit code.
  int Exit(int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= until) return -1;
      // Its output ends when it does.
      pollfd p{out_, POLLIN, 0};
      (void)::poll(&p, 1, 50);
      char buf[1024];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n > 0) output.append(buf, static_cast<std::size_t>(n));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output, last;

 private:
  pid_t pid_ = -1;
  int out_ = -1, keys_ = -1;
  std::string pending_;
};

// The test machine: a 280 x 200 mm bed, 0,0 at its upper left corner with Y negative
// down the bed, the plot's 0,0 placed 10 mm right and 5 mm up from the lower left.
inline constexpr const char* kMachineProfile = R"([bed]
width = 280
height = 200
origin = "upper-left"
x_direction = 1
y_direction = -1
[plot]
offset_x = 10
offset_y = 5
[pen]
up = "M5"
down = "M3 S30"
dwell = 0.1
[speed]
draw = 2500
travel = 5000
)";

// Plotter units (so many an inch) to the test machine's millimetres, worked out here on
// their own.
inline GcodeSegment ToMachine(const vplot::Stroke& s, double units_per_inch = 1016) {
  auto x = [&](double u) { return u * 25.4 / units_per_inch + 10; };
  auto y = [&](double u) { return -(200 - (u * 25.4 / units_per_inch + 5)); };
  return {s.pen, x(s.x1), y(s.y1), x(s.x2), y(s.y2)};
}

// The G-code lines dsconvert makes of a plot file with the profile (and `more` options);
// none when it fails.
inline std::vector<std::string> DsconvertGcode(const std::filesystem::path& plot,
                                               const std::filesystem::path& profile,
                                               const std::string& more = "") {
  const std::filesystem::path file = plot.parent_path() / "plot.gcode";
  const BoundedResult conv =
      RunBounded(std::string(DS_BIN_DIR) + "/dsconvert '" + plot.string() + "' '" + file.string() +
                     "' --profile '" + profile.string() + "'" + more,
                 60);
  if (conv.exit_code != 0) {
    ADD_FAILURE() << "dsconvert: " << conv.stderr_text;
    return {};
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return GcodeLinesOf(text.str());
}

}  // namespace ds::test
