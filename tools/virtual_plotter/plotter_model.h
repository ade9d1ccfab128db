// What the virtual plotter does with the bytes that reach its pen: HPGL or DMPL parsed
// into pen strokes, and the strokes drawn into a palette picture. dsconvert's plot
// preview reads streams with the same interpreter, so the two cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace vplot {

enum class Language { kHpgl, kDmpl };

// One pen-down stroke in plotter units, where the pen really went: after SC, IP, RO, the
// window (IW) and the line type's gaps. A dot of a dotted line type is a stroke of no
// length.
struct Stroke {
  int pen;
  double x1, y1, x2, y2;
};

// Every move of the pen, up or down, in stream order: what a preview and its travel
// statistics need beyond the strokes. The gaps of a dashed line are pen-up moves.
struct Move {
  int pen;
  bool down;
  double x1, y1, x2, y2;
};

// The plotter the stream is read on: its resolution (for SI's centimetres) and the area
// P1 and P2 span after IN, with the origin where that plotter puts it (a plotter whose
// origin is the paper's centre has P1 below and left of 0,0).
struct Setup {
  double units_per_in = 1016;
  double p1_x = 0, p1_y = 0;
  double p2_x = 10160, p2_y = 7620;
};

// ESC . device-control sequences: ESC . and a letter, with parameters up to ':' for the
// letters that take them. Fed one byte at a time, it says which bytes belong to one.
class DeviceControl {
 public:
  // kLetter: this byte is a sequence's letter (parameters may follow, taken as well).
  enum class Step { kNotMine, kTaken, kLetter };
  Step Feed(char c);
  char letter() const { return letter_; }

 private:
  int state_ = 0;  // 0 outside, 1 after ESC, 2 after ESC ., 3 in parameters
  char letter_ = 0;
};

// What a plotter answers to a device-control sequence, given the free bytes in its buffer:
// ESC . B the free bytes as decimal text ended by a carriage return; empty for the others.
std::string DeviceControlAnswer(char letter, int free_bytes);

class Interpreter {
 public:
  explicit Interpreter(Language lang, Setup setup = {});
  // Feeds bytes in order; an instruction may be split across calls.
  void Feed(std::string_view bytes);
  // Ends the stream: an instruction still open is carried out.
  void Finish();

  const std::vector<Stroke>& strokes() const { return strokes_; }
  const std::vector<Move>& moves() const { return moves_; }
  // Times a different pen was taken up (putting the pen away, pen 0, is none).
  int pen_changes() const { return pen_changes_; }
  // Mnemonics seen that this plotter does not know.
  const std::vector<std::string>& unknown() const { return unknown_; }
  // What was read and deliberately not drawn, by kind: "ESC.I" for a device-control
  // sequence, "SM" for a symbol mode mark, a mnemonic for an instruction known to draw
  // something this interpreter leaves out (fills, for one).
  const std::map<std::string, int>& skipped() const { return skipped_; }
  int instructions() const { return instructions_; }
  int labels() const { return labels_; }        // LB instructions drawn
  int plot_ends() const { return plot_ends_; }  // DMPL "@": the ends of plots read
  int pen() const { return pen_; }
  int line_type() const { return line_type_; }
  bool scaled() const { return scaled_; }
  // IP and SC as last given (HPGL).
  std::vector<double> ip, sc;

 private:
  struct Affine {
    double sx = 1, ox = 0, sy = 1, oy = 0;
  };
  void Execute(const std::string& op, const std::vector<double>& args);
  void ExecuteDmpl(const std::string& op, const std::vector<double>& args);
  void ExecuteLabelling(const std::string& op, const std::vector<double>& args);
  bool ExecuteArcs(const std::string& op, const std::vector<double>& args);
  void ParseHpgl(char c);
  void ParseDmpl(char c);
  void ParseEncoded(char c);
  void EndInstruction();
  void EndNumber();
  void Defaults();    // DF
  void Initialise();  // IN
  void SelectPen(int pen);
  void Rescale();

  // User units (or plotter units when SC is off) to plotter units, and back.
  double PlotX(double ux) const { return ux * user_.sx + user_.ox; }
  double PlotY(double uy) const { return uy * user_.sy + user_.oy; }
  double UserX(double px) const { return (px - user_.ox) / user_.sx; }
  double UserY(double py) const { return (py - user_.oy) / user_.sy; }
  // Moves the pen to a point in plotter units, drawing when `down`.
  void PenTo(double x, double y, bool down);
  void PlotPairs(const std::vector<double>& a);
  // The line type's pattern along a pen-down move, in plotter units.
  void Dashed(double x0, double y0, double x1, double y1);
  void Piece(double x0, double y0, double x1, double y1, bool down);
  void Clipped(double x0, double y0, double x1, double y1);
  void Emit(double x0, double y0, double x1, double y1, bool down);
  void Travel(double x, double y);  // pen up to a point, the pen's state kept
  void DrawTo(double x, double y);  // pen down, solid, through the window
  // An arc about a centre in user units, from the pen, `sweep_deg` counter-clockwise.
  void Arc(double cx, double cy, double sweep_deg, double chord, bool down);
  double ChordDegrees(double radius_user, double given) const;
  void Label(const std::string& text);
  void CharacterPlot(double spaces, double lines, bool new_line);
  void CharacterSize(double& w, double& h) const;
  void Direction(double& dx, double& dy) const;

  Language lang_;
  Setup setup_;
  std::string op_, number_;
  std::vector<double> args_;
  DeviceControl esc_;
  // What the parser is inside of, beyond plain parameters.
  enum class Mode { kPlain, kLabel, kTerminator, kSymbol, kComment, kEncoded, kSkipText };
  Mode mode_ = Mode::kPlain;
  std::string text_;
  double x_ = 0, y_ = 0;  // the pen, plotter units before the rotation
  bool down_ = false, relative_ = false, scaled_ = false;
  int pen_ = 1, line_type_ = 0;
  int instructions_ = 0, labels_ = 0, plot_ends_ = 0;
  int held_ = 0, pen_changes_ = 0;
  // HPGL's state.
  double p1x_ = 0, p1y_ = 0, p2x_ = 0, p2y_ = 0;
  Affine user_;
  std::vector<double> scale_;  // SC's arguments
  int rotation_ = 0;           // RO: 0, 90, 180 or 270
  bool window_ = false;
  double wx0_ = 0, wy0_ = 0, wx1_ = 0, wy1_ = 0;
  bool solid_ = true;
  std::vector<double> pattern_;  // fractions of the period: down, up, down, ...
  double period_ = 0;            // plotter units
  bool adaptive_ = false;
  std::size_t pat_i_ = 0;  // the pattern's element the pen is in
  double pat_off_ = 0;     // and how far into it, plotter units
  double lt_length_pct_ = 4;
  int chord_mode_ = 0;  // CT
  double si_w_cm_ = 0.187, si_h_cm_ = 0.269;
  bool relative_size_ = false;
  double sr_w_ = 0.75, sr_h_ = 1.5;
  double dir_run_ = 1, dir_rise_ = 0;
  bool relative_dir_ = false;
  double slant_ = 0;
  int origin_ = 1;  // LO
  char terminator_ = '\x03';
  bool symbol_mode_ = false;
  double cr_x_ = 0, cr_y_ = 0;  // where the carriage returns to: the last label's start
  // PE's state.
  bool pe_seven_ = false, pe_up_ = false, pe_absolute_ = false;
  int pe_flag_ = 0, pe_fraction_ = 0;
  long long pe_value_ = 0, pe_digit_ = 1;
  std::vector<long long> pe_numbers_;
  std::vector<Stroke> strokes_;
  std::vector<Move> moves_;
  std::vector<std::string> unknown_;
  std::map<std::string, int> skipped_;
};

// The paper a picture shows, in plotter units; x0 < x1 and y0 < y1.
struct Page {
  double x0, y0, x1, y1;
};

// Draws the strokes: the page's x0..x1 onto columns 0..width - 1, y0..y1 onto rows
// height - 1..0 (the screen's way round), in the colour of the pen number. Each stroke is
// cut to the page before it is stepped, so one however far off costs no more than one
// across the page; a stroke with an end at infinity (or not a number) is left out.
ds::platform::Frame Render(const std::vector<Stroke>& strokes, int width, int height,
                           const Page& page);
// The page from 0,0 to extent_x, extent_y.
inline ds::platform::Frame Render(const std::vector<Stroke>& strokes, int width, int height,
                                  double extent_x, double extent_y) {
  return Render(strokes, width, height, Page{0, 0, extent_x, extent_y});
}

}  // namespace vplot
