// The hand-overs the menus share: the prompt for the program diskette (MISC A, T, H, I/O V
// and ADOP) and the layer menu behind I/O L.
#include <array>

#include "editor/editor.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

void Editor::StartWithDiskPrompt() {
  static const std::array<std::string, 8> kPrompt{
      "REPLACE",       "PROGRAM", "DISKETTE WITH", "DIMENSIONING", "DISKETTE AND",
      "PRESS RETURN.", "",        "(ESC) TO EXIT"};
  panel.ABORT = 0;
  panel.LineClear(1, 23, 67);
  panel.PrintAt(3, 67, PROGTITLE);
  keeper.Flush();
  for (;;) {
    PROG = PROGNAME2;
    try {
      SaveHistory(PROG);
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

}  // namespace ds
