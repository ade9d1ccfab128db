#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("ds_programs_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "path1");
    fs::create_directories(root_ / "bin");
    settings_.program_path = {root_ / "path1"};
    settings_.bin = root_ / "bin";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Script(const fs::path& dir, const std::string& name, const std::string& body,
                  fs::perms perms = fs::perms::owner_all) {
    const fs::path p = dir / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, perms);
    return p;
  }

  fs::path root_;
  Settings settings_;
};

TEST_F(ProgramsTest, BuiltInNamesMatchInAnyCase) {
  Programs p(settings_);
  p.RegisterBuiltIn("Main");
  EXPECT_TRUE(p.IsBuiltIn("MAIN"));
  EXPECT_TRUE(p.IsBuiltIn("main"));
  EXPECT_FALSE(p.IsBuiltIn("TRACER"));
  try {
    p.Start("main");
    ADD_FAILURE();
  } catch (const HandOver& h) {
    EXPECT_EQ(h.name, "MAIN");
    EXPECT_TRUE(h.outside.empty());
  }
}

TEST_F(ProgramsTest, FindOutsideSearchesThePathThenBinOnlyForExecutableFiles) {
  const fs::path in_bin = Script(root_ / "bin", "arrows", "exit 0");
  Script(root_ / "path1", "HUSK", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root_ / "path1" / "LAYER");
  const fs::path in_path = Script(root_ / "path1", "Tally", "exit 0");
  Script(root_ / "bin", "TALLY", "exit 0");
  Programs p(settings_);
  EXPECT_EQ(p.FindOutside("ARROWS"), in_bin);
  EXPECT_EQ(p.FindOutside("tally"), in_path);   // the program path comes first
  EXPECT_TRUE(p.FindOutside("HUSK").empty());   // not executable
  EXPECT_TRUE(p.FindOutside("LAYER").empty());  // a folder
  EXPECT_TRUE(p.FindOutside("../bin/arrows").empty());
  EXPECT_TRUE(p.FindOutside("").empty());
}

TEST_F(ProgramsTest, StartHandsOverOrRaisesError53) {
  const fs::path exe = Script(root_ / "bin", "BENDER", "exit 0");
  Programs p(settings_);
  try {
    p.Start("bender");
    ADD_FAILURE();
  } catch (const HandOver& h) {
    EXPECT_EQ(h.name, "BENDER");
    EXPECT_EQ(h.outside, exe);
  }
  try {
    p.Start("STIPPLE");
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

TEST_F(ProgramsTest, RunOutsidePassesTheBlockAndReadsTheNextProgram) {
  const fs::path exe = Script(root_ / "bin", "AREA",
                              "echo \"$DS_BLOCK\" > \"$(dirname \"$DS_NEXT\")/seen\"\n"
                              "echo ' layer ' > \"$DS_NEXT\"\nexit 3");
  Programs p(settings_);
  const OutsideResult r = p.RunOutside(exe, root_ / "block.bin");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.next, "LAYER");
  std::ifstream seen(p.PrivateDir() / "seen");
  std::string block;
  std::getline(seen, block);
  EXPECT_EQ(block, (root_ / "block.bin").string());
}

TEST_F(ProgramsTest, RunOutsideDefaultsToMainAndReportsAMissingProgram) {
  const fs::path exe = Script(root_ / "bin", "HELP", "exit 0");
  Programs p(settings_);
  const OutsideResult r = p.RunOutside(exe, root_ / "block.bin");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.next, "MAIN");
  try {
    p.RunOutside(root_ / "bin" / "GONE", root_ / "block.bin");
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

TEST_F(ProgramsTest, PrivateDirIsOwnerOnlyAndGoesWithTheObject) {
  fs::path dir;
  {
    Programs p(settings_);
    dir = p.PrivateDir();
    EXPECT_EQ(&p.PrivateDir(), &p.PrivateDir());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(dir / "block.bin") << "x";
  }
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace ds::platform
