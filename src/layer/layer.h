// LAYER, started from the editor's "DEFINE LAYERS?": lists the layers of LAYER.DIR on the
// data drive, adds and removes layers, shows and hides them and picks the current one.
// "E" writes LAYER.DIR (in one piece: a failure keeps the old one), creates the file of
// every new layer that has none (no points: the end line and the limits line) and starts
// MAIN with LAYERSON = 1, RESUMESEL = 2 and NEXTMENU = 0. LAYERNAME and LAYERDRIVE keep
// naming the layer the editor holds, because the editor's next redraw first writes its
// point list to that layer and then takes the new current layer from the directory; only
// a first directory (LAYERNAME "") names its current layer there, and an empty directory
// leaves LAYERNAME "" so that the editor turns the layers off. Escape starts MAIN with
// nothing written and the block as it came.
#pragma once

#include <string>
#include <vector>

#include "output/layer_dir.h"
#include "shared/shared_block.h"

namespace ds {

namespace platform {
class Machine;
}

inline constexpr std::size_t kMaxLayers = 15;

// The directory being edited; every change keeps exactly one current layer while there is
// any layer at all.
class LayerList {
 public:
  explicit LayerList(std::vector<LayerRecord> records);
  const std::vector<LayerRecord>& records() const { return records_; }
  // False when the name is empty, taken (".DAT" or not, any case) or the list is full.
  bool Add(const std::string& drive, const std::string& name);
  // n counts from 1; false when there is no such layer.
  bool Remove(std::size_t n);
  bool ToggleShown(std::size_t n);
  bool MakeCurrent(std::size_t n);
  // The current layer, or nullptr for an empty list.
  const LayerRecord* current() const;

 private:
  void KeepOneCurrent();
  std::vector<LayerRecord> records_;
};

int RunLayer(platform::Machine& m, SharedBlock& b);

}  // namespace ds
