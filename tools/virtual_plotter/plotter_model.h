// What the virtual plotter does with the bytes that reach its pen: HPGL or DMPL parsed
// into pen strokes, and the strokes drawn into a palette picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace vplot {

enum class Language { kHpgl, kDmpl };

struct Stroke {
  int pen;
  double x1, y1, x2, y2;  // in the stream's coordinates (after SC, before IP)
};

// Every move of the pen, up or down, in stream order: what a preview and its travel
// statistics need beyond the strokes.
struct Move {
  int pen;
  bool down;
  double x1, y1, x2, y2;
};

class Interpreter {
 public:
  explicit Interpreter(Language lang) : lang_(lang) {}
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
  int instructions() const { return instructions_; }
  int pen() const { return pen_; }
  int line_type() const { return line_type_; }
  bool scaled() const { return scaled_; }
  // IP and SC as last given (HPGL).
  std::vector<double> ip, sc;

 private:
  void Execute(const std::string& op, const std::vector<double>& args);
  void MoveTo(double x, double y);
  void ParseHpgl(char c);
  void ParseDmpl(char c);
  void EndInstruction();

  Language lang_;
  std::string op_, number_;
  std::vector<double> args_;
  bool in_label_ = false;
  double x_ = 0, y_ = 0;
  bool down_ = false, relative_ = false, scaled_ = false;
  int pen_ = 1, line_type_ = 0;
  int instructions_ = 0;
  int held_ = 0, pen_changes_ = 0;
  void SelectPen(int pen);
  std::vector<Stroke> strokes_;
  std::vector<Move> moves_;
  std::vector<std::string> unknown_;
};

// Draws the strokes: stream x 0..extent_x onto columns 0..width - 1, y 0..extent_y onto
// rows height - 1..0 (the screen's way round), in the colour of the pen number.
ds::platform::Frame Render(const std::vector<Stroke>& strokes, int width, int height,
                           double extent_x, double extent_y);

}  // namespace vplot
