/*
 * Exercises Files, the layer that gives numbered DOS-style files on top of host folders, and
 * checks results on the host side as well as the error numbers raised. The fixture builds a folder
 * per drive and a printer target in settings_, and the tests construct Files from it, open a
 * number, read or print, and close. Output reaches its final name at Close, so several tests look
 * at the host file both before and after that call. Conditions that need other mounts or another
 * user run in a child process, which reports back through its return code.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/errors.h"
#include "support/private_mounts.h"
#include "support/run_error.h"
#include "support/temp_folder.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ExpectChild;
using test::kRefused;
using test::MountReadOnly;
using test::MountSmallDisk;
using test::PrivateMounts;
using test::RunChild;

// Binary mode keeps CR LF and end marks as they are on disk. A file that cannot be opened reads as
// an empty string, so a comparison with expected text fails instead of stopping the test.
std::string ReadHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the data is there for the
// next line. An existing file is replaced.
void WriteHost(const fs::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary) << data;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempFolder("ds-files");
    // Opened up to other users, because the permission test switches its child to another user,
    // who still has to reach the folders below.
    fs::permissions(root_, fs::perms(0755));
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "b");
    settings_.drives['C'] = root_ / "c";
    settings_.drives['B'] = root_ / "b";
    // This folder is not created, which makes drive D a configured drive that is not ready, unlike
    // Z, which has no entry at all.
    settings_.drives['D'] = root_ / "not-there";
    settings_.lpt1 = (root_ / "lpt1.prn").string();
  }
  void TearDown() override { test::RemoveTempFolder(root_); }

  // Host file names in a folder, temporary ones included.
  std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  Settings settings_;
};

TEST_F(FilesTest, DrivesMapToFoldersAndMissingOnesAreNotReady) {
  Files files(settings_);
  EXPECT_EQ(files.HostPath("A.DAT"), root_ / "c" / "A.DAT");
  EXPECT_EQ(files.HostPath("c:A.DAT"), root_ / "c" / "A.DAT");
  EXPECT_EQ(files.HostPath("B:X.PIC"), root_ / "b" / "X.PIC");
  EXPECT_EQ(files.HostPath("C:\\A.DAT"), root_ / "c" / "A.DAT");
  EXPECT_EQ(ErrorOf([&] { files.HostPath("Z:A.DAT"); }), 71);
  EXPECT_EQ(ErrorOf([&] { files.HostPath("D:A.DAT"); }), 71);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, "D:A.DAT", OpenMode::kOutput); }), 71);
  // A missing folder on a ready drive gives 76, where a missing drive gives 71.
  EXPECT_EQ(ErrorOf([&] { files.HostPath("C:\\NOSUCH\\A.DAT"); }), 76);
  fs::create_directories(root_ / "c" / "sub");
  EXPECT_EQ(files.HostPath("C:\\SUB\\A.DAT"), root_ / "c" / "sub" / "A.DAT");
}

TEST_F(FilesTest, NamesFollowTheEightThreeRule) {
  Files files(settings_);
  // ErrorOf gives 0 when the call raises nothing, so 0 here means the name was accepted.
  for (const char* good : {"A", "A.B", "ABCDEFGH.DAT", "FREEZE12.DAT", "X_1-2.$$$", "a.dat"}) {
    EXPECT_EQ(ErrorOf([&] { files.HostPath(good); }), 0) << good;
  }
  for (const char* bad : {"", ".DAT", "ABCDEFGHI.DAT", "A.DATA", "A.B.C", "A B.DAT", "A+.DAT",
                          "A?.DAT", "C:", "A\"B", "A;B"}) {
    EXPECT_EQ(ErrorOf([&] { files.HostPath(bad); }), 64) << bad;
    EXPECT_EQ(ErrorOf([&] { files.Open(1, bad, OpenMode::kOutput); }), 64) << bad;
  }
}

TEST_F(FilesTest, ExistingFilesMatchAnyCaseNewOnesAreUpperCase) {
  WriteHost(root_ / "c" / "point.Dat", "1,2\r\n");
  Files files(settings_);
  EXPECT_EQ(files.HostPath("POINT.DAT"), root_ / "c" / "point.Dat");
  files.Open(1, "point.dat", OpenMode::kInput);
  EXPECT_EQ(files.InputNumber(1), 1.0f);
  files.Close(1);
  files.Open(2, "new.dat", OpenMode::kOutput);
  files.Close(2);
  EXPECT_TRUE(fs::exists(root_ / "c" / "NEW.DAT"));
  EXPECT_TRUE(files.Exists("New.Dat"));
  EXPECT_FALSE(files.Exists("OTHER.DAT"));
  // Exists answers false for a name that breaks the rule, where HostPath would raise 64.
  EXPECT_FALSE(files.Exists("BAD NAME"));
}

TEST_F(FilesTest, PrintWritesLinesEndedByCrLf) {
  Files files(settings_);
  files.Open(3, "OUT.DAT", OpenMode::kOutput);
  files.Print(3, " 2.5 ,-1");
  files.Print(3, "END,END");
  // The false argument leaves the line open, so the next Print continues it and the two calls make
  // the single line " 0 1".
  files.Print(3, " 0 ", false);
  files.Print(3, "1");
  // The four calls have produced 10 + 9 + 3 + 3 = 25 bytes and three line ends, so Loc counts
  // neither bytes nor lines.
  EXPECT_EQ(files.Loc(3), 1);
  files.Close(3);
  EXPECT_EQ(ReadHost(root_ / "c" / "OUT.DAT"), " 2.5 ,-1\r\nEND,END\r\n 0 1\r\n");
  EXPECT_FALSE(files.IsOpen(3));
}

// One read script per case: N reads a number, T a text field, L a whole line, E checks
// the end of the file.
struct ReadCase {
  const char* name;
  std::string content;
  std::string script;
  std::vector<std::string> expected;  // the read values as text ("E" gives 1/0)
};

// gtest finds this function through the argument's namespace and uses it to show a failing case by
// its name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FieldReading : public FilesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldReading, FollowsTheRuntimeRules) {
  const ReadCase& c = GetParam();
  WriteHost(root_ / "c" / "IN.DAT", c.content);
  Files files(settings_);
  files.Open(1, "IN.DAT", OpenMode::kInput);
  std::vector<std::string> got;
  for (char op : c.script) {
    if (op == 'N') {
      // Default stream formatting turns a whole number such as 1.0 into "1", which is how the
      // expected lists are written.
      std::ostringstream s;
      s << files.InputNumber(1);
      got.push_back(s.str());
    } else if (op == 'T') {
      got.push_back(files.InputText(1));
    } else if (op == 'L') {
      got.push_back(files.LineInput(1));
    } else {
      got.push_back(files.Eof(1) ? "1" : "0");
    }
  }
  EXPECT_EQ(got, c.expected);
}

// A comma, a blank or a line end closes a number, and blanks around a comma add no field: "4 , 5"
// gives 4 and 5. An empty line does count as a field, so "1", an empty line and "2" read as 1, 0,
// 2. After a closing quote the rest up to the comma is dropped, so "a,b" junk gives a,b. The
// explicit length 7 in the NUL case is needed because the string would otherwise end at the NUL.
// LINE INPUT cuts 300 characters into 255 and 45.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldReading,
    ::testing::Values(
        ReadCase{"PointLine", " 2.5 ,-1\r\n", "ENNE", {"0", "2.5", "-1", "1"}},
        ReadCase{"EndLineReadsAsZeros", "END,END\r\n 1\r\n", "NNN", {"0", "0", "1"}},
        ReadCase{"LimitsLineInZones",
                 " 0            10           0            7.5 \r\n",
                 "NNNNE",
                 {"0", "10", "0", "7.5", "1"}},
        ReadCase{"BlanksCommasLineEndsMixed",
                 "1 2,3\r\n4 , 5",
                 "NNNNNE",
                 {"1", "2", "3", "4", "5", "1"}},
        ReadCase{"LeadingLfNulAndBlanksSkipped", std::string("\n\0 \n7,8", 7), "NN", {"7", "8"}},
        ReadCase{"UnixLineEnds", "1,2\n3,4\n", "NNNNE", {"1", "2", "3", "4", "1"}},
        ReadCase{"EmptyLineIsAnEmptyField", "1\r\n\r\n2", "NNN", {"1", "0", "2"}},
        ReadCase{"NonNumericFieldIsItsVal", "abc,5x,6", "NNN", {"0", "5", "6"}},
        ReadCase{"QuotedTextKeepsCommas", "\"a,b\" junk,c\r\nx", "TTTE", {"a,b", "c", "x", "1"}},
        ReadCase{"TextTrimmedAtBothEnds", "  abc  ,def\r\n", "TT", {"abc", "def"}},
        ReadCase{"LayerRecord",
                 "1,1,\"C:\",\"LAYER1\"\r\n0,0,B:,TWO\r\n",
                 "NNTTNNTT",
                 {"1", "1", "C:", "LAYER1", "0", "0", "B:", "TWO"}},
        ReadCase{"LineInputUpToCrLf",
                 "line one\r\nline, two\r\n",
                 "LLE",
                 {"line one", "line, two", "1"}},
        ReadCase{"LineInputStopsAtEndMark", "a\x1A more", "LE", {"a", "1"}},
        ReadCase{"LongLineSplitsAt255",
                 std::string(300, 'x') + "\r\n",
                 "LLE",
                 {std::string(255, 'x'), std::string(45, 'x'), "1"}},
        ReadCase{"LongNumberFieldSplitsAt255", std::string(256, '1'), "E", {"0"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FilesTest, ReadingPastTheEndIsError62) {
  WriteHost(root_ / "c" / "IN.DAT", "5\r\n");
  WriteHost(root_ / "c" / "EMPTY.DAT", "");
  WriteHost(root_ / "c" / "MARK.DAT", "\x1A");
  Files files(settings_);
  files.Open(1, "IN.DAT", OpenMode::kInput);
  EXPECT_EQ(files.InputNumber(1), 5.0f);
  // The line end after the last number does not count as remaining data, so Eof is already true
  // here and another read of any kind gives 62.
  EXPECT_TRUE(files.Eof(1));
  EXPECT_EQ(ErrorOf([&] { files.InputNumber(1); }), 62);
  EXPECT_EQ(ErrorOf([&] { files.InputText(1); }), 62);
  EXPECT_EQ(ErrorOf([&] { files.LineInput(1); }), 62);
  // A file that starts with the end mark behaves like an empty one.
  for (const char* name : {"EMPTY.DAT", "MARK.DAT"}) {
    files.Open(2, name, OpenMode::kInput);
    EXPECT_TRUE(files.Eof(2)) << name;
    EXPECT_EQ(ErrorOf([&] { files.InputNumber(2); }), 62) << name;
    files.Close(2);
  }
}

TEST_F(FilesTest, FileNumbersAndModesAreChecked) {
  WriteHost(root_ / "c" / "IN.DAT", "1\r\n");
  Files files(settings_);
  // Numbers 0 and 16 lie just outside the accepted range; using number 4 before it is opened gives
  // the same 52.
  EXPECT_EQ(ErrorOf([&] { files.Open(0, "A.DAT", OpenMode::kOutput); }), 52);
  EXPECT_EQ(ErrorOf([&] { files.Open(16, "A.DAT", OpenMode::kOutput); }), 52);
  EXPECT_EQ(ErrorOf([&] { files.Print(4, "x"); }), 52);
  EXPECT_EQ(ErrorOf([&] { files.InputNumber(4); }), 52);
  EXPECT_EQ(ErrorOf([&] { files.Open(1, "MISSING.DAT", OpenMode::kInput); }), 53);
  files.Open(1, "IN.DAT", OpenMode::kInput);
  // Number 1 is still open, so opening it again fails even though the name is a different one.
  EXPECT_EQ(ErrorOf([&] { files.Open(1, "A.DAT", OpenMode::kOutput); }), 55);
  EXPECT_EQ(ErrorOf([&] { files.Print(1, "x"); }), 54);
  files.Open(2, "A.DAT", OpenMode::kOutput);
  // A file open for output is locked by name whatever the case: a.dat is the A.DAT held by number
  // 2, and Kill is refused for the same reason.
  EXPECT_EQ(ErrorOf([&] { files.Open(3, "a.dat", OpenMode::kAppend); }), 55);
  EXPECT_EQ(ErrorOf([&] { files.InputNumber(2); }), 54);
  EXPECT_EQ(ErrorOf([&] { files.Kill("A.DAT"); }), 55);
  EXPECT_EQ(ErrorOf([&] { files.Open(4, "LPT1:", OpenMode::kInput); }), 54);
  for (const char* device : {"LPT2:", "SCRN:", "COM7:9600", "COM12:"}) {
    EXPECT_EQ(ErrorOf([&] { files.Open(4, device, OpenMode::kOutput); }), 68) << device;
  }
  files.CloseAll();
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_FALSE(files.IsOpen(2));
}

TEST_F(FilesTest, OutputReplacesTheOldFileOnlyWhenClosed) {
  const fs::path target = root_ / "c" / "DWG.DAT";
  WriteHost(target, "old\r\n");
  Files files(settings_);
  files.Open(1, "DWG.DAT", OpenMode::kOutput);
  files.Print(1, "new");
  EXPECT_EQ(ReadHost(target), "old\r\n");
  files.Abandon(1);
  EXPECT_EQ(ReadHost(target), "old\r\n");
  // The listing includes temporary files, so a single name proves that Abandon removed its own.
  EXPECT_EQ(Entries(root_ / "c"), std::vector<std::string>{"DWG.DAT"});
  // The mode is set to an unusual value so that a new file with default permissions would be
  // noticed after Close.
  fs::permissions(target, fs::perms(0640));
  files.Open(1, "DWG.DAT", OpenMode::kOutput);
  files.Print(1, "new");
  files.Close(1);
  EXPECT_EQ(ReadHost(target), "new\r\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  EXPECT_EQ(Entries(root_ / "c"), std::vector<std::string>{"DWG.DAT"});
}

TEST_F(FilesTest, AppendAddsToTheEndAtomically) {
  // The old end mark has to disappear, or the appended line would lie behind it and readers would
  // stop before reaching it.
  WriteHost(root_ / "c" / "LOG.DAT", "a\r\n\x1A");
  Files files(settings_);
  files.Open(1, "LOG.DAT", OpenMode::kAppend);
  files.Print(1, "b");
  EXPECT_EQ(ReadHost(root_ / "c" / "LOG.DAT"), "a\r\n\x1A");
  files.Close(1);
  EXPECT_EQ(ReadHost(root_ / "c" / "LOG.DAT"), "a\r\nb\r\n");
  files.Open(1, "FRESH.DAT", OpenMode::kAppend);
  files.Print(1, "c");
  files.Close(1);
  EXPECT_EQ(ReadHost(root_ / "c" / "FRESH.DAT"), "c\r\n");
}

TEST_F(FilesTest, AKilledWriterLeavesTheOldFile) {
  const fs::path target = root_ / "c" / "DWG.DAT";
  WriteHost(target, "old\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child makes its own Files, so the parent holds no open output when the child dies.
    Files files(settings_);
    files.Open(1, "DWG.DAT", OpenMode::kOutput);
    // About 210,000 bytes (10000 lines of 21), so the kill comes in the middle of a large output.
    // SIGKILL cannot be caught, so no destructor and no clean-up code gets to run.
    for (int i = 0; i < 10000; ++i) files.Print(1, "123456789,123456789");
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadHost(target), "old\r\n");
  Files files(settings_);
  // The dead child may have left its temporary file on the host; a DOS listing must still show
  // just the real file.
  EXPECT_EQ(files.List("*.*"), std::vector<std::string>{"DWG.DAT"});
}

TEST_F(FilesTest, ListingKillAndMemoryImages) {
  for (const char* name : {"A.DAT", "b.dat", "C.PIC", "LONGNAME1.DAT", ".hidden", "NOEXT"}) {
    WriteHost(root_ / "c" / name, "x");
  }
  WriteHost(root_ / "b" / "Z.PLT", "x");
  fs::create_directories(root_ / "c" / "FOLDER");
  Files files(settings_);
  // LONGNAME1 has nine characters, .hidden has no base name and FOLDER is a folder, so none of
  // them is listed. The host's b.dat appears in upper case.
  EXPECT_EQ(files.List("*.*"), (std::vector<std::string>{"A.DAT", "B.DAT", "C.PIC", "NOEXT"}));
  EXPECT_EQ(files.List("C:*.DAT"), (std::vector<std::string>{"A.DAT", "B.DAT"}));
  EXPECT_EQ(files.List("?.*"), (std::vector<std::string>{"A.DAT", "B.DAT", "C.PIC"}));
  EXPECT_EQ(files.List("B:*.*"), std::vector<std::string>{"Z.PLT"});
  EXPECT_EQ(files.List("*.XYZ"), std::vector<std::string>{});
  files.Kill("A.DAT");
  EXPECT_FALSE(files.Exists("A.DAT"));
  EXPECT_EQ(ErrorOf([&] { files.Kill("A.DAT"); }), 53);
  files.Kill("*.DAT");
  EXPECT_EQ(files.List("*.*"), (std::vector<std::string>{"C.PIC", "NOEXT"}));
  WriteHost(root_ / "c" / "FOLDER" / "in.dat", "x");
  WriteHost(root_ / "c" / "FOLDER" / "KEEP.PIC", "x");
  files.Kill("C:\\FOLDER\\*.DAT");
  EXPECT_EQ(files.List("\\FOLDER\\*.*"), std::vector<std::string>{"KEEP.PIC"});
  EXPECT_EQ(ErrorOf([&] { files.Kill("*.XYZ"); }), 53);
  // A folder's name is refused with 75 and not treated as a file that is missing.
  EXPECT_EQ(ErrorOf([&] { files.Kill("FOLDER"); }), 75);

  const std::vector<std::uint8_t> bytes{1, 2, 3, 0x1A};
  files.Bsave("SCREEN.PIC", 0xB800, 0x0010, bytes);
  const std::string raw = ReadHost(root_ / "c" / "SCREEN.PIC");
  // The seven header bytes are FD, then segment, offset and length with the low byte first: 0xB800
  // becomes 00 B8, 0x0010 becomes 10 00 and the four data bytes become 04 00. The length 11 must
  // be given because the header contains NULs. The data's own 0x1A is kept and nothing follows it.
  EXPECT_EQ(raw, std::string("\xFD\x00\xB8\x10\x00\x04\x00\x01\x02\x03\x1A", 11));
  EXPECT_EQ(files.Bload("screen.pic"), bytes);
  // C.PIC holds a lone "x" and so has no such header, which gives 54; a missing file gives 53.
  EXPECT_EQ(ErrorOf([&] { files.Bload("C.PIC"); }), 54);
  EXPECT_EQ(ErrorOf([&] { files.Bload("NONE.PIC"); }), 53);
}

// Opening the printer for output a second time adds to its file, unlike a disk file, so both plots
// are found there. The 300 characters are broken after 255, which leaves 45 for the next line.
TEST_F(FilesTest, PrinterFileCollectsPlotsAndWrapsAt255) {
  Files files(settings_);
  files.Open(1, "LPT1:", OpenMode::kOutput);
  files.Print(1, "IN;");
  files.Close(1);
  files.Open(1, "lpt1:", OpenMode::kOutput);
  files.Print(1, std::string(300, 'P'));
  files.Close(1);
  EXPECT_EQ(ReadHost(settings_.lpt1),
            "IN;\r\n" + std::string(255, 'P') + "\r\n" + std::string(45, 'P') + "\r\n");
}

TEST_F(FilesTest, PrinterPipeFeedsTheCommand) {
  const fs::path sink = root_ / "piped.txt";
  // A leading bar makes the setting a shell command that receives the printed text on its input.
  settings_.lpt1 = "|cat > '" + sink.string() + "'";
  Files files(settings_);
  files.Open(1, "LPT1:", OpenMode::kOutput);
  files.Print(1, "PU0,0;");
  files.Close(1);
  // Reading the sink straight after Close works only if Close waits for the command to finish.
  EXPECT_EQ(ReadHost(sink), "PU0,0;\r\n");

  // Changed after Files was constructed: the test relies on Files looking at the fixture's
  // settings_ again at the next Open.
  settings_.lpt1 = "|exit 3";
  files.Open(1, "LPT1:", OpenMode::kOutput);
  // This command ends without reading. A single line could still vanish into the pipe's buffer
  // unnoticed, so the loop offers about 400,000 bytes to make a write fail for certain.
  EXPECT_EQ(ErrorOf([&] {
              for (int i = 0; i < 2000; ++i) files.Print(1, std::string(200, 'x'));
            }),
            25);
  // The failure was reported once; closing the number does not raise it again.
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), 0);
  // A command that reads everything but fails is reported when the port closes.
  settings_.lpt1 = "|cat > /dev/null; exit 4";
  // Here the command takes all its input, so Print succeeds and its exit status can first be seen
  // at Close.
  files.Open(1, "LPT1:", OpenMode::kOutput);
  files.Print(1, "PU;");
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), 25);
}

TEST_F(FilesTest, PrinterOnAFullDeviceIsDiskFull) {
  // Linux lets /dev/full be opened but fails writes to it with "no space". The error is expected
  // from Print itself, so printed text must not wait in a buffer until Close.
  settings_.lpt1 = "/dev/full";
  Files files(settings_);
  files.Open(1, "LPT1:", OpenMode::kOutput);
  EXPECT_EQ(ErrorOf([&] { files.Print(1, "PU;"); }), 61);
  files.Close(1);
  settings_.lpt1 = (root_ / "no-folder" / "lpt").string();
  EXPECT_EQ(ErrorOf([&] { files.Open(1, "LPT1:", OpenMode::kOutput); }), 68);
}

// Conditions that root does not meet by itself (a full disk, a read-only disk, missing
// permission) are made real in a child: a private mount namespace, or another user.

TEST_F(FilesTest, AFullDiskIsError61AndKeepsTheOldFile) {
  const fs::path small = root_ / "c";
  WriteHost(small / "DWG.DAT", "old\r\n");
  // A gtest failure recorded in a child would not reach the parent, so the body returns a
  // different number for each check, 0 for success and kRefused when the system does not allow the
  // set-up.
  const int code = RunChild([&] {
    // A tmpfs of 64 KiB holding the old file.
    if (!PrivateMounts() || !MountSmallDisk(small, "64k")) return kRefused;
    // Written again because the mount hides the file made before it.
    WriteHost(small / "DWG.DAT", "old\r\n");
    Files files(settings_);
    files.Open(1, "DWG.DAT", OpenMode::kOutput);
    // 20000 lines of 22 bytes come to 440,000 bytes, far beyond 64 KiB. Close is inside as well,
    // since buffered text may meet the full disk there.
    const int error = ErrorOf([&] {
      for (int i = 0; i < 20000; ++i) files.Print(1, " 123.4567 , 765.4321");
      files.Close(1);
    });
    files.CloseAll();
    if (error != 61) return 1;
    if (ReadHost(small / "DWG.DAT") != "old\r\n") return 2;
    if (files.List("*.*") != std::vector<std::string>{"DWG.DAT"}) return 3;
    // Counts host entries, which List does not do: a temporary file left on the full disk would
    // make this 2.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(small)) entries += e.exists() ? 1 : 0;
    return entries == 1 ? 0 : 4;
  });
  ExpectChild(code, "disk full");
}

TEST_F(FilesTest, AReadOnlyDiskIsError70) {
  const fs::path folder = root_ / "c";
  WriteHost(folder / "DWG.DAT", "old\r\n");
  const int code = RunChild([&] {
    if (!PrivateMounts() || !MountReadOnly(folder)) return kRefused;
    Files files(settings_);
    if (ErrorOf([&] { files.Open(1, "DWG.DAT", OpenMode::kOutput); }) != 70) return 1;
    if (ErrorOf([&] { files.Open(1, "NEW.DAT", OpenMode::kAppend); }) != 70) return 2;
    if (ErrorOf([&] { files.Kill("DWG.DAT"); }) != 70) return 3;
    if (ErrorOf([&] { files.Bsave("A.PIC", 0, 0, {1}); }) != 70) return 4;
    // Reading must still work on the same disk, so the 70s above come from writing and not from a
    // broken mount.
    files.Open(1, "DWG.DAT", OpenMode::kInput);
    return files.LineInput(1) == "old" ? 0 : 5;
  });
  ExpectChild(code, "read-only bind mount");
}

TEST_F(FilesTest, MissingPermissionIsError70) {
  const fs::path folder = root_ / "c";
  WriteHost(folder / "LOCKED.DAT", "x\r\n");
  fs::permissions(folder / "LOCKED.DAT", fs::perms::none);
  fs::create_directories(root_ / "shut");
  settings_.drives['E'] = root_ / "shut";
  // Without write permission on the folder no new file can be made in it, which the E: case below
  // needs.
  fs::permissions(root_ / "shut", fs::perms(0555));
  const int code = RunChild([&] {
    // Root passes every permission check: run the checks as the user nobody.
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      return kRefused;
    }
    Files files(settings_);
    if (ErrorOf([&] { files.Open(1, "LOCKED.DAT", OpenMode::kInput); }) != 70) return 1;
    if (ErrorOf([&] { files.Open(1, "LOCKED.DAT", OpenMode::kOutput); }) != 70) return 2;
    if (ErrorOf([&] { files.Open(1, "E:NEW.DAT", OpenMode::kOutput); }) != 70) return 3;
    return 0;
  });
  ExpectChild(code, "another user");
}

}  // namespace
}  // namespace ds::platform
