// What G-code draws, read back on its own for the tests: the G1 moves made between the
// pen-down and the pen-up command, and a comparison of segments within a tolerance.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace ds::test {

struct GcodeSegment {
  int pen;  // from the "(pen N)" comments
  double x1, y1, x2, y2;
};

// The segments the lines draw; `ends_up` says whether the pen was up after the last one.
inline std::vector<GcodeSegment> GcodeDrawn(const std::vector<std::string>& lines,
                                            const std::string& pen_down, const std::string& pen_up,
                                            bool& ends_up) {
  std::vector<GcodeSegment> out;
  bool down = false;
  int pen = 0;
  double x = std::nan(""), y = std::nan("");
  for (const std::string& line : lines) {
    if (line.starts_with("(pen ")) pen = std::stoi(line.substr(5));
    if (line == pen_down) down = true;
    if (line == pen_up) down = false;
    if (!line.starts_with("G1 ")) continue;
    std::istringstream words(line.substr(3));
    std::string w;
    double nx = x, ny = y;
    while (words >> w) {
      if (w[0] == 'X') nx = std::stod(w.substr(1));
      if (w[0] == 'Y') ny = std::stod(w.substr(1));
    }
    if (down) out.push_back({pen, x, y, nx, ny});
    x = nx, y = ny;
  }
  ends_up = !down;
  return out;
}

inline std::vector<std::string> GcodeLinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// How many of `drawn` have a partner among `want` within `tol` mm at both ends, the same
// pen (each partner used once).
inline std::size_t GcodeMatched(const std::vector<GcodeSegment>& drawn,
                                const std::vector<GcodeSegment>& want, double tol) {
  std::vector<bool> used(want.size(), false);
  std::size_t n = 0;
  for (const GcodeSegment& d : drawn)
    for (std::size_t i = 0; i < want.size(); ++i) {
      const GcodeSegment& w = want[i];
      if (!used[i] && d.pen == w.pen && std::abs(d.x1 - w.x1) <= tol &&
          std::abs(d.y1 - w.y1) <= tol && std::abs(d.x2 - w.x2) <= tol &&
          std::abs(d.y2 - w.y2) <= tol) {
        used[i] = true;
        ++n;
        break;
      }
    }
  return n;
}

}  // namespace ds::test
