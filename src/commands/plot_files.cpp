// Plot files: the plot buffer written part by part to ".PLT" files instead of being sent
// to the plotter.
#include "commands/io_menu.h"
#include "editor/editor.h"
#include "panel/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

void Editor::WritePlotFiles() {
  io.PLOTNAME = AskNameToSave(m, b.DRIVE, "PLOTFILE");
  io.PARTNO = 0;
  if (io.PLOTNAME.empty()) {
    panel.AlertTune();
    return;
  }
  panel.ScreenSetup();
  PlotPass();
  std::string name = io.PLOTNAME;
  platform::Files& f = m.files();
  for (;;) {
    f.CloseAll();
    store.ERRFILE = b.DRIVE + name + ".PLT";
    f.Open(1, store.ERRFILE, platform::OpenMode::kOutput);
    const auto last = static_cast<std::size_t>(b.PLOTBUFN);
    for (std::size_t i = 0; i <= last && i < b.PLOTBUF.size(); ++i) f.Print(1, b.PLOTBUF[i]);
    f.Close(1);
    if (drawing.plot.BUFFULL != 1) break;
    plotter.RefillPlotBuffer();
    io.PARTNO += 1;
    name = io.PLOTNAME.substr(0, 7) + rt::Digits(io.PARTNO);
  }
}

}  // namespace ds
