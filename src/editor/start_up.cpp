// MAIN's start-up order, the dispatch on RESUMESEL and the cold start.
#include <cmath>

#include "editor/editor.h"
#include "editor/main_program.h"
#include "panel/frame_grid.h"
#include "platform/runtime.h"
#include "platform/test_fault.h"

namespace ds {

// Builds the editor, readies the shared block and the screen, and chooses the first menu section.
// Run calls StartUp, then Dispatch turns RESUMESEL into an Entry case, while a recovered drawing
// goes straight to Resume by its MENU. From there Run loops, each RunSection returning the section
// to run next. Entry 4, the DRAW menu, is the fallback when a guarded step fails.
Editor::Editor(platform::Machine& machine, SharedBlock& block)
    : m(machine),
      b(block),
      panel(machine, block),
      fields_(MakeMenuFields()),
      draw(FieldsOf<DrawFields>(*fields_)),
      circle(FieldsOf<CircleFields>(*fields_)),
      edit(FieldsOf<EditFields>(*fields_)),
      oper(FieldsOf<OperFields>(*fields_)),
      io(FieldsOf<IoFields>(*fields_)),
      lim(FieldsOf<LimitsFields>(*fields_)),
      keyin(FieldsOf<KeyInFields>(*fields_)),
      layer(FieldsOf<LayerFields>(*fields_)),
      symbol(FieldsOf<SymbolFields>(*fields_)),
      test_fault_(platform::TestFaultCommand()) {}

int RunMain(platform::Machine& m, SharedBlock& b) {
  Editor editor(m, b);
  return editor.Run();
}

int Editor::Run() {
  try {
    LoadHistory();
    Section s = Section::kDraw;
    if (!Guarded([&] {
          // This must come before StartUp: an accepted recovery replaces the whole block,
          // including the grid counts, limits and RESUMESEL that StartUp reads.
          const bool recovered = OfferRecovery();
          StartUp();
          s = recovered ? Resume(SectionOfMenu(b.MENU)) : Dispatch();
        })) {
      s = Entry(4);
    }
    for (;;) s = RunSection(s);
  } catch (const Ended&) {
    return 0;
  }
}

void Editor::StartUp() {
  // CommonInit divides the limits by both counts and skips the cell sizes if either is zero.
  if (b.GRIDNY == 0) b.GRIDNY = 1;
  if (b.GRIDNX == 0) b.GRIDNX = 1;
  if (b.XMAX != b.XMIN) plotter.SetupPlotScale();
  if (b.CMD == "HELP") {
    // HELP had the screen arrays cut to make room; give them their size back.
    const auto size = static_cast<std::size_t>(b.MAXPTS) + 8;
    b.SX.resize(size, 0);
    b.SY.resize(size, 0);
  }
  const Single sel = b.RESUMESEL;
  // Selector 9 leaves CommonInit and ScreenSetup to ColdStart, which chooses the palette values
  // between the two.
  if (sel != 9) CommonInit();
  BindFunctionKeys();
  if (sel != 9) panel.ScreenSetup();
  if (sel != 3 && sel != 6 && sel != 9) m.screen().Cls();
  EnableFunctionKeys(true);
}

Section Editor::Dispatch() {
  const Single sel = b.RESUMESEL;
  // A fraction or a value beyond the entries is "any other value".
  const int entry = (sel == std::floor(sel) && sel >= 0 && sel <= 11) ? static_cast<int>(sel) : 10;
  // Entry has no case for 0 or 10, so 0, 10, 2.5 and 12 all reach its default branch, which loads
  // the scratch picture.
  return Entry(entry);
}

Section Editor::Entry(int resumesel) {
  switch (resumesel) {
    case 1: return Resume(Section::kOper);
    case 2: return Resume(Section::kIo);
    case 3:
      b.FRZPTS = b.M;
      b.SAVEFILE = "SCRATCH.DAT";
      // With no points the read is skipped and MISC opens on the block as it stands.
      if (b.M > 0 && !Guarded([&] { store.ReadDataFile(true); })) return Entry(4);
      return Resume(Section::kMisc);
    case 4:
      m.screen().ResetPalette();
      cursor.LISTOFS = 0;
      // ErrorTrap switches these keys off and does not switch them back on.
      EnableFunctionKeys(true);
      return Resume(Section::kDraw);
    case 5:
      b.RESUMESEL = 0;
      // Returns without Resume, so the drawing is not redrawn and a waiting NEXTMENU is left for
      // RunSection.
      if (b.CMD == "F") return Section::kEdit;
      return Resume(Section::kEdit);
    case 6:
    case 7: return Resume(Section::kMisc);
    case 8: b.CMD = "$"; return Resume(Section::kIo);
    case 9: ColdStart(); return Section::kDraw;
    case 11: return Resume(Section::kAdop);
    default: {
      const bool ok = Guarded([&] {
        m.screen().Cls();
        panel.ScreenSetup();
        store.LoadScratchPicture();
      });
      if (!ok) return Entry(4);
      if (b.XMAX != b.XMIN) plotter.SetupPlotScale();
      return Resume(Section::kIo);
    }
  }
}

Section Editor::Resume(Section s) {
  // A menu switch already requested wins over s, and the redraw is skipped.
  if (b.NEXTMENU > 0) return MenuSwitch();
  if (!Guarded([&] { Redraw(); })) return Entry(4);
  return s;
}

void Editor::CommonInit() {
  panel.MARK = std::string(1, '\x10');
  b.BRK = kBrk;
  b.PI = 3.14159f;
  // The error trap is the catch of Guarded around every operation: nothing to install.
  DetectMouse();
  if (b.GRIDNX != 0 && b.GRIDNY != 0) {
    // Limits 0 to 10 with a count of 5 give a cell size of 2.
    GRIDCY = (b.YMAX - b.YMIN) / b.GRIDNY;
    GRIDCX = (b.XMAX - b.XMIN) / b.GRIDNX;
  }
}

void Editor::ColdStart() {
  panel.PARTIAL = 0;
  b.M0 = 0;
  b.FRZPTS = 0;
  b.IU = 0;
  b.LASTSTART = b.LASTEND = 0;
  b.PANEL[0] = b.CMD;
  EnableFunctionKeys(true);
  CommonInit();
  // An empty DISPSET counts as colour.
  const bool mono = !b.DISPSET.empty() && b.DISPSET[0] == 1;
  b.PALHI = mono ? 0 : 15;
  b.PALFG = mono ? 8 : 9;
  b.FGCOL = mono ? 1 : 15;
  panel.ScreenSetup();
  b.BLANKLINE = std::string(34, ' ');
  b.BLANK = std::string(11, ' ');
  m.screen().Cls();
  // The limits follow from the frame size, and the scale and start position from the limits: a
  // FRAMEW of 10 gives XMAX 10 and XCUR 5.
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  b.XMIN = 0;
  b.XMAX = b.PLOTW;
  b.YMIN = 0;
  b.YMAX = b.PLOTH;
  b.ZXMIN = b.XMIN;
  b.ZXMAX = b.XMAX;
  b.ZYMIN = b.YMIN;
  b.ZYMAX = b.YMAX;
  b.DIGDIV0 = 50;
  if (b.XMAX != b.XMIN) plotter.SetupPlotScale();
  DrawFrame();
  panel.Tone(680, 2 * b.SNDLEN);
  b.STEP = 0.25f;
  b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
  b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
}

void Editor::BindFunctionKeys() {
  // F1-F6 -> (MENU, NEXTMENU); F5 and F6 carry the MENU numbers of MISC and ADOP.
  static constexpr std::array<std::array<Single, 2>, 6> kKeys{
      {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}, {7, 6}}};
  for (int n = 1; n <= 6; ++n) {
    const auto& k = kKeys[static_cast<std::size_t>(n - 1)];
    // The handler only stores the request, which Resume or RunSection acts on later. F5 stores
    // MENU 6 and NEXTMENU 5, and MenuSwitch reads the 5 as the section number.
    m.keyboard().BindEventKey(n, [this, k] {
      b.MENU = k[0];
      b.NEXTMENU = k[1];
    });
  }
}

void Editor::EnableFunctionKeys(bool on) {
  for (int n = 1; n <= 6; ++n)
    m.keyboard().SetEventKey(n, on ? platform::EventState::kOn : platform::EventState::kOff);
}

void Editor::DetectMouse() {
  platform::Mouse& mouse = m.mouse();
  cursor.MOUSEON = mouse.present() ? 1 : 0;
  if (cursor.MOUSEON == 0) return;
  platform::MouseRegs r;
  // Function 0 of interrupt 33h resets the mouse driver and returns -1 in AX when one is
  // installed.
  r.ax = 0;
  mouse.Int33(r);
  if (r.ax != -1) cursor.MOUSEON = 0;
}

void Editor::Redraw() {
  b.PLOTBUFN = 0;
  // With equal X limits the previous scale stays in force.
  if (b.XMAX != b.XMIN) plotter.SetupPlotScale();
  panel.ScreenSetup();
  DrawDrawing();
}

void Editor::DrawFrame() { ds::DrawFrame(panel, GRIDCX, GRIDCY); }

}  // namespace ds
