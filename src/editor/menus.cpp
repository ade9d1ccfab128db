// The menu skeleton: the six sections, their panels, the section tail, the menu switch,
// the hand-over and the end.
#include <algorithm>
#include <array>

#include "editor/editor.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

namespace {

struct SectionInfo {
  int menu;
  int resumesel;
  std::string_view name;   // as DS_TEST_FAULT names it
  std::string_view title;  // PANEL(2); PANEL(3..10) are the command table's rows
};

constexpr std::array<SectionInfo, 6> kSections{{
    {1, 4, "DRAW", "MENU1 (DRAW)"},
    {2, 5, "EDIT", "MENU2 (EDIT)"},
    {3, 1, "OPER", "MENU3 (OPER)"},
    {4, 2, "IO", "MENU4 (I/O)"},
    {6, 6, "MISC", "MENU5 (MISC)"},
    {7, 6, "ADOP", "MENU6 (ADOP)"},
}};

const SectionInfo& Info(Section s) { return kSections[static_cast<std::size_t>(s) - 1]; }

}  // namespace

int Editor::MenuOf(Section s) { return Info(s).menu; }
int Editor::ResumeOf(Section s) { return Info(s).resumesel; }

std::span<const CommandRow> CommandRows(Section s) {
  const std::span<const CommandRow> all = CommandRows();
  const auto in = [s](const CommandRow& row) { return row.section == s; };
  const auto first = std::find_if(all.begin(), all.end(), in);
  const auto last = std::find_if_not(first, all.end(), in);
  return {first, last};
}

const CommandRow* FindCommand(Section s, char letter) {
  for (const CommandRow& row : CommandRows(s))
    if (row.letter == letter) return &row;
  return nullptr;
}

void Editor::ShowPanel(Section s) {
  const SectionInfo& info = Info(s);
  if (s == Section::kOper) OperMenuEntry();
  b.MENU = static_cast<Single>(info.menu);
  b.PANEL[2] = std::string(info.title);
  const std::span<const CommandRow> rows = CommandRows(s);
  for (std::size_t i = 0; i < 8; ++i)
    b.PANEL[i + 3] = i < rows.size() ? std::string(rows[i].label) : std::string();
  b.RESUMESEL = static_cast<Single>(info.resumesel);
  panel.MenuPanel();
}

Section Editor::RunSection(Section s) {
  // The command before, its section tail included, is finished here.
  NoteChange();
  ShowPanel(s);
  ShowHistoryNote();
  CommandLoop();
  SHOWAGAIN = 0;
  if (!Guarded([&] { RunCommand(s); })) return Entry(4);
  // The keys end the loop here or in a command that reads on (DRAW L and P).
  if (IsHistoryKey(b.CMD) && !Guarded([&] { StepHistory(b.CMD[0] == kUndoKey); })) return Entry(4);
  // The section tail.
  if (b.NEXTMENU > 0) return MenuSwitch();
  if (SHOWAGAIN == 1) {
    SHOWAGAIN = 0;
    return s;
  }
  STMT = 1000;
  const bool ok = Guarded([&] { Redraw(); });
  STMT = 0;
  return ok ? s : Entry(4);
}

Section Editor::MenuSwitch() {
  b.RESUMESEL = 0;
  const Single n = b.NEXTMENU;
  // A selector beyond the six sections would index past the menus: DRAW instead.
  if (n >= 1 && n <= 6 && n == static_cast<int>(n)) return Section(static_cast<int>(n));
  return Section::kDraw;
}

void Editor::RunCommand(Section s) {
  if (b.CMD.size() != 1) return;
  const char letter = b.CMD[0];
  const CommandRow* row = FindCommand(s, letter);
  if (row == nullptr) return;
  STMT = static_cast<Single>(static_cast<int>(s) * 100 + row->place);
  const std::string_view label = row->label;
  const std::size_t word = label.find("= ");
  CHANGEWHAT = std::string(word == std::string_view::npos ? label : label.substr(word + 2));
  while (!CHANGEWHAT.empty() && CHANGEWHAT.back() == ' ') CHANGEWHAT.pop_back();
  CheckTestFault(s);
  (this->*(row->run))();
  STMT = 0;
}

void Editor::CheckTestFault(Section s) {
  if (test_fault_.empty()) return;
  std::string name(Info(s).name);
  const std::string want = name + ":" + b.CMD;
  const std::string alt = (s == Section::kIo) ? "I/O:" + b.CMD : want;
  if (test_fault_ == want || test_fault_ == alt)
    throw RunError(ErrorCode::kSubscriptOutOfRange, "DS_TEST_FAULT " + test_fault_);
}

void Editor::StartProgram() {
  // The record goes on covering the session while the other program runs.
  keeper.Flush();
  try {
    SaveHistory(PROG);
    m.programs().Start(PROG);
  } catch (const RunError& e) {
    if (e.code() != ErrorCode::kFileNotFound) throw;
    store.ERRFILE = PROG;
    ErrorTrap(e);
    b.CMD = "";
  }
}

void Editor::EndProgram() {
  platform::Screen& s = m.screen();
  s.Cls();
  s.SetMode(0);
  s.Color(14);
  s.Locate(12, 30);
  s.Print("A L L   D O N E");
  panel.Pause(500);
  keeper.End();
  Finish();
}

void Editor::Finish() {
  ENDED = 1;
  // Ended is not a RunError, so Guarded lets it through and it unwinds to Run, which returns 0.
  throw Ended{};
}

}  // namespace ds
