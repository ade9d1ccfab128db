// The side panel, the answer field and the tones: the services every command of MAIN and
// TRACER uses to talk to the user. One Panel lives in each program's state object and
// carries the working fields these services share (PROW, PCOL, ANSKEY ...).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// The section (1 DRAW .. 6 ADOP) that shows a MENU value again: 1 to 4 as they are, MISC
// and ADOP carry menu numbers 6 and 7; anything else (the arc stepping mode's 8) is DRAW.
int SectionOfMenu(Single menu);

// The user-to-screen transform of the current limits: screen x = (x - XMIN) x SCALEX,
// screen y = SCRH - (y - YMIN) x SCALEY, in single precision, not rounded.
inline Single ScreenX(const SharedBlock& b, Single x) { return (x - b.XMIN) * b.SCALEX; }
inline Single ScreenY(const SharedBlock& b, Single y) {
  return static_cast<Single>(b.SCRH) - (y - b.YMIN) * b.SCALEY;
}

class Panel;

// The attribute that stands out on the drawing: yellow where there are 16 colours, else
// the brightest one.
int HighlightAttribute(const platform::Screen& s);

// Lines between user points (x, y in user units) in attr, on the drawing area only (the
// left 528 pixels and SCRH rows); the view is the whole screen again afterwards.
void DrawUserLines(Panel& p, const std::vector<std::array<double, 4>>& lines, int attr);

// Each polyline of `lines` (points with x and y) as DrawUserLines draws it.
template <class Lines>
void DrawUserPolylines(Panel& p, const Lines& lines, int attr) {
  std::vector<std::array<double, 4>> pieces;
  for (const auto& line : lines)
    for (std::size_t i = 1; i < line.size(); ++i)
      pieces.push_back({line[i - 1].x, line[i - 1].y, line[i].x, line[i].y});
  DrawUserLines(p, pieces, attr);
}

class Panel {
 public:
  Panel(platform::Machine& machine, SharedBlock& block) : m(machine), b(block) {}

  platform::Machine& m;
  SharedBlock& b;

  // Working fields of the screen and panel services.
  Single PROW = 0, PCOL = 0;  // first row/column of the panel printer; answer field position
  Single PLINES = 0;          // lines the panel printer prints
  Single PAUSELEN = 0;        // length of the next Pause
  std::string ANSKEY;         // last key of WaitKey / the key that ended AskAnswer
  Single PARTIAL = 0;         // 1 after a partial plot
  Single CINCHLTD = 0;        // 1 while the point search is limited (cursor loop)
  Single BLINKATTR = 0;       // attribute that blinks with the cursor (cursor loop)
  Single FROMROW = 0, TOROW = 0, FROMCOL = 0;  // LineClear's rows and column
  // Working fields of the answer field and ranges.
  Single ANSLEN = 0;
  std::string ANSTEXT;
  std::string ANS;
  Single ANSVAL = 0;
  Single ABORT = 0;
  std::string MARK = std::string(1, '\x10');

  // Text at (row, col) in the current colour, without a line end.
  void PrintAt(int row, int col, std::string_view text);

  // Screen and panel services.
  // SCREEN SCRMODE (which clears the screen) and the palette of DISPSET, PALFG, PALBG,
  // PALHI; sets FGCOL when it is 0.
  void ScreenSetup();
  // PANEL(1..PLINES) from (PROW, PCOL) down; PROW is left on the row after the last.
  void PanelPrint();
  // PanelClear, then the title PANEL(2) at row 1, "STEP=" at row 2, PANEL(3..10) at rows
  // 3 to 10 from column 70 and " PTS=" M at row 11.
  void MenuPanel();
  // Unless KEEPPANEL is 1 (it is then reset and nothing cleared): NEXTMENU = 0, rows 1 to
  // 24 from column 67 blanked, then ShowScale.
  void PanelClear();
  // The blanking part of PanelClear alone: no KEEPPANEL test, no scale display.
  void BlankPanel();
  // The scale "x1:" at row 21 (and "y1:" at row 22 when it differs), unless CMD hides it.
  void ShowScale();
  // Rows FROMROW to TOROW blanked from column FROMCOL to the end of the row.
  void LineClear();
  void LineClear(int from_row, int to_row, int from_col);  // sets the three fields first
  void Pause();  // PAUSELEN units; 0 or less does not wait
  void Pause(Single length) {
    PAUSELEN = length;
    Pause();
  }
  void WaitKey();  // the next key into ANSKEY
  void AlertTune();
  // A tone of len_ticks clock ticks; a length of 0 or less (audio off) is silent.
  void Tone(Single freq_hz, Single len_ticks);
  // The runtime's BEEP: 800 Hz for a quarter of a second, whatever the audio setting.
  void Beep();
  void MaxLimit();           // tune, " MAX. LIMIT " at row 25 for a pause, then the row blanked
  void PartialPlotNotice();  // PARTIAL = 1, "Partial Plot" at row 24
  // PALETTE attr, colour when the current mode can show it; otherwise the default stays.
  void SafePalette(int attr, Single colour);

  // Answer field and ranges.
  // Reads typed characters echoed from column PCOL + 1 of row PROW until "/" or Enter; a
  // blank is ignored, Backspace and Left take back a character, the field stops before
  // column 81 (80 on row 25) with a beep. Sets ANSTEXT (the text), ANS (its first
  // character, "" when empty), ANSVAL (its number, 0 when not one) and ANSKEY (the key
  // that ended it); ANSLEN is its length. Clears nothing: the caller's prompt stays. A
  // number beyond the single range ("1E39") is refused: the error tune, the field is
  // blanked and typed again, so no caller ever sees one.
  void AskAnswer();
  // AskAnswer at (row, col), except that Escape leaves at once with the answer empty and
  // ANSKEY Escape: false then, true on "/" or Enter. With text_line the answer is a line
  // of text: blanks and "/" are typed like any other character and only Enter ends it,
  // and a text that reads as too large a number is taken as it is (ANSVAL 0).
  bool AskOrEscape(int row, int col, bool text_line = false);
  // PROW = row, PCOL = col, then AskAnswer. Returns ANSTEXT.
  const std::string& AskAt(int row, int col);
  // The prompt at (row, col), then AskAt(row, answer_col). Returns ANSTEXT.
  const std::string& Ask(int row, int col, std::string_view prompt, int answer_col);
  // MARK and " SURE?      " at row from column 68, the two tones, the answer at column 75;
  // true on an answer beginning with "Y".
  bool Sure(int row);
  // One key (a blank is skipped) into ANS, echoed at (PROW, PCOL).
  void AskKey();
  // The index range at row PROW: MARK at column 68, "START=" then "END =" at column 70
  // with the answers at column 75 ("/" as the start takes the remembered range and shows
  // it at row 25). Sets ISTART and IEND, ABORT = 0 and the remembered LASTSTART and
  // LASTEND on a good range; blanks row PROW from column 70 after the end is typed. No
  // points, or a bad range ("BAD INDEX  " left at row PROW, NEXTMENU the section of MENU),
  // leave ABORT = 1. PCOL is left at 75 and PAUSELEN at 1000.
  void AskRange();
  // LASTSTART/LASTEND at row 25 for a pause, then row 25 blanked from column 68.
  void ShowRange();
  // A new STEP typed as digits and "." from the key `first` on, shown at row 2, column 73,
  // "STEP" at row 2, column 68 blinking while no key comes; Enter ends it, as does a key
  // of two characters or a seventh character (with a low tone). A text that is not a
  // positive number leaves STEP and shows it again. Returns the text typed.
  std::string StepEntry(const std::string& first);

 private:
  bool AnswerLoop(bool escape_leaves, bool text_line);
};

}  // namespace ds
