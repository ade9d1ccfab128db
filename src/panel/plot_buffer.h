// The plot buffer PLOTBUF: the plotter commands a drawing pass makes while a plot is being
// built, and the screen colour and line style that its break records choose. While
// SCREENONLY is 1 (the normal state) nothing is buffered and only the screen side acts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/runtime.h"
#include "shared/shared_block.h"

namespace ds {

// The first four plotter command texts as the drawing routines read them: the pen-up and
// pen-down texts, "0" and "1".
void PrepareScreenCommands(SharedBlock& b);

// The screen line-style mask of line type t as a signed 16-bit value (-1 = solid): types
// up to 1 and above 8 are solid; a type between 1 and 8 that is not whole has mask 0.
Single LineTypeMask(Single t);
// The same mask as Screen::Line takes it.
inline std::uint16_t StyleBits(Single mask) {
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(mask) & 0xFFFF);
}

class PlotBuffer {
 public:
  explicit PlotBuffer(SharedBlock& block) : b(block) {}

  SharedBlock& b;

  Single SCREENONLY = 1;  // 0 while a drawing pass builds a plot
  Single BUFFULL = 0;     // 1 once PLOTBUFN reached PLOTBUFMAX
  Single RESUMEIDX = 0;   // the point index the pass had reached when the buffer filled
  Single JOINOK = 0;      // the last command may be continued by a draw
  Single RUNOPEN = 0;     // an HPGL pen-down run is open on the current line
  Single CUTSHORT = 0;    // the last plot pass stopped early (buffer full or Escape)
  Single POINTIDX = 0;    // the pass's current point index, for RESUMEIDX
  // Colour and line-style mask of the strokes that follow, as the last record chose.
  Single CURCOL = 1;
  Single CURSTYLE = -1;

  // A break record with x and y: pen selection (BRK < x < BRK + 17) and line-type
  // selection (BRK < y < BRK + 7 for HPGL, + 9 otherwise) on the plotter and the screen.
  void PlotRecord(Single x, Single y);
  // A pen-up (s = 0) or pen-down (s = 1) move to plotter position (x, y).
  // Inline: a draw that continues the pass's HPGL run is the common case by far.
  void PlotMoveDraw(int s, Single x, Single y) {
    if (in_pass_ && s == 1 && texts_.run_fast && plotting()) {
      DrawInRun(x, y);
      return;
    }
    MoveDraw(s, x, y);
  }
  // Appends one command to PLOTBUF; nothing while SCREENONLY is 1.
  void BufferCommand(std::string_view c);
  // The end of every drawing pass: the part's closing texts.
  void EndPlotPass();
  // Every line up to PLOTBUFMAX blank, PLOTBUFN = 0, no pen-down run open: a stale line 0
  // would otherwise lead the next part.
  void Clear();
  // A drawing pass begins: the profile texts a move takes are looked up once, as nothing
  // changes them until the pass ends (EndPlotPass or EndPass), and the draws that continue
  // an HPGL run are gathered off the line until something else touches the buffer.
  void BeginPass();
  // The pass ends without its closing texts (a pass cut by an error): the lines complete.
  void EndPass();

  bool plotting() const { return SCREENONLY == 0; }
  bool hpgl() const {
    const std::string& lang = b.PlotText(plottxt::kPlotLang);
    return lang.size() == 4 && std::memcmp(lang.data(), "HPGL", 4) == 0;
  }

 private:
  std::string& Line() {
    if (run_len_ != 0) Flush();
    const auto n = static_cast<std::size_t>(b.PLOTBUFN);
    if (b.PLOTBUF.size() <= n) b.PLOTBUF.resize(n + 1);
    return b.PLOTBUF[n];
  }
  void AddLine(std::string text);
  // head + body + tail + end onto the current line, or onto the next when the line has
  // no room for it (the current one then closed with the terminator and CR).
  void Put(std::string_view head, std::string_view body, std::string_view tail,
           std::string_view end);
  std::string command_;

  // The texts of a move, resolved once per pass.
  struct MoveTexts {
    std::string_view up, down, sep, term;
    bool hpgl = false;
    // HPGL, a short pen-down text, a one-character separator and a terminator no digit
    // can end in: a draw is gathered in run_ (DrawInRun).
    bool run_fast = false;
    char down_text[16] = {};  // the pen-down text, for a copy of fixed size
  };
  MoveTexts Resolve() const;
  void MoveDraw(int s, Single x, Single y);
  // A draw of the pass with the run_fast texts: what the general path makes of it,
  // gathered in run_.
  void DrawInRun(Single x, Single y);
  void Flush();
  MoveTexts texts_;
  bool in_pass_ = false;
  // The draws gathered for line run_line_, which held run_base_ characters before them.
  std::size_t run_line_ = 0, run_base_ = 0, run_len_ = 0;
  // A line's limit, the closing texts past it and a fixed copy of a draw's text.
  static constexpr std::size_t kRunRoom = 128 + 8 + 2 * (rt::kNumberTextMax + 1);
  char run_[kRunRoom];
};

}  // namespace ds
