// libFuzzer entry for the DXF reader: any bytes are read into a figure or refused with a
// ConvertError, within bounded points (two million in all), and every point made is a
// finite single.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "dxf_io.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool FiniteSingle(double v) {
  const auto f = static_cast<float>(v);
  return std::isfinite(f) && std::fabs(v) <= std::numeric_limits<float>::max();
}

const std::filesystem::path& InputFile() {
  // dxflib reads only named files: one per fuzzing process, removed at its end.
  static const struct File {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("dxf_fuzz." + std::to_string(::getpid()) + ".dxf");
    ~File() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ds::convert::DxfOptions options;
  options.text = size % 2 == 1;  // half of the inputs with their text drawn
  try {
    const ds::convert::DxfImport imp = ds::convert::ReadDxf(InputFile(), options);
    Check(!imp.figure.lines.empty());
    std::size_t points = 0;
    for (const ds::convert::Polyline& line : imp.figure.lines) {
      Check(line.pen >= 1 && line.pen <= 16);
      Check(!line.points.empty());
      points += line.points.size();
      for (const ds::convert::Point& p : line.points) Check(FiniteSingle(p.x) && FiniteSingle(p.y));
    }
    Check(points <= 2'000'000);
    const ds::convert::Rect& page = imp.figure.page;
    Check(page.x0 <= page.x1 && page.y0 <= page.y1);
  } catch (const ds::convert::ConvertError&) {
    // A refusal is an answer.
  }
  return 0;
}
