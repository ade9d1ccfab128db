// The working fields of the layered redraw and of the symbol command (the editor's
// `layer` and `symbol`).
#pragma once

#include <string>

#include "shared/shared_block.h"

namespace ds {

struct LayerFields {
  std::string DATADRIVE;  // the editor's DRIVE while the directory is processed
  // The drive and name of the current layer found so far.
  std::string CURDRIVE;
  std::string CURNAME;
  Single STOPPED = 0;    // Escape made a layer current, or the current layer was read
  Single COMPOSITE = 0;  // the working picture holds every other shown layer
  // 1 once this run read the current layer: the point list is that layer, even empty.
  Single LAYERREAD = 0;
};

struct SymbolFields {
  std::string SYMNAME;                // the last symbol placed
  Single XREF = 0, YREF = 0;          // the cursor's point, where the symbol's first point goes
  Single SAVESTART = 0, SAVEEND = 0;  // the remembered range before the command
  Single SAVEIU = 0;                  // IU before the command
};

}  // namespace ds
