// The command table: every command of the six menus by section and letter, each section's
// rows in the order its panel lists them. The panel is drawn from these rows, so a letter
// is written once, here; the entry points are in the menu's own file (draw_menu.cpp for
// DRAW ... adop_menu.cpp for ADOP).
#include <array>

#include "editor/editor.h"

namespace ds {

namespace {

// Binds a menu letter to its entry point: a row joins a section, a letter, the panel text, a
// number and a pointer to an Editor member. Letters are unique only within a section (L occurs in
// DRAW, EDIT, OPER and I/O), so a lookup needs both the section and the letter. L and P of DRAW
// share one entry point, which tells them apart by CMD. The numbers run from 1 without gaps in a
// section but do not follow the row order in I/O and MISC, where X is 8 before L is 7 and F is 3
// before C is 1.
constexpr std::array kCommands{
    CommandRow{Section::kDraw, 'L', "L = LINES", 1, &Editor::DrawLinesPoints},
    CommandRow{Section::kDraw, 'P', "P = POINTS", 2, &Editor::DrawLinesPoints},
    CommandRow{Section::kDraw, 'R', "R = RETRY", 3, &Editor::DrawRetry},
    CommandRow{Section::kDraw, 'B', "B = BOX", 4, &Editor::DrawBox},
    CommandRow{Section::kDraw, 'C', "C = CIRCLE", 5, &Editor::DrawCircle},
    CommandRow{Section::kDraw, 'A', "A = ARC", 6, &Editor::DrawArc},
    CommandRow{Section::kDraw, 'G', "G = GRID", 7, &Editor::DrawGrid},
    CommandRow{Section::kDraw, 'S', "S = SELECT", 8, &Editor::DrawSelect},

    CommandRow{Section::kEdit, 'M', "M = MOVE", 1, &Editor::EditMove},
    CommandRow{Section::kEdit, 'I', "I = INSERT", 2, &Editor::EditInsert},
    CommandRow{Section::kEdit, 'D', "D = DELETE", 3, &Editor::EditDelete},
    CommandRow{Section::kEdit, 'T', "T = TRANSL", 4, &Editor::EditTranslate},
    CommandRow{Section::kEdit, 'E', "E = ERASE", 5, &Editor::EditErase},
    CommandRow{Section::kEdit, 'F', "F = FIND", 6, &Editor::EditFind},
    CommandRow{Section::kEdit, 'L', "L = LINEDIT", 7, &Editor::EditLineEdit},
    CommandRow{Section::kEdit, 'S', "S = SCALE", 8, &Editor::EditScale},

    CommandRow{Section::kOper, 'Z', "Z = ZOOM", 1, &Editor::OperZoom},
    CommandRow{Section::kOper, 'R', "R = ROTATE", 2, &Editor::OperRotate},
    CommandRow{Section::kOper, 'S', "S = SMOOTH", 3, &Editor::OperSmooth},
    CommandRow{Section::kOper, 'F', "F = FILTER", 4, &Editor::OperFilter},
    CommandRow{Section::kOper, 'L', "L = LENGTH", 5, &Editor::OperLength},
    CommandRow{Section::kOper, 'C', "C = COPY", 6, &Editor::OperCopy},
    CommandRow{Section::kOper, 'M', "M = MIRROR", 7, &Editor::OperMirror},
    CommandRow{Section::kOper, 'E', "E = EXPAND ", 8, &Editor::OperExpand},

    CommandRow{Section::kIo, 'K', "K = KEY-IN", 1, &Editor::IoKeyIn},
    CommandRow{Section::kIo, 'D', "D = DIGITIZ", 2, &Editor::IoDigitize},
    CommandRow{Section::kIo, 'R', "R = READ", 3, &Editor::IoRead},
    CommandRow{Section::kIo, 'W', "W = WRITE", 4, &Editor::IoWrite},
    CommandRow{Section::kIo, 'V', "V = VALUES", 5, &Editor::IoValues},
    CommandRow{Section::kIo, 'P', "P = PLOTTER", 6, &Editor::IoPlot},
    CommandRow{Section::kIo, 'X', "X = XYLMTS", 8, &Editor::IoLimits},
    CommandRow{Section::kIo, 'L', "L = LAYERS", 7, &Editor::IoLayers},

    CommandRow{Section::kMisc, 'F', "F = FREEZE", 3, &Editor::MiscFreeze},
    CommandRow{Section::kMisc, 'R', "R = RESTORE", 2, &Editor::MiscRestore},
    CommandRow{Section::kMisc, 'C', "C = CLEAR", 1, &Editor::MiscClear},
    CommandRow{Section::kMisc, 'A', "A = AREA", 4, &Editor::MiscArea},
    CommandRow{Section::kMisc, 'T', "T = TEXT", 6, &Editor::MiscText},
    CommandRow{Section::kMisc, 'S', "S = SYMBOL", 7, &Editor::MiscSymbol},
    CommandRow{Section::kMisc, 'H', "H = HATCH", 8, &Editor::MiscHatch},
    CommandRow{Section::kMisc, 'E', "E = END PGM", 5, &Editor::MiscEnd},

    CommandRow{Section::kAdop, 'D', "D = ARROWS", 1, &Editor::AdopArrows},
    CommandRow{Section::kAdop, 'C', "C = CONFIG", 2, &Editor::AdopConfig},
    CommandRow{Section::kAdop, 'S', "S = HUSK", 3, &Editor::AdopHusk},
};

}  // namespace

// Hands out a view, not a copy: the table has static storage, so the span stays valid for the
// whole run and callers may keep it. The array's size is deduced from its rows, so an added row
// reaches callers through the span's length without a count to adjust here.
std::span<const CommandRow> CommandRows() { return kCommands; }

}  // namespace ds
