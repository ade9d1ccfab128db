// The dialogues around the point data files: READ with its append, WRITE with its name and
// index range, and the FREEZE snapshots with RESTORE.
#include <string>

#include "editor/editor.h"
#include "panel/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr std::size_t kNameMax = 8;

bool EndsWithDat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tail == ".DAT";
}

std::string FreezeName(Single n) { return "FREEZE" + rt::Digits(n) + ".DAT"; }

}  // namespace

void Editor::MountPrompt(int row, int colour) {
  platform::Screen& s = m.screen();
  s.Color(colour);
  panel.PrintAt(row, 25, "Mount Data Disk in Drive " + DriveLetter(b.DRIVE));
}

void Editor::ReadDialogue() {
  platform::Screen& s = m.screen();
  panel.Ask(5, 70, "APPEND?  ", 77);
  const bool append = panel.ANS == "Y";
  const Single m_before = b.M;
  if (append) {
    const auto k = static_cast<std::size_t>(b.M) + 1;
    if (k >= b.X.size() || k >= b.SX.size())
      throw RunError(ErrorCode::kSubscriptOutOfRange, "append break past the point list");
    b.M += 1;
    b.X[k] = b.BRK;
    b.Y[k] = b.BRK;
    b.SX[k] = b.SXBRK;
    if (k < b.SY.size()) b.SY[k] = b.SYBRK;
  } else {
    // Hidden layers by "#" still leave the current layer in the list: it is saved too.
    UpdateCurrentLayer();
    b.LAYERNAME.clear();
    b.LAYERSON = 0;
  }
  try {
    s.Cls();
    s.SetMode(0);
    MountPrompt(7, 12);
    panel.PrintAt(9, 25, "Press any Key to Continue.");
    panel.WaitKey();
    s.Cls();
    s.Color(15);
    s.Locate(1, 1);
    s.Print("", true);
    store.ERRFILE.clear();  // no file at all on the drive reads as "FILE  NOT FOUND ON DISK"
    ListDirectory(m, b.DRIVE + "*.*");
    s.Print("", true);
    s.Color(14);
    s.Print("", true);
    std::string name = InputLine(m, "    DATA FILENAME? ");
    s.Print("", true);
    if (name.empty() || (name.size() > kNameMax && !EndsWithDat(name))) {
      s.Cls();
      panel.AlertTune();
      return;
    }
    if (!EndsWithDat(name)) name += ".DAT";
    store.ReadDataFile(b.DRIVE + name,
                       ReadOptions{.append = append, .quiet = false, .layer = false});
  } catch (const RunError&) {
    // The break was only room for the new points: a failed read leaves the drawing as it was.
    b.M = m_before;
    throw;
  }
}

void Editor::WriteDialogue() {
  platform::Screen& s = m.screen();
  s.Cls();
  MountPrompt(5, 10);
  panel.PrintAt(6, 25, "Press any Key to Continue.");
  panel.WaitKey();
  s.Cls();
  s.Color(15);
  store.ERRFILE.clear();
  ListDirectory(m, b.DRIVE + "*.*");
  s.Color(14);
  s.Print("", true);
  // The list is one layer of a layered drawing: the file holds that layer and no other.
  if (!b.LAYERNAME.empty()) s.Print("LAYER " + b.LAYERNAME + " ONLY", true);
  const std::string name = InputLine(m, "TYPE FILENAME OF DATA YOU WANT SAVED? ");
  s.Cls();
  // The writer adds the extension itself.
  if (name.empty() || name.size() > kNameMax || EndsWithDat(name)) {
    panel.AlertTune();
    return;
  }
  s.Color(11);
  panel.Ask(7, 25, "Write Entire Data Set?", 47);
  Single start = 1, end = b.M;
  if (panel.ANS == "N") {
    for (;;) {
      panel.PrintAt(12, 32, "TOTAL PTS.= " + rt::PrintNumber(b.M));
      s.Color(14);
      s.Locate(9, 31);
      const std::string first = InputLine(m, "Start Index? ");
      if (first == "/") {
        panel.PROW = 20;
        panel.AskRange();
        if (panel.ABORT == 1) {
          // With no points every range is refused: asking again would never end.
          if (b.M < 1) return;
          continue;
        }
        start = b.ISTART;
        end = b.IEND;
      } else {
        // An index beyond the single range is no index: the index error below.
        start = rt::ValInRange(first).value_or(0);
        s.Locate(s.cursor_row(), 32);
        end = rt::ValInRange(InputLine(m, "End  Index? ")).value_or(0);
      }
      // Nothing past the point list is ever written: an end beyond M means "to the end".
      if (end > b.M) end = b.M;
      if (end != 0 && start < end && start >= 1) break;
      s.Cls();
      panel.AlertTune();
      panel.PrintAt(11, 3, "INDEX ERROR!");
      panel.Pause(1500);
      s.Cls();
      // With no points no range can ever be right.
      if (b.M < 1) return;
    }
  }
  const int from = rt::CInt(start);
  const int to = rt::CInt(end);
  m.files().CloseAll();
  store.WritePointFile(1, b.DRIVE + name + ".DAT", from, to, true);
  s.Print("", true);
  s.Locate(s.cursor_row(), 25);
  s.Print("Total No. of Points Written = " + rt::PrintNumber(static_cast<Single>(to - from + 1)));
  panel.Pause(2000);
  drawing.DRFROM = 0;
  drawing.DRTO = 0;
}

void Editor::FreezeSnapshot() {
  if (b.M < 1) {
    panel.AlertTune();
    return;
  }
  b.FRZPTS = b.M;
  b.FRZTOP += 1;
  b.FRZNO = b.FRZTOP;
  b.SAVEFILE = FreezeName(b.FRZNO);
  store.WriteDrawingFile('F');
}

void Editor::RestoreSnapshot() {
  b.SAVEFILE = FreezeName(b.FRZNO);
  if (b.FRZPTS > 0)
    store.ReadDataFile(b.DRIVE + b.SAVEFILE,
                       ReadOptions{.append = false, .quiet = true, .layer = false});
  else
    panel.AlertTune();
  m.screen().Cls();
  b.FRZNO -= 1;
  if (b.FRZNO <= 0) b.FRZNO = b.FRZTOP;
}

}  // namespace ds
