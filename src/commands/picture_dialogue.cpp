// The WRITE command's picture dialogue and the I/O menu's VALUES hand-over.
#include <string>

#include "commands/io_menu.h"
#include "editor/editor.h"
#include "panel/file_dialogue.h"

namespace ds {

void Editor::PictureDialogue() {
  io.PICSAVED = 0;
  const std::string name = AskNameToSave(m, b.DRIVE, "PICTURE");
  if (name.empty()) {
    panel.AlertTune();
    return;
  }
  b.BORDER = 0;
  m.screen().Print("", true);
  const std::string answer = InputLine(m, " DO YOU WANT A FRAME BORDER AROUND THE PICTURE? ");
  store.RestoreWorkingPicture();
  if (answer.empty() || answer[0] != 'Y') {
    // Drawn again in colour 0 the frame takes its rectangle and ticks away.
    b.BORDER = 1;
    DrawFrame();
    b.BORDER = 0;
  }
  panel.PanelClear();
  store.SavePicture(name + ".PIC");
  io.PICSAVED = 1;
}

}  // namespace ds
