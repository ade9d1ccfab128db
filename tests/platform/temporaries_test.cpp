// The sweep of temporary files that killed writers leave in the drive folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host_files.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

class Temporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ds-temps-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c");
    settings_.drives['C'] = root_ / "c";
    settings_.lpt1 = (root_ / "lpt1.prn").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Temps() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_ / "c")) {
      const std::string name = e.path().filename();
      if (name.rfind(".~", 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path C(const std::string& name) const { return root_ / "c" / name; }
  void Touch(const std::string& name) const { std::ofstream(C(name)) << "x"; }

  fs::path root_;
  Settings settings_;
};

// A pid that no process has: a child that has exited and been reaped.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

void SetOld(const fs::path& p) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
}

TEST_F(Temporaries, OnlyTemporariesOfGoneWritersAreSwept) {
  const std::string dead = std::to_string(DeadPid());
  const std::string self = std::to_string(::getpid());
  const std::string parent = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool swept;
    bool old = false;  // last written long before any running process started
  };
  const std::vector<Case> cases = {
      {".~DRAW.DAT." + dead + ".1", true},
      {".~A.B.C." + dead + ".12", true},
      {".~PLOT.PLT." + self + ".3", true},         // an earlier process had this pid
      {".~OLD.DAT." + parent + ".1", true, true},  // so had the parent's, before it began
      {".~NEW.DAT." + parent + ".1", false},       // maybe the parent's own write
      {".~DRAW.DAT." + dead, false},
      {".~DRAW.DAT." + dead + ".x", false},
      {".~DRAW.DAT.1x." + dead, false},
      {".~." + dead + ".1", false},
      {"~DRAW.DAT." + dead + ".1", false},
      {".DRAW.DAT." + dead + ".1", false},
      {"DRAW.DAT", false},
      {".~notes", false},
  };
  for (const Case& c : cases) {
    Touch(c.name);
    if (c.old) SetOld(C(c.name));
  }
  fs::create_directory(C(".~DIR.DAT." + dead + ".2"));
  fs::create_symlink(root_ / "elsewhere", C(".~LINK.DAT." + dead + ".1"));
  std::ofstream(root_ / "elsewhere") << "kept";

  Files files(settings_);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(C(c.name)), c.swept) << c.name;
  EXPECT_TRUE(fs::is_directory(C(".~DIR.DAT." + dead + ".2")));
  EXPECT_TRUE(fs::is_symlink(C(".~LINK.DAT." + dead + ".1")));
  EXPECT_TRUE(fs::exists(root_ / "elsewhere"));
}

// A writer in a child process: opens DRAW.DAT for output and writes `lines` numbered
// lines in rounds, for ever, or once and then waits on `hold` when given.
[[noreturn]] void Writer(const Settings& settings, int lines, int hold) {
  Files files(settings);
  for (int round = 0;; ++round) {
    files.Open(1, "DRAW.DAT", OpenMode::kOutput);
    for (int i = 0; i < lines; ++i) files.Print(1, std::to_string(round) + "," + std::to_string(i));
    files.Print(1, "END");
    if (hold >= 0) {
      char c = 0;
      (void)::write(hold, "r", 1);
      (void)::read(hold, &c, 1);
      ::_exit(0);
    }
    files.Close(1);
  }
}

TEST_F(Temporaries, ALivingWriterKeepsItsTemporaryUntilItIsKilled) {
  int pair[2];
  ASSERT_EQ(::pipe(pair), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pair[0]);
    Writer(settings_, 100, pair[1]);
  }
  ::close(pair[1]);
  char c = 0;
  ASSERT_EQ(::read(pair[0], &c, 1), 1);
  ASSERT_EQ(Temps().size(), 1u);
  { Files files(settings_); }
  EXPECT_EQ(Temps().size(), 1u);  // the writer is alive and holds it
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pair[0]);
  { Files files(settings_); }
  EXPECT_TRUE(Temps().empty());
  EXPECT_FALSE(fs::exists(C("DRAW.DAT")));
}

TEST_F(Temporaries, KillTrialsLeaveNoTemporaryAndNoTornFileAfterTheNextStart) {
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int left_behind = 0;
  constexpr int kTrials = 60;
  for (int trial = 0; trial < kTrials; ++trial) {
    const pid_t child = ::fork();
    if (child == 0) Writer(settings_, 3000, -1);
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    left_behind += Temps().empty() ? 0 : 1;
    { Files files(settings_); }
    EXPECT_TRUE(Temps().empty()) << "trial " << trial;
    if (fs::exists(C("DRAW.DAT"))) {
      std::ifstream in(C("DRAW.DAT"));
      std::string line, last;
      int count = 0;
      while (std::getline(in, line)) last = line, ++count;
      EXPECT_EQ(count, 3001) << "trial " << trial;
      EXPECT_EQ(last, "END\r") << "trial " << trial;
    }
  }
  // The trials must have caught writers in the middle of a write, or they prove nothing.
  EXPECT_GT(left_behind, kTrials / 4);
}

// What a killed program leaves in the drive folder: a DRAW.DAT being written, never closed.
void LeaveATemporary(const Settings& settings) {
  const pid_t child = ::fork();
  if (child == 0) {
    Files files(settings);
    files.Open(1, "DRAW.DAT", OpenMode::kOutput);
    files.Print(1, "1,2");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST_F(Temporaries, AWholeFileReplacementUsesTheRuleAndSweepsItsFolder) {
  LeaveATemporary(settings_);
  ASSERT_EQ(Temps().size(), 1u);
  const std::vector<std::uint8_t> bytes = {'o', 'k'};
  ReplaceHostFile(C("BLOCK.BIN"), bytes);
  EXPECT_TRUE(Temps().empty());
  EXPECT_EQ(ReadHostFile(C("BLOCK.BIN")), bytes);

  // Killed between writing its temporary and the rename, it leaves one of the rule's names,
  // which the next replacement in that folder sweeps.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("DS_TEST_FAULT", "REPLACE:KILL", 1);
    ReplaceHostFile(C("BLOCK.BIN"), std::vector<std::uint8_t>{'n', 'e', 'w'});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Temps().size(), 1u);
  EXPECT_EQ(Temps()[0].rfind(".~BLOCK.BIN." + std::to_string(child) + ".", 0), 0u) << Temps()[0];
  EXPECT_EQ(ReadHostFile(C("BLOCK.BIN")), bytes);
  ReplaceHostFile(C("OTHER.BIN"), bytes);
  EXPECT_TRUE(Temps().empty());
}

TEST_F(Temporaries, ScratchFoldersOfGoneMakersAreSweptAndLivingOnesKept) {
  const fs::path parent = root_ / "tmp";
  fs::create_directories(parent);
  fs::create_directory(parent / "kept");
  const pid_t child = ::fork();
  if (child == 0) {
    ScratchFolder left("dsconvert", parent);
    std::ofstream(left.path() / "IN.DAT") << "x";
    ::_exit(0);  // as if killed: no destructor runs
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  fs::path left;
  for (const auto& e : fs::directory_iterator(parent))
    if (e.path().filename().string().rfind(".~dsconvert." + std::to_string(child) + ".", 0) == 0)
      left = e.path();
  ASSERT_TRUE(fs::exists(left / "IN.DAT"));
  fs::path mine;
  {
    ScratchFolder a("dsconvert", parent);
    mine = a.path();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ((fs::status(mine).permissions() & fs::perms::all), fs::perms::owner_all);
    ScratchFolder b("dsconvert", parent);  // sweeps too, and keeps a's
    EXPECT_TRUE(fs::is_directory(mine));
    EXPECT_NE(b.path(), mine);
  }
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::is_directory(parent / "kept"));
}

}  // namespace
}  // namespace ds::platform
