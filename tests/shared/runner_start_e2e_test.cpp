// Starting programs through the runner by name: a name that no program answers to must
// end at once with error 53, whatever the build's bin folder and the program path hold,
// and a chain of starts through outside programs must not nest without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "built_ins.h"
#include "platform/programs.h"
#include "shared/program_chain.h"
#include "support/bounded_run.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
using ds::test::ShellQuote;

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

class RunnerStart : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           ("runner_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "path");
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "keys");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The headless machine on an empty key script: a program that starts ends at once.
  std::string Env() const {
    return "cd " + ShellQuote(dir_.string()) +
           " && env -u DS_CONFIG -u DS_PLATFORM_FILE -u DS_BLOCK " +
           "-u DS_NESTING HOME=" + ShellQuote(dir_.string()) +
           " XDG_CONFIG_HOME=" + ShellQuote((dir_ / "config").string()) +
           " DS_MACHINE=headless DS_KEYS=" + ShellQuote((dir_ / "keys").string()) +
           " DS_OUT=" + ShellQuote(dir_.string()) +
           " DS_DATA=" + ShellQuote((dir_ / "data").string()) +
           " DS_PROGRAM_PATH=" + ShellQuote((dir_ / "path").string()) + " ";
  }

  static fs::path Runner() { return fs::path(DS_BIN_DIR) / "draftstation"; }

  // An outside program NAME in the program path that notes each start in starts.log as
  // `note` and then does `then`. It stops by itself far past any bound, so that a runner
  // without one cannot go on for good.
  void WriteLoggingProgram(const std::string& name, const std::string& note,
                           const std::string& then) const {
    const std::string log = ShellQuote((dir_ / "starts.log").string());
    const fs::path program = dir_ / "path" / name;
    std::ofstream(program) << "#!/bin/sh\n"
                           << "echo " << note << " >> " << log << "\n"
                           << "[ \"$(wc -l < " << log << ")\" -gt 40 ] && exit 3\n"
                           << then << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  // The lines starts.log holds, one a start.
  std::vector<std::string> Starts() const {
    std::ifstream in(dir_ / "starts.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

// The names the runner is linked under in bin that no built-in program answers to.
std::vector<std::string> NamesWithoutAProgram() {
  const std::vector<std::string> registered = ds::BuiltInPrograms().Names();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(DS_BIN_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "draftstation" || !SameFile(entry.path(), fs::path(DS_BIN_DIR) / "draftstation"))
      continue;
    if (std::find(registered.begin(), registered.end(), name) == registered.end())
      names.push_back(name);
  }
  return names;
}

TEST_F(RunnerStart, EveryNameWithoutAProgramEndsAtOnceWithError53) {
  std::vector<std::string> names = NamesWithoutAProgram();
  // Started by the runner with the name given: found nowhere but as links to the runner.
  std::vector<std::string> by_argument = names;
  by_argument.push_back("HUSK");  // a name of the system the runner has no program for
  for (const std::string& name : by_argument) fs::create_symlink(Runner(), dir_ / "path" / name);

  struct Start {
    std::string label;
    std::string command;
  };
  std::vector<Start> starts;
  for (const std::string& name : names)
    starts.push_back({"bin/" + name, ShellQuote((fs::path(DS_BIN_DIR) / name).string())});
  for (const std::string& name : by_argument)
    starts.push_back({"draftstation " + name, ShellQuote(Runner().string()) + " " + name});

  for (const Start& s : starts) {
    const ds::test::BoundedResult r = ds::test::RunBounded(Env() + s.command, 30);
    EXPECT_FALSE(r.timed_out) << s.label;
    EXPECT_EQ(r.exit_code, 1) << s.label << "\n" << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("error 53"), std::string::npos) << s.label << "\n"
                                                                 << r.stderr_text;
  }
}

TEST_F(RunnerStart, ANameWithoutAProgramAskedForNextStartsMainInstead) {
  std::vector<std::string> names = NamesWithoutAProgram();
  names.push_back("HUSK");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::create_symlink(Runner(), dir_ / "path" / name);
    // An outside program that hands over to the name when it ends.
    const fs::path next = dir_ / "path" / "NEXTPROG";
    std::ofstream(next) << "#!/bin/sh\necho " << name << " > \"$DS_NEXT\"\n";
    fs::permissions(next, fs::perms::owner_all);
    const ds::test::BoundedResult r =
        ds::test::RunBounded(Env() + ShellQuote(Runner().string()) + " NEXTPROG", 30);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("cannot start " + name + " (error 53); starting MAIN"),
              std::string::npos)
        << r.stderr_text;
    fs::remove(next);
  }
}

TEST_F(RunnerStart, ALoopThroughAnOutsideProgramStopsAtTheNestingLimit) {
  // Starts the runner on itself again.
  WriteLoggingProgram("LOOP", "\"$DS_NESTING\"", "exec " + ShellQuote(Runner().string()) + " LOOP");

  const ds::test::BoundedResult r =
      ds::test::RunBounded(Env() + ShellQuote(Runner().string()) + " LOOP", 60);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  std::vector<std::string> want;
  for (int d = 1; d <= ds::platform::Programs::kMaxNesting; ++d) want.push_back(std::to_string(d));
  EXPECT_EQ(Starts(), want);
  EXPECT_NE(r.stderr_text.find("LOOP could not be started (error 7)"), std::string::npos)
      << r.stderr_text;
}

TEST_F(RunnerStart, AProgramThatNamesItselfNextStopsAtTheBound) {
  // Hands over to itself each time it ends.
  WriteLoggingProgram("SELF", "run", "echo self > \"$DS_NEXT\"");

  const ds::test::BoundedResult r =
      ds::test::RunBounded(Env() + ShellQuote(Runner().string()) + " SELF", 60);
  ASSERT_FALSE(r.timed_out);
  // MAIN runs after the refusal and ends with the empty key script.
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(static_cast<int>(Starts().size()), ds::kMaxStartsWithoutMain);
  EXPECT_NE(r.stderr_text.find("SELF could not be started (error 7): it was started 8 times "
                               "without MAIN running in between"),
            std::string::npos)
      << r.stderr_text;
}

}  // namespace
