// The MISC menu's entry points, in panel order: F, R, C, A, T, S, H, E. FREEZE and RESTORE's
// files are in data_dialogues.cpp, the symbol's placement in symbols.cpp and the diskette
// prompt of the hand-overs in handovers.cpp.
#include <string>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

void Editor::MiscFreeze() {
  panel.PrintAt(3, 68, panel.MARK);
  FreezeSnapshot();
}

void Editor::MiscRestore() {
  if (!Confirm(4)) return;
  RestoreSnapshot();
  m.screen().Cls();
}

void Editor::MiscClear() {
  if (!Confirm(5)) return;
  for (std::size_t i = 1; i <= static_cast<std::size_t>(b.M) && i < b.X.size(); ++i) {
    b.X[i] = b.Y[i] = 0;
    if (i < b.SX.size()) b.SX[i] = 0;
    if (i < b.SY.size()) b.SY[i] = 0;
  }
  b.M = b.M0 = 0;
  b.LAYERSON = 0;
  b.LAYERNAME = "";
  panel.PARTIAL = 0;
  m.files().CloseAll();
  m.screen().Cls();
  b.IU = 0;
  DrawFrame();
  panel.Ask(5, 70, "RESTART?", 78);
  if (panel.ANS != "Y") {
    b.SAVEFILE = "SCRATCH.DAT";
    return;
  }
  b.FRZNO = b.FRZTOP = 0;
  b.GRIDNX = b.GRIDNY = 1;
  b.GRIDON = 0;
  PROG = "BENDER";
  StartProgram();
  // No configuration program: the editor starts the working period itself.
  ColdStart();
  b.NEXTMENU = 1;
}

void Editor::MiscArea() {
  if (!Confirm(6)) return;
  panel.PanelClear();
  StartWithDiskPrompt("AREA", "AREA");
}

void Editor::MiscText() {
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(7)) return;
  panel.PanelClear();
  store.SaveWorkingPicture();
  store.WriteDrawingFile('F');
  StartWithDiskPrompt("TEXT", "SCRIBE");
}

void Editor::MiscSymbol() {
  b.SAVEFILE = "SCRATCH.DAT";
  const std::string drive = b.DRIVE;
  if (b.DRV.size() > 10 && !b.DRV[10].empty()) b.DRIVE = b.DRV[10];
  try {
    PlaceSymbol();
  } catch (...) {
    b.DRIVE = drive;
    throw;
  }
  b.DRIVE = drive;
}

void Editor::MiscHatch() {
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(9)) return;
  b.CMD = "F";
  store.WriteDrawingFile('F');
  panel.PanelClear();
  store.SaveWorkingPicture();
  StartWithDiskPrompt("HATCHING", "STIPPLE");
}

void Editor::MiscEnd() {
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(10)) return;
  if (!b.LAYERNAME.empty()) {
    // The current layer's file is brought up to date instead of a final drawing, also
    // while "#" hides the layers: the list is still that layer.
    UpdateCurrentLayer();
  } else {
    panel.Ask(10, 70, "SAVE DWG?  ", 79);
    if (panel.ANS == "Y") {
      b.SAVEFILE = "FINALDWG.DAT";
      b.CMD = "E";
      store.WriteDrawingFile('E');
    }
  }
  EndProgram();
}

}  // namespace ds
