// Stroke fonts for lettering a drawing: the Hershey simplex and duplex roman and the
// simplex script, laid out as polylines in user units. The screen preview and the points
// stored both come from LayOutText, so the plotter draws what the screen shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds::fonts {

enum class Face { kSimplex, kDuplex, kScript };
enum class Align { kLeft, kCentre, kRight };

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
using Polyline = std::vector<Point>;

struct TextStyle {
  double height = 1;  // capital height in user units
  double width = 1;   // widths as drawn, times this factor
  double angle = 0;   // degrees counter-clockwise from the x axis, about the anchor
  double slant = 0;   // degrees the letters lean to the right
  Align align = Align::kLeft;
  Face face = Face::kSimplex;
};

// The face a one-letter answer names: S simplex, D duplex, C script (any case).
std::optional<Face> FaceFromLetter(char c);
char FaceLetter(Face face);
std::string_view FaceName(Face face);  // "SIMPLEX", "DUPLEX", "SCRIPT"

std::optional<Align> AlignFromLetter(char c);  // L, C, R (any case)
char AlignLetter(Align align);

// The advance of the text in user units along its baseline (before the angle).
double TextWidth(std::string_view text, const TextStyle& style);

// The strokes of the text, its baseline through `anchor`: the start, the middle or the end
// of the baseline lies on the anchor as `align` says. Each polyline has at least two points.
// Characters outside the printable ASCII set are drawn as "?".
std::vector<Polyline> LayOutText(std::string_view text, Point anchor, const TextStyle& style);

// How many points the strokes take in a point list with one break before each polyline.
std::size_t StoredPoints(const std::vector<Polyline>& strokes);

}  // namespace ds::fonts
