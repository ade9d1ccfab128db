// What STIPPLE, AREA and TALLY share on the screen: the drawing as the editor shows it, a
// prompt that Escape leaves, a page of a table, and the way back to MAIN.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/draw_pass.h"
#include "panel/panel.h"

namespace ds::figures {

// The screen set up, with layers_behind the other shown layers' working picture on it
// (DataStore::ScreenWithLayersBehind), the frame (and the grid when GRIDON is 1) and entries 1 to M
// drawn.
void ShowDrawing(Panel& p, DrawingPass& pass, bool layers_behind = false);

// The prompt at (row, col), then typed keys echoed from answer_col until Enter; Backspace
// takes one back. Escape gives nothing. Leaves ANSTEXT, ANS and ANSVAL as AskAnswer does,
// and refuses a number beyond the single range as it does.
// `shown`, the value an empty answer keeps, stands in the field until the first key is typed.
std::optional<std::string> AskOrEscape(Panel& p, int row, int col, std::string_view prompt,
                                       int answer_col, std::string_view shown = {});

// A table of text rows shown a page at a time on the whole screen.
struct Table {
  static constexpr int kRows = 19;  // rows 4 to 22
  std::string title;                // row 1, centred
  std::string header;               // row 3
  std::vector<std::string> rows;
  std::string foot;  // row 23, after the rows (a total)
  std::string keys;  // row 25
};

// The page holding `current`, that row marked with MARK at column 1.
void ShowTablePage(Panel& p, const Table& t, int current);

// The first row of the page that holds row k.
inline int PageStart(int k) { return k / Table::kRows * Table::kRows; }

// The INKEY text of an extended key.
std::string ExtendedKey(int scan);

// RESUMESEL = resumesel and MAIN started; the screen is cleared first.
[[noreturn]] void BackToMain(Panel& p, Single resumesel);

}  // namespace ds::figures
