// The editor's serial plot through plotter_bridge to a fake GRBL controller on a
// pseudo-terminal: what the G-code draws is what the plot stream draws, in millimetres,
// the controller's buffer is never overrun, and an error or an alarm ends the job with
// the pen up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include "plot_fixture.h"
#include "plotter_model.h"
#include "support/bounded_run.h"
#include "support/gcode_reference.h"
#include "support/temp_folder.h"

extern char** environ;

namespace ds::test {
namespace {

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
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave = ::ptsname(master_);
    // Held open so the line stays up while the bridge opens it.
    slave_fd_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(slave_fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_fd_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeGrbl() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_fd_ >= 0) ::close(slave_fd_);
    if (master_ >= 0) ::close(master_);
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
      const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
    }
  }

  void Run() {
    std::string partial;
    Clock::time_point planned = Clock::now();
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      (void)::poll(&p, 1, 1);
      char buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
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
  int master_ = -1, slave_fd_ = -1;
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
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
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
constexpr const char* kProfile = R"([bed]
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

// Plotter units to the test machine's millimetres, worked out here on their own.
GcodeSegment ToMachine(const vplot::Stroke& s) {
  auto x = [](double u) { return u * 25.4 / 1016 + 10; };
  auto y = [](double u) { return -(200 - (u * 25.4 / 1016 + 5)); };
  return {s.pen, x(s.x1), y(s.y1), x(s.x2), y(s.y2)};
}

struct BridgeCase {
  const char* name;
  FakeGrbl::Setup grbl;
  const char* options;  // the device text's
  const char* said;     // what the bridge must report
  const char* end;      // how the job ends
  int exit_code;
  char key = 0;           // pressed on the bridge's terminal once the job has started
  bool pause = false;     // paused while the controller is held up, and resumed
  bool optimize = false;  // the strokes reordered: the same segments, either way round
};

// A segment with its ends in a fixed order, for comparing drawings whose strokes may run
// the other way.
GcodeSegment Unturned(GcodeSegment s) {
  if (std::tie(s.x2, s.y2) < std::tie(s.x1, s.y1)) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  return s;
}

class Bridge : public PlotFixture, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(Bridge, TheGcodeDrawsThePlotStream) {
  const BridgeCase& k = GetParam();
  // Pens 2 and 4 and a zigzag in pen 1 that takes two buffer parts; the frame in pen 3.
  for (int i = 0; i <= 5; ++i) {
    const double a = i * 4 * 3.14159265 / 5;
    Add(static_cast<Single>(50 + 30 * std::sin(a)), static_cast<Single>(37 + 30 * std::cos(a)));
  }
  b.X[1] = kBrk + 2, b.Y[1] = kBrk + 1;
  Break(4, 1);
  for (auto [x, y] : {std::pair{5, 5}, {95, 5}, {95, 70}, {5, 70}, {5, 5}}) Add(x, y);
  Break(1, 1);
  for (int i = 0; i < 120; ++i) Add(static_cast<Single>(3 + 0.75 * i), i % 2 ? 60 : 20);
  b.PLOTBUFMAX = 8;
  editor->plotter.BOXFRAME = 1;
  editor->plotter.FRAMEPEN = "3";
  b.PlotText(23) = "P";
  editor->PlotPass();
  ASSERT_GT(Lines().size(), static_cast<std::size_t>(b.PLOTBUFMAX)) << "one part only";
  editor->plotter.SendPlot();
  const std::string stream = Printed();
  vplot::Interpreter reference(vplot::Language::kHpgl);
  reference.Feed(stream);
  reference.Finish();
  std::vector<GcodeSegment> want;
  for (const vplot::Stroke& s : reference.strokes()) want.push_back(ToMachine(s));
  ASSERT_GT(want.size(), 130u);

  const auto profile = dir / "plotter.toml";
  std::ofstream(profile) << kProfile;
  FakeGrbl grbl(k.grbl);
  ASSERT_FALSE(grbl.slave.empty());
  std::vector<std::string> args = {"--profile", profile.string(), "--grbl",
                                   grbl.slave,  "--jobs",         "1"};
  if (k.optimize) args.push_back("--optimize");
  BridgeProcess bridge(args);
  ASSERT_TRUE(bridge.WaitFor("/dev/", 30)) << bridge.output;
  const std::string slave = bridge.last;
  b.PlotText(23) = "S";
  b.PLOTDEV = slave + ":9600,N,8,1," + k.options;
  editor->PlotPass();
  editor->plotter.SendPlot();
  if (k.key != 0) {
    ASSERT_TRUE(bridge.WaitFor("job 1:", 60)) << bridge.output;
    bridge.Key(k.key);
  }
  if (k.pause) {
    ASSERT_TRUE(bridge.WaitFor("job 1:", 60)) << bridge.output;
    bridge.Key('p');
    ASSERT_TRUE(bridge.WaitFor("paused", 60)) << bridge.output;
    grbl.Release();
    ASSERT_TRUE(bridge.WaitFor("the pen is lifted", 60)) << bridge.output;
    bridge.Key('r');
  }
  ASSERT_TRUE(bridge.WaitFor("job 1 " + std::string(k.end), 60)) << bridge.output;
  EXPECT_EQ(bridge.Exit(30), k.exit_code) << bridge.output;
  if (*k.said != '\0') {
    EXPECT_NE(bridge.output.find(k.said), std::string::npos) << bridge.output;
  }
  EXPECT_LE(grbl.most_unanswered(), 128u);
  EXPECT_GE(grbl.most_unanswered(), 100u) << "the buffer was never filled";

  bool ends_up = false;
  std::vector<GcodeSegment> drawn = GcodeDrawn(grbl.Executed(), "M3 S30", "M5", ends_up);
  EXPECT_TRUE(ends_up) << "the pen was left down";
  if (k.optimize) {
    EXPECT_NE(bridge.output.find("units before reordering"), std::string::npos) << bridge.output;
    for (GcodeSegment& d : drawn) d = Unturned(d);
    for (GcodeSegment& w : want) w = Unturned(w);
  }
  // Whatever was drawn is the plot's, all of it when the job was done. Behind a refused
  // line the controller has already taken the next ones, and the first draws past the
  // refused point until the hold stops it.
  const std::size_t stray = k.grbl.error_at > 0 ? 1 : 0;
  EXPECT_GE(GcodeMatched(drawn, want, 0.01) + stray, drawn.size());
  if (std::string(k.end) == "done") {
    EXPECT_EQ(drawn.size(), want.size());
    // dsconvert makes the same G-code of the plot file.
    const auto file = dir / "plot.gcode";
    const BoundedResult conv =
        RunBounded(std::string(DS_BIN_DIR) + "/dsconvert '" + (dir / "LPT1.PRN").string() + "' '" +
                       file.string() + "' --profile '" + profile.string() + "'" +
                       (k.optimize ? " --optimize" : ""),
                   60);
    ASSERT_EQ(conv.exit_code, 0) << conv.stderr_text;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> executed = grbl.Executed();
    if (k.pause) {
      // The pause is a lift and a lowering between two moves, and nothing else.
      const std::vector<std::string> pause = {"M5", "G4 P0.100", "M3 S30", "G4 P0.100"};
      auto at = std::search(executed.begin(), executed.end(), pause.begin(), pause.end());
      ASSERT_NE(at, executed.end());
      EXPECT_TRUE(at[-1].starts_with("G1 ") && at[4].starts_with("G1 ")) << at[-1] << at[4];
      executed.erase(at, at + 4);
    }
    EXPECT_EQ(GcodeLinesOf(text.str()), executed);
  } else {
    EXPECT_LT(drawn.size(), want.size());
  }
  if (std::string(k.end) != "done") {
    EXPECT_EQ(grbl.resets(), 2) << "the machine was not stopped by a reset";
    const auto lines = grbl.Executed();
    const auto unlock = std::find(lines.begin(), lines.end(), "$X");
    ASSERT_NE(unlock, lines.end());
    EXPECT_NE(std::find(unlock, lines.end(), "M5"), lines.end());
  }
}

// A DMPL stream that stops without a last blank: when it has been quiet for the idle
// time the job is over, its open instruction carried out. 1000 units an inch.
TEST(BridgeDmpl, AQuietStreamEndsTheJobWithItsLastMoveDrawn) {
  TempFolder dir("ds_bridge_dmpl");
  const auto profile = dir.path() / "plotter.toml";
  std::ofstream(profile) << kProfile;
  FakeGrbl grbl({});
  BridgeProcess bridge({"--profile", profile.string(), "--grbl", grbl.slave, "--jobs", "1",
                        "--lang", "dmpl", "--idle-ms", "200"});
  ASSERT_TRUE(bridge.WaitFor("/dev/", 30)) << bridge.output;
  const int fd = ::open(bridge.last.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  const std::string stream = ";: EC1 A P2 U0,0 D1000,0 D1000,500";
  ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
  ASSERT_TRUE(bridge.WaitFor("job 1 done", 60)) << bridge.output;
  ::close(fd);
  EXPECT_EQ(bridge.Exit(30), 0);
  bool ends_up = false;
  const auto drawn = GcodeDrawn(grbl.Executed(), "M3 S30", "M5", ends_up);
  EXPECT_TRUE(ends_up);
  const std::vector<GcodeSegment> want = {{2, 10, -195, 35.4, -195}, {2, 35.4, -195, 35.4, -182.3}};
  EXPECT_EQ(drawn.size(), want.size());
  EXPECT_EQ(GcodeMatched(drawn, want, 0.01), want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Plot, Bridge,
    ::testing::Values(BridgeCase{"Done", {}, "CS5000,DS0,TO2000,QUERY", "", "done", 0},
                      BridgeCase{"Error",
                                 {.error_at = 60},
                                 "CS5000,DS0,RTSCTS",
                                 "GRBL error 9: G-code is locked out while the machine is in alarm",
                                 "ended by an error, the pen up",
                                 3},
                      BridgeCase{"Alarm",
                                 {.alarm_at = 80},
                                 "CS5000,DS0,TO2000,QUERY",
                                 "GRBL alarm 1: a hard limit switch was hit",
                                 "ended by an alarm, the pen up",
                                 3},
                      BridgeCase{"AbortKey",
                                 {.block_at = 30},
                                 "CS5000,DS0,RTSCTS",
                                 "aborting: the machine is held, then the pen lifted",
                                 "aborted, the pen up",
                                 3,
                                 'a'},
                      BridgeCase{"PauseAndResume",
                                 {.block_at = 40},
                                 "CS5000,DS0,RTSCTS",
                                 "going on",
                                 "done",
                                 0,
                                 0,
                                 true},
                      BridgeCase{.name = "Optimized",
                                 .grbl = {},
                                 .options = "CS5000,DS0,TO2000,QUERY",
                                 .said = "",
                                 .end = "done",
                                 .exit_code = 0,
                                 .optimize = true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ds::test
