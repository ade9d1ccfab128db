// The plot buffer's moves and commands as first written, one string piece at a time.
// The tests hold PlotBuffer's lines to it byte for byte.
#pragma once

#include <string>

#include "panel/plot_buffer.h"
#include "support/number_text_reference.h"

namespace ds::plot_buffer_reference {

// The lines and their index live in the shared block; the flags here belong to this object alone.
struct Buffer {
  explicit Buffer(SharedBlock& block) : b(block) {}
  SharedBlock& b;
  Single BUFFULL = 0, RESUMEIDX = 0, JOINOK = 0, RUNOPEN = 0, POINTIDX = 0;

  bool hpgl() const { return b.PlotText(plottxt::kPlotLang) == "HPGL"; }
  // Makes the current line exist before handing it out. Fetch it again after PLOTBUFN changes,
  // since the reference stays with the old line.
  std::string& Line() {
    const auto n = static_cast<std::size_t>(b.PLOTBUFN);
    if (b.PLOTBUF.size() <= n) b.PLOTBUF.resize(n + 1);
    return b.PLOTBUF[n];
  }
  void PlotMoveDraw(int s, Single x, Single y) {
    const std::string& prefix = b.PlotText(s == 0 ? plottxt::kPenUp : plottxt::kPenDown);
    // Rounds down, not towards zero: 12.7 gives 12 and -0.5 gives -1.
    BufferCommand(prefix + number_text_reference::Digits(std::floor(x)) +
                  b.PlotText(plottxt::kCoordSep) + number_text_reference::Digits(std::floor(y)));
  }
  // In HPGL, pen-down moves in a row are joined into one command; otherwise each command gets its
  // own prefix and terminator.
  void BufferCommand(std::string c) {
    constexpr std::size_t kLineLimit = 124;
    const std::string& term = b.PlotText(plottxt::kTerm);
    if (!hpgl()) {
      c = b.PlotText(plottxt::kCmdPrefix) + c + term;
    } else {
      const std::string& pendown = b.PlotText(plottxt::kPenDown);
      const bool joinable =
          !pendown.empty() && c.starts_with(pendown) && Line().size() + c.size() < kLineLimit;
      // The terminator is held back while the run may go on. With PD, comma and semicolon as the
      // texts, "PD10,20;" and "PD30,40;" become "PD10,20,30,40".
      if (joinable && !term.empty() && c.ends_with(term)) c.resize(c.size() - term.size());
      if (joinable) {
        if (RUNOPEN == 0) {
          RUNOPEN = 1;
        } else {
          c = b.PlotText(plottxt::kCoordSep) + c.substr(pendown.size());
        }
      } else {
        // Another command ends the run, so the terminator held back is written first.
        if (RUNOPEN != 0) Line() += term;
        RUNOPEN = 0;
        c += term + "\r";
      }
      JOINOK = joinable ? 1 : 0;
    }
    std::string& line = Line();
    if (line.size() + c.size() < kLineLimit) {
      line += c;
      return;
    }
    // The command would bring the line to 124 characters or more: the line is closed and the
    // command starts the next one whole. RESUMEIDX notes the point reached at that moment.
    line += term + "\r";
    b.PLOTBUFN += 1;
    Line() = std::move(c);
    if (b.PLOTBUFN >= b.PLOTBUFMAX) BUFFULL = 1;
    RESUMEIDX = POINTIDX;
    JOINOK = 0;
    RUNOPEN = 0;
  }
};

}  // namespace ds::plot_buffer_reference
