/*
 * Checks how program names are looked up, handed over and run as child processes. The fixture
 * builds a temporary tree with a program path and a bin folder, and small shell scripts written
 * there act as the outside programs. Start reports its outcome by throwing: HandOver carries the
 * name and, for an outside program, its path, while RunError means nothing was found. RunOutside
 * talks to the child through environment variables and a file in which the child may name the next
 * program.
 */
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so tests running at the same time in separate
    // processes don't share a tree.
    root_ = fs::path(::testing::TempDir()) /
            ("ds_programs_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted run may have left, since TearDown would not have run then.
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
    // The stream is a temporary, closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing.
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
    // Start has to leave by an exception, so reaching the next line is itself the failure.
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
  // This name matches the request's capitals no better than the one on the path should need:
  // folder order decides, not spelling.
  Script(root_ / "bin", "TALLY", "exit 0");
  Programs p(settings_);
  EXPECT_EQ(p.FindOutside("ARROWS"), in_bin);
  EXPECT_EQ(p.FindOutside("tally"), in_path);   // the program path comes first
  EXPECT_TRUE(p.FindOutside("HUSK").empty());   // not executable
  EXPECT_TRUE(p.FindOutside("LAYER").empty());  // a folder
  // Seen from path1 this would lead to a script that does exist, so an empty result shows that a
  // name with folder parts is not followed.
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
  // The script stores the block path it was given beside the DS_NEXT file, which puts it in the
  // private folder where the test reads it. Its answer ' layer ' must come back trimmed and in
  // capitals, and exit code 3 is passed on as a result, not raised as an error.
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
  // This script writes nothing to DS_NEXT, which is what makes MAIN the next program.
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

TEST_F(ProgramsTest, OwnExecutableIsNeverAnOutsideProgram) {
  // The link target is the running test binary itself, so links to it in the program folders must
  // be skipped by the search.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  fs::create_symlink(self, root_ / "path1" / "TRACER");
  fs::create_symlink(self, root_ / "bin" / "TRACER");
  fs::create_symlink(self, root_ / "path1" / "LAYER");
  const fs::path other = Script(root_ / "bin", "LAYER", "exit 0");
  Programs p(settings_);
  EXPECT_TRUE(p.FindOutside("TRACER").empty());
  EXPECT_EQ(p.FindOutside("layer"), other);  // the search goes on past the link to itself
  try {
    p.Start("tracer");
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

// Sets DS_NESTING for one test and puts the old value back.
class NestingEnv {
 public:
  // A null value means unset. The old value is copied before the change because setenv and
  // unsetenv may invalidate the pointer from getenv.
  explicit NestingEnv(const char* value) {
    if (const char* old = std::getenv("DS_NESTING")) old_ = old;
    if (value)
      ::setenv("DS_NESTING", value, 1);
    else
      ::unsetenv("DS_NESTING");
  }
  ~NestingEnv() {
    if (old_)
      ::setenv("DS_NESTING", old_->c_str(), 1);
    else
      ::unsetenv("DS_NESTING");
  }

 private:
  // Empty when the variable was not set, which is different from set to an empty text.
  std::optional<std::string> old_;
};

TEST_F(ProgramsTest, RunOutsideHandsTheDepthDownAndRefusesPastTheLimit) {
  const std::string deepest = std::to_string(Programs::kMaxNesting - 1);
  const std::string limit = std::to_string(Programs::kMaxNesting);
  struct Case {
    const char* inherited;   // nullptr: unset
    std::string child_sees;  // empty: refused, not started
  };
  // Unset and empty count as depth 0, so the child sees 1. One below the limit is the last depth
  // accepted, and its child sees the limit itself. Malformed or negative depths are refused, not
  // read as 0.
  const Case cases[] = {
      {nullptr, "1"},      {"", "1"},  {"3", "4"}, {deepest.c_str(), limit},
      {limit.c_str(), ""}, {"99", ""}, {"-1", ""}, {"2x", ""},
  };
  for (const Case& c : cases) {
    const std::string label = c.inherited ? c.inherited : "(unset)";
    NestingEnv env(c.inherited);
    const fs::path seen = root_ / "seen";
    // Without this, the file from an earlier case would look as if a refused program had been
    // started.
    fs::remove(seen);
    const fs::path exe =
        Script(root_ / "bin", "AREA", "echo \"$DS_NESTING\" > '" + seen.string() + "'");
    Programs p(settings_);
    if (c.child_sees.empty()) {
      try {
        p.RunOutside(exe, root_ / "block.bin");
        ADD_FAILURE() << label;
      } catch (const RunError& e) {
        EXPECT_EQ(e.number(), 7) << label;
        EXPECT_NE(std::string(e.what()).find("nested"), std::string::npos) << e.what();
      }
      EXPECT_FALSE(fs::exists(seen)) << label;
    } else {
      EXPECT_EQ(p.RunOutside(exe, root_ / "block.bin").exit_code, 0) << label;
      std::ifstream in(seen);
      std::string got;
      std::getline(in, got);
      EXPECT_EQ(got, c.child_sees) << label;
    }
  }
}

TEST_F(ProgramsTest, PrivateDirIsOwnerOnlyAndGoesWithTheObject) {
  fs::path dir;
  {
    Programs p(settings_);
    // Takes a copy of the path, because it is checked after p has been destroyed.
    dir = p.PrivateDir();
    // Two calls give the same object, so the folder's path stays the same for the lifetime of p.
    EXPECT_EQ(&p.PrivateDir(), &p.PrivateDir());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Leaves a file inside, so that the removal has to cope with a folder that isn't empty.
    std::ofstream(dir / "block.bin") << "x";
  }
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace ds::platform
