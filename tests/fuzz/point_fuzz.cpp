// libFuzzer entry for the point data reader: any bytes give fields and points within the
// list's bounds, the same fields whether scanned whole or byte by byte, and no entry
// below the read's start is touched.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "output/field_scanner.h"
#include "output/point_reader.h"
#include "platform/errors.h"

namespace {

constexpr int kCapacity = 24;
constexpr float kUntouched = -12345;

void Check(bool ok) {
  if (!ok) std::abort();
}

void ScanBothWays(std::string_view bytes, ds::FieldScanner::Mode mode) {
  const std::vector<std::string> whole = ds::ScanFields(bytes, mode);
  ds::FieldScanner scan(mode);
  std::vector<std::string> pushed;
  for (char c : bytes) {
    if (scan.Push(c)) pushed.push_back(scan.field());
  }
  if (scan.Finish()) pushed.push_back(scan.field());
  Check(pushed == whole);
  for (const std::string& f : whole) Check(f.size() <= 255);
}

void ReadPoints(std::string_view bytes, int start, bool after_end) {
  std::vector<float> x(kCapacity + 8, kUntouched);
  std::vector<float> y = x;
  ds::PointReader points(x, y, start, kCapacity, after_end);
  try {
    for (const std::string& f : ds::ScanFields(bytes)) {
      if (!points.Take(f)) break;
    }
  } catch (const ds::RunError& e) {
    Check(e.code() == ds::ErrorCode::kOverflow);
  }
  const int first = std::max(start, 1);
  Check(points.last() >= first - 1 && points.last() <= std::max(kCapacity, first - 1));
  Check(points.after_end().size() <= 6);
  Check(after_end || points.after_end().empty());
  for (int k = 0; k < first; ++k) {
    Check(x[static_cast<std::size_t>(k)] == kUntouched &&
          y[static_cast<std::size_t>(k)] == kUntouched);
  }
  for (std::size_t k = static_cast<std::size_t>(points.last()) + 1; k < x.size(); ++k) {
    Check(k < static_cast<std::size_t>(first) || x[k] == kUntouched);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScanBothWays(bytes, ds::FieldScanner::Mode::kNumbers);
  ScanBothWays(bytes, ds::FieldScanner::Mode::kTexts);
  // A plain read, an append in the middle, and an append onto a full list.
  ReadPoints(bytes, 1, true);
  ReadPoints(bytes, 5, false);
  ReadPoints(bytes, kCapacity + 2, false);
  return 0;
}
