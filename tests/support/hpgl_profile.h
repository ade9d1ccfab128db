// The plotter profile the unit fixtures plot with: HPGL's instructions for the roles the
// drawing pass and the plot buffer read, set through the positions' names.
#pragma once

#include "shared/shared_block.h"

namespace ds::test {

inline void SetHpglProfile(SharedBlock& b) {
  b.PlotText(plottxt::kPlotLang) = "HPGL";
  b.PlotText(plottxt::kPenUp) = "PU";
  b.PlotText(plottxt::kPenDown) = "PD";
  b.PlotText(plottxt::kPenSel) = "SP";
  b.PlotText(plottxt::kLType) = "LT";
  b.PlotText(plottxt::kLtLen) = "PL";  // read only for languages other than HPGL and DMPL
  b.PlotText(plottxt::kPartEnd) = "PU";
  b.PlotText(plottxt::kStartDraw) = "";
  b.PlotText(plottxt::kTerm) = ";";
  b.PlotText(plottxt::kEndA) = "PG";
  b.PlotText(plottxt::kEndB) = "SP0";
  b.PlotText(plottxt::kCoordSep) = ",";
}

}  // namespace ds::test
