// The command table against the panels: each menu's panel is drawn from its section's rows,
// so a letter the panel shows always has its command, in the order the panel lists them.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "editor/editor.h"
#include "support/editor_fixture.h"

namespace ds {
namespace {

constexpr Section kSections[] = {Section::kDraw, Section::kEdit, Section::kOper,
                                 Section::kIo,   Section::kMisc, Section::kAdop};

// The panels as the user has always seen them: PANEL(2) and the eight item lines.
struct PanelCase {
  Section section;
  std::array<std::string_view, 9> lines;
};
constexpr PanelCase kPanels[] = {
    {Section::kDraw,
     {"MENU1 (DRAW)", "L = LINES", "P = POINTS", "R = RETRY", "B = BOX", "C = CIRCLE", "A = ARC",
      "G = GRID", "S = SELECT"}},
    {Section::kEdit,
     {"MENU2 (EDIT)", "M = MOVE", "I = INSERT", "D = DELETE", "T = TRANSL", "E = ERASE", "F = FIND",
      "L = LINEDIT", "S = SCALE"}},
    {Section::kOper,
     {"MENU3 (OPER)", "Z = ZOOM", "R = ROTATE", "S = SMOOTH", "F = FILTER", "L = LENGTH",
      "C = COPY", "M = MIRROR", "E = EXPAND "}},
    {Section::kIo,
     {"MENU4 (I/O)", "K = KEY-IN", "D = DIGITIZ", "R = READ", "W = WRITE", "V = VALUES",
      "P = PLOTTER", "X = XYLMTS", "L = LAYERS"}},
    {Section::kMisc,
     {"MENU5 (MISC)", "F = FREEZE", "R = RESTORE", "C = CLEAR", "A = AREA", "T = TEXT",
      "S = SYMBOL", "H = HATCH", "E = END PGM"}},
    {Section::kAdop, {"MENU6 (ADOP)", "D = ARROWS", "C = CONFIG", "S = HUSK", "", "", "", "", ""}},
};

using CommandTableTest = test::EditorFixture;

std::string ScreenText(const platform::Screen& s, int row, int col, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = s.CharAt(row, col + static_cast<int>(i));
    text += c == 0 ? ' ' : static_cast<char>(c);
  }
  return text;
}

// The panel shows the section's rows in table order, and every item line it shows names
// the letter of the row behind it.
TEST_F(CommandTableTest, EachPanelIsItsSectionsRowsInOrder) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.lines[0]);
    e.ShowPanel(c.section);
    const std::span<const CommandRow> rows = CommandRows(c.section);
    EXPECT_EQ(b.PANEL[2], c.lines[0]);
    for (std::size_t i = 0; i < 8; ++i) {
      const int row = static_cast<int>(i) + 3;
      EXPECT_EQ(b.PANEL[i + 3], c.lines[i + 1]) << "PANEL(" << row << ")";
      EXPECT_EQ(ScreenText(m.screen(), row, 70, c.lines[i + 1].size()), c.lines[i + 1]);
      if (c.lines[i + 1].empty()) {
        EXPECT_GE(i, rows.size());
        continue;
      }
      ASSERT_LT(i, rows.size());
      EXPECT_EQ(rows[i].label, c.lines[i + 1]);
      EXPECT_EQ(rows[i].label.substr(0, 4), std::string{rows[i].letter} + " = ");
      EXPECT_EQ(FindCommand(c.section, rows[i].letter), &rows[i]);
    }
  }
}

// A section's rows are together and the sections come in their order, so a section's rows
// are one stretch of the table.
TEST(CommandTable, RowsComeSectionBySection) {
  int last = 0;
  for (const CommandRow& row : CommandRows()) {
    EXPECT_GE(static_cast<int>(row.section), last);
    last = static_cast<int>(row.section);
    EXPECT_NE(row.run, nullptr);
  }
  std::size_t total = 0;
  for (Section s : kSections) {
    EXPECT_FALSE(CommandRows(s).empty());
    EXPECT_LE(CommandRows(s).size(), 8U);
    total += CommandRows(s).size();
  }
  EXPECT_EQ(total, CommandRows().size());
}

TEST(CommandTable, NoLetterOrPlaceHasTwoRowsInOneMenu) {
  std::set<std::pair<int, char>> letters;
  std::set<std::pair<int, int>> places;
  for (const CommandRow& row : CommandRows()) {
    EXPECT_TRUE(letters.insert({static_cast<int>(row.section), row.letter}).second)
        << static_cast<int>(row.section) << " " << row.letter;
    EXPECT_TRUE(places.insert({static_cast<int>(row.section), row.place}).second)
        << static_cast<int>(row.section) << " " << row.place;
    EXPECT_GE(row.place, 1);
    EXPECT_LE(row.place, 8);
  }
}

TEST(CommandTable, FindCommandMatchesSectionAndLetterOnly) {
  for (Section s : kSections)
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const CommandRow* row = FindCommand(s, letter);
      if (row == nullptr) continue;
      EXPECT_EQ(row->section, s);
      EXPECT_EQ(row->letter, letter);
    }
  // The menus reuse letters: S is SELECT in DRAW and SMOOTH in OPER.
  ASSERT_NE(FindCommand(Section::kDraw, 'S'), nullptr);
  ASSERT_NE(FindCommand(Section::kOper, 'S'), nullptr);
  EXPECT_NE(FindCommand(Section::kDraw, 'S')->run, FindCommand(Section::kOper, 'S')->run);
  EXPECT_EQ(FindCommand(Section::kAdop, 'H'), nullptr);
}

}  // namespace
}  // namespace ds
