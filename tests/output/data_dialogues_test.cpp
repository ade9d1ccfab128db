// The READ and WRITE dialogues driven by keys: names, append, ranges and their refusals.
#include <gtest/gtest.h>

#include "data_fixture.h"
#include "output/data_format.h"

namespace ds {
namespace {

using namespace ds::test;
namespace fs = std::filesystem;

// Plays the READ, WRITE and picture dialogues by queueing keystrokes and then calling the dialogue
// directly. PutFile lays data files in the folder of drive C, and the tests then check the drawing
// lists in b, the text the backend recorded, the alert tunes and the files on disk. Keys have to
// be queued before the dialogue is called, and the recorded text has to be cleared wherever an
// earlier match could satisfy a later check.
class DialogueTest : public DataFilesTest {
 protected:
  void Keys(const std::string& text) { backend->Type(text); }
  // Point i lies at x = 100 + i, y = 0, so three points have x 101, 102 and 103. After the end
  // line come the limits 0 to 200 and 0 to 100, then a 20 by 10 frame.
  void PutFile(const std::string& name, int points) {
    std::string text;
    for (int i = 1; i <= points; ++i) text += DataPointLine(100.0f + i, 0) + "\r\n";
    text +=
        "END,END\r\n" + DataZoneLine({0, 200, 0, 100}) + "\r\n" + DataZoneLine({20, 10}) + "\r\n";
    WriteHost(root / "c" / name, text);
  }
};

TEST_F(DialogueTest, ReadNames) {
  PutFile("ABCD.DAT", 3);
  PutFile("ABCDEFGH.DAT", 2);
  struct Case {
    std::string typed;
    Single m;  // 0: refused
  };
  // Eight characters is the longest name taken: ABCDEFGH is read, the nine of ABCDEFGHI are
  // refused. Typing .DAT finds the same file as leaving it out.
  const std::vector<Case> cases{
      {"ABCD", 3}, {"ABCD.DAT", 3}, {"ABCDEFGH", 2}, {"ABCDEFGHI", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("name '" + c.typed + "'");
    // Each case starts from one known point, so a refusal is checked against that and not against
    // the previous case's read.
    SetPoints({{1, 1}});
    const int tunes = AlertTunes(*machine);
    // N declines the append, x is the key the mount prompt waits for, and the name follows.
    Keys("N\rx" + c.typed + "\r");
    editor->ReadDialogue();
    EXPECT_TRUE(backend->keys.empty());
    if (c.m > 0) {
      EXPECT_EQ(b.M, c.m);
      EXPECT_EQ(b.X[1], 101);
      EXPECT_EQ(b.XMAX, 200);
      // The space after the number keeps 3 from matching 30.
      EXPECT_TRUE(backend->Saw("Total No. of Points Read = " + std::to_string(int(c.m)) + " "));
      EXPECT_EQ(AlertTunes(*machine), tunes);
    } else {
      EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 1}}));
      EXPECT_EQ(AlertTunes(*machine), tunes + 1);
    }
  }
  EXPECT_TRUE(backend->Saw("Mount Data Disk in Drive C"));
  EXPECT_TRUE(backend->Saw("    DATA FILENAME? "));
  EXPECT_TRUE(backend->Saw("ABCD.DAT"));
}

// The mount prompt names the drive the files are on: a DRIVE without a letter is the data
// folder, drive C.
TEST_F(DialogueTest, MountPromptNamesTheDriveLetter) {
  PutFile("ABCD.DAT", 1);
  const std::vector<std::pair<std::string, std::string>> cases{{"C:", "C"}, {"", "C"}};
  for (const auto& [drive, letter] : cases) {
    SCOPED_TRACE("DRIVE '" + drive + "'");
    b.DRIVE = drive;
    const std::string prompt = "Mount Data Disk in Drive " + letter;
    // Without this the prompt of an earlier dialogue or case would satisfy the next check.
    backend->seen.clear();
    Keys("N\rxABCD\r");
    editor->ReadDialogue();
    EXPECT_TRUE(backend->Saw(prompt)) << "READ";
    backend->seen.clear();
    // The second Enter takes the default answer, which writes the entire data set.
    Keys("xM\r\r");
    editor->WriteDialogue();
    EXPECT_TRUE(backend->Saw(prompt)) << "WRITE";
    // The save dialogues' listing heads with the same drive.
    backend->seen.clear();
    Keys("\r");
    editor->PictureDialogue();
    EXPECT_TRUE(backend->Saw("FILES ALREADY ON DISK IN DRIVE " + letter + ":")) << "PICTURE";
  }
}

TEST_F(DialogueTest, ReadAppendPutsOneBreakAndReportsOnlyTheNewPoints) {
  PutFile("MORE.DAT", 2);
  SetPoints({{1, 1}, {2, 2}});
  b.XMAX = 50;
  Keys("Y\rx");
  Keys("MORE\r");
  editor->ReadDialogue();
  // The break lands at M + 1 = 3, and the file's two points follow at 4 and 5.
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{
                          {1, 1}, {2, 2}, {kBrk, kBrk}, {101, 0}, {102, 0}}));
  EXPECT_EQ(b.SX[3], b.SXBRK);
  // The file's limits say 200, but an append keeps the drawing's own.
  EXPECT_EQ(b.XMAX, 50);
  // Only the points of the file are counted, not the break before them.
  EXPECT_TRUE(backend->Saw("Total No. of Points Read = 2 "));
}

TEST_F(DialogueTest, FailedAppendLeavesTheDrawingWithoutTheBreak) {
  // With some file on the drive the dialogue gets as far as asking for a name; an empty drive ends
  // it earlier.
  PutFile("OTHER.DAT", 1);
  SetPoints({{1, 1}, {2, 2}});
  Keys("Y\rxNOPE\r");
  try {
    editor->ReadDialogue();
    ADD_FAILURE() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  // The break goes in before the file is opened, so a failed read has to take it back: M is 2
  // again, not 3.
  EXPECT_EQ(b.M, 2);
}

TEST_F(DialogueTest, ReadOnAnEmptyDriveIsTheNotFoundMessageWithoutAName) {
  SetPoints({{1, 1}});
  // No name is queued, because the empty drive ends the dialogue before that question.
  Keys("N\rx");
  EXPECT_TRUE(editor->Guarded([&] { editor->ReadDialogue(); }));
  EXPECT_TRUE(backend->Saw("FILE  NOT FOUND ON DISK"));
  EXPECT_EQ(b.M, 1);
}

// The message stands alone on a cleared screen, not over the listing and the prompt.
TEST_F(DialogueTest, NotFoundIsShownOnACleanScreen) {
  PutFile("OTHER.DAT", 1);
  SetPoints({{1, 1}});
  b.SCRMODE = 9;
  editor->panel.ScreenSetup();
  Keys("Y\rN\rxNOPE\r");
  EXPECT_TRUE(editor->Guarded([&] { editor->IoRead(); }));
  bool shown = false;
  for (const std::vector<std::string>& rows : backend->screens) {
    bool has = false;
    for (const std::string& row : rows)
      has = has || row.find("NOT FOUND ON DISK") != std::string::npos;
    if (!has) continue;
    shown = true;
    // One row means the message is all there is on that screen.
    ASSERT_EQ(rows.size(), 1u) << rows.front() << "\n" << rows.back();
    EXPECT_EQ(rows[0].substr(21, 33), "FILE C:NOPE.DAT NOT FOUND ON DISK");
  }
  // Without this the test would pass if the message never appeared, since the loop would then
  // check nothing.
  EXPECT_TRUE(shown);
  EXPECT_EQ(b.M, 1);
}

class WriteDialogueTest : public DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    WriteHost(root / "c" / "OLD.DAT", "");  // the listing has something to show
    for (int i = 1; i <= 6; ++i) {
      b.X[static_cast<std::size_t>(i)] = static_cast<Single>(i);
      b.Y[static_cast<std::size_t>(i)] = static_cast<Single>(10 * i);
    }
    b.M = 6;
  }
  // Reads the file with the test's own parser, so a mistake shared by the program's writer and
  // reader cannot cancel out.
  std::vector<float> WrittenX(const std::string& name) {
    std::vector<float> xs;
    for (const auto& p : ParseIndependently(ReadHost(root / "c" / name)).points)
      xs.push_back(p.first);
    return xs;
  }
};

TEST_F(WriteDialogueTest, Ranges) {
  struct Case {
    std::string keys;  // after the name: the answers from "Write Entire Data Set?" on
    std::vector<float> xs;
    int index_errors;
  };
  // A refused pair is asked again from the start: 0 to 3 and 4 to 2 both fail before 1 to 2 is
  // written. A start equal to the end, as in 5 to 5, is refused too. The remembered 5 and 3 come
  // out in ascending order as 3, 4, 5.
  const std::vector<Case> cases{
      {"Y\r", {1, 2, 3, 4, 5, 6}, 0},
      {"\r", {1, 2, 3, 4, 5, 6}, 0},
      {"N\r2\r4\r", {2, 3, 4}, 0},
      {"N\r5\r5\r2\r3\r", {2, 3}, 1},
      {"N\r0\r3\r4\r2\r1\r2\r", {1, 2}, 2},
      {"N\r4\r99\r", {4, 5, 6}, 0},  // an end beyond M writes to M
      {"N\r/\r/", {3, 4, 5}, 0},     // the remembered range
      // Indices beyond the single range are index errors, never the internal error.
      {"N\r1E39\r3\r2\r3\r", {2, 3}, 1},
      {"N\r2\r-1E+39\r2\r4\r", {2, 3, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    b.LASTSTART = 5, b.LASTEND = 3;
    backend->seen.clear();
    Keys("xRANGE\r" + c.keys);
    editor->WriteDialogue();
    EXPECT_TRUE(backend->keys.empty());
    EXPECT_EQ(WrittenX("RANGE.DAT"), c.xs);
    int errors = 0;
    for (const std::string& row : backend->seen)
      errors += row.substr(2, 12) == "INDEX ERROR!" ? 1 : 0;
    // Compares only whether the error was shown, not how many times.
    EXPECT_EQ(errors > 0, c.index_errors > 0);
    EXPECT_TRUE(
        backend->Saw("Total No. of Points Written =  " + std::to_string(c.xs.size()) + " "));
    const Parsed p = ParseIndependently(ReadHost(root / "c" / "RANGE.DAT"));
    // A partial range still carries the whole drawing's limits and frame after the end line.
    EXPECT_EQ(p.after_end, (std::vector<float>{0, 10, 0, 7.5f, 10, 7.5f}));
  }
}

TEST_F(WriteDialogueTest, RefusedNames) {
  for (const std::string name : {"OUT.DAT", "NINECHARS", ""}) {
    SCOPED_TRACE("name '" + name + "'");
    const int tunes = AlertTunes(*machine);
    Keys("x" + name + "\r");
    editor->WriteDialogue();
    EXPECT_TRUE(backend->keys.empty());
    EXPECT_EQ(AlertTunes(*machine), tunes + 1);
  }
  // This file would exist if the suffix had been added to the name as typed.
  EXPECT_FALSE(fs::exists(root / "c" / "OUT.DAT.DAT"));
  EXPECT_FALSE(fs::exists(root / "c" / "OUT.DAT"));
  EXPECT_FALSE(fs::exists(root / "c" / "NINECHARS.DAT"));
}

TEST_F(WriteDialogueTest, NoPointsEndsTheRangeQuestionsInsteadOfAskingForEver) {
  b.M = 0;
  // One pair of answers is queued; with M at 0 no range can be valid, so asking again would never
  // end.
  Keys("xNONE\rN\r1\r2\r");
  editor->WriteDialogue();
  EXPECT_TRUE(backend->keys.empty());
  EXPECT_TRUE(backend->Saw("INDEX ERROR!"));
  EXPECT_FALSE(fs::exists(root / "c" / "NONE.DAT"));
}

}  // namespace
}  // namespace ds
