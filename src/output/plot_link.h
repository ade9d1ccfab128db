// The plotter's device text: the serial options the platform opens, and ours.
#pragma once

#include <string>
#include <string_view>

namespace ds {

struct PlotDevice {
  std::string device;  // the text the platform opens, without our options
  bool query = false;  // QUERY: ask an HPGL plotter's free buffer space (ESC . B)
};

// "COM1:9600,N,8,1,XON,QUERY" gives "COM1:9600,N,8,1,XON" and query set. QUERY counts
// only among the options after the four positional fields.
PlotDevice SplitPlotDevice(std::string_view text);

}  // namespace ds
