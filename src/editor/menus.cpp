// The menu skeleton: the six sections, their panels, the section tail, the menu switch,
// the command read that stands in for the cursor loop, the hand-over and the end.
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

Section Editor::SectionOfMenu(Single menu) {
  if (menu >= 1 && menu <= 4 && menu == static_cast<int>(menu))
    return Section(static_cast<int>(menu));
  if (menu == 6) return Section::kMisc;
  if (menu == 7) return Section::kAdop;
  return Section::kDraw;
}

void Editor::ShowPanel(Section s) {
  const SectionInfo& info = Info(s);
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

void Editor::ReadCommand() {
  // Stand-in for the cursor loop: the same keys end it, nothing else is handled.
  platform::Keyboard& kb = m.keyboard();
  if (b.MENU != 5) EnableFunctionKeys(true);
  kb.SetCapsLock(true);
  for (;;) {
    if (b.MENU < 1 || b.MENU > 7) b.MENU = 1;
    if (b.NEXTMENU != 0) {
      b.CMD = "";
      break;
    }
    const std::string key = kb.Inkey();
    if (key.empty()) {
      if (b.NEXTMENU == 0) m.Idle();
      continue;
    }
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == '$') {
      m.screen().Cls();
      b.NEXTMENU = 0;
      b.CMD = "$";
      break;
    }
    if (c == '(') {
      b.NEXTMENU = b.MENU >= 6 ? b.MENU - 1 : b.MENU;
      b.CMD = "(";
      break;
    }
    if (b.MENU == 5) {
      if (c == 'Q' || c == '*' || c == '\r') {
        b.CMD = key;
        break;
      }
      continue;
    }
    if (LettersOf(SectionOfMenu(b.MENU)).find(c) != std::string_view::npos) {
      b.CMD = key;
      break;
    }
  }
  EnableFunctionKeys(false);
  XPICK = b.XCUR;
  YPICK = b.YCUR;
  panel.Tone(b.MENU * 200, b.SNDLEN);
  panel.Tone(b.MENU * 500, 2 * b.SNDLEN);
}

void Editor::StartProgram() {
  try {
    m.programs().Start(PROG);
  } catch (const RunError& e) {
    if (e.code() != ErrorCode::kFileNotFound) throw;
    ERRFILE = PROG;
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
