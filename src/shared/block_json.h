// The shared block as JSON, for people and test scripts: the dump every headless snap
// writes as NAME.json, and the merge of `blocktool set`.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "shared/shared_block.h"

namespace ds {

class BlockJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every field by its name. X, Y, SX and SY go only up to index M + 7 (the rest of the
// point list is unused room). Texts are bytes; each byte becomes the code point of the same
// number (Latin-1), so any text survives the trip through UTF-8.
nlohmann::ordered_json DumpBlockJson(const SharedBlock& b);

// Sets the fields named in the object. An array sets its elements from index 0 up and
// leaves the others and its bounds alone, except that MAXPTS first dimensions the point
// list to indices 0..MAXPTS + 7 (entries 0..M kept; a capacity below M or above 32759 is
// refused); more elements than the array holds, an unknown
// name or a value of the wrong type throws BlockJsonError naming the field, and then the
// block is unchanged.
void MergeBlockJson(SharedBlock& b, const nlohmann::ordered_json& changes);

}  // namespace ds
