// The file commands of the I/O and MISC menus: READ, the WRITE sequence, FREEZE, RESTORE
// and END PGM, each behind its confirmation on the command's own row.
#include <array>

#include "editor/editor.h"
#include "output/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

bool Editor::Confirm(int row) {
  panel.PrintAt(row, 68, panel.MARK + " SURE?      ");
  panel.Tone(700, 4 * b.SNDLEN);
  panel.Tone(900, 6 * b.SNDLEN);
  panel.PROW = static_cast<Single>(row);
  panel.PCOL = 75;
  panel.AskAnswer();
  CONFIRMED = panel.ANS == "Y" ? 1 : 0;
  // A refused command shows its menu again at once, without a redraw.
  if (CONFIRMED == 0) SHOWAGAIN = 1;
  return CONFIRMED == 1;
}

void Editor::IoRead() {
  if (!b.LAYERNAME.empty()) {
    // A READ without append ends the layered drawing: the user is told before being asked.
    static const std::array<std::string, 5> kWarning{
        " WARNING:     ", " Reading data ", " (w/o append) ", " turns layers ", " off.       "};
    ShowLines(19, 67, kWarning);
    m.Sound(800, 0.25 * platform::kTicksPerSecond);  // the runtime's BEEP
  }
  if (!Confirm(5)) return;
  APPENDREAD = 0;
  ReadDialogue();
}

void Editor::IoWrite() {
  if (!Confirm(6)) return;
  platform::Screen& s = m.screen();
  CONFIRMED = 0;
  panel.PanelClear();
  GRIDSAVE = b.GRIDON;
  b.GRIDON = 0;
  try {
    SaveWorkingPicture();
    panel.ScreenSetup();
    WriteDataFile();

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
    PICSAVED = 0;
    if (InputLine(m, "SAVE THE PICTURE ON DISK? ").starts_with("Y")) PictureDialogue();
  } catch (const RunError&) {
    // The grid comes back whatever part of WRITE failed.
    b.GRIDON = GRIDSAVE;
    throw;
  }
  b.GRIDON = GRIDSAVE;
  if (PICSAVED == 1) {
    b.NEXTMENU = 4;
    RestoreWorkingPicture();
  } else {
    PlotPass();
  }
}

void Editor::MiscFreeze() {
  panel.PrintAt(3, 68, panel.MARK);
  Freeze();
}

void Editor::MiscRestore() {
  if (!Confirm(4)) return;
  Restore();
  m.screen().Cls();
}

void Editor::MiscEnd() {
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(10)) return;
  if (b.LAYERSON == 1) {
    // The current layer's file is brought up to date instead of a final drawing.
    UpdateCurrentLayer();
  } else {
    panel.PrintAt(10, 70, "SAVE DWG?  ");
    panel.PROW = 10;
    panel.PCOL = 79;
    panel.AskAnswer();
    if (panel.ANS == "Y") {
      b.SAVEFILE = "FINALDWG.DAT";
      b.CMD = "E";
      WriteDrawingFile('E');
    }
  }
  EndProgram();
}

}  // namespace ds
