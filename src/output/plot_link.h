// The plotter link and the plot job: the plot scale, the plotter's initialisation, the
// lines sent with the buffer-space query, and the plot buffer sent part by part. Each
// program that plots holds one per run, on the block, panel, drawing pass and machine given.
#pragma once

#include <string>
#include <string_view>

#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

struct PlotDevice {
  std::string device;  // the text the platform opens, without our options
  bool query = false;  // QUERY: ask an HPGL plotter's free buffer space (ESC . B)
};

// "COM1:9600,N,8,1,XON,QUERY" gives "COM1:9600,N,8,1,XON" and query set. QUERY counts
// only among the options after the four positional fields.
PlotDevice SplitPlotDevice(std::string_view text);

class PlotterLink {
 public:
  PlotterLink(platform::Machine& machine, SharedBlock& block, Panel& p, DrawingPass& pass)
      : m(machine), b(block), panel(p), drawing(pass) {}

  platform::Machine& m;
  SharedBlock& b;
  Panel& panel;
  DrawingPass& drawing;

  // Plotter units from the limits and the frame; the plot buffer emptied.
  void SetupPlotScale();
  // Empties the buffer and continues the pass in draw mode from the resume index; the
  // plot files use it between parts as SendPlot does.
  void RefillPlotBuffer();
  // File 1 opened on the plotter's port, the initialisation sent. Sets PLOTQUERY.
  void OpenPlotter();
  // One line to the plotter with CR LF; a time-out or device fault loses only this line.
  void SendLine(const std::string& t);
  // The frame rectangle when BOXFRAME = 1, then the buffer part by part; the link closed.
  void SendPlot();

  Single BOXFRAME = 0;   // 1: SendPlot draws the frame rectangle first
  std::string FRAMEPEN;  // first character of the "PEN COLOR#?" answer
  Single PLOTLINE = 0;   // the buffer line SendPlot sends next
  Single PLOTQUERY = 0;  // 1: ask the HPGL plotter's free buffer space before each line
  Single PLOTFREE = 0;   // bytes the plotter last said it had free, less those sent since
  Single PLOTESC = 0;    // Escape ended a wait for buffer space: the part ends
};

}  // namespace ds
