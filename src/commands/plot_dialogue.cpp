// The I/O menu's plot command and the questions around sending a plot.
#include <string>

#include "commands/io_menu.h"
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

// Redraws the drawing with SCREENONLY at 0 to build the plot, and runs the dialogue that sends it.
// PlotDialogue does not build the first copy itself; it calls PlotPass only when another copy is
// wanted after a send that left CUTSHORT set.
void Editor::PlotPass() {
  panel.PrintAt(2, 70, "ONE MOMENT");
  panel.PrintAt(3, 72, "PLEASE");
  drawing.plot.SCREENONLY = 0;
  try {
    Redraw();
  } catch (...) {
    // Put back on the error path too, or later redraws would still run with SCREENONLY at 0.
    drawing.plot.SCREENONLY = 1;
    throw;
  }
  drawing.plot.SCREENONLY = 1;
}

void Editor::PlotDialogue() {
  for (;;) {
    panel.PanelClear();
    panel.PrintAt(3, 70, "BOX FRAME?");
    plotter.BOXFRAME = panel.AskAt(4, 74).starts_with("Y") ? 1 : 0;
    if (plotter.BOXFRAME == 1) {
      for (;;) {
        panel.PrintAt(5, 70, "PEN COLOR#?");
        const std::string pen = panel.AskAt(6, 74);
        // An empty answer asks again; of a longer one only the first character counts, so "12"
        // gives pen "1".
        if (!pen.empty()) {
          plotter.FRAMEPEN = pen.substr(0, 1);
          break;
        }
        panel.AlertTune();
        panel.PrintAt(6, 75, "   ");
      }
    }
    panel.PrintAt(8, 70, "TURN");
    for (int k = 0; k < 25; ++k) {
      panel.PrintAt(9, 70, "PLOTTER ON");
      panel.Pause(100);
      panel.PrintAt(9, 70, "          ");
      panel.Tone(45, b.SNDLEN);
      panel.Pause(100);
    }
    panel.PrintAt(8, 70, "    ");
    // With LAYERPLOT at 1 only the frame and pen answers are taken, and nothing is sent here.
    if (io.LAYERPLOT == 1) return;
    plotter.SendPlot();
    panel.PrintAt(15, 67, "ANOTHER COPY?");
    if (!panel.AskAt(16, 74).starts_with("Y") || io.LAYERPLOT == 1) {
      drawing.plot.CUTSHORT = 0;
      return;
    }
    panel.LineClear(1, 16, 67);
    if (drawing.plot.CUTSHORT != 0) {
      // The buffer holds only the last part: the whole drawing is built again.
      drawing.plot.CUTSHORT = 0;
      PlotPass();
    }
  }
}

}  // namespace ds
