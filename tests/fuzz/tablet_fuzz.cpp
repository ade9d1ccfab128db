// libFuzzer entry for the tablet record parser: the first byte picks the format and the
// scale, the rest is the record. Whatever the bytes, the parser stays inside them and any
// record it gives has a finite position off both axes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tracer/tablet_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto format = static_cast<ds::tracer::TabletFormat>(1 + data[0] % 5);
  const ds::Single scales[] = {0.001f, 0.01f, 0.0005f, 1.0f};
  const ds::Single tabscale = scales[(data[0] / 5) % 4];
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto r = ds::tracer::ParseTabletRecord(format, record, tabscale);
  if (r) {
    if (record.size() > ds::tracer::kRecordMax) std::abort();
    if (r->TABX == 0 || r->TABY == 0 || !std::isfinite(r->TABX) || !std::isfinite(r->TABY))
      std::abort();
  }
  (void)ds::tracer::DeviceNumber(record);
  return 0;
}
