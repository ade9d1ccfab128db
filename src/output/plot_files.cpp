// Plot files: the plot buffer written part by part to ".PLT" files instead of being sent
// to the plotter.
#include "editor/editor.h"
#include "output/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

void Editor::WritePlotFiles() {
  PLOTNAME = AskNameToSave(m, b.DRIVE, "PLOTFILE");
  PARTNO = 0;
  if (PLOTNAME.empty()) {
    panel.AlertTune();
    return;
  }
  panel.ScreenSetup();
  PlotPass();
  std::string name = PLOTNAME;
  platform::Files& f = m.files();
  for (;;) {
    f.CloseAll();
    ERRFILE = b.DRIVE + name + ".PLT";
    f.Open(1, ERRFILE, platform::OpenMode::kOutput);
    const auto last = static_cast<std::size_t>(b.PLOTBUFN);
    for (std::size_t i = 0; i <= last && i < b.PLOTBUF.size(); ++i) f.Print(1, b.PLOTBUF[i]);
    f.Close(1);
    if (drawing.plot.BUFFULL != 1) break;
    RefillPlotBuffer();
    PARTNO += 1;
    name = PLOTNAME.substr(0, 7) + rt::Digits(PARTNO);
  }
}

}  // namespace ds
