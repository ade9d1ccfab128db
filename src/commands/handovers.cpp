// The menu entries that hand the drawing to another program: I/O L, MISC A, T, H and the
// restart of C, the ADOP entries, and the prompt for the program diskette.
#include <array>

#include "editor/editor.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

// PROGTITLE and PROGNAME2 must be set beforehand. Both a file-not-found error and an ordinary
// return from Start lead to the diskette prompt. Return tries the same program again; another key
// leaves the loop with CMD emptied, and control goes back to the menu command that called.
void Editor::StartWithDiskPrompt() {
  static const std::array<std::string, 8> kPrompt{
      "REPLACE",       "PROGRAM", "DISKETTE WITH", "DIMENSIONING", "DISKETTE AND",
      "PRESS RETURN.", "",        "(ESC) TO EXIT"};
  panel.ABORT = 0;
  panel.LineClear(1, 23, 67);
  panel.PrintAt(3, 67, PROGTITLE);
  for (;;) {
    PROG = PROGNAME2;
    try {
      m.programs().Start(PROG);
    } catch (const RunError& e) {
      // Only a missing program is the diskette's fault; anything else goes to the trap.
      if (e.code() != ErrorCode::kFileNotFound) throw;
    }
    panel.Tone(200, 3 * b.SNDLEN);
    panel.Tone(500, 5 * b.SNDLEN);
    ShowLines(5, 67, kPrompt);
    panel.PROW = 11;
    panel.PCOL = 72;
    panel.AskKey();
    if (panel.ANS != "\r") break;
  }
  b.CMD = "";
}

// The title and name are kept in the editor's fields because the retry loop reads them from there
// on every round.
void Editor::StartWithDiskPrompt(std::string title, std::string program) {
  PROGTITLE = std::move(title);
  PROGNAME2 = std::move(program);
  StartWithDiskPrompt();
}

void Editor::UpdateCurrentLayer() {
  if (b.M > 0 && !b.LAYERNAME.empty() && b.LAYERSON == 1)
    store.WriteDataFile(b.LAYERDRIVE + b.LAYERNAME + ".DAT");
}

void Editor::IoLayers() {
  panel.PrintAt(10, 68, panel.MARK);
  LayerMenu();
}

void Editor::LayerMenu() {
  for (int row = 20; row <= 23; ++row) panel.PrintAt(row, 67, rt::Spaces(14));
  // Set before the questions, so that a "no" or an empty file name returns with 4 in place. Only a
  // merged picture or the start of LAYER changes it to 0.
  b.NEXTMENU = 4;
  panel.PrintAt(20, 67, "SCREEN MERGE?");
  panel.AskAt(21, 72);
  if (panel.ANS == "Y") {
    panel.PrintAt(22, 69, "FILENAME?");
    panel.PrintAt(23, 70, b.BLANK);
    if (panel.AskAt(23, 68).empty()) return;
    store.PICMERGE = 1;
    store.LoadPicture(panel.ANSTEXT);
    b.CMD = "";
    b.NEXTMENU = 0;
    return;
  }
  panel.PrintAt(22, 67, "DEFINE LAYERS?");
  panel.AskAt(23, 72);
  if (panel.ANS != "Y") return;
  b.RESUMESEL = 2;
  b.NEXTMENU = 0;
  panel.PanelClear();
  PROG = "LAYER";
  StartProgram();
}

void Editor::MiscClear() {
  if (!Confirm(5)) return;
  // Entries count from 1, so M = 3 zeroes entries 1 to 3 and leaves entry 0 alone. The size checks
  // keep an M larger than an array from writing past its end; SX and SY are tested separately from
  // X.
  for (std::size_t i = 1; i <= static_cast<std::size_t>(b.M) && i < b.X.size(); ++i) {
    b.X[i] = b.Y[i] = 0;
    if (i < b.SX.size()) b.SX[i] = 0;
    if (i < b.SY.size()) b.SY[i] = 0;
  }
  // M is the limit of the loop above, so it may be zeroed only after that loop.
  b.M = b.M0 = 0;
  b.LAYERSON = 0;
  b.LAYERNAME = "";
  panel.PARTIAL = 0;
  m.files().CloseAll();
  m.screen().Cls();
  b.IU = 0;
  DrawFrame();
  panel.Ask(5, 70, "RESTART?", 78);
  // Without a restart the drawing is gone, but the freeze counters and grid settings below keep
  // their values.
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
  // Assigned ahead of the confirmation, so the name stays changed even when the command is
  // refused.
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(7)) return;
  panel.PanelClear();
  store.SaveWorkingPicture();
  store.WriteDrawingFile('F');
  StartWithDiskPrompt("TEXT", "SCRIBE");
}

void Editor::MiscSymbol() { b.SAVEFILE = "SCRATCH.DAT"; }

void Editor::MiscHatch() {
  b.SAVEFILE = "SCRATCH.DAT";
  if (!Confirm(9)) return;
  b.CMD = "F";
  store.WriteDrawingFile('F');
  panel.PanelClear();
  store.SaveWorkingPicture();
  StartWithDiskPrompt("HATCHING", "STIPPLE");
}

void Editor::AdopArrows() {
  // A refusal leaves 6 as the next menu; RESUMESEL changes only after the user has agreed.
  b.NEXTMENU = 6;
  if (!Confirm(3)) return;
  b.RESUMESEL = 6;
  StartWithDiskPrompt("DIMENSIONING", "ARROWS");
}

void Editor::AdopHusk() {
  b.NEXTMENU = 6;
  if (!Confirm(5)) return;
  b.SAVEFILE = "SCRATCH.DAT";
  b.CMD = "E";
  // With LAYERSON at 1 the layer update replaces the question. With any other value the drawing is
  // written only on "Y", and the handover follows either way.
  if (b.LAYERSON == 1) {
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

void Editor::AdopConfig() {
  b.NEXTMENU = 6;
  if (!Confirm(4)) return;
  panel.PanelClear();
  b.NEXTMENU = 0;
  b.RESUMESEL = 11;
  // This start goes straight through StartProgram, without the diskette prompt and its retries.
  PROG = "BENDER";
  StartProgram();
}

}  // namespace ds
