// The command table against the panels: a row whose letter its menu does not show could
// never run, and a complete menu must have a row for every letter it shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "editor/editor.h"

namespace ds {
namespace {

constexpr Section kSections[] = {Section::kDraw, Section::kEdit, Section::kOper,
                                 Section::kIo,   Section::kMisc, Section::kAdop};

TEST(CommandTable, EveryRowsLetterIsShownByItsMenu) {
  for (const CommandRow& row : CommandRows()) {
    SCOPED_TRACE(std::string("section ") + std::to_string(static_cast<int>(row.section)) +
                 " letter " + row.letter);
    EXPECT_NE(Editor::LettersOf(row.section).find(row.letter), std::string_view::npos);
    EXPECT_NE(row.run, nullptr);
  }
}

TEST(CommandTable, NoLetterHasTwoRowsInOneMenu) {
  std::set<std::pair<int, char>> seen;
  for (const CommandRow& row : CommandRows())
    EXPECT_TRUE(seen.insert({static_cast<int>(row.section), row.letter}).second)
        << static_cast<int>(row.section) << " " << row.letter;
}

// Every letter a panel shows runs a command.
TEST(CommandTable, ACompleteMenuHasARowForEveryShownLetter) {
  for (Section s : {Section::kDraw, Section::kEdit, Section::kOper, Section::kIo, Section::kMisc,
                    Section::kAdop}) {
    for (char letter : Editor::LettersOf(s)) {
      SCOPED_TRACE(std::string("section ") + std::to_string(static_cast<int>(s)) + " letter " +
                   letter);
      EXPECT_NE(FindCommand(s, letter), nullptr);
    }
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
}

}  // namespace
}  // namespace ds
