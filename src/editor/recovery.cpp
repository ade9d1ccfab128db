// The offer of an earlier session's drawing, found in the data folder at the first start
// of MAIN in a runner, before the cold start (docs/recovery.md).
#include <exception>
#include <string>

#include "editor/editor.h"
#include "panel/file_dialogue.h"
#include "platform/runtime.h"
#include "shared/block_file.h"

namespace ds {
namespace {

// The first of RECOV001.DAT .. RECOV999.DAT not in the data folder (the last one when
// all are taken: it is replaced).
std::string FreeRecoveryName(platform::Files& files) {
  std::string name;
  for (int n = 1; n <= 999; ++n) {
    const std::string digits = std::to_string(n);
    name = "RECOV" + std::string(3 - digits.size(), '0') + digits + ".DAT";
    if (!files.Exists(name)) break;
  }
  return name;
}

}  // namespace

bool Editor::OfferRecovery() {
  platform::Session& session = m.session();
  if (session.looked) return false;
  session.looked = true;
  // A runner an outside program started again goes on with its parent's session. A first
  // start on a block from a file (not the cold start) is offered the record too: its first
  // change would replace it.
  if (session.inherited() || session.written || !session.HasRecord()) return false;

  platform::Screen& s = m.screen();
  s.SetMode(0);
  s.Cls();
  s.Color(14);
  panel.PrintAt(9, 22, "THE LAST SESSION DID NOT END");
  s.Color(15);
  const std::string when = session.RecordTime();
  SharedBlock saved;
  try {
    saved = DeserializeBlock(session.ReadRecord());
  } catch (const std::exception&) {
    session.SetRecordAside();
    panel.PrintAt(11, 22, "ITS RECORD CANNOT BE READ: SET ASIDE");
    panel.PrintAt(16, 27, "PRESS RETURN TO CONTINUE");
    panel.WaitKey();
    s.Cls();
    return false;
  }
  panel.PrintAt(11, 22, "LAST SAVED " + when);
  panel.PrintAt(12, 22, "POINTS    " + rt::PrintNumber(saved.M));
  s.Locate(14, 22);
  if (InputLine(m, "RECOVER THE DRAWING? ").starts_with("Y")) {
    b = std::move(saved);
    // The session goes on where it was: its menu comes up with the drawing redrawn.
    b.NEXTMENU = 0;
    b.CMD.clear();
    b.RESUMESEL = static_cast<Single>(ResumeOf(SectionOfMenu(b.MENU)));
    session.written = true;
    s.Cls();
    return true;
  }
  const std::string name = FreeRecoveryName(m.files());
  try {
    DataStore(m, saved, panel).WriteDataFile(name);
    session.RemoveRecord();
    panel.PrintAt(16, 22, "THE DRAWING IS KEPT IN " + name);
  } catch (const RunError& e) {
    // Nothing is dropped that could not be kept: the record waits for the next start.
    panel.PrintAt(16, 22, " DISK ERROR " + rt::PrintNumber(static_cast<Single>(e.number())));
    panel.PrintAt(17, 22, "THE SESSION IS OFFERED AGAIN NEXT TIME");
  }
  panel.PrintAt(19, 27, "PRESS RETURN TO CONTINUE");
  panel.WaitKey();
  s.Cls();
  return false;
}

}  // namespace ds
