/*
 * Parses three Hershey font texts into glyphs and lays strings out as polylines in user units.
 * Parsing happens once, on the first request for a font, and later calls share the result.
 * Measuring and layout take the same advance from each glyph's bearings, which is what makes
 * centred and right-aligned text land on its anchor. Layout scales a vertex, leans it, then turns
 * it about the anchor, in that order.
 */
#include "fonts/stroke_font.h"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ds::fonts {

extern const std::string_view kJhf_rowmans;
extern const std::string_view kJhf_rowmand;
extern const std::string_view kJhf_scripts;

namespace {

// Hershey coordinates: y grows downwards, capitals stand from -12 to the baseline at 9.
constexpr double kCapHeight = 21;
constexpr double kBaseline = 9;
constexpr int kFirst = 32, kLast = 126;

// The bearings are x positions in Hershey units; right minus left is the advance to the next
// character.
struct Glyph {
  int left = 0, right = 0;
  std::vector<std::vector<std::array<int, 2>>> strokes;
};

struct Font {
  std::vector<Glyph> glyphs;  // kFirst..kLast
};

// Coordinates are letters counted from 'R' as zero: 'M' is -5 and 'W' is 5.
int Coord(char c) { return static_cast<int>(static_cast<unsigned char>(c)) - 'R'; }

// One glyph record: number (5 columns), vertex count (3), then pairs of characters: the
// left and right bearings, then the vertices with " R" lifting the pen. A long record may
// go on over the following lines.
Font Parse(std::string_view data) {
  // The glyph number in a record is not read: the order of the records alone assigns the
  // characters, the first being the space (32) and the 95th the tilde (126).
  Font f;
  std::size_t pos = 0;
  while (pos < data.size() && f.glyphs.size() < kLast - kFirst + 1) {
    std::size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) end = data.size();
    std::string line(data.substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 8) continue;
    const int count = std::stoi(line.substr(5, 3));
    // The count includes the bearings pair, so a count of 9 needs 8 + 18 = 26 characters.
    const std::size_t need = 8 + 2 * static_cast<std::size_t>(count);
    while (line.size() < need && pos < data.size()) {
      end = data.find('\n', pos);
      if (end == std::string_view::npos) end = data.size();
      line += data.substr(pos, end - pos);
      pos = end + 1;
      // A carriage return left in would count as a character and shift all the pairs after it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line.size() < need || count < 1) throw std::runtime_error("bad Hershey glyph record");
    Glyph g;
    g.left = Coord(line[8]);
    g.right = Coord(line[9]);
    std::vector<std::array<int, 2>> stroke;
    // Pair 0 holds the bearings, so vertices start at pair 1.
    for (int k = 1; k < count; ++k) {
      const char a = line[8 + 2 * k], c = line[9 + 2 * k];
      if (a == ' ' && c == 'R') {
        // Runs of fewer than two points are dropped, which gives LayOutText its promise of at
        // least two per polyline. The clear that follows puts the moved-from vector into a known
        // empty state.
        if (stroke.size() > 1) g.strokes.push_back(std::move(stroke));
        stroke.clear();
        continue;
      }
      stroke.push_back({Coord(a), Coord(c)});
    }
    // The last stroke has no pen lift after it and is stored here.
    if (stroke.size() > 1) g.strokes.push_back(std::move(stroke));
    f.glyphs.push_back(std::move(g));
  }
  if (f.glyphs.size() != kLast - kFirst + 1) throw std::runtime_error("short Hershey font");
  return f;
}

// The first call parses all three fonts, whichever face is asked for, so a bad record in one makes
// every face throw. The statics live until the program ends, so the returned references stay
// valid.
const Font& FontOf(Face face) {
  static const Font simplex = Parse(kJhf_rowmans);
  static const Font duplex = Parse(kJhf_rowmand);
  static const Font script = Parse(kJhf_scripts);
  switch (face) {
    case Face::kDuplex: return duplex;
    case Face::kScript: return script;
    case Face::kSimplex: break;
  }
  return simplex;
}

const Glyph& GlyphOf(const Font& f, char c) {
  // The unsigned cast keeps bytes above 127 from turning negative; like control characters they
  // become '?'.
  int code = static_cast<unsigned char>(c);
  if (code < kFirst || code > kLast) code = '?';
  return f.glyphs[static_cast<std::size_t>(code - kFirst)];
}

}  // namespace

std::optional<Face> FaceFromLetter(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'S': return Face::kSimplex;
    case 'D': return Face::kDuplex;
    case 'C': return Face::kScript;
    default: return std::nullopt;
  }
}

char FaceLetter(Face face) {
  return face == Face::kDuplex ? 'D' : face == Face::kScript ? 'C' : 'S';
}

std::string_view FaceName(Face face) {
  return face == Face::kDuplex ? "DUPLEX" : face == Face::kScript ? "SCRIPT" : "SIMPLEX";
}

std::optional<Align> AlignFromLetter(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'L': return Align::kLeft;
    case 'C': return Align::kCentre;
    case 'R': return Align::kRight;
    default: return std::nullopt;
  }
}

char AlignLetter(Align align) {
  return align == Align::kCentre ? 'C' : align == Align::kRight ? 'R' : 'L';
}

double TextWidth(std::string_view text, const TextStyle& style) {
  const Font& f = FontOf(style.face);
  double units = 0;
  for (char c : text) {
    const Glyph& g = GlyphOf(f, c);
    units += g.right - g.left;
  }
  // 42 units at height 10.5 and width factor 1 make 21 user units. Slant adds nothing to the
  // width.
  return units * style.height / kCapHeight * style.width;
}

std::vector<Polyline> LayOutText(std::string_view text, Point anchor, const TextStyle& style) {
  const Font& f = FontOf(style.face);
  const double scale = style.height / kCapHeight;
  const double sx = scale * style.width;
  const double lean = std::tan(style.slant * std::numbers::pi / 180);
  const double a = style.angle * std::numbers::pi / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  double pen = 0;  // along the baseline, user units before the angle
  const double width = TextWidth(text, style);
  if (style.align == Align::kCentre) pen = -width / 2;
  if (style.align == Align::kRight) pen = -width;
  std::vector<Polyline> out;
  for (char c : text) {
    const Glyph& g = GlyphOf(f, c);
    for (const auto& stroke : g.strokes) {
      Polyline line;
      line.reserve(stroke.size());
      for (const auto& [hx, hy] : stroke) {
        // Flips y to point upwards from the baseline: hy = -12 gives 21 * scale, the full height,
        // and hy = 9 gives 0. Parts below the baseline come out negative.
        const double up = (kBaseline - hy) * scale;
        // The lean grows with the height above the baseline, so points on the baseline stay put
        // and the advance is unchanged.
        const double along = pen + (hx - g.left) * sx + up * lean;
        line.push_back({anchor.x + along * ca - up * sa, anchor.y + along * sa + up * ca});
      }
      out.push_back(std::move(line));
    }
    // Runs for glyphs without strokes too, which is how a space takes up room.
    pen += (g.right - g.left) * sx;
  }
  return out;
}

std::size_t StoredPoints(const std::vector<Polyline>& strokes) {
  std::size_t n = 0;
  // Strokes of 2 and 5 points take 3 + 6 = 9 entries.
  for (const Polyline& p : strokes) n += 1 + p.size();
  return n;
}

}  // namespace ds::fonts
