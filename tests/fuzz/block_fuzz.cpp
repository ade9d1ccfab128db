// libFuzzer entry for the shared block loader: every input is refused with BlockFileError
// or accepted as a block that encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/block_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  try {
    const ds::SharedBlock b = ds::DeserializeBlock(in);
    const auto again = ds::SerializeBlock(b);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  } catch (const ds::BlockFileError&) {
  }
  return 0;
}
