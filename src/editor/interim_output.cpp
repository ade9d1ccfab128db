// Interim bodies of two output operations the start-up needs, until the output layer
// brings its own (the picture loader and the plotter scale): then this file goes.
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

void Editor::LoadScratchPicture() {
  ERRFILE = "SCRATCH.PIC";
  const std::vector<std::uint8_t> bytes = m.files().Bload(b.DRIVE + "SCRATCH.PIC");
  m.screen().LoadMemoryImage(bytes);
}

void Editor::SetupPlotScale() {
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  b.PLOTUPI = rt::Val(b.PlotText(6));
  if (b.XMAX != b.XMIN) b.PUNITX = b.PLOTUPI / (b.XMAX - b.XMIN) * b.PLOTW;
  if (b.YMAX != b.YMIN) b.PUNITY = b.PLOTUPI / (b.YMAX - b.YMIN) * b.PLOTH;
  if (b.SCRW != 0) b.PPIXX = b.PLOTUPI * b.FRAMEW / b.SCRW;
  if (b.SCRH != 0) b.PPIXY = b.PLOTUPI * b.FRAMEH / b.SCRH;
  b.PLOTBUFN = 0;
}

}  // namespace ds
