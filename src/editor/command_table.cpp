// The commands of the six menus by section and letter. A letter of a menu without a row
// here ends at the section tail, as a letter that matches no command does.
#include <array>

#include "editor/editor.h"

namespace ds {

namespace {

// Binds each pair of menu section and key letter to the Editor member function that carries it
// out, as one constant table. One function hands out the whole table as a view, the other searches
// it for a single pair, so a row added here reaches both without a count to update. The letter
// alone is not a key: S stands in five sections with a different handler in each.
constexpr std::array kCommands{
    CommandRow{Section::kDraw, 'L', &Editor::DrawLinesPoints},
    CommandRow{Section::kDraw, 'P', &Editor::DrawLinesPoints},
    CommandRow{Section::kDraw, 'R', &Editor::DrawRetry},
    CommandRow{Section::kDraw, 'B', &Editor::DrawBox},
    CommandRow{Section::kDraw, 'C', &Editor::DrawCircle},
    CommandRow{Section::kDraw, 'A', &Editor::DrawArc},
    CommandRow{Section::kDraw, 'G', &Editor::DrawGrid},
    CommandRow{Section::kDraw, 'S', &Editor::DrawSelect},
    CommandRow{Section::kEdit, 'M', &Editor::EditMove},
    CommandRow{Section::kEdit, 'I', &Editor::EditInsert},
    CommandRow{Section::kEdit, 'D', &Editor::EditDelete},
    CommandRow{Section::kEdit, 'T', &Editor::EditTranslate},
    CommandRow{Section::kEdit, 'E', &Editor::EditErase},
    CommandRow{Section::kEdit, 'F', &Editor::EditFind},
    CommandRow{Section::kEdit, 'L', &Editor::EditLineEdit},
    CommandRow{Section::kEdit, 'S', &Editor::EditScale},
    CommandRow{Section::kOper, 'Z', &Editor::OperZoom},
    CommandRow{Section::kOper, 'R', &Editor::OperRotate},
    CommandRow{Section::kOper, 'S', &Editor::OperSmooth},
    CommandRow{Section::kOper, 'F', &Editor::OperFilter},
    CommandRow{Section::kOper, 'L', &Editor::OperLength},
    CommandRow{Section::kOper, 'C', &Editor::OperCopy},
    CommandRow{Section::kOper, 'M', &Editor::OperMirror},
    CommandRow{Section::kOper, 'E', &Editor::OperExpand},
    CommandRow{Section::kIo, 'P', &Editor::IoPlot},
    CommandRow{Section::kIo, 'V', &Editor::IoValues},
    CommandRow{Section::kIo, 'D', &Editor::IoDigitize},
    CommandRow{Section::kIo, 'R', &Editor::IoRead},
    CommandRow{Section::kIo, 'W', &Editor::IoWrite},
    CommandRow{Section::kMisc, 'F', &Editor::MiscFreeze},
    CommandRow{Section::kMisc, 'R', &Editor::MiscRestore},
    CommandRow{Section::kMisc, 'E', &Editor::MiscEnd},
    CommandRow{Section::kIo, 'K', &Editor::IoKeyIn},
    CommandRow{Section::kIo, 'X', &Editor::IoLimits},
    CommandRow{Section::kIo, 'L', &Editor::IoLayers},
    CommandRow{Section::kMisc, 'C', &Editor::MiscClear},
    CommandRow{Section::kMisc, 'A', &Editor::MiscArea},
    CommandRow{Section::kMisc, 'T', &Editor::MiscText},
    CommandRow{Section::kMisc, 'S', &Editor::MiscSymbol},
    CommandRow{Section::kMisc, 'H', &Editor::MiscHatch},
    CommandRow{Section::kAdop, 'D', &Editor::AdopArrows},
    CommandRow{Section::kAdop, 'S', &Editor::AdopHusk},
    CommandRow{Section::kAdop, 'C', &Editor::AdopConfig},
};

}  // namespace

// The view points into static storage, so it stays valid for the whole run. Rows come in table
// order, which is not grouped by section: the kIo rows lie on both sides of some kMisc rows, so
// picking out one section means testing every row.
std::span<const CommandRow> CommandRows() { return kCommands; }

// The match is exact, so a lowercase letter finds no row. The caller must test for null before
// using the result, which points into the table itself and is not to be freed.
const CommandRow* FindCommand(Section s, char letter) {
  // The first match wins, so a second row with the same pair would never be reached. For kIo and
  // 'L' the scan passes the L rows of kDraw, kEdit and kOper and stops at IoLayers.
  for (const CommandRow& row : kCommands)
    if (row.section == s && row.letter == letter) return &row;
  return nullptr;
}

}  // namespace ds
