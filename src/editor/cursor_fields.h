// The working fields of the cursor loop, held by value in the editor.
#pragma once

#include <cstdint>
#include <string>

#include "shared/shared_block.h"

namespace ds {

struct CursorFields {
  Single LISTOFS = 0;  // row offset of the point-number list
  Single MOUSEON = 0;  // 1 = a mouse driver is present
  // Where the cursor goes back to when a move would leave the window.
  Single FALLBACKX = 0, FALLBACKY = 0;
  std::string LASTKEY;          // the key that hit the edge; its typed-ahead repeats are dropped
  Single LOOKX = 0, LOOKY = 0;  // the pixel the point list was last looked up at
  Single CROSSHAIR = 0;         // 1: the full-screen cross hair is drawn with the cursor
  Single MARKON = 0;            // 1: the current point IU is marked on the screen
  // With the search limited (CINCHLTD), the entries left out below and above IU.
  Single SEARCHLO = 0, SEARCHHI = 0;
  Single LISTROW = 0;    // the next row of the point-number list (14 to 18)
  Single LISTCOUNT = 0;  // 14 + the numbers listed at the current pixel
  Integer LISTCOL = 0;   // the list's column: 69 (70 after a search), then 75
  // Backspace pages through the points under the cursor: the last entry shown, and the
  // row and column its mark was printed at.
  Integer PAGEIDX = 0, PAGEROW = 0, PAGECOL = 0;
  Single KEYPENDING = 0;          // 1: CMD holds a key already read, the loop takes it next
  std::string STEPTEXT;           // the step size as last typed
  Single MOUSEHID = 0;            // 1: hidden in pointer mode 2, outside the loop
  Single MUNITX = 0, MUNITY = 0;  // user units one mouse count moves in x and y
  Integer MFUNC = 0, MB = 0, MX = 0, MY = 0;  // the mouse driver's four registers
  Single BLINKPHASE = 0;                      // clock ticks counted towards the next blink
  Single BLINKON = 0;            // 1: the blinking attribute shows its colour at the next blink
  Single NCOLS = 0;              // the palette colours the display cycles through
  Single NFGCOLS = 0;            // the foreground colours the display cycles through
  std::uint64_t blink_tick = 0;  // the clock tick of the last blink count
  bool mouse_ready = false;      // the mouse cursor and ranges are set up for this run
  // The arc stepping mode (MENU 5) is the cursor loop's: "-" negates the direction of the
  // centre's step.
  Single DIR = 1;
  // Plotter-to-screen factors set up on every entry of the loop: PPIXX / PUNITX,
  // PPIXY / PUNITY, the x origin and the y of the frame top.
  Single ARCFX = 0, ARCFY = 0, ARCX0 = 0, ARCY0 = 0;
};

}  // namespace ds
