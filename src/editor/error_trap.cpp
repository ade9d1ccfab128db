// The one handler of MAIN's run-time errors: file and device errors, and faults inside a
// point data file, end the operation; anything else is internal and shows the recovery
// panel.
#include <array>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr char kEscape = 27;
constexpr char kEnter = 13;

// The failed operation's files: an output file it left open is dropped, never committed
// half-written, and every number is free again.
void DropFiles(platform::Files& f) {
  for (int n = 1; n <= 15; ++n)
    if (f.IsOpen(n)) f.Abandon(n);
}

std::string FaultText(FileFault::What what) {
  switch (what) {
    case FileFault::What::kNumberTooLarge: return "NUMBER TOO LARGE";
    case FileFault::What::kNoLimits: return "NO LIMITS LINE AFTER THE END LINE";
    case FileFault::What::kNoData: break;
  }
  return "NO DATA IN THE FILE";
}

std::string FaultPlace(const FileFault& fault) {
  return "FILE " + fault.file + (fault.line > 0 ? " LINE " + std::to_string(fault.line) : "");
}

}  // namespace

TrapOutcome Editor::ErrorTrap(const RunError& e) {
  platform::Screen& s = m.screen();
  // Events wait while the handler runs, so a function key cannot switch menus from here.
  EnableFunctionKeys(false);
  panel.AlertTune();
  panel.PAUSELEN = 0;

  // A fault inside a point data file is the file's, not the program's: it is named.
  std::optional<FileFault> fault;
  if (store.FAULT && store.FAULT->code == e.number()) fault = store.FAULT;
  store.FAULT.reset();

  if (DIRLISTING == 1 || store.APPENDREAD == 1 || store.PICMERGE == 1) {
    // The screen merge asks for its name lower on the panel; the message goes there.
    const std::string shown = fault ? "BAD FILE   " : "NO FILE(S) ";
    if (store.PICMERGE == 1) {
      panel.PrintAt(23, 69, shown);
    } else {
      panel.PrintAt(20, 70, shown);
      if (fault && fault->line > 0) panel.PrintAt(21, 70, "LINE " + std::to_string(fault->line));
    }
    panel.Beep();
    // The reader changes M only at the end of a good read, so the count before the read
    // is still there.
    if (m.files().IsOpen(1)) m.files().Abandon(1);
    LAYERERR = 1;
    DIRLISTING = store.APPENDREAD = store.PICMERGE = 0;
    return TrapOutcome::kEndOperation;
  }

  if (fault) {
    DropFiles(m.files());
    s.SetMode(0);
    s.Cls();
    panel.PrintAt(11, 22, FaultPlace(*fault));
    panel.PrintAt(13, 22, FaultText(fault->what));
    panel.PrintAt(16, 27, "PRESS RETURN TO CONTINUE");
    panel.WaitKey();
    s.Cls();
    return TrapOutcome::kEndOperation;
  }

  switch (e.code()) {
    case ErrorCode::kFileNotFound:
      DropFiles(m.files());
      s.Cls();
      panel.PrintAt(11, 22, "FILE " + store.ERRFILE + " NOT FOUND ON DISK");
      panel.Pause(2053);
      s.Cls();
      return TrapOutcome::kEndOperation;
    case ErrorCode::kDiskFull:
    case ErrorCode::kPermissionDenied:
    case ErrorCode::kDiskNotReady:
      s.SetMode(0);
      s.Cls();
      panel.PrintAt(11, 31, " DISK ERROR " + rt::PrintNumber(static_cast<Single>(e.number())));
      panel.PrintAt(16, 27, "PRESS RETURN TO CONTINUE");
      panel.WaitKey();
      DropFiles(m.files());
      s.Cls();
      return TrapOutcome::kEndOperation;
    case ErrorCode::kDeviceTimeout:
    case ErrorCode::kDeviceFault:
    case ErrorCode::kDeviceIo: return TrapOutcome::kEndOperation;
    default: break;
  }
  return InternalError(e);
}

TrapOutcome Editor::InternalError(const RunError& e) {
  platform::Screen& s = m.screen();
  I = b.LOOPI;
  DX = b.CMD;
  b.CMD = "F";
  b.SAVEFILE = "SCRATCH.DAT";
  ERR = static_cast<Single>(e.number());
  ERL = STMT;
  panel.BlankPanel();
  panel.PrintAt(2, 67, "  INTERNAL");
  panel.PrintAt(3, 67, "   ERROR");
  panel.PrintAt(4, 67, "Saving Data in");
  panel.PrintAt(5, 68, "SCRATCH.DAT");

  const auto num = [](Single v) { return rt::NumberText(v); };
  const std::array<std::string, 10> upper{
      "ERROR",           "PARAMETERS:",    "IX=" + num(b.IX),     "IY=" + num(b.IY),
      "M=" + num(b.M),   "I=" + num(I),    "MENU=" + num(b.MENU), "DX$=" + DX,
      "IU=" + num(b.IU), "ERR=" + num(ERR)};
  ShowLines(7, 68, upper);
  // Free memory is reported as the free entries of the point list: what runs out first.
  const std::array<std::string, 8> lower{"ERL=" + num(ERL), "FRE=" + num(b.MAXPTS - b.M),
                                         LASTPLOTCMD,       " ",
                                         "(ESC)",           "exit to DOS",
                                         "(RETURN)",        "to program"};
  ShowLines(17, 68, lower);

  bool saved = false;
  if (SCRATCHSAVING == 0) {
    SCRATCHSAVING = 1;
    try {
      DropFiles(m.files());
      store.WriteDrawingFile('F');
      saved = true;
    } catch (const RunError&) {
      // The panel already tells the user; a second save attempt would fail the same way.
      DropFiles(m.files());
    }
    SCRATCHSAVING = 0;
  }

  s.Locate(24, 72);
  for (;;) {
    panel.WaitKey();
    if (panel.ANSKEY.size() != 1) continue;
    if (panel.ANSKEY[0] == kEscape) {
      s.SetMode(0);
      s.Color(7, 0);
      s.Cls();
      Finish();
    }
    if (panel.ANSKEY[0] == kEnter) break;
  }
  s.Cls();
  panel.ScreenSetup();
  b.FRZPTS = b.M;
  // Without a good save the file on disk is an older drawing (or none): the one in memory
  // is kept instead of being replaced by it.
  if (!saved || Guarded([&] { store.ReadDataFile(true); })) Guarded([&] { Redraw(); });
  b.NEXTMENU = 1;
  return TrapOutcome::kRestartDraw;
}

void Editor::ShowLines(int row, int col, std::span<const std::string> lines) {
  // The panel printer prints from PANEL(1..n), so the lines are stored there first; they
  // stay in the block after the panel is gone.
  for (std::size_t i = 0; i < lines.size(); ++i) b.PANEL.at(i + 1) = lines[i];
  panel.PROW = static_cast<Single>(row);
  panel.PCOL = static_cast<Single>(col);
  panel.PLINES = static_cast<Single>(lines.size());
  panel.PanelPrint();
}

}  // namespace ds
