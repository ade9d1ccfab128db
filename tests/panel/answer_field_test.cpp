/*
 * Checks how the panel reads typed answers: a number or word, a line of text that Escape can
 * leave, a single key, and a start and end range. The keys have to be queued with Type before the
 * panel is asked, since the asking call runs until it has its answer. Each test then compares the
 * panel's answer fields, the text on the screen and the tones played. The range tests also look at
 * the shared block, which supplies the number of points and the remembered range and receives the
 * result. Tables cover cases that differ only in keys and outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "panel_fixture.h"

namespace ds::test {
namespace {

class AskAnswerTest : public PanelFixture {
 protected:
  // PCOL is the column before the answer: the first typed character appears at col + 1.
  void Ask(int row, int col) {
    panel.PROW = static_cast<Single>(row);
    panel.PCOL = static_cast<Single>(col);
    panel.AskAnswer();
  }
};

struct AnswerCase {
  // Becomes part of the test's name, so it must be unique within its table and made of letters,
  // digits or underscores.
  const char* name;
  std::string typed;  // "\x01" is Left-arrow
  std::string text;
  float value;
  std::string key;
};

class AskAnswerTable : public AskAnswerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AskAnswerTable, ReadsTheTypedText) {
  const AnswerCase& c = GetParam();
  Type(c.typed);
  Ask(5, 70);
  EXPECT_EQ(panel.ANSTEXT, c.text);
  // substr(0, 1) of an empty text is empty and does not throw, so the Empty case needs no branch
  // of its own.
  EXPECT_EQ(panel.ANS, c.text.substr(0, 1));
  EXPECT_FLOAT_EQ(panel.ANSVAL, c.value);
  EXPECT_EQ(panel.ANSKEY, c.key);
  EXPECT_EQ(panel.ANSLEN, static_cast<float>(c.text.size()));
  EXPECT_TRUE(keys.empty()) << "the answer ended before all keys were read";
}

// In "12\b3\r" the backspace removes the 2 and leaves 13. With nothing to erase the same keys
// count as characters: backspace enters the text itself, and Left-arrow gives K, the character of
// its scan code 75. "-3E+38x" keeps its x in the text while the value is -3e38. In "-1E+39/2/" the
// first slash ends a refused number and the second ends the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskAnswerTable,
    ::testing::Values(AnswerCase{"Blanks", "1 2\r", "12", 12.0f, "\r"},
                      AnswerCase{"Slash", "3.5/", "3.5", 3.5f, "/"},
                      AnswerCase{"Empty", "\r", "", 0.0f, "\r"},
                      AnswerCase{"Word", "YES\r", "YES", 0.0f, "\r"},
                      AnswerCase{"Sign", "-2E2\r", "-2E2", -200.0f, "\r"},
                      AnswerCase{"BackspaceErases", "12\b3\r", "13", 13.0f, "\r"},
                      AnswerCase{"LeftErases", "45\x01\r", "4", 4.0f, "\r"},
                      AnswerCase{"BackspaceOnEmptyTypes", "\b7\r", "\b7", 0.0f, "\r"},
                      AnswerCase{"LeftOnEmptyTypesK", "\x01\r", "K", 0.0f, "\r"},
                      AnswerCase{"EraseAllThenLeft", "9\b\x01\r", "K", 0.0f, "\r"},
                      // No single holds these: refused, and the field asks again.
                      AnswerCase{"BeyondTheSingleRange", "1E39\r5\r", "5", 5.0f, "\r"},
                      AnswerCase{"BelowTheSingleRange", "-3E+38x\r", "-3E+38x", -3e38f, "\r"},
                      AnswerCase{"FarBelowIt", "-1E+39/2/", "2", 2.0f, "/"}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct EscapeCase {
  const char* name;
  bool text_line;
  std::string typed;
  bool answered;
  std::string text;
};

class AskOrEscapeTable : public AskAnswerTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(AskOrEscapeTable, LeavesOnEscapeOrReadsTheAnswer) {
  const EscapeCase& c = GetParam();
  Type(c.typed);
  EXPECT_EQ(panel.AskOrEscape(5, 67, c.text_line), c.answered);
  EXPECT_EQ(panel.ANSTEXT, c.text);
  EXPECT_EQ(panel.ANS, c.text.substr(0, 1));
  // Every answered case in this table must end with Enter. An answer ended by a slash has its own
  // test below.
  EXPECT_EQ(panel.ANSKEY, c.answered ? "\r" : "\x1b");
}

// Blanks vanish from a number, so "1 5" gives 15, but stay in a line of text. "1D99" is refused at
// Enter and the field asks again, so the Escape behind it is what leaves. "1E39 FT" passes because
// a line of text is not held to the range of a single.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskOrEscapeTable,
    ::testing::Values(EscapeCase{"EscapeAtOnce", false, "\x1b", false, ""},
                      EscapeCase{"EscapeDropsTheTyped", false, "12\x1b", false, ""},
                      EscapeCase{"Number", false, "1 5\r", true, "15"},
                      EscapeCase{"TextKeepsBlanksAndSlash", true, "A B/C\r", true, "A B/C"},
                      EscapeCase{"TextEscape", true, "AB\x1b", false, ""},
                      EscapeCase{"HugeNumber", false, "1D99\r\x1b", false, ""},
                      EscapeCase{"TextThatReadsAsAHugeNumber", true, "1E39 FT\r", true, "1E39 FT"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(AskAnswerTest, SlashEndsAnAnswerButNotALineOfText) {
  Type("7/");
  EXPECT_TRUE(panel.AskOrEscape(5, 67));
  EXPECT_EQ(panel.ANSKEY, "/");
  EXPECT_TRUE(keys.empty());
}

TEST_F(AskAnswerTest, ANumberNoSingleHoldsIsErasedWithTheErrorTune) {
  Type("-1E40\r");
  Type("7\r");
  Ask(6, 70);
  // The refused "-1E40" filled columns 71 to 75. The 7 now stands in the first of them and the
  // other four must be blank.
  EXPECT_EQ(TextAt(6, 71, 5), "7    ");
  EXPECT_FLOAT_EQ(panel.ANSVAL, 7.0f);
  const std::vector<std::string> tones = Tones();
  EXPECT_EQ(std::count(tones.begin(), tones.end(), "L6MSO0A+P10L2C+"), 1);
}

TEST_F(AskAnswerTest, EchoesAndErasesOnTheField) {
  Type("ab");
  Type("\b");
  Type("\r");
  Ask(6, 70);
  EXPECT_EQ(TextAt(6, 71, 2), "a ");
  // The answer leaves PROW and PCOL as they were set, even though the typing moved across the row.
  EXPECT_EQ(panel.PROW, 6.0f);
  EXPECT_EQ(panel.PCOL, 70.0f);
}

TEST_F(AskAnswerTest, ExtendedKeyTypesItsScanCharacter) {
  TypeKey(platform::Key::Extended(platform::Scan::kUp));  // code 0, 72 = "H"
  Type("\r");
  Ask(5, 70);
  EXPECT_EQ(panel.ANSTEXT, "H");
}

TEST_F(AskAnswerTest, ColumnEightyOneIsRefusedWithABeep) {
  // PCOL 77: columns 78, 79 and 80 take characters, the fourth would reach 81.
  Type("1234\r");
  Ask(5, 77);
  EXPECT_EQ(panel.ANSTEXT, "123");
  EXPECT_EQ(TextAt(5, 78, 3), "123");
  EXPECT_EQ(Tones(), std::vector<std::string>{"800"});
}

// From PCOL 78 only columns 79 and 80 take characters. The X is refused with a beep, the backspace
// then removes the 2, and the 3 fits in its place.
TEST_F(AskAnswerTest, RoomLeftAfterARefusal) {
  Type("12X\b3\r");
  Ask(5, 78);
  EXPECT_EQ(panel.ANSTEXT, "13");
  EXPECT_EQ(Tones().size(), 1u);
}

// On row 25 the limit is one column lower: 78 and 79 take the 1 and 2, and the 3 is refused with
// one beep.
TEST_F(AskAnswerTest, RowTwentyFiveStopsBeforeTheLastColumn) {
  Type("123\r");
  Ask(25, 77);
  EXPECT_EQ(panel.ANSTEXT, "12");
  EXPECT_EQ(Tones().size(), 1u);
}

TEST_F(AskAnswerTest, WaitsThroughIdle) {
  Type("5\r");
  Ask(5, 70);
  // One wait for each key: the 5 and the Enter.
  EXPECT_EQ(backend_->idles, 2);
}

TEST_F(AskAnswerTest, AskKeySkipsBlanksAndPrintsTheKey) {
  Type("  N");
  panel.PROW = 4;
  panel.PCOL = 75;
  panel.AskKey();
  EXPECT_EQ(panel.ANS, "N");
  // AskKey prints at PCOL itself, not one column to the right as AskAnswer does.
  EXPECT_EQ(TextAt(4, 75, 1), "N");
}

class AskRangeTest : public PanelFixture {
 protected:
  // M = 30 is the upper limit the range cases below are built on.
  AskRangeTest() {
    block.M = 30;
    block.MENU = 2;
    panel.PROW = 8;
  }
};

// One slash replaces both answers. The remembered 20 and 5 come back as 5 and 20, and the sorted
// pair is stored as the remembered range too.
TEST_F(AskRangeTest, SlashUsesTheRememberedRangeInOrder) {
  block.LASTSTART = 20;
  block.LASTEND = 5;
  Type("/");
  panel.AskRange();
  EXPECT_EQ(panel.ABORT, 0.0f);
  EXPECT_EQ(block.ISTART, 5.0f);
  EXPECT_EQ(block.IEND, 20.0f);
  EXPECT_EQ(block.LASTSTART, 5.0f);
  EXPECT_EQ(block.LASTEND, 20.0f);
  EXPECT_EQ(TextAt(8, 68, 1), "\x10");
  EXPECT_EQ(TextAt(8, 70, 10), "START=    ");
  // The range was shown (" 20 / 5 ") and blanked from column 68 again.
  EXPECT_EQ(TextAt(25, 67, 12), std::string(12, ' '));
  EXPECT_EQ(Tones(), (std::vector<std::string>{"340", "300"}));
}

// The remembered range is still 0 and 0, and no range may start at 0. NEXTMENU is then the current
// menu, 2.
TEST_F(AskRangeTest, SlashAfterColdStartIsRefused) {
  Type("/");
  panel.AskRange();
  EXPECT_EQ(panel.ABORT, 1.0f);
  EXPECT_EQ(TextAt(8, 70, 11), "BAD INDEX  ");
  EXPECT_EQ(block.NEXTMENU, 2.0f);
  EXPECT_EQ(block.LASTSTART, 0.0f);
  EXPECT_EQ(block.LASTEND, 0.0f);
  const auto tones = Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[2], "L6MSO0A+P10L2C+");
}

TEST_F(AskRangeTest, ShowRangeShowsBothNumbers) {
  block.LASTSTART = 0;
  block.LASTEND = 0;
  block.SNDLEN = 0;
  block.BLANK = "";  // keeps the text on the screen for the test to read
  panel.ShowRange();
  EXPECT_EQ(TextAt(25, 67, 6), " 0 / 0");
}

TEST_F(AskRangeTest, ShowRangeKeepsOffTheLastCell) {
  block.LASTSTART = 10000;
  block.LASTEND = 20000;
  block.BLANK = "";
  panel.ShowRange();
  // The text is 14 characters long and would end in column 80 if it began at 67 like the shorter
  // one. It begins at 66 and ends in 79.
  EXPECT_EQ(TextAt(25, 66, 14), " 10000 / 20000");
  EXPECT_EQ(machine.screen().CharAt(25, 80), 0);
}

struct RangeCase {
  const char* name;
  std::string typed;
  float start, end;
  bool refused;
};

class AskRangeTable : public AskRangeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AskRangeTable, ChecksTheRange) {
  const RangeCase& c = GetParam();
  // Values that no case types as its range, so a refusal that overwrote the remembered range would
  // show.
  block.LASTSTART = 3;
  block.LASTEND = 4;
  Type(c.typed);
  panel.AskRange();
  EXPECT_EQ(panel.ABORT, c.refused ? 1.0f : 0.0f);
  // ISTART and IEND hold the typed numbers even when the range is refused; only the remembered
  // range is spared.
  EXPECT_EQ(block.ISTART, c.start);
  EXPECT_EQ(block.IEND, c.end);
  if (c.refused) {
    EXPECT_EQ(block.LASTSTART, 3.0f);
    EXPECT_EQ(block.LASTEND, 4.0f);
    EXPECT_EQ(TextAt(8, 70, 11), "BAD INDEX  ");
  } else {
    EXPECT_EQ(block.LASTSTART, c.start);
    EXPECT_EQ(block.LASTEND, c.end);
    EXPECT_EQ(TextAt(8, 70, 11), std::string(11, ' '));
  }
}

// With M = 30 a range passes when 1 <= start <= end <= 30. So 30 is accepted as the end and 31 is
// not, 12 to 12 is a range of one point, "A" counts as 0, and 0.5 is below the first point.
INSTANTIATE_TEST_SUITE_P(Cases, AskRangeTable,
                         ::testing::Values(RangeCase{"Whole", "1\r30\r", 1, 30, false},
                                           RangeCase{"EndIsM", "7\r30\r", 7, 30, false},
                                           RangeCase{"EndPastM", "7\r31\r", 7, 31, true},
                                           RangeCase{"StartZero", "0\r5\r", 0, 5, true},
                                           RangeCase{"Reversed", "9\r8\r", 9, 8, true},
                                           RangeCase{"NotANumber", "A\r5\r", 0, 5, true},
                                           RangeCase{"Single", "12\r12\r", 12, 12, false},
                                           RangeCase{"Fractional", "0.5\r2\r", 0.5f, 2, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// No keys are queued: with M = 0 the refusal comes before anything is prompted or read.
TEST_F(AskRangeTest, NoPointsAsksNothing) {
  block.M = 0;
  panel.AskRange();
  EXPECT_EQ(panel.ABORT, 1.0f);
  EXPECT_EQ(TextAt(8, 70, 6), "      ");
  EXPECT_EQ(Tones(), std::vector<std::string>{"L6MSO0A+P10L2C+"});
}

// The range 5 to 2 is reversed and so refused. From menu 6 the next menu is 5, while menu 2 above
// leads back to itself.
TEST_F(AskRangeTest, RefusalInMiscShowsMiscAgain) {
  block.MENU = 6;
  Type("5\r2\r");
  panel.AskRange();
  EXPECT_EQ(block.NEXTMENU, 5.0f);
}

}  // namespace
}  // namespace ds::test
