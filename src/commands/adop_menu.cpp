// The ADOP menu's entry points, in panel order: D, C, S. Each hands the drawing to another
// program.
#include "editor/editor.h"

namespace ds {

void Editor::AdopArrows() {
  b.NEXTMENU = 6;
  if (!Confirm(3)) return;
  b.RESUMESEL = 6;
  StartWithDiskPrompt("DIMENSIONING", "ARROWS");
}

void Editor::AdopConfig() {
  b.NEXTMENU = 6;
  if (!Confirm(4)) return;
  panel.PanelClear();
  b.NEXTMENU = 0;
  b.RESUMESEL = 11;
  PROG = "BENDER";
  StartProgram();
}

void Editor::AdopHusk() {
  b.NEXTMENU = 6;
  if (!Confirm(5)) return;
  b.SAVEFILE = "SCRATCH.DAT";
  b.CMD = "E";
  if (!b.LAYERNAME.empty()) {
    UpdateCurrentLayer();
  } else {
    panel.Ask(5, 70, "SAVE DWG?  ", 79);
    if (panel.ANS == "Y") store.WriteDrawingFile('E');
  }
  panel.PanelClear();
  b.NEXTMENU = 0;
  b.RESUMESEL = 11;
  StartWithDiskPrompt("HUSK", "HUSK");
}

}  // namespace ds
