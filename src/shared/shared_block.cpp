#include "shared/shared_block.h"

#include "platform/errors.h"

namespace ds {

void SharedBlock::DimensionPointList() {
  // MAXPTS + 7 must stay a 16-bit index.
  if (!(MAXPTS >= 0 && MAXPTS <= 32759)) throw RunError(ErrorCode::kSubscriptOutOfRange, "MAXPTS");
  const auto n = static_cast<std::size_t>(MAXPTS) + 8;
  X.resize(n);
  Y.resize(n);
  SX.resize(n);
  SY.resize(n);
}

}  // namespace ds
