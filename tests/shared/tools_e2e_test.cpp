// blocktool and the runner as executables, the way scripts and the other tests use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shared/block_file.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Gives each test a folder of its own, named after the process and the test so that parallel runs
// do not collide. Commands run inside it, which is why the tests can use bare names such as b.bin.
class Tools : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           ("tools_" + std::to_string(::getpid()) + "_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell command with a clean configuration; returns the exit status.
  int Run(const std::string& cmd, const std::string& stdin_text = "") {
    // Standard input always comes from this file, so a command given no text reads an end of file
    // instead of waiting on a terminal.
    std::ofstream(dir_ / "in") << stdin_text;
    // Since cmd follows env directly, it may begin with further NAME=value settings, as the runner
    // tests do. Each run overwrites out and err, so a message must be read before the next Run.
    const std::string line = "cd '" + dir_.string() + "' && env -u DS_CONFIG HOME='" +
                             dir_.string() + "' " + cmd + " < in > out 2> err";
    const int rc = std::system(line.c_str());
    // std::system returns a wait status, not the exit code; -1 stands for a shell that did not end
    // normally.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // A file that cannot be opened reads as empty text.
  std::string Read(const std::string& name) {
    std::stringstream s;
    s << std::ifstream(dir_ / name).rdbuf();
    return s.str();
  }
  std::string Tool(const std::string& name) {
    return "'" + (fs::path(DS_BIN_DIR) / name).string() + "'";
  }

  fs::path dir_;
};

TEST_F(Tools, NewThenDumpShowsABenderBlock) {
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin"), 0) << Read("err");
  ASSERT_EQ(Run(Tool("blocktool") + " dump b.bin"), 0) << Read("err");
  const json j = json::parse(Read("out"));
  EXPECT_EQ(j["RESUMESEL"], 9.0);
  EXPECT_EQ(j["SCRMODE"], 9);
  EXPECT_EQ(j["MAXPTS"], 16000.0);
  EXPECT_EQ(j["PLOTTXT"][4], "HPGL");
  EXPECT_EQ(j["X"].size(), 8u);  // M = 0: indices 0..7
}

// One file changes two separate things: the plotter name in PLOTTXT, HPGL by default, and the
// screen height that follows from the mode.
TEST_F(Tools, NewTakesTheConfigurationFile) {
  std::ofstream(dir_ / "c.toml") << "plotter = \"dmpl\"\nscreen_mode = 2\n";
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin --config c.toml"), 0) << Read("err");
  ASSERT_EQ(Run(Tool("blocktool") + " dump b.bin"), 0);
  const json j = json::parse(Read("out"));
  EXPECT_EQ(j["PLOTTXT"][4], "DMPL");
  EXPECT_EQ(j["SCRH"], 198);
}

TEST_F(Tools, SetMergesAndWritesBack) {
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin"), 0);
  ASSERT_EQ(Run(Tool("blocktool") + " set b.bin", R"({"XMIN": 2.5, "M": 2, "X": [1, 2, 3]})"), 0)
      << Read("err");
  // Read from the file rather than dumped, because a dump with M = 2 would show only 10 of the
  // 16000 + 8 entries.
  const ds::SharedBlock b = ds::ReadBlockFile(dir_ / "b.bin");
  EXPECT_EQ(b.XMIN, 2.5f);
  EXPECT_EQ(b.M, 2.0f);
  EXPECT_EQ(b.X[2], 3.0f);
  EXPECT_EQ(b.X.size(), 16008u);
}

// The two points stored first give the later refusals something to protect: capacity 1 is below M
// = 2, and 32760 is one past the largest capacity allowed. Reading the file again afterwards shows
// that 32000 survived both.
TEST_F(Tools, SetChangesTheCapacityAndKeepsTheDrawing) {
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin"), 0);
  ASSERT_EQ(Run(Tool("blocktool") + " set b.bin", R"({"M": 2, "X": [0, 1.5, 2.5]})"), 0);
  ASSERT_EQ(Run(Tool("blocktool") + " set b.bin", R"({"MAXPTS": 32000})"), 0) << Read("err");
  ds::SharedBlock b = ds::ReadBlockFile(dir_ / "b.bin");
  EXPECT_EQ(b.MAXPTS, 32000.0f);
  EXPECT_EQ(b.X.size(), 32008u);
  EXPECT_EQ(b.SY.size(), 32008u);
  EXPECT_EQ(b.X[2], 2.5f);
  EXPECT_NE(Run(Tool("blocktool") + " set b.bin", R"({"MAXPTS": 1})"), 0);
  EXPECT_NE(Read("err").find("below the 2 points"), std::string::npos) << Read("err");
  EXPECT_NE(Run(Tool("blocktool") + " set b.bin", R"({"MAXPTS": 32760})"), 0);
  b = ds::ReadBlockFile(dir_ / "b.bin");
  EXPECT_EQ(b.MAXPTS, 32000.0f);  // a refused change leaves the file as it was
}

// The command runs in the test's folder, input is its standard input, and message need only be a
// part of the error output.
struct Failure {
  const char* name;
  const char* command;  // %B is the blocktool
  const char* input;
  const char* message;
};

// Tools is already a Test, so only the parameter interface is added; TestWithParam would bring in
// a second Test base.
class ToolFailures : public Tools, public testing::WithParamInterface<Failure> {};

TEST_P(ToolFailures, SayWhyAndLeaveTheFile) {
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin"), 0);
  const auto before = Read("b.bin");
  // A full block with 16008 entries in X is far longer than 100 bytes, so this cut leaves a file
  // that breaks off early.
  std::ofstream(dir_ / "short.bin", std::ios::binary) << before.substr(0, 100);
  std::ofstream(dir_ / "big.toml") << "max_points = 40000\n";
  std::string cmd = GetParam().command;
  // Each command must contain %B, because replace throws when find gives npos.
  cmd.replace(cmd.find("%B"), 2, Tool("blocktool"));
  EXPECT_NE(Run(cmd, GetParam().input), 0);
  EXPECT_NE(Read("err").find(GetParam().message), std::string::npos) << Read("err");
  EXPECT_EQ(Read("b.bin"), before);
}

// M = 16001 is a valid number on its own and fails only against the default capacity of 16000, so
// that case tests the check between fields.
INSTANTIATE_TEST_SUITE_P(Cases, ToolFailures,
                         testing::Values(Failure{"UnknownField", "%B set b.bin", R"({"XMINN": 1})",
                                                 "XMINN: no such field"},
                                         Failure{"Inconsistent", "%B set b.bin", R"({"M": 16001})",
                                                 "M: 16001"},
                                         Failure{"NotJson", "%B set b.bin", "{", "not JSON"},
                                         Failure{"Truncated", "%B dump short.bin", "", "truncated"},
                                         Failure{"TooManyPoints", "%B new c.bin --config big.toml",
                                                 "", "max_points: 40000"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The runner started as an outside program's caller: CHANGER runs first, its changes come
// back in the block file, then MAIN runs until the empty key script ends.
TEST_F(Tools, RunnerTakesBackWhatTheOutsideProgramLeft) {
  ASSERT_EQ(Run(Tool("blocktool") + " new b.bin"), 0);
  std::ofstream(dir_ / "keys");
  fs::create_directories(dir_ / "data");
  const std::string env =
      "DS_BLOCK=b.bin DS_MACHINE=headless DS_KEYS=keys DS_OUT=. DS_DATA=data "
      "DS_PROGRAM_PATH='" +
      std::string(DS_OUTSIDE_DIR) + "' ";
  // The exit status is not tested, only printed when XMIN is wrong; what counts is the block file
  // left behind.
  const int rc = Run(env + Tool("draftstation") + " CHANGER");
  const ds::SharedBlock b = ds::ReadBlockFile(dir_ / "b.bin");
  EXPECT_EQ(b.XMIN, 42.5f) << "exit " << rc << ": " << Read("err");
  EXPECT_EQ(b.X[1], 3.25f);
  EXPECT_EQ(b.PlotText(47), "outside");
  EXPECT_EQ(b.MAXPTS, 16000.0f);
}

// A broken file after a hand-over sends the chain back to the caller's block, but here it is the
// starting block, so the runner has nothing to return to and ends with 2.
TEST_F(Tools, RunnerRefusesABadBlockFile) {
  std::ofstream(dir_ / "bad.bin") << "DSBK";
  EXPECT_EQ(Run("DS_BLOCK=bad.bin DS_MACHINE=headless " + Tool("MAIN")), 2);
  EXPECT_NE(Read("err").find("truncated"), std::string::npos) << Read("err");
}

}  // namespace
