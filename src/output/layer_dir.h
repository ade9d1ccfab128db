// The layer directory "LAYER.DIR": records of four fields (show, current, drive, name),
// separated by commas, blanks or line ends, the texts optionally quoted. LAYER writes it,
// the editor's layered redraw reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/shared_block.h"

namespace ds {

inline constexpr std::string_view kLayerDirectory = "LAYER.DIR";

struct LayerRecord {
  Single show = 1;     // 0: hidden
  Single current = 0;  // 1: the current layer
  std::string drive;   // a leading digit n stands for DRV(n)
  std::string name;    // the point data file, normally without ".DAT"
  bool operator==(const LayerRecord&) const = default;
};

// The records in file order. A record cut short, or one whose show or current field is
// no number, ends the directory: what came before it stands.
std::vector<LayerRecord> ParseLayerDirectory(std::string_view bytes);
// One record a line, the texts quoted, so that ParseLayerDirectory gives them back.
std::string FormatLayerDirectory(const std::vector<LayerRecord>& records);
// The layer's file name: ".DAT" added only when the name does not end with it already.
std::string LayerFileName(const std::string& name);
// A drive whose first character is a digit n becomes DRV(n) (when the table has it).
std::string ResolveDrive(const std::string& drive, const std::vector<std::string>& drv);

}  // namespace ds
