// Hand-overs through the runner's loop with test programs: built-in ones registered here
// and the outside program CHANGER.
#include "shared/program_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "block_fixture.h"
#include "platform/errors.h"
#include "platform/machine.h"

namespace ds {
namespace {

namespace fs = std::filesystem;

// Caller and Other are plain functions without access to the fixture, so they record here. The
// state outlives a test and has to be reset before each chain that reads it. The entries of seen
// are copies, so later changes to the live block do not reach them.
struct Trace {
  static inline int calls = 0;
  static inline std::vector<SharedBlock> seen;
  static inline std::vector<std::string> order;
};

// First run: note the block, then hand over to the program named in LAYERNAME. Second
// run: note the block and end with 7.
int Caller(platform::Machine& m, SharedBlock& b) {
  Trace::order.push_back("CALLER");
  Trace::seen.push_back(b);
  // The count goes up before control leaves, so the run that follows the hand-over finds 1 and
  // ends the chain with 7.
  if (Trace::calls++ == 0) m.programs().Start(b.LAYERNAME);
  return 7;
}

int Other(platform::Machine& m, SharedBlock& b) {
  Trace::order.push_back("OTHER");
  b.PEN = 12;
  m.programs().Start("CALLER");
}

class ProgramChain : public testing::Test {
 protected:
  void SetUp() override {
    Trace::calls = 0;
    Trace::seen.clear();
    Trace::order.clear();
    dir_ = fs::path(testing::TempDir()) /
           ("chain_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::ofstream(dir_ / "keys");
    platform::Settings s;
    s.backend = platform::Settings::Backend::kHeadless;
    s.keys = dir_ / "keys";
    s.out = dir_;
    s.drives['C'] = dir_;
    s.program_path = {DS_OUTSIDE_DIR};
    machine_ = platform::Machine::Create(s);
    registry_.Register("CALLER", Caller);
    registry_.Register("OTHER", Other);
    block_ = test::DistinctiveBlock();
  }
  void TearDown() override {
    // The machine goes first, because its key file and output folder lie in the directory removed
    // next.
    machine_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<platform::Machine> machine_;
  ProgramRegistry registry_;
  SharedBlock block_;
};

TEST_F(ProgramChain, BuiltInHandOverKeepsTheSameBlock) {
  block_.LAYERNAME = "OTHER";
  const ChainEnd end = RunChain(*machine_, block_, registry_, "CALLER");
  EXPECT_EQ(end.exit_code, 7);
  EXPECT_FALSE(end.power_off);
  EXPECT_EQ(Trace::order, (std::vector<std::string>{"CALLER", "OTHER", "CALLER"}));
  // Starting from the first snapshot makes the comparison cover the fields that nobody assigned.
  SharedBlock want = Trace::seen[0];
  want.PEN = 12;
  EXPECT_EQ(Trace::seen[1], want);
  EXPECT_EQ(block_, want);
}

// CMD has to name CALLER, since CHANGER otherwise asks for MAIN, which this registry does not
// hold. The six expected changes mirror the assignments in changer.cpp and must be kept in step
// with them.
TEST_F(ProgramChain, OutsideProgramChangesOnlyWhatItAssigns) {
  block_.LAYERNAME = "CHANGER";
  block_.CMD = "NEXT:CALLER";
  RunChain(*machine_, block_, registry_, "CALLER");
  ASSERT_EQ(Trace::seen.size(), 2u);
  SharedBlock want = Trace::seen[0];
  want.XMIN = 42.5f;
  want.CMD = "CHANGED";
  want.X[1] = 3.25f;
  want.SY[2] = -7;
  want.PlotText(47) = "outside";
  want.RESUMESEL = 6;
  EXPECT_EQ(Trace::seen[1], want);
}

// FAIL exits with 3 and leaves the file alone, while GARBAGE exits with 0 and leaves four bytes,
// so the second can only be noticed by reading the block back. SetUp runs once for both rounds,
// hence the reset inside the loop.
TEST_F(ProgramChain, FailedOrBrokenOutsideRunLeavesTheBlockAndReturnsToTheCaller) {
  for (const char* how : {"FAIL", "GARBAGE"}) {
    Trace::calls = 0;
    Trace::seen.clear();
    block_.LAYERNAME = "CHANGER";
    block_.CMD = how;
    const ChainEnd end = RunChain(*machine_, block_, registry_, "CALLER");
    EXPECT_EQ(end.exit_code, 7) << how;
    ASSERT_EQ(Trace::seen.size(), 2u) << how;
    EXPECT_EQ(Trace::seen[1], Trace::seen[0]) << how;
  }
}

// MAIN as registered here: the first run hands over to the program named in LAYERNAME,
// the second ends with 7.
int Main(platform::Machine& m, SharedBlock& b) {
  Trace::order.push_back("MAIN");
  Trace::seen.push_back(b);
  if (Trace::calls++ == 0) m.programs().Start(b.LAYERNAME);
  return 7;
}

// An outside program that names itself next, for good: the chain refuses the start past
// the bound with error 7 and goes back to MAIN, with the block of the last run that ended.
TEST_F(ProgramChain, AProgramThatNamesItselfNextIsRefusedAfterTheBound) {
  registry_.Register("MAIN", Main);
  block_.LAYERNAME = "CHANGER";
  block_.CMD = "AGAIN";
  block_.X.at(2) = 0;
  testing::internal::CaptureStderr();
  const ChainEnd end = RunChain(*machine_, block_, registry_, "MAIN");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(end.exit_code, 7);
  EXPECT_EQ(Trace::order, (std::vector<std::string>{"MAIN", "MAIN"}));
  ASSERT_EQ(Trace::seen.size(), 2u);
  EXPECT_EQ(Trace::seen[1].X.at(2), static_cast<Single>(kMaxStartsWithoutMain));
  EXPECT_NE(err.find("CHANGER could not be started (error 7): it was started 8 times without "
                     "MAIN running in between"),
            std::string::npos)
      << err;
}

// Caller does not catch the error that Start raises, so it travels out through RunChain to this
// test.
TEST_F(ProgramChain, MissingProgramRaisesFileNotFoundInTheCaller) {
  block_.LAYERNAME = "NOSUCHPROG";
  try {
    RunChain(*machine_, block_, registry_, "CALLER");
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

}  // namespace
}  // namespace ds
