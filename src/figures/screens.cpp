/*
 * Screen building, prompting and program exit for callers that own a Panel. No state is kept here
 * between calls: results go to the screen, the shared block, the DrawingPass or the panel's answer
 * fields. A caller draws a screen first and prompts on it afterwards, since drawing a table page
 * clears what was there.
 */
#include "figures/screens.h"

#include <algorithm>
#include <string>

#include "output/data_store.h"
#include "panel/frame_grid.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds::figures {

void ShowDrawing(Panel& p, DrawingPass& pass, bool layers_behind) {
  SharedBlock& b = p.b;
  if (layers_behind)
    DataStore(p.m, b, p).ScreenWithLayersBehind();
  else
    p.ScreenSetup();
  // A grid count of 0 is taken as 1, so the division holds and one cell spans the whole extent.
  const Single cx = (b.XMAX - b.XMIN) / (b.GRIDNX == 0 ? 1 : b.GRIDNX);
  const Single cy = (b.YMAX - b.YMIN) / (b.GRIDNY == 0 ? 1 : b.GRIDNY);
  DrawFrame(p, cx, cy);
  if (b.GRIDON == 1) DrawGrid(p, cx, cy);
  pass.DRFROM = 1;
  pass.DRTO = b.M;
  pass.DRAWMODE = 1;
  pass.DrawPass();
}

std::optional<std::string> AskOrEscape(Panel& p, int row, int col, std::string_view prompt,
                                       int answer_col, std::string_view shown) {
  p.PrintAt(row, col, prompt);
  // Columns left up to 80: an answer at column 73 shows at most 8 characters.
  const std::size_t room = static_cast<std::size_t>(std::max(0, 81 - answer_col));
  const std::string value(shown.substr(0, room));
  p.PrintAt(row, answer_col, value);
  bool value_shown = !value.empty();
  std::string text;
  for (;;) {
    p.WaitKey();
    const std::string& key = p.ANSKEY;
    if (key == "\x1b") return std::nullopt;
    if (key == "\r") {
      if (rt::ValInRange(text)) break;
      // A number beyond the single range, as the editor's answer field refuses it.
      p.AlertTune();
      p.PrintAt(row, answer_col, std::string(text.size(), ' '));
      text.clear();
      continue;
    }
    if (key == "\b") {
      if (text.empty()) continue;
      text.pop_back();
      p.PrintAt(row, answer_col + static_cast<int>(text.size()), " ");
      continue;
    }
    // Extended keys arrive as two characters and are dropped here, as are control keys and spaces.
    if (key.size() != 1 || key[0] < ' ' || key == " ") continue;
    if (answer_col + static_cast<int>(text.size()) >= 80) {
      p.Beep();
      continue;
    }
    // Only an accepted character wipes the shown value; Enter before that returns an empty text,
    // which the caller reads as keeping it.
    if (value_shown) {
      p.PrintAt(row, answer_col, std::string(value.size(), ' '));
      value_shown = false;
    }
    p.PrintAt(row, answer_col + static_cast<int>(text.size()), key);
    text += key;
  }
  // Escape has returned earlier, so these three fields are set here only on Enter.
  p.ANSTEXT = text;
  p.ANS = text.substr(0, 1);
  p.ANSVAL = rt::ValInRange(text).value_or(0);
  return text;
}

void ShowTablePage(Panel& p, const Table& t, int current) {
  platform::Screen& s = p.m.screen();
  p.ScreenSetup();
  s.Cls();
  const int title_col = std::max(1, 41 - static_cast<int>(t.title.size()) / 2);
  p.PrintAt(1, title_col, t.title);
  p.PrintAt(3, 2, t.header);
  const int first = PageStart(current);
  // Rounded up: 38 rows give 2 pages, 39 give 3, and an empty table still counts as 1.
  const int pages =
      std::max(1, (static_cast<int>(t.rows.size()) + Table::kRows - 1) / Table::kRows);
  for (int r = 0; r < Table::kRows; ++r) {
    const int k = first + r;
    if (k >= static_cast<int>(t.rows.size())) break;
    if (k == current) p.PrintAt(4 + r, 1, p.MARK);
    p.PrintAt(4 + r, 2, t.rows[static_cast<std::size_t>(k)].substr(0, 78));
  }
  if (!t.foot.empty()) p.PrintAt(23, 2, t.foot.substr(0, 78));
  const int page = first / Table::kRows + 1;
  p.PrintAt(24, 2, "PAGE " + std::to_string(page) + " OF " + std::to_string(pages));
  p.PrintAt(25, 2, t.keys.substr(0, 78));
}

// The zero byte needs the count constructor, because a plain "\0" literal would convert to an
// empty string.
std::string ExtendedKey(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

void BackToMain(Panel& p, Single resumesel) {
  // Set before Start, which must not return because this function is declared noreturn.
  p.b.RESUMESEL = resumesel;
  p.m.screen().Cls();
  p.m.programs().Start("MAIN");
}

}  // namespace ds::figures
