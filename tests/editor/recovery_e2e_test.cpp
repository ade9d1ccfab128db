// Recovery through the real program: MAIN killed at random moments comes back, at its next
// start, with the drawing as it stood after one of the script's commands (never a mixture,
// never more than a second of work behind); Y and N at the offer; MISC E leaves nothing to
// offer; a second start on a data folder a session holds is refused, and a runner that an
// outside program starts again shares the session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bounded_run.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ds::test::ReadFileText;
using ds::test::ShellQuote;
using nlohmann::json;

const fs::path kBin = DS_BIN_DIR;
constexpr const char* kRecord = ".draftstation-session";

// The drawing of a dumped or recovered block: M, the entries 1..M and the limits.
struct Drawing {
  int m = 0;
  std::vector<double> x, y;
  std::vector<double> limits;
  bool operator==(const Drawing&) const = default;
};

Drawing DrawingOf(const json& b) {
  Drawing d;
  d.m = b["M"].get<int>();
  for (int i = 1; i <= d.m; ++i) {
    d.x.push_back(b["X"][i].get<double>());
    d.y.push_back(b["Y"][i].get<double>());
  }
  for (const char* f : {"XMIN", "XMAX", "YMIN", "YMAX"}) d.limits.push_back(b[f].get<double>());
  return d;
}

std::optional<json> JsonFile(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  return json::parse(in, nullptr, false);
}

// One session's folder: the data folder, a home without settings, and the runs' outputs.
struct Session {
  explicit Session(const std::string& prefix) : dir(prefix) {
    fs::create_directories(data());
    fs::create_directories(dir.path() / "config");
  }
  fs::path data() const { return dir.path() / "data"; }
  std::vector<std::string> Env(const std::string& keys, const std::string& out) const {
    fs::create_directories(dir.path() / out);
    const fs::path script = dir.path() / (out + ".keys");
    std::ofstream(script) << keys;
    return {"PATH=/usr/bin:/bin",
            "HOME=" + dir.path().string(),
            "XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
            "XDG_DATA_HOME=" + (dir.path() / "share").string(),
            "DS_MACHINE=headless",
            "DS_KEYS=" + script.string(),
            "DS_OUT=" + (dir.path() / out).string(),
            "DS_DATA=" + data().string(),
            "DS_PROGRAM_PATH=" + (dir.path() / "progs").string(),
            "DS_BIN=" + kBin.string()};
  }
  // MAIN to its end, bounded in time.
  ds::test::BoundedResult Run(const std::string& keys, const std::string& out,
                              const fs::path& block = {}) const {
    std::string cmd = "env -i";
    for (const std::string& e : Env(keys, out)) cmd += " " + ShellQuote(e);
    if (!block.empty()) cmd += " " + ShellQuote("DS_BLOCK=" + block.string());
    return ds::test::RunBounded(cmd + " " + ShellQuote((kBin / "MAIN").string()), 60);
  }
  // MAIN started in the background; the caller ends it.
  pid_t Start(const std::string& keys, const std::string& out) const {
    std::vector<std::string> env = Env(keys, out);
    const std::string exe = (kBin / "MAIN").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      ::execve(exe.c_str(), argv, envp.data());
      ::_exit(127);
    }
    return pid;
  }
  std::string Row(const std::string& out, const std::string& snap, int row) const {
    std::istringstream in(ReadFileText(dir.path() / out / (snap + ".txt")));
    std::string line;
    for (int r = 1; r <= row && std::getline(in, line); ++r) {
    }
    return line;
  }
  bool HasRecord() const { return fs::exists(data() / kRecord); }
  ds::test::TempFolder dir;
};

// A script of many small commands, each followed by a dump of the state and some idle
// time: each command and its dump span at least 8 clock ticks, so the commands three
// before the last dumped one were all made more than a second (18.2 ticks) before it.
constexpr int kSteps = 60;
std::string KillScript() {
  std::string keys;
  for (int i = 0; i < kSteps; ++i) {
    if (i % 9 == 8) {
      keys += "key R\n";  // RETRY: the list shrinks again
    } else {
      keys += (i % 4 < 2) ? "key Right x2\n" : "key Up\n";
      keys += (i % 11 == 5) ? "key P\n" : "key L\n";
    }
    keys += "snap c" + std::to_string(100 + i) + "\nwait 6\n";
  }
  return keys;
}

constexpr const char* kRecoverKeys = "snap offer\ntype Y\nkey Enter\nsnap back\n";

TEST(RecoveryKill, MainKilledAtRandomMomentsComesBackAfterACommandAndAtMostASecondBehind) {
  const std::string script = KillScript();
  // The reference run: the state after each command, and how long a run takes.
  Session ref("ds-recover-ref");
  const auto t0 = std::chrono::steady_clock::now();
  const ds::test::BoundedResult r = ref.Run(script, "out");
  const double run_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  std::vector<Drawing> states;
  for (int i = 0; i < kSteps; ++i) {
    const auto b = JsonFile(ref.dir.path() / "out" / ("c" + std::to_string(100 + i) + ".json"));
    ASSERT_TRUE(b) << "step " << i;
    states.push_back(DrawingOf(*b));
  }
  ASSERT_GT(states.back().m, 20);

  constexpr int kTrials = 200;
  constexpr int kWorkers = 4;
  std::atomic<int> offered{0}, failures{0};
  std::mutex report_lock;
  std::vector<std::string> report;
  auto worker = [&](int w) {
    std::mt19937 random(20270103u + static_cast<unsigned>(w));
    std::uniform_real_distribution<double> delay(0.0, run_s * 1.1);
    for (int trial = w; trial < kTrials; trial += kWorkers) {
      Session s("ds-recover-kill");
      auto fail = [&](const std::string& why) {
        ++failures;
        std::lock_guard<std::mutex> g(report_lock);
        report.push_back("trial " + std::to_string(trial) + ": " + why);
      };
      const pid_t pid = s.Start(script, "out");
      std::this_thread::sleep_for(std::chrono::duration<double>(delay(random)));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      // The last dump complete when the kill came (a dump's JSON is written last, whole).
      int last = -1;
      for (int i = 0; i < kSteps; ++i)
        if (fs::exists(s.dir.path() / "out" / ("c" + std::to_string(100 + i) + ".json"))) last = i;
      const bool had_record = s.HasRecord();
      if (last >= 0 && !had_record) {
        fail("no record after step " + std::to_string(last));
        continue;
      }
      const ds::test::BoundedResult back = s.Run(kRecoverKeys, "back");
      if (back.exit_code != 0) {
        fail("the start after the kill: exit " + std::to_string(back.exit_code) + " " +
             back.stderr_text);
        continue;
      }
      if (!had_record) continue;
      ++offered;
      if (s.Row("back", "offer", 9).find("THE LAST SESSION DID NOT END") == std::string::npos) {
        fail("no offer");
        continue;
      }
      const auto b = JsonFile(s.dir.path() / "back" / "back.json");
      if (!b) {
        fail("no block after Y");
        continue;
      }
      const Drawing got = DrawingOf(*b);
      bool matched = false;
      for (int j = std::max(0, last - 3); j <= std::min(kSteps - 1, last + 1); ++j)
        matched = matched || states[static_cast<std::size_t>(j)] == got;
      if (!matched)
        fail("recovered " + std::to_string(got.m) + " entries, not a state from step " +
             std::to_string(last - 3) + " to " + std::to_string(last + 1));
    }
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) threads.emplace_back(worker, w);
  for (std::thread& t : threads) t.join();
  for (const std::string& line : report) ADD_FAILURE() << line;
  EXPECT_EQ(failures.load(), 0);
  // Most kills come while the script runs, after the first point.
  EXPECT_GT(offered.load(), kTrials / 2);
  ::testing::Test::RecordProperty("offered", offered.load());
}

// Draws three points and stops: the script used up is the machine switched off, so the
// record stays as after a closed window.
constexpr const char* kThreePoints = "key L\nkey Right x4\nkey L\nkey Up x4\nkey L\nsnap drawn\n";

TEST(Recovery, YesBringsTheDrawingBackAndNoKeepsItAsAPointDataFile) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Y" : "N");
    Session s("ds-recover-yn");
    ASSERT_EQ(s.Run(kThreePoints, "first").exit_code, 0);
    const auto drawn = JsonFile(s.dir.path() / "first" / "drawn.json");
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(s.HasRecord());
    const ds::test::BoundedResult r =
        s.Run(std::string("snap offer\ntype ") + (yes ? "Y" : "N") + "\nkey Enter\nsnap told\n" +
                  "key Enter\nsnap after\n",
              "second");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(s.Row("second", "offer", 11).find("LAST SAVED 20"), std::string::npos);
    EXPECT_NE(s.Row("second", "offer", 12).find("POINTS     3"), std::string::npos)
        << s.Row("second", "offer", 12);
    EXPECT_NE(s.Row("second", "offer", 14).find("RECOVER THE DRAWING?"), std::string::npos);
    const auto after = JsonFile(s.dir.path() / "second" / "after.json");
    ASSERT_TRUE(after);
    if (yes) {
      EXPECT_EQ(DrawingOf(*after), DrawingOf(*drawn));
      EXPECT_EQ((*after)["MENU"], 1);
      EXPECT_NE(s.Row("second", "after", 1).find("MENU1 (DRAW)"), std::string::npos);
      EXPECT_TRUE(s.HasRecord()) << "the session goes on";
    } else {
      EXPECT_NE(s.Row("second", "told", 16).find("THE DRAWING IS KEPT IN RECOV001.DAT"),
                std::string::npos)
          << s.Row("second", "told", 16);
      EXPECT_EQ((*after)["M"], 0) << "a fresh start";
      EXPECT_FALSE(s.HasRecord());
      // The kept file reads back as the drawing: I/O READ, "APPEND?" N, the name.
      const ds::test::BoundedResult read = s.Run(
          "key F4\nkey R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Enter\ntype RECOV001.DAT\n"
          "key Enter\nkey Enter\nkey Enter\nsnap read\n",
          "third");
      ASSERT_EQ(read.exit_code, 0) << read.stderr_text;
      const auto got = JsonFile(s.dir.path() / "third" / "read.json");
      ASSERT_TRUE(got);
      EXPECT_EQ(DrawingOf(*got), DrawingOf(*drawn));
    }
  }
}

TEST(Recovery, EndPgmLeavesNothingToOffer) {
  Session s("ds-recover-end");
  // MISC E: SURE? Y, SAVE DWG? N.
  ASSERT_EQ(s.Run(std::string(kThreePoints) + "key F5\nkey E\ntype Y\nkey Enter\ntype N\n"
                                              "key Enter\n",
                  "first")
                .exit_code,
            0);
  EXPECT_NE(s.Row("first", "final", 12).find("A L L   D O N E"), std::string::npos);
  EXPECT_FALSE(s.HasRecord());
  ASSERT_EQ(s.Run("snap start\n", "second").exit_code, 0);
  EXPECT_EQ(s.Row("second", "start", 9).find("THE LAST SESSION"), std::string::npos);
  EXPECT_NE(s.Row("second", "start", 1).find("MENU1 (DRAW)"), std::string::npos);
}

// Waits up to seconds for a line on the FIFO (opened without blocking).
bool AwaitFifo(const fs::path& fifo, int seconds) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool got = false;
  while (!got && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
      char c;
      got = ::read(fd, &c, 1) == 1;
    }
  }
  ::close(fd);
  return got;
}

TEST(Recovery, ASecondStartOnTheFolderIsRefusedWhileTheSessionRunsAnOutsideProgram) {
  Session s("ds-recover-lock");
  const fs::path progs = s.dir.path() / "progs";
  fs::create_directories(progs);
  const fs::path ready = s.dir.path() / "ready", go = s.dir.path() / "go";
  ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  // HUSK says it runs, and waits until the test lets it hand back.
  const fs::path husk = progs / "HUSK";
  std::ofstream(husk) << "#!/bin/sh\necho ready > " << ShellQuote(ready.string()) << "\nread x < "
                      << ShellQuote(go.string()) << "\n";
  fs::permissions(husk, fs::perms::owner_all);
  // ADOP S: SURE? Y, SAVE DWG? N, then HUSK.
  const pid_t first = s.Start(std::string(kThreePoints) +
                                  "key F6\nkey S\ntype Y\nkey Enter\ntype N\nkey Enter\n"
                                  "snap back\n",
                              "first");
  const bool husk_ran = AwaitFifo(ready, 60);
  std::optional<ds::test::BoundedResult> second;
  bool record_while_husk = false;
  if (husk_ran) {
    record_while_husk = s.HasRecord();
    second = s.Run("snap x\n", "second");
    std::ofstream(go) << "go\n";
  }
  int status = 0;
  if (!husk_ran) ::kill(first, SIGKILL);
  ::waitpid(first, &status, 0);
  ASSERT_TRUE(husk_ran) << "HUSK did not start";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(record_while_husk) << "the record covers the session while HUSK runs";
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exit_code, 3);
  EXPECT_NE(
      second->stderr_text.find("in use by another session (process " + std::to_string(first) + ")"),
      std::string::npos)
      << second->stderr_text;
  EXPECT_NE(s.Row("second", "final", 9).find("THE DATA FOLDER IS IN USE"), std::string::npos);
  EXPECT_NE(s.Row("second", "final", 11).find("(PROCESS " + std::to_string(first) + ")"),
            std::string::npos);
  // Once the session has ended, the next start is let in (and offers its drawing).
  const ds::test::BoundedResult third = s.Run("snap offer\n", "third");
  EXPECT_EQ(third.exit_code, 0) << third.stderr_text;
  EXPECT_NE(s.Row("third", "offer", 9).find("THE LAST SESSION DID NOT END"), std::string::npos);
  EXPECT_NE(s.Row("third", "offer", 12).find("POINTS     3"), std::string::npos)
      << "the drawing handed to HUSK";
}

TEST(Recovery, ARunnerAnOutsideProgramStartsAgainSharesTheSession) {
  Session s("ds-recover-nested");
  const fs::path progs = s.dir.path() / "progs";
  fs::create_directories(progs);
  const fs::path rc = s.dir.path() / "nested.rc", empty = s.dir.path() / "empty.keys";
  std::ofstream(empty) << "";
  fs::create_directories(s.dir.path() / "nested");
  // HUSK starts MAIN again on the block it was handed (the same data folder), which ends
  // at once on an empty script, and notes its exit code.
  const fs::path husk = progs / "HUSK";
  std::ofstream(husk) << "#!/bin/sh\nDS_KEYS=" << ShellQuote(empty.string())
                      << " DS_OUT=" << ShellQuote((s.dir.path() / "nested").string())
                      << " \"$DS_BIN/MAIN\"\necho $? > " << ShellQuote(rc.string()) << "\n";
  fs::permissions(husk, fs::perms::owner_all);
  const ds::test::BoundedResult r = s.Run(
      std::string(kThreePoints) + "key F6\nkey S\ntype Y\nkey Enter\ntype N\nkey Enter\n", "first");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(ReadFileText(rc), "0\n") << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("in use by another session"), std::string::npos) << r.stderr_text;
  // The nested MAIN was no new session: it offered nothing.
  EXPECT_EQ(s.Row("nested", "final", 9).find("THE LAST SESSION"), std::string::npos);
}

}  // namespace

namespace {

TEST(Recovery, AStartOnABlockFromAFileIsOfferedTheRecordToo) {
  Session s("ds-recover-block");
  ASSERT_EQ(s.Run(kThreePoints, "first").exit_code, 0);
  // A block that resumes the I/O menu, made by blocktool.
  const fs::path block = s.dir.path() / "block.bin", changes = s.dir.path() / "changes.json";
  std::ofstream(changes) << R"({"RESUMESEL": 2})";
  const std::string tool = ShellQuote((kBin / "blocktool").string());
  ASSERT_EQ(
      ds::test::RunBounded(tool + " new " + ShellQuote(block.string()) + " && " + tool + " set " +
                               ShellQuote(block.string()) + " < " + ShellQuote(changes.string()),
                           30)
          .exit_code,
      0);
  const ds::test::BoundedResult r =
      s.Run("snap offer\ntype N\nkey Enter\nkey Enter\nsnap after\n", "second", block);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_NE(s.Row("second", "offer", 9).find("THE LAST SESSION DID NOT END"), std::string::npos);
  EXPECT_TRUE(fs::exists(s.data() / "RECOV001.DAT"));
  EXPECT_NE(s.Row("second", "after", 1).find("MENU4 (I/O)"), std::string::npos)
      << "the start goes on with the block's entry";
}

}  // namespace
