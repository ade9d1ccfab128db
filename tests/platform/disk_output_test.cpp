/*
 * Drives the writers that OpenDiskOutput returns against a temporary host folder and checks what
 * stands there before and after they finish. Text goes to a temporary file beside the target,
 * Close puts it in the target's place, and Abandon or destruction without Close leaves the old
 * contents. The tests compare the folder through Read and Entries, so a leftover temporary file
 * shows up as an extra name.
 */
#include "platform/disk_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_error.h"
#include "support/temp_folder.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

class DiskOutputTest : public ::testing::Test {
 protected:
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Sorted, because a directory iterator promises no order and the tests compare whole lists.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path File(const std::string& name) const { return folder_.path() / name; }

  test::TempFolder folder_{"ds-disk-output"};
};

TEST_F(DiskOutputTest, TheOldFileStandsUntilCloseCommitsTheNewOne) {
  std::ofstream(File("DRAW.DAT")) << "old";
  ::chmod(File("DRAW.DAT").c_str(), 0640);
  auto out = OpenDiskOutput(File("DRAW.DAT"), false);
  out->Write("new");
  // Beside it, one temporary of the rule's name.
  const std::vector<std::string> during = Entries();
  ASSERT_EQ(during.size(), 2u);
  // Searching backwards from position 0 can match at the start alone, so this tests a prefix. The
  // dot sorts before D, which puts the temporary name at index 0.
  EXPECT_EQ(during[0].rfind(".~DRAW.DAT.", 0), 0u) << during[0];
  EXPECT_EQ(Read(File("DRAW.DAT")), "old");
  out->Close();
  EXPECT_EQ(Read(File("DRAW.DAT")), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"DRAW.DAT"});
  EXPECT_EQ(fs::status(File("DRAW.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(out->HostFile(), File("DRAW.DAT"));
}

TEST_F(DiskOutputTest, AbandonOrTheEndWithoutCloseKeepsTheOldFile) {
  std::ofstream(File("DRAW.DAT")) << "old";
  {
    auto out = OpenDiskOutput(File("DRAW.DAT"), false);
    out->Write("half");
    out->Abandon();
  }
  { OpenDiskOutput(File("DRAW.DAT"), false)->Write("dropped"); }
  EXPECT_EQ(Read(File("DRAW.DAT")), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"DRAW.DAT"});
}

TEST_F(DiskOutputTest, AppendKeepsTheOldContentsWithoutTheirEndMark) {
  // Both end marks have to go: were one kept, it would stand between the old line and the appended
  // one.
  std::ofstream(File("LOG.TXT")) << "one\r\n\x1a\x1a";
  auto out = OpenDiskOutput(File("LOG.TXT"), true);
  out->Write("two\r\n");
  out->Close();
  EXPECT_EQ(Read(File("LOG.TXT")), "one\r\ntwo\r\n");
  // Appending to a file that is not there makes it.
  auto fresh = OpenDiskOutput(File("NEW.TXT"), true);
  fresh->Write("x");
  fresh->Close();
  EXPECT_EQ(Read(File("NEW.TXT")), "x");
}

TEST_F(DiskOutputTest, AFolderOrAMissingFolderIsRefusedAndReadingIsBadFileMode) {
  fs::create_directory(File("PLOTS"));
  EXPECT_EQ(test::ErrorOf([&] { OpenDiskOutput(File("PLOTS"), false); }), 75);
  // Files resolves the drive's folders first; here the host says the file cannot be made.
  EXPECT_EQ(test::ErrorOf([&] { OpenDiskOutput(File("none") / "A.DAT", false); }), 53);
  auto out = OpenDiskOutput(File("A.DAT"), false);
  // An open output answers 54 to a read; after Close a Write gives 52, so a closed writer takes no
  // more text.
  EXPECT_EQ(test::ErrorOf([&] { out->Get(); }), 54);
  out->Close();
  EXPECT_EQ(test::ErrorOf([&] { out->Write("late"); }), 52);
}

}  // namespace
}  // namespace ds::platform
