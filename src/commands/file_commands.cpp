// The file commands of the I/O and MISC menus: READ, the WRITE sequence, FREEZE, RESTORE
// and END PGM, each behind its confirmation on the command's own row.
#include <array>

#include "commands/io_menu.h"
#include "commands/layers.h"
#include "editor/editor.h"
#include "panel/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

bool Editor::Confirm(int row) {
  io.CONFIRMED = panel.Sure(row) ? 1 : 0;
  // A refused command shows its menu again at once, without a redraw.
  if (io.CONFIRMED == 0) SHOWAGAIN = 1;
  return io.CONFIRMED == 1;
}

void Editor::IoDigitize() {
  if (!Confirm(4)) return;
  m.screen().Print("", true);
  PROG = "TRACER";
  StartProgram();
}

void Editor::IoRead() {
  if (!b.LAYERNAME.empty()) {
    // A READ without append ends the layered drawing: the user is told before being asked.
    static const std::array<std::string, 5> kWarning{
        " WARNING:     ", " Reading data ", " (w/o append) ", " turns layers ", " off.       "};
    ShowLines(19, 67, kWarning);
    panel.Beep();
  }
  if (!Confirm(5)) return;
  store.APPENDREAD = 0;
  ReadDialogue();
}

void Editor::IoWrite() {
  if (!Confirm(6)) return;
  platform::Screen& s = m.screen();
  io.CONFIRMED = 0;
  panel.PanelClear();
  io.GRIDSAVE = b.GRIDON;
  b.GRIDON = 0;
  try {
    store.SaveWorkingPicture();
    // The working picture now holds the current layer too: the next layered redraw is a
    // full one.
    layer.COMPOSITE = 0;
    panel.ScreenSetup();
    WriteDialogue();

    s.SetMode(0);
    s.Color(15);
    panel.ScreenSetup();
    s.Color(15);
    s.Locate(11, 20);
    if (InputLine(m, "SAVE DRAWING AS A PLOTTER COMMAND FILE? ").starts_with("Y")) {
      s.Cls();
      panel.ScreenSetup();
      WritePlotFiles();
    }
    panel.ScreenSetup();
    s.Color(15);
    s.Locate(11, 27);
    io.PICSAVED = 0;
    if (InputLine(m, "SAVE THE PICTURE ON DISK? ").starts_with("Y")) PictureDialogue();
  } catch (const RunError&) {
    // The grid comes back whatever part of WRITE failed.
    b.GRIDON = io.GRIDSAVE;
    throw;
  }
  b.GRIDON = io.GRIDSAVE;
  if (io.PICSAVED == 1) {
    b.NEXTMENU = 4;
    store.RestoreWorkingPicture();
  } else {
    PlotPass();
  }
}

void Editor::MiscFreeze() {
  panel.PrintAt(3, 68, panel.MARK);
  FreezeSnapshot();
}

void Editor::MiscRestore() {
  if (!Confirm(4)) return;
  RestoreSnapshot();
  m.screen().Cls();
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
