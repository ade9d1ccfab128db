// MAIN run headless from its start: the dispatch on RESUMESEL, the menus and the error trap,
// checked by the text screen and the shared block of each snap.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace ds {
namespace {

using nlohmann::json;
using test::ResumedBlock;
using test::RunMain;
using test::RunResult;

// Rows 3 to 10 of the DRAW panel, top to bottom. The test puts three blanks before each entry and
// fills it to 11 characters to make the 14 columns from 67 to 80. An entry longer than 11 would
// wrap the unsigned padding count and make std::string throw.
const std::vector<std::string> kDrawItems{"L = LINES",  "P = POINTS", "R = RETRY", "B = BOX",
                                          "C = CIRCLE", "A = ARC",    "G = GRID",  "S = SELECT"};

// The empty object stands in place of a ResumedBlock, so nothing names an entry here. MAIN must
// come up in DRAW by itself and leave RESUMESEL at 4, the value that leads back to DRAW.
TEST(MainColdStart, DrawPanelToTheColumn) {
  const RunResult r = RunMain(json::object(), "snap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_EQ(r.At("s", 1, 67, 14), " MENU1 (DRAW) ");
  EXPECT_EQ(r.At("s", 2, 67, 14), " STEP= .25    ");
  // "L = LINES" has 9 characters, so its row is 3 blanks, the text and 2 blanks. Comparing all 14
  // columns also catches characters left over from an earlier panel.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(r.At("s", 3 + i, 67, 14),
              "   " + kDrawItems[static_cast<std::size_t>(i)] +
                  std::string(11 - kDrawItems[static_cast<std::size_t>(i)].size(), ' '))
        << "row " << 3 + i;
  EXPECT_EQ(r.At("s", 11, 67, 14), "    PTS=0     ");
  // One scale for both axes: the "x" of "x1:" is blanked.
  EXPECT_EQ(r.At("s", 21, 67, 14), " 1:     1.0000");
  EXPECT_EQ(r.At("s", 22, 67, 14), std::string(14, ' '));
  const json b = r.Block("s");
  EXPECT_EQ(b["MENU"], 1);
  EXPECT_EQ(b["RESUMESEL"], 4);
  EXPECT_EQ(b["BRK"], 999990);
  EXPECT_EQ(b["DIGDIV0"], 50);
  EXPECT_FLOAT_EQ(b["XCUR"].get<float>(), 5.0f);
  EXPECT_FLOAT_EQ(b["YCUR"].get<float>(), 3.75f);
  EXPECT_EQ(b["BLANK"], std::string(11, ' '));
  EXPECT_EQ(b["BLANKLINE"], std::string(34, ' '));
}

// What a section must leave on the screen and in the block once it is shown. MENU is not the
// number in the title: MENU5 (MISC) has 6 and MENU6 (ADOP) has 7. Both leave RESUMESEL at 6, so
// only MENU and the title tell these two apart.
struct SectionCase {
  std::string key;
  std::string title;
  int menu;
  int resumesel;
};

// All six keys go into one run, so each section is entered from the one before it. F1 comes last
// because the run starts in DRAW: pressed first, it could pass without doing anything.
TEST(MainMenus, FunctionKeysReachEverySection) {
  const std::vector<SectionCase> cases{{"F2", "MENU2 (EDIT)", 2, 5}, {"F3", "MENU3 (OPER)", 3, 1},
                                       {"F4", "MENU4 (I/O)", 4, 2},  {"F5", "MENU5 (MISC)", 6, 6},
                                       {"F6", "MENU6 (ADOP)", 7, 6}, {"F1", "MENU1 (DRAW)", 1, 4}};
  std::string keys;
  for (std::size_t i = 0; i < cases.size(); ++i)
    keys += "key " + cases[i].key + "\nsnap k" + std::to_string(i) + "\n";
  const RunResult r = RunMain(ResumedBlock(4), keys);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string snap = "k" + std::to_string(i);
    SCOPED_TRACE(cases[i].key);
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    // The blank after the title is part of the check. "MENU4 (I/O)" is one character shorter than
    // the "MENU3 (OPER)" shown before it, and without the blank the old ")" would stay at its end.
    EXPECT_EQ(r.At(snap, 1, 68, static_cast<int>(cases[i].title.size()) + 1), cases[i].title + " ");
    EXPECT_EQ(r.Block(snap)["MENU"], cases[i].menu);
    EXPECT_EQ(r.Block(snap)["RESUMESEL"], cases[i].resumesel);
    EXPECT_EQ(r.Block(snap)["NEXTMENU"], 0);
  }
}

// CMD must hold "(" at each snap. This shows that the key was taken as a command, and that the
// right title is not just the panel still standing from the function key.
TEST(MainMenus, ParenShowsTheSameSectionAgain) {
  const RunResult r =
      RunMain(ResumedBlock(4),
              "key F5\nkey (\nsnap misc\nkey F6\nkey (\nsnap adop\nkey F1\nkey (\nsnap draw\n");
  const std::vector<std::pair<std::string, SectionCase>> cases{
      {"misc", {"", "MENU5 (MISC)", 6, 6}},
      {"adop", {"", "MENU6 (ADOP)", 7, 6}},
      {"draw", {"", "MENU1 (DRAW)", 1, 4}}};
  for (const auto& [snap, c] : cases) {
    SCOPED_TRACE(snap);
    ASSERT_TRUE(r.Has(snap)) << r.stderr_text;
    EXPECT_EQ(r.At(snap, 1, 68, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(r.Block(snap)["MENU"], c.menu);
    EXPECT_EQ(r.Block(snap)["CMD"], "(");
  }
}

// One start of MAIN from a resumed block: the entry, further fields laid over the block, and what
// must be seen afterwards. The entry value and resumesel_after can differ, because the section
// shown writes its own: entry 7 ends in MISC with 6.
struct EntryCase {
  double resumesel;
  json more;
  std::string title;
  int menu;
  int resumesel_after;
};

// Each entry gets its own run, since RESUMESEL is read from the block MAIN starts with. The
// entries 0, 8, 10 and 12 all end in the I/O menu with RESUMESEL 2. Entry 3 is given M = 0 here;
// the next test covers it with a drawing to read.
TEST(MainDispatch, EveryResumeEntry) {
  const std::vector<EntryCase> cases{
      {1, {}, "MENU3 (OPER)", 3, 1},
      {2, {}, "MENU4 (I/O)", 4, 2},
      {3, {{"M", 0}}, "MENU5 (MISC)", 6, 6},
      {4, {}, "MENU1 (DRAW)", 1, 4},
      {5, {{"CMD", "F"}}, "MENU2 (EDIT)", 2, 5},
      {5, {{"CMD", "K"}}, "MENU2 (EDIT)", 2, 5},
      {6, {}, "MENU5 (MISC)", 6, 6},
      {7, {}, "MENU5 (MISC)", 6, 6},
      {8, {}, "MENU4 (I/O)", 4, 2},
      {9, {}, "MENU1 (DRAW)", 1, 4},
      {10, {}, "MENU4 (I/O)", 4, 2},
      {0, {}, "MENU4 (I/O)", 4, 2},
      {11, {}, "MENU6 (ADOP)", 7, 6},
      {12, {}, "MENU4 (I/O)", 4, 2},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("RESUMESEL " + std::to_string(c.resumesel) + " " + c.more.dump());
    const RunResult r = RunMain(ResumedBlock(c.resumesel, c.more), "snap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    EXPECT_EQ(r.At("s", 1, 68, static_cast<int>(c.title.size())), c.title);
    const json b = r.Block("s");
    EXPECT_EQ(b["MENU"], c.menu);
    EXPECT_EQ(b["RESUMESEL"], c.resumesel_after);
    // Entry 8 is told from the others that end in the I/O menu by the "$" it leaves in CMD.
    if (c.resumesel == 8) {
      EXPECT_EQ(b["CMD"], "$");
    }
  }
}

// The scratch file has three points and a break record, and M counts the break too, hence 4. The
// line after END,END holds XMIN, XMAX, YMIN and YMAX, and the cursor goes to the middle of that
// window: (0 + 20) / 2 = 10 and (-2 + 8) / 2 = 3.
TEST(MainDispatch, EntryThreeReadsTheScratchDrawing) {
  const auto prepare = [](const std::filesystem::path& data) {
    std::ofstream(data / "SCRATCH.DAT", std::ios::binary)
        << " 1, 2\r\n 3.5,-1\r\n 999990, 999990\r\n 4, 4\r\nEND,END\r\n"
        << " 0             20            -2            8 \r\n";
  };
  const RunResult r = RunMain(ResumedBlock(3, {{"M", 4}}), "snap s\n", prepare);
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  const json b = r.Block("s");
  EXPECT_EQ(b["M"], 4);
  EXPECT_EQ(b["FRZPTS"], 4);
  EXPECT_EQ(b["SAVEFILE"], "SCRATCH.DAT");
  EXPECT_FLOAT_EQ(b["X"][2].get<float>(), 3.5f);
  EXPECT_FLOAT_EQ(b["Y"][2].get<float>(), -1.0f);
  EXPECT_FLOAT_EQ(b["X"][3].get<float>(), 999990.0f);
  EXPECT_FLOAT_EQ(b["XMAX"].get<float>(), 20.0f);
  EXPECT_FLOAT_EQ(b["YMIN"].get<float>(), -2.0f);
  EXPECT_FLOAT_EQ(b["XCUR"].get<float>(), 10.0f);
  EXPECT_FLOAT_EQ(b["YCUR"].get<float>(), 3.0f);
  EXPECT_EQ(r.At("s", 1, 68, 12), "MENU5 (MISC)");
  EXPECT_EQ(r.At("s", 11, 70, 7), " PTS=4 ");
}

TEST(MainDispatch, MissingScratchPictureIsReported) {
  const RunResult r = RunMain(ResumedBlock(10), "snap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  // The message is cleared after its pause; the I/O menu follows.
  EXPECT_EQ(r.At("s", 1, 68, 11), "MENU4 (I/O)");
}

// NEXTMENU wins over RESUMESEL and counts as the titles do, not as MENU does: NEXTMENU 6 shows
// MENU6 (ADOP), which sets MENU to 7. It must be back at 0 afterwards, or the same section would
// be forced again at the next dispatch.
TEST(MainDispatch, NextMenuOverridesTheEntry) {
  const std::vector<EntryCase> cases{
      {1, {{"NEXTMENU", 4}}, "MENU4 (I/O)", 4, 2},
      {2, {{"NEXTMENU", 6}}, "MENU6 (ADOP)", 7, 6},
      {6, {{"NEXTMENU", 1}}, "MENU1 (DRAW)", 1, 4},
      {11, {{"NEXTMENU", 3}}, "MENU3 (OPER)", 3, 1},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE("RESUMESEL " + std::to_string(c.resumesel) + " " + c.more.dump());
    const RunResult r = RunMain(ResumedBlock(c.resumesel, c.more), "snap s\n");
    ASSERT_TRUE(r.Has("s")) << r.stderr_text;
    EXPECT_EQ(r.At("s", 1, 68, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(r.Block("s")["MENU"], c.menu);
    EXPECT_EQ(r.Block("s")["NEXTMENU"], 0);
  }
}

// KEEPPANEL is good for one clear only: the first one skips its work and sets the field to 0. The
// "$" key then brings a clear that does its full work.
TEST(MainPanel, KeepPanelSkipsOneClear) {
  const RunResult r =
      RunMain(ResumedBlock(4, {{"KEEPPANEL", 1}}), "snap kept\nkey $\nsnap cleared\n");
  ASSERT_TRUE(r.Has("kept") && r.Has("cleared")) << r.stderr_text;
  // The skipped clear also skipped the scale display; the next clear shows it.
  EXPECT_EQ(r.Block("kept")["KEEPPANEL"], 0);
  EXPECT_EQ(r.At("kept", 21, 67, 14), std::string(14, ' '));
  EXPECT_EQ(r.At("cleared", 21, 67, 14), " 1:     1.0000");
}

// Five digits are the widest count this row can take: " PTS=10000 " has 11 characters and fills
// columns 70 to 80, up to the panel's right edge. Only M is set, as the points themselves do not
// matter here.
TEST(MainPanel, CountOfTenThousandHasNoTrailingBlank) {
  const RunResult r = RunMain(ResumedBlock(4, {{"M", 10000}}), "snap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_EQ(r.At("s", 11, 70, 11), " PTS=10000 ");
  EXPECT_EQ(r.Block("s")["M"], 10000);
}

// Row and text of the error panel from column 68. Only as many columns as the text has are
// compared, so entries such as "IX=" check the label and leave the value open. M= 3 comes from
// ThreePoints, and MENU= 6 is MISC, where the fault is raised.
const std::vector<std::pair<int, std::string>> kErrorPanel{
    {7, "ERROR"},     {8, "PARAMETERS:"}, {9, "IX="},    {10, "IY="},   {11, "M= 3"},
    {12, "I="},       {13, "MENU= 6"},    {14, "DX$=S"}, {15, "IU="},   {16, "ERR= 9"},
    {17, "ERL= 507"}, {18, "FRE="},       {20, " "},     {21, "(ESC)"}, {22, "exit to DOS"},
    {23, "(RETURN)"}, {24, "to program"}};

// Points count from 1, so slot 0 of X and Y is a filler. The run starts in MISC, where the key S
// meets the fault asked for by DS_TEST_FAULT.
json ThreePoints() { return ResumedBlock(6, {{"M", 3}, {"X", {0, 1, 2, 3}}, {"Y", {0, 4, 5, 6}}}); }

// The whole path of the trap: the fault in MISC S, the panel, the drawing saved to SCRATCH.DAT,
// and the restart that reads it back. Q before Enter shows that the panel waits for its own keys.
TEST(MainErrorTrap, InternalErrorPanelAndRestart) {
  const RunResult r = RunMain(ThreePoints(), "key S\nsnap err\nkey Q\nkey Enter\nsnap after\n", {},
                              {{"DS_TEST_FAULT", "MISC:S"}});
  ASSERT_TRUE(r.Has("err")) << r.stderr_text;
  EXPECT_EQ(r.At("err", 2, 67, 10), "  INTERNAL");
  EXPECT_EQ(r.At("err", 3, 67, 8), "   ERROR");
  EXPECT_EQ(r.At("err", 4, 67, 14), "Saving Data in");
  EXPECT_EQ(r.At("err", 5, 68, 11), "SCRATCH.DAT");
  for (const auto& [row, text] : kErrorPanel)
    EXPECT_EQ(r.At("err", row, 68, static_cast<int>(text.size())), text) << "row " << row;
  const json eb = r.Block("err");
  EXPECT_EQ(eb["CMD"], "F");
  EXPECT_EQ(eb["SAVEFILE"], "SCRATCH.DAT");

  std::ifstream scratch(r.data / "SCRATCH.DAT", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(scratch)), {});
  // Three point lines of 7 bytes, 9 for END,END and the first 5 of the limits line make the 35
  // compared.
  EXPECT_EQ(saved.substr(0, 35), " 1, 4\r\n 2, 5\r\n 3, 6\r\nEND,END\r\n 0   ");

  // Other keys are ignored; Enter reads the drawing back and comes up in DRAW.
  ASSERT_TRUE(r.Has("after")) << r.stderr_text;
  EXPECT_EQ(r.At("after", 1, 68, 12), "MENU1 (DRAW)");
  const json ab = r.Block("after");
  EXPECT_EQ(ab["MENU"], 1);
  EXPECT_EQ(ab["M"], 3);
  EXPECT_EQ(ab["FRZPTS"], 3);
  EXPECT_FLOAT_EQ(ab["Y"][3].get<float>(), 6.0f);
}

TEST(MainErrorTrap, EscapeOnThePanelEndsTheProgram) {
  const RunResult r =
      RunMain(ThreePoints(), "key S\nkey Esc\nsnap late\n", {}, {{"DS_TEST_FAULT", "MISC:S"}});
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_FALSE(r.Has("late"));
}

// The same block and key as in the trap tests, without the variable: this shows that the panel
// there comes from the switch and not from the S command.
TEST(MainErrorTrap, FaultSwitchIsOffWithoutTheVariable) {
  const RunResult r = RunMain(ThreePoints(), "key S\nsnap s\n");
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  EXPECT_NE(r.At("s", 2, 67, 10), "  INTERNAL");
  EXPECT_EQ(r.At("s", 1, 68, 12), "MENU5 (MISC)");
}

TEST(MainEnd, MiscEndsWithAllDone) {
  // The keys after E answer the end's questions where the MISC menu asks them.
  const RunResult r =
      RunMain(ResumedBlock(4), "key F5\nkey E\nkey Y\nkey Enter\nkey N\nkey Enter\nsnap late\n");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_FALSE(r.Has("late"));
  // No line of the key script asks for "final"; the run leaves it when the program ends. "late"
  // comes after the end and so must be missing.
  ASSERT_TRUE(r.Has("final"));
  EXPECT_EQ(r.At("final", 12, 30, 15), "A L L   D O N E");
}

}  // namespace
}  // namespace ds
