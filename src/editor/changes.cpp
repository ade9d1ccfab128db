// Undo and redo: the change hook every finished change goes through, the two keys, and the
// history's file in the session's private folder, which carries it across hand-overs.
#include <algorithm>

#include "editor/editor.h"
#include "platform/host_files.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr std::string_view kHistoryFile = "undo.bin";
constexpr int kNoteRow = 20, kNoteCol = 67, kNoteWidth = 13;

}  // namespace

bool Editor::IsHistoryKey(const std::string& cmd) {
  return cmd.size() == 1 && (cmd[0] == kUndoKey || cmd[0] == kRedoKey);
}

void Editor::NoteChange(std::string_view what) { history.Note(b, what); }

void Editor::StepHistory(bool undo) {
  NoteChange();
  const std::optional<std::string> what = undo ? history.Undo(b) : history.Redo(b);
  const std::string word = undo ? "UNDO " : "REDO ";
  b.CMD = "";
  if (!what) {
    panel.AlertTune();
    HISTORYNOTE = word + "NONE";
    SHOWAGAIN = 1;
    return;
  }
  // The redraw gives the screen positions of the points the same values again, but it also
  // sets those of breaks a command left as they were: the state's own come back after it.
  const std::vector<Integer> sx = b.SX, sy = b.SY;
  STMT = 1000;
  Redraw();
  STMT = 0;
  if (b.SX.size() == sx.size() && b.SY.size() == sy.size()) {
    b.SX = sx;
    b.SY = sy;
  }
  history.Absorb(b);
  panel.Tone(undo ? 880 : 1100, b.SNDLEN);
  HISTORYNOTE = (word + *what).substr(0, kNoteWidth);
  SHOWAGAIN = 1;
}

void Editor::CommandLoop() {
  struct Keys {
    bool& on;
    explicit Keys(bool& flag) : on(flag) { on = true; }
    ~Keys() { on = false; }
    Keys(const Keys&) = delete;
    Keys& operator=(const Keys&) = delete;
  } keys(HISTORYKEYS);
  CursorLoop();
}

void Editor::ShowHistoryNote() {
  if (HISTORYNOTE.empty()) return;
  std::string text = HISTORYNOTE;
  text.resize(kNoteWidth, ' ');
  panel.PrintAt(kNoteRow, kNoteCol, text);
  HISTORYNOTE.clear();
}

void Editor::SaveHistory(std::string_view program) {
  // Not noted here: what the command prepared and what the program does are one step, named
  // after the program, noted at the return.
  if (!history.started()) return;
  try {
    const std::vector<std::uint8_t> bytes = history.Serialize(program);
    platform::ReplaceHostFile(m.programs().PrivateDir() / kHistoryFile, bytes);
  } catch (const platform::HostFileError&) {
    // The hand-over goes ahead: only the steps before it are lost.
  } catch (const RunError&) {
  }
}

void Editor::LoadHistory() {
  try {
    const auto path = m.programs().PrivateDir() / kHistoryFile;
    const std::vector<std::uint8_t> bytes = platform::ReadHostFile(path);
    std::string program;
    history = DrawingHistory::Deserialize(bytes, program);
    CHANGEWHAT = program;
  } catch (const std::exception&) {
    // No hand-over wrote one (the first start of the session), or it is unreadable: the
    // history starts with the drawing as it is.
  }
}

}  // namespace ds
