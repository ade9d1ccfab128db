// The I/O menu's plot command and the questions around sending a plot.
#include <string>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// " SURE?      " on the command's row; true on an answer beginning with "Y".
bool Sure(Editor& e, int row) {
  Panel& p = e.panel;
  p.PrintAt(row, 68, p.MARK + " SURE?      ");
  p.Tone(700, 4 * e.b.SNDLEN);
  p.Tone(900, 6 * e.b.SNDLEN);
  p.PROW = static_cast<Single>(row);
  p.PCOL = 75;
  p.AskAnswer();
  return p.ANS == "Y";
}

// An answer at (row, col); the first character of the text decides.
std::string Ask(Panel& p, int row, int col) {
  p.PROW = static_cast<Single>(row);
  p.PCOL = static_cast<Single>(col);
  p.AskAnswer();
  return p.ANSTEXT;
}

}  // namespace

void Editor::PlotCommand() {
  SHOWAGAIN = 1;  // back to the I/O menu without a redraw
  if (!Sure(*this, 8)) return;
  panel.PanelClear();
  // The layer plot question belongs to the layers; without layers shown it is not asked.
  if (b.LAYERSON != 1 && b.M > 0) {
    PlotPass();
    PlotDialogue();
    if (b.LAYERSON > 0) b.LAYERSON = 1;
  }
}

void Editor::PlotDialogue() {
  for (;;) {
    panel.PanelClear();
    panel.PrintAt(3, 70, "BOX FRAME?");
    BOXFRAME = Ask(panel, 4, 74).starts_with("Y") ? 1 : 0;
    if (BOXFRAME == 1) {
      for (;;) {
        panel.PrintAt(5, 70, "PEN COLOR#?");
        const std::string pen = Ask(panel, 6, 74);
        if (!pen.empty()) {
          FRAMEPEN = pen.substr(0, 1);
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
    if (LAYERPLOT == 1) return;
    SendPlot();
    panel.PrintAt(15, 67, "ANOTHER COPY?");
    if (!Ask(panel, 16, 74).starts_with("Y") || LAYERPLOT == 1) {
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
