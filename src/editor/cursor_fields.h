// The working fields of the cursor loop, held by value in the editor.
#pragma once

#include <cstdint>
#include <string>

#include "shared/shared_block.h"

namespace ds {

struct CursorFields {
  Single LISTOFS = 0;  // row offset of the point-number list
  Single MOUSEON = 0;  // 1 = a mouse driver is present
  Single FALLBACKX = 0, FALLBACKY = 0;
  std::string LASTKEY;
  Single LOOKX = 0, LOOKY = 0;
  Single CROSSHAIR = 0, MARKON = 0;
  Single SEARCHLO = 0, SEARCHHI = 0;
  Single LISTROW = 0, LISTCOUNT = 0;
  Integer LISTCOL = 0;
  Integer PAGEIDX = 0, PAGEROW = 0, PAGECOL = 0;
  Single KEYPENDING = 0;
  std::string STEPTEXT;
  Single MOUSEHID = 0;
  Single MUNITX = 0, MUNITY = 0;
  Integer MFUNC = 0, MB = 0, MX = 0, MY = 0;
  Single BLINKPHASE = 0, BLINKON = 0;
  Single NCOLS = 0, NFGCOLS = 0;
  std::uint64_t blink_tick = 0;  // the clock tick of the last blink count
  bool mouse_ready = false;      // the mouse cursor and ranges are set up for this run
};

}  // namespace ds
