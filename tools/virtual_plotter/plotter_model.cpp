// The interpreter's reading of the stream: bytes into instructions and their parameters,
// and the state they set. What the pen draws is in plotter_drawing.cpp.
#include "plotter_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vplot {

namespace {

bool NumberChar(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool Letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// A parameter as an integer, whatever number the stream holds.
int Int(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0; }

// The device-control letters whose parameters run to a ':'.
bool TakesParameters(char letter) {
  for (char p : std::string_view("@HIMNT"))
    if (letter == p) return true;
  return false;
}

// Instructions a plotter knows that change nothing a picture or the job's length shows:
// speeds, pen and paper handling, character sets, and the plotter's answers to questions.
bool Inert(const std::string& op) {
  static constexpr std::string_view kInert[] = {
      "VS", "FS", "AS", "PG", "PS", "NR", "AF", "AH", "PT", "PW", "WU", "NP", "CS", "CA", "SS",
      "SA", "ES", "TL", "LA", "PC", "CR", "MC", "TR", "IM", "OA", "OC", "OD", "OE", "OF", "OG",
      "OH", "OI", "OK", "OL", "OO", "OP", "OS", "OT", "OW", "GC", "KY", "DC", "DP", "EC", "FR",
      "MT", "ST", "CC", "CF", "CM", "FI", "FN", "SD", "AD", "DV", "LM", "QL", "SV", "RF", "UF"};
  for (std::string_view k : kInert)
    if (op == k) return true;
  return false;
}

// Instructions that would draw something this interpreter leaves out.
bool NotDrawn(const std::string& op) {
  static constexpr std::string_view kNotDrawn[] = {"FP", "EP", "PM", "RA", "RR", "EW", "WG",
                                                   "FT", "BZ", "BR", "AT", "RT", "UL", "XT",
                                                   "YT", "PB", "UC", "DL", "BL", "WD", "MG"};
  for (std::string_view k : kNotDrawn)
    if (op == k) return true;
  return false;
}

}  // namespace

DeviceControl::Step DeviceControl::Feed(char c) {
  switch (state_) {
    case 0:
      if (c != '\x1b') return Step::kNotMine;
      state_ = 1;
      return Step::kTaken;
    case 1:
      if (c == '.') {
        state_ = 2;
        return Step::kTaken;
      }
      // Another escape (a printer language's reset, say): the escape alone is dropped.
      state_ = 0;
      return Step::kNotMine;
    case 2:
      letter_ = Upper(c);
      state_ = TakesParameters(letter_) ? 3 : 0;
      return Step::kLetter;
    default:
      // Parameters are numbers and ';'; anything else ends a sequence that lacks its ':'.
      if (c == ':') {
        state_ = 0;
        return Step::kTaken;
      }
      if (NumberChar(c) || c == ';' || c == ' ') return Step::kTaken;
      state_ = 0;
      return Step::kNotMine;
  }
}

std::string DeviceControlAnswer(char letter, int free_bytes) {
  if (letter != 'B') return {};
  return std::to_string(free_bytes) + "\r";
}

Interpreter::Interpreter(Language lang, Setup setup) : lang_(lang), setup_(setup) { Initialise(); }

void Interpreter::Feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (esc_.Feed(c)) {
      case DeviceControl::Step::kLetter: ++skipped_[std::string("ESC.") + esc_.letter()]; continue;
      case DeviceControl::Step::kTaken: continue;
      case DeviceControl::Step::kNotMine: break;
    }
    if (lang_ == Language::kHpgl) {
      ParseHpgl(c);
    } else {
      ParseDmpl(c);
    }
  }
}

void Interpreter::Finish() {
  if (mode_ == Mode::kLabel) {
    ++instructions_;
    Label(text_);
  }
  if (mode_ == Mode::kEncoded) ++instructions_;
  mode_ = Mode::kPlain;
  text_.clear();
  EndInstruction();
}

void Interpreter::EndNumber() {
  if (number_.empty()) return;
  args_.push_back(std::strtod(number_.c_str(), nullptr));
  number_.clear();
}

void Interpreter::EndInstruction() {
  EndNumber();
  if (!op_.empty()) Execute(op_, args_);
  op_.clear();
  args_.clear();
}

// HPGL: two-letter mnemonics, numbers separated by commas or blanks, ended by ';' or
// by the next mnemonic. LB's text runs to the label terminator, DT and SM take the
// character after them, CO a quoted comment, PE its encoded numbers up to ';'.
void Interpreter::ParseHpgl(char c) {
  switch (mode_) {
    case Mode::kLabel:
    case Mode::kSkipText:
      if (c != terminator_) {
        text_ += c;
        return;
      }
      ++instructions_;
      if (mode_ == Mode::kLabel) {
        Label(text_);
      } else {
        ++skipped_[op_];
      }
      text_.clear();
      op_.clear();
      mode_ = Mode::kPlain;
      return;
    case Mode::kTerminator:
      ++instructions_;
      terminator_ = c == ';' ? '\x03' : c;
      op_.clear();
      mode_ = Mode::kPlain;
      return;
    case Mode::kSymbol:
      ++instructions_;
      symbol_mode_ = c != ';';
      op_.clear();
      mode_ = Mode::kPlain;
      return;
    case Mode::kComment:
      if (c == '"') text_ += c;
      if (text_.size() >= 2 || (text_.empty() && c == ';')) {
        ++instructions_;
        text_.clear();
        op_.clear();
        mode_ = Mode::kPlain;
      }
      return;
    case Mode::kEncoded: ParseEncoded(c); return;
    case Mode::kPlain: break;
  }
  const char u = Upper(c);
  if (Letter(u)) {
    if (op_.size() == 1 && args_.empty() && number_.empty()) {
      op_ += u;
      text_.clear();
      if (op_ == "LB") mode_ = Mode::kLabel;
      if (op_ == "BL" || op_ == "WD" || op_ == "MG") mode_ = Mode::kSkipText;
      if (op_ == "DT") mode_ = Mode::kTerminator;
      if (op_ == "SM") mode_ = Mode::kSymbol;
      if (op_ == "CO") mode_ = Mode::kComment;
      if (op_ == "PE") {
        mode_ = Mode::kEncoded;
        pe_seven_ = pe_up_ = pe_absolute_ = false;
        pe_flag_ = pe_fraction_ = 0;
        pe_value_ = 0;
        pe_digit_ = 1;
        pe_numbers_.clear();
      }
      return;
    }
    EndInstruction();
    op_ = std::string(1, u);
    return;
  }
  if (NumberChar(c) && op_.size() == 2) {
    // A sign starts a new number.
    if (c == '-' || c == '+') EndNumber();
    number_ += c;
    return;
  }
  if (c == ';') {
    EndInstruction();
    return;
  }
  EndNumber();
}

// PE's numbers: base 64 (characters 63 to 126 go on, 191 to 254 end a number) or, after
// the '7' flag, base 32 (63 to 94 go on, 95 to 126 end), the lowest digit first, the sign
// in the lowest bit. Flags: ':' pen, '<' pen up for the next point, '>' fraction bits,
// '=' the next point absolute.
void Interpreter::ParseEncoded(char ch) {
  const int c = static_cast<unsigned char>(ch);
  if (ch == ';') {
    ++instructions_;
    op_.clear();
    mode_ = Mode::kPlain;
    return;
  }
  if (ch == '7') {
    pe_seven_ = true;
    return;
  }
  if (ch == ':' || ch == '>') {
    pe_flag_ = c;
    return;
  }
  if (ch == '<') {
    pe_up_ = true;
    return;
  }
  if (ch == '=') {
    pe_absolute_ = true;
    return;
  }
  const int base = pe_seven_ ? 32 : 64;
  const int end_from = pe_seven_ ? 95 : 191;
  int digit = -1;
  bool last = false;
  if (c >= 63 && c < 63 + base) {
    digit = c - 63;
  } else if (c >= end_from && c < end_from + base) {
    digit = c - end_from;
    last = true;
  }
  if (digit < 0) return;  // line ends and blanks
  pe_value_ += digit * pe_digit_;
  pe_digit_ *= base;
  if (pe_digit_ > (1LL << 40)) last = true;  // no real number is this long
  if (!last) return;
  const long long n = (pe_value_ & 1) != 0 ? -(pe_value_ >> 1) : pe_value_ >> 1;
  pe_value_ = 0;
  pe_digit_ = 1;
  if (pe_flag_ == ':') {
    pe_flag_ = 0;
    SelectPen(static_cast<int>(std::clamp(n, -1000000LL, 1000000LL)));
    return;
  }
  if (pe_flag_ == '>') {
    pe_flag_ = 0;
    pe_fraction_ = static_cast<int>(std::clamp(n, 0LL, 26LL));
    return;
  }
  pe_numbers_.push_back(n);
  if (pe_numbers_.size() < 2) return;
  const double k = std::ldexp(1.0, -pe_fraction_);
  const double ux = static_cast<double>(pe_numbers_[0]) * k;
  const double uy = static_cast<double>(pe_numbers_[1]) * k;
  pe_numbers_.clear();
  down_ = !pe_up_;
  if (pe_absolute_) {
    PenTo(PlotX(ux), PlotY(uy), down_);
  } else {
    PenTo(x_ + ux * user_.sx, y_ + uy * user_.sy, down_);
  }
  pe_up_ = pe_absolute_ = false;
}

// DMPL as the profile speaks it: ";:" and "EC1" set up, "A" absolute, "U" and "D" with
// coordinate pairs, "P" pen, "L" line type, "H" home, "@" end; blanks end instructions.
void Interpreter::ParseDmpl(char c) {
  const char u = Upper(c);
  if (op_ == "E" && u == 'C') {
    op_ = "EC";
    return;
  }
  if (c == '@') {
    // The end of the plot takes no arguments: done at once, so a stream that stops on it
    // is known to be over without waiting for another byte.
    EndInstruction();
    op_ = "@";
    EndInstruction();
    return;
  }
  if (Letter(u)) {
    EndInstruction();
    op_ = std::string(1, u);
    return;
  }
  if (c == ';' || c == ':') {
    EndInstruction();
    op_ = std::string(1, c);
    if (c == ':') EndInstruction();
    return;
  }
  if (NumberChar(c) && !op_.empty()) {
    if (c == '-' || c == '+') EndNumber();
    number_ += c;
    return;
  }
  if (c == ',') {
    EndNumber();
    return;
  }
  // Blanks and line ends close the instruction.
  EndInstruction();
}

void Interpreter::SelectPen(int pen) {
  pen_ = pen;
  // held_ starts at 0 although pen_ starts at 1, so the first SP1 counts. SP1, SP0, SP1 makes two
  // changes, SP1, SP1 one.
  if (pen != 0 && pen != held_) ++pen_changes_;
  held_ = pen;
}

void Interpreter::Defaults() {
  relative_ = scaled_ = false;
  scale_.clear();
  Rescale();
  window_ = false;
  solid_ = true;
  line_type_ = 0;
  lt_length_pct_ = 4;
  pat_i_ = 0;
  pat_off_ = 0;
  chord_mode_ = 0;
  si_w_cm_ = 0.187, si_h_cm_ = 0.269;
  relative_size_ = false;
  dir_run_ = 1, dir_rise_ = 0;
  relative_dir_ = false;
  slant_ = 0;
  origin_ = 1;
  terminator_ = '\x03';
  symbol_mode_ = false;
}

void Interpreter::Initialise() {
  p1x_ = setup_.p1_x;
  p1y_ = setup_.p1_y;
  p2x_ = setup_.p2_x;
  p2y_ = setup_.p2_y;
  rotation_ = 0;
  Defaults();
  down_ = false;
  x_ = y_ = 0;
  cr_x_ = cr_y_ = 0;
  ip.clear();
  sc.clear();
}

// SC in its three forms: anisotropic (type 0), isotropic (type 1, the spare room shared
// out as the left and bottom percentages say), and point factor (type 2).
void Interpreter::Rescale() {
  user_ = {};
  if (!scaled_ || scale_.size() < 4) {
    scaled_ = false;
    return;
  }
  const std::vector<double>& a = scale_;
  const int type = a.size() >= 5 ? Int(a[4]) : 0;
  const double w = p2x_ - p1x_, h = p2y_ - p1y_;
  if (type == 2) {
    user_ = {a[1], p1x_ - a[0] * a[1], a[3], p1y_ - a[2] * a[3]};
    return;
  }
  const double dx = a[1] - a[0], dy = a[3] - a[2];
  if (dx == 0 || dy == 0) {
    scaled_ = false;
    return;
  }
  double sx = w / dx, sy = h / dy;
  double ox = p1x_, oy = p1y_;
  if (type == 1) {
    const double s = std::min(std::abs(sx), std::abs(sy));
    sx = std::copysign(s, sx);
    sy = std::copysign(s, sy);
    const double left = a.size() >= 6 ? a[5] : 50, bottom = a.size() >= 7 ? a[6] : 50;
    ox += (w - dx * sx) * left / 100;
    oy += (h - dy * sy) * bottom / 100;
  }
  user_ = {sx, ox - a[0] * sx, sy, oy - a[2] * sy};
}

void Interpreter::Execute(const std::string& op, const std::vector<double>& a) {
  ++instructions_;
  if (lang_ == Language::kDmpl) {
    ExecuteDmpl(op, a);
    return;
  }
  auto first = [&](int fallback) { return a.empty() ? fallback : Int(a[0]); };
  if (op == "IN" || op == "BP") {
    Initialise();
  } else if (op == "DF") {
    Defaults();
  } else if (op == "IP" || op == "IR") {
    ip = a;
    const double w = p2x_ - p1x_, h = p2y_ - p1y_;
    std::vector<double> p = a;
    if (op == "IR") {
      // Percentages of the hard-clip limits, from their lower left corner.
      for (std::size_t i = 0; i < p.size(); ++i) {
        const double lo = i % 2 == 0 ? setup_.p1_x : setup_.p1_y;
        p[i] = lo + p[i] * (((i % 2 == 0 ? setup_.p2_x : setup_.p2_y) - lo) / 100);
      }
    }
    if (p.size() < 2) {
      p1x_ = setup_.p1_x;
      p1y_ = setup_.p1_y;
      p2x_ = setup_.p2_x;
      p2y_ = setup_.p2_y;
    } else {
      p1x_ = p[0], p1y_ = p[1];
      p2x_ = p.size() >= 4 ? p[2] : p1x_ + w;
      p2y_ = p.size() >= 4 ? p[3] : p1y_ + h;
    }
    Rescale();
  } else if (op == "SC") {
    sc = a;
    scale_ = a;
    scaled_ = a.size() >= 4;
    Rescale();
  } else if (op == "PU" || op == "PD") {
    down_ = op == "PD";
    PlotPairs(a);
  } else if (op == "PA" || op == "PR") {
    relative_ = op == "PR";
    PlotPairs(a);
  } else if (op == "SP") {
    SelectPen(first(0));
  } else if (op == "LT") {
    line_type_ = first(0);
    pat_i_ = 0;
    pat_off_ = 0;
    solid_ = a.empty();
    if (!a.empty()) {
      static const std::vector<double> kPatterns[] = {{0, 1},
                                                      {0.5, 0.5},
                                                      {0.7, 0.3},
                                                      {0.8, 0.1, 0, 0.1},
                                                      {0.7, 0.1, 0.1, 0.1},
                                                      {0.5, 0.1, 0.1, 0.1, 0.1, 0.1}};
      const int t = std::abs(line_type_);
      adaptive_ = line_type_ < 0;
      lt_length_pct_ = a.size() >= 2 && a[1] > 0 ? a[1] : 4;
      if (t >= 1 && t <= 6) {
        pattern_ = kPatterns[t - 1];
      } else if (t != 0) {
        ++skipped_["LT"];  // a pattern of another plotter's: drawn solid
        solid_ = true;
      }
    }
  } else if (op == "IW") {
    window_ = a.size() >= 4;
    if (window_) {
      wx0_ = std::min(a[0], a[2]), wx1_ = std::max(a[0], a[2]);
      wy0_ = std::min(a[1], a[3]), wy1_ = std::max(a[1], a[3]);
    }
  } else if (op == "RO") {
    // The pen stays where it is on the paper; its coordinates turn.
    const double px = x_, py = y_;
    const int old = rotation_;
    rotation_ = ((first(0) % 360 + 360) % 360) / 90 * 90;
    const int turn = ((old - rotation_) % 360 + 360) % 360;
    x_ = turn == 90 ? -py : turn == 180 ? -px : turn == 270 ? py : px;
    y_ = turn == 90 ? px : turn == 180 ? -py : turn == 270 ? -px : py;
  } else if (op == "EA" || op == "ER") {
    if (a.size() >= 2) {
      const double x0 = x_, y0 = y_;
      const double x1 = op == "EA" ? PlotX(a[0]) : x0 + a[0] * user_.sx;
      const double y1 = op == "EA" ? PlotY(a[1]) : y0 + a[1] * user_.sy;
      for (auto [x, y] : {std::pair{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) PenTo(x, y, true);
    }
  } else if (ExecuteArcs(op, a)) {
  } else if (op == "SI" || op == "SR" || op == "DI" || op == "DR" || op == "SL" || op == "LO" ||
             op == "CP") {
    ExecuteLabelling(op, a);
  } else if (NotDrawn(op)) {
    ++skipped_[op];
  } else if (!Inert(op)) {
    unknown_.push_back(op);
  }
}

void Interpreter::ExecuteLabelling(const std::string& op, const std::vector<double>& a) {
  const bool two = a.size() >= 2;
  if (op == "SI") {
    relative_size_ = false;
    si_w_cm_ = two ? a[0] : 0.187;
    si_h_cm_ = two ? a[1] : 0.269;
  } else if (op == "SR") {
    relative_size_ = true;
    sr_w_ = two ? a[0] : 0.75;
    sr_h_ = two ? a[1] : 1.5;
  } else if (op == "DI" || op == "DR") {
    relative_dir_ = op == "DR";
    dir_run_ = two ? a[0] : 1;
    dir_rise_ = two ? a[1] : 0;
    if (dir_run_ == 0 && dir_rise_ == 0) dir_run_ = 1;
  } else if (op == "SL") {
    slant_ = a.empty() ? 0 : a[0];
  } else if (op == "LO") {
    const int n = a.empty() ? 1 : Int(a[0]);
    origin_ = (n >= 1 && n <= 9) || (n >= 11 && n <= 19) ? n : 1;
  } else {
    CharacterPlot(!a.empty() ? a[0] : 0, a.size() >= 2 ? a[1] : 0, a.empty());
  }
}

bool Interpreter::ExecuteArcs(const std::string& op, const std::vector<double>& a) {
  if (op == "CT") {
    chord_mode_ = !a.empty() && Int(a[0]) == 1 ? 1 : 0;
    return true;
  }
  if (op == "CI") {
    if (a.empty()) return true;
    const double cx = UserX(x_), cy = UserY(y_);
    const double r = a[0];
    const bool was_down = down_;
    const double start_x = x_, start_y = y_;
    PenTo(PlotX(cx + r), PlotY(cy), false);
    Arc(cx, cy, 360, ChordDegrees(r, a.size() >= 2 ? a[1] : 0), true);
    PenTo(start_x, start_y, false);
    down_ = was_down;
    return true;
  }
  if (op == "AA" || op == "AR") {
    if (a.size() < 3) return true;
    const double ux = UserX(x_), uy = UserY(y_);
    const double cx = op == "AA" ? a[0] : ux + a[0];
    const double cy = op == "AA" ? a[1] : uy + a[1];
    Arc(cx, cy, a[2], ChordDegrees(std::hypot(ux - cx, uy - cy), a.size() >= 4 ? a[3] : 0), down_);
    return true;
  }
  return false;
}

void Interpreter::ExecuteDmpl(const std::string& op, const std::vector<double>& a) {
  auto first = [&](int fallback) { return a.empty() ? fallback : Int(a[0]); };
  if (op == "@") ++plot_ends_;
  if (op == ";" || op == ":" || op == "EC" || op == "@") return;
  if (op == "A") {
    relative_ = false;
  } else if (op == "R") {
    relative_ = true;
  } else if (op == "U" || op == "D") {
    down_ = op == "D";
    PlotPairs(a);
  } else if (op == "H") {
    down_ = false;
    relative_ = false;
    PenTo(0, 0, false);
  } else if (op == "P") {
    SelectPen(first(1));
  } else if (op == "L") {
    line_type_ = first(0);
  } else {
    unknown_.push_back(op);
  }
}

}  // namespace vplot
