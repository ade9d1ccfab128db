// The working fields of the I/O and MISC menus' dialogues (the editor's `io`).
#pragma once

#include <string>

#include "shared/shared_block.h"

namespace ds {

struct IoFields {
  Single CONFIRMED = 0;  // 1: the last Confirm was answered "Y"
  Single GRIDSAVE = 0;   // GRIDON while WRITE runs
  Single PICSAVED = 0;   // 1 once the picture dialogue saved a picture
  std::string PLOTNAME;  // the plot file base name
  Single PARTNO = 0;     // the plot file part number
  Single LAYERPLOT = 0;  // 1 while layers are plotted: their logic sends, not the dialogue
};

}  // namespace ds
