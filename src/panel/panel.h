// The side panel, the answer field and the tones: the services every command of MAIN and
// TRACER uses to talk to the user. One Panel lives in each program's state object and
// carries the working fields these services share (PROW, PCOL, ANSKEY ...).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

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
  void ScreenSetup();
  void PanelPrint();
  void MenuPanel();
  void PanelClear();
  // The blanking part of PanelClear alone: no KEEPPANEL test, no scale display.
  void BlankPanel();
  void ShowScale();
  void LineClear();
  void LineClear(int from_row, int to_row, int from_col);
  void Pause();
  void Pause(Single length) {
    PAUSELEN = length;
    Pause();
  }
  void WaitKey();
  void AlertTune();
  void Tone(Single freq_hz, Single len_ticks);
  void MaxLimit();
  void PartialPlotNotice();
  // PALETTE attr, colour when the current mode can show it; otherwise the default stays.
  void SafePalette(int attr, Single colour);

  // Answer field and ranges.
  void AskAnswer();
  void AskKey();
  void AskRange();
  void ShowRange();
};

}  // namespace ds
