// The drawing as the converter carries it between formats: polylines with their pens, the
// page they lie on and, for plot previews, the pen's travel between them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds::convert {

// Bad input or an output that cannot be made: the message is for the user as it stands.
struct ConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole file as it stands on disk; a file that cannot be opened is a ConvertError.
// Inline: every reader of the converter uses it, the fuzz targets' own builds too.
inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConvertError(file.string() + ": cannot open it for reading");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Point {
  double x = 0, y = 0;
};

struct Polyline {
  int pen = 1;
  bool travel = false;  // pen-up travel of a plot: drawn thin and dashed
  std::vector<Point> points;
};

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

struct Figure {
  std::vector<Polyline> lines;  // one point alone is an isolated point
  // The layer each polyline came from (a CAD layer, a layered drawing's layer), by index;
  // empty when the drawing has no named layers.
  std::vector<std::string> layers;
  Rect page;  // drawing coordinates shown on the page (the limits)
  // The paper in inches (the frame line), when the source gives one.
  std::optional<Point> paper_in;
};

using Rgb = std::array<std::uint8_t, 3>;

// The screen's colour of a pen: pen n in attribute n of the sixteen-colour palette; pen 16
// (and any pen beyond it) wraps as the attribute does, but never into black.
Rgb PenColour(int pen);

}  // namespace ds::convert
