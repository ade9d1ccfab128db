// The menu skeleton: the six sections, their panels, the section tail, the menu switch,
// the hand-over and the end.
#include <array>

#include "editor/editor.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

namespace {

struct SectionInfo {
  int menu;
  int resumesel;
  std::string_view letters;
  std::string_view name;                  // as DS_TEST_FAULT names it
  std::array<std::string_view, 9> panel;  // PANEL(2) title, PANEL(3..10) items
};

constexpr std::array<SectionInfo, 6> kSections{{
    {1,
     4,
     "LPRBCAGS",
     "DRAW",
     {"MENU1 (DRAW)", "L = LINES", "P = POINTS", "R = RETRY", "B = BOX", "C = CIRCLE", "A = ARC",
      "G = GRID", "S = SELECT"}},
    {2,
     5,
     "MIDTEFLS",
     "EDIT",
     {"MENU2 (EDIT)", "M = MOVE", "I = INSERT", "D = DELETE", "T = TRANSL", "E = ERASE", "F = FIND",
      "L = LINEDIT", "S = SCALE"}},
    {3,
     1,
     "ZRSFLCME",
     "OPER",
     {"MENU3 (OPER)", "Z = ZOOM", "R = ROTATE", "S = SMOOTH", "F = FILTER", "L = LENGTH",
      "C = COPY", "M = MIRROR", "E = EXPAND "}},
    {4,
     2,
     "KDRWVPLX",
     "IO",
     {"MENU4 (I/O)", "K = KEY-IN", "D = DIGITIZ", "R = READ", "W = WRITE", "V = VALUES",
      "P = PLOTTER", "X = XYLMTS", "L = LAYERS"}},
    {6,
     6,
     "CRFAETSH",
     "MISC",
     {"MENU5 (MISC)", "F = FREEZE", "R = RESTORE", "C = CLEAR", "A = AREA", "T = TEXT",
      "S = SYMBOL", "H = HATCH", "E = END PGM"}},
    {7,
     6,
     "DCS",
     "ADOP",
     {"MENU6 (ADOP)", "D = ARROWS", "C = CONFIG", "S = HUSK", "", "", "", "", ""}},
}};

const SectionInfo& Info(Section s) { return kSections[static_cast<std::size_t>(s) - 1]; }

}  // namespace

int Editor::MenuOf(Section s) { return Info(s).menu; }
int Editor::ResumeOf(Section s) { return Info(s).resumesel; }
std::string_view Editor::LettersOf(Section s) { return Info(s).letters; }

void Editor::ShowPanel(Section s) {
  const SectionInfo& info = Info(s);
  if (s == Section::kOper) OperMenuEntry();
  b.MENU = static_cast<Single>(info.menu);
  for (std::size_t i = 0; i < info.panel.size(); ++i) b.PANEL[i + 2] = std::string(info.panel[i]);
  b.RESUMESEL = static_cast<Single>(info.resumesel);
  panel.MenuPanel();
}

Section Editor::RunSection(Section s) {
  ShowPanel(s);
  CursorLoop();
  SHOWAGAIN = 0;
  if (!Guarded([&] { RunCommand(s); })) return Entry(4);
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
  const std::size_t pos = Info(s).letters.find(letter);
  if (pos == std::string_view::npos) return;
  STMT = static_cast<Single>(static_cast<int>(s) * 100 + static_cast<int>(pos) + 1);
  CheckTestFault(s);
  if (const CommandRow* row = FindCommand(s, letter)) (this->*(row->run))();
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
  try {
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
  Finish();
}

void Editor::Finish() {
  ENDED = 1;
  throw Ended{};
}

}  // namespace ds
