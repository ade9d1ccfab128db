/*
 * Turns HPGL or DMPL bytes into pen strokes, and strokes into a palette picture. The parser for
 * the language gathers a mnemonic in op_, the digits of a number in number_ and finished numbers
 * in args_. EndInstruction closes that group and has Execute apply it to the pen's state, where
 * MoveTo records the movement. Render works apart from the interpreter, on a list of strokes
 * alone.
 */
#include "plotter_model.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vplot {

namespace {

bool NumberChar(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

}  // namespace

void Interpreter::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (lang_ == Language::kHpgl) {
      ParseHpgl(c);
    } else {
      ParseDmpl(c);
    }
  }
}

void Interpreter::Finish() { EndInstruction(); }

// Does nothing when no instruction is open, so the parsers may call it at every possible end.
void Interpreter::EndInstruction() {
  if (!number_.empty()) {
    args_.push_back(std::strtod(number_.c_str(), nullptr));
    number_.clear();
  }
  if (!op_.empty()) Execute(op_, args_);
  op_.clear();
  args_.clear();
}

// HPGL: two-letter mnemonics, numbers separated by commas or blanks, ended by ';' or
// by the next mnemonic. LB's text runs to the ETX character.
void Interpreter::ParseHpgl(char c) {
  // Label text is swallowed, semicolons and letters included; LB itself stays open until the next
  // ';' or letter after the ETX.
  if (in_label_) {
    if (c == '\x03') in_label_ = false;
    return;
  }
  const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (std::isalpha(static_cast<unsigned char>(u))) {
    // In "PU10,20PD" the second P finds numbers behind PU, so it ends that instruction and opens a
    // new one, which D completes.
    if (op_.size() == 1 && args_.empty() && number_.empty()) {
      op_ += u;
      if (op_ == "LB") in_label_ = true;
      return;
    }
    EndInstruction();
    op_ = std::string(1, u);
    return;
  }
  if (NumberChar(c) && op_.size() == 2) {
    // A sign starts a new number.
    if ((c == '-' || c == '+') && !number_.empty()) {
      // "PA10-5" gives 10 and -5.
      args_.push_back(std::strtod(number_.c_str(), nullptr));
      number_.clear();
    }
    number_ += c;
    return;
  }
  if (c == ';') {
    EndInstruction();
    return;
  }
  // Commas, blanks and line ends close the number but not the instruction; a doubled separator
  // adds no argument.
  if (!number_.empty()) {
    args_.push_back(std::strtod(number_.c_str(), nullptr));
    number_.clear();
  }
}

// DMPL as the profile speaks it: ";:" and "EC1" set up, "A" absolute, "U" and "D" with
// coordinate pairs, "P" pen, "L" line type, "H" home, "@" end; blanks end instructions.
void Interpreter::ParseDmpl(char c) {
  const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Must come before the letter test, which would carry out E alone and list it as unknown.
  if (op_ == "E" && u == 'C') {
    op_ = "EC";
    return;
  }
  if (std::isalpha(static_cast<unsigned char>(u)) || c == '@') {
    EndInstruction();
    op_ = std::string(1, u);
    return;
  }
  if (c == ';' || c == ':') {
    EndInstruction();
    op_ = std::string(1, c);
    // ':' is complete at once, while ';' stays open until a later character ends it; ";:" counts
    // as two instructions.
    if (c == ':') EndInstruction();
    return;
  }
  if (NumberChar(c) && !op_.empty()) {
    if ((c == '-' || c == '+') && !number_.empty()) {
      args_.push_back(std::strtod(number_.c_str(), nullptr));
      number_.clear();
    }
    number_ += c;
    return;
  }
  if (c == ',') {
    if (!number_.empty()) {
      args_.push_back(std::strtod(number_.c_str(), nullptr));
      number_.clear();
    }
    return;
  }
  // Blanks and line ends close the instruction.
  EndInstruction();
}

void Interpreter::MoveTo(double x, double y) {
  // Each pair starts from the last one's end: PR10,0,0,10 from the origin ends at 10,10.
  if (relative_) {
    x += x_;
    y += y_;
  }
  if (down_) strokes_.push_back({pen_, x_, y_, x, y});
  moves_.push_back({pen_, down_, x_, y_, x, y});
  x_ = x;
  y_ = y;
}

void Interpreter::SelectPen(int pen) {
  pen_ = pen;
  // held_ starts at 0 although pen_ starts at 1, so the first SP1 counts. SP1, SP0, SP1 makes two
  // changes, SP1, SP1 one.
  if (pen != 0 && pen != held_) ++pen_changes_;
  held_ = pen;
}

void Interpreter::Execute(const std::string& op, const std::vector<double>& a) {
  ++instructions_;
  auto pairs = [&] {
    // An odd number left over at the end is dropped.
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) MoveTo(a[i], a[i + 1]);
  };
  auto first = [&](int fallback) { return a.empty() ? fallback : static_cast<int>(a[0]); };
  if (lang_ == Language::kHpgl) {
    if (op == "IN") {
      // IN goes to the origin without recording a move, and leaves the pen number, strokes and
      // counts as they are.
      down_ = relative_ = scaled_ = false;
      x_ = y_ = 0;
      line_type_ = 0;
      ip.clear();
      sc.clear();
    } else if (op == "IP") {
      ip = a;
    } else if (op == "SC") {
      sc = a;
      // SC with fewer than four numbers switches scaling off; the coordinates themselves are not
      // converted here.
      scaled_ = a.size() >= 4;
    } else if (op == "PU" || op == "PD") {
      // Set before the pairs, so that the moves carry the new pen state.
      down_ = op == "PD";
      pairs();
    } else if (op == "PA" || op == "PR") {
      relative_ = op == "PR";
      pairs();
    } else if (op == "SP") {
      SelectPen(first(0));
    } else if (op == "LT") {
      line_type_ = first(0);
    } else if (op == "DF" || op == "VS" || op == "LB" || op == "DI" || op == "SI") {
      // Known, and nothing a stroke test looks at.
    } else {
      unknown_.push_back(op);
    }
    return;
  }
  if (op == ";" || op == ":" || op == "EC" || op == "@") return;
  if (op == "A") {
    relative_ = false;
  } else if (op == "R") {
    relative_ = true;
  } else if (op == "U" || op == "D") {
    down_ = op == "D";
    pairs();
  } else if (op == "H") {
    down_ = false;
    // Needed before MoveTo, which would otherwise add 0, 0 to the position and stay put.
    relative_ = false;
    MoveTo(0, 0);
  } else if (op == "P") {
    SelectPen(first(1));
  } else if (op == "L") {
    line_type_ = first(0);
  } else {
    unknown_.push_back(op);
  }
}

ds::platform::Frame Render(const std::vector<Stroke>& strokes, int width, int height,
                           double extent_x, double extent_y) {
  ds::platform::Frame f;
  f.width = width;
  f.height = height;
  f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // The EGA's sixteen colours: pen n draws in attribute n.
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t lo = (i & 8) ? 0x55 : 0;
    f.colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(((i & 4) ? 0xAA : 0) + lo),
                                              static_cast<std::uint8_t>(((i & 2) ? 0xAA : 0) + lo),
                                              static_cast<std::uint8_t>(((i & 1) ? 0xAA : 0) + lo)};
  }
  // The extents are divisors and must not be zero. With width 528 and extent 10160, x = 10160
  // lands on column 527.
  auto px = [&](double x) { return static_cast<int>(std::lround(x * (width - 1) / extent_x)); };
  auto py = [&](double y) {
    return height - 1 - static_cast<int>(std::lround(y * (height - 1) / extent_y));
  };
  for (const Stroke& s : strokes) {
    int x0 = px(s.x1), y0 = py(s.y1);
    const int x1 = px(s.x2), y1 = py(s.y2);
    // Bresenham's line in whole numbers for every direction, with dy kept negative. From 0,0 to
    // 3,1 err starts at 2 and the pixels are 0,0, 1,0, 2,1 and 3,1.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const auto colour = static_cast<std::uint8_t>(s.pen & 15);
    for (;;) {
      // Clipped pixel by pixel, so a line that leaves the picture can come back into it.
      if (x0 >= 0 && x0 < width && y0 >= 0 && y0 < height)
        f.pixels[static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x0)] = colour;
      // Tested after plotting, so the end point is drawn and a stroke of no length leaves one
      // pixel.
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  return f;
}

}  // namespace vplot
