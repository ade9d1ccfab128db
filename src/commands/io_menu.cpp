// The I/O menu's entry points, in panel order: K, D, R, W, V, P, X, L. The dialogues they
// open are in their own files (key_in.cpp, data_dialogues.cpp, picture_dialogue.cpp,
// plot_dialogue.cpp, plot_files.cpp, limits.cpp, handovers.cpp).
#include "commands/io_menu.h"

#include <array>
#include <string>

#include "commands/layers.h"
#include "commands/limits.h"
#include "editor/editor.h"
#include "panel/file_dialogue.h"
#include "platform/runtime.h"

namespace ds {

void Editor::IoKeyIn() {
  panel.PrintAt(3, 68, panel.MARK);
  platform::Screen& s = m.screen();
  s.View(1, 1, static_cast<int>(b.SCRW) + 1, static_cast<int>(b.SCRH) - 1);
  b.NEXTMENU = 4;
  try {
    KeyIn();
  } catch (const RunError&) {
    s.ViewOff();
    throw;
  }
  s.ViewOff();
  if (b.NEXTMENU == 0) s.Cls();
}

void Editor::IoDigitize() {
  if (!Confirm(4)) return;
  m.screen().Print("", true);
  PROG = "TRACER";
  StartProgram();
}

void Editor::IoRead() {
  if (!b.LAYERNAME.empty()) {
    // A READ without append ends the layered drawing: the user is told before being asked.
    static const std::array<std::string, 5> kWarning{
        " WARNING:     ", " Reading data ", " (w/o append) ", " turns layers ", " off.       "};
    ShowLines(19, 67, kWarning);
    panel.Beep();
  }
  if (!Confirm(5)) return;
  store.APPENDREAD = 0;
  ReadDialogue();
}

void Editor::IoWrite() {
  if (!Confirm(6)) return;
  platform::Screen& s = m.screen();
  io.CONFIRMED = 0;
  panel.PanelClear();
  io.GRIDSAVE = b.GRIDON;
  b.GRIDON = 0;
  try {
    store.SaveWorkingPicture();
    // The working picture now holds the current layer too: the next layered redraw is a
    // full one.
    layer.COMPOSITE = 0;
    panel.ScreenSetup();
    WriteDialogue();

    s.SetMode(0);
    s.Color(15);
    panel.ScreenSetup();
    s.Color(15);
    s.Locate(11, 20);
    if (InputLine(m, "SAVE DRAWING AS A PLOTTER COMMAND FILE? ").starts_with("Y")) {
      s.Cls();
      panel.ScreenSetup();
      WritePlotFiles();
    }
    panel.ScreenSetup();
    s.Color(15);
    s.Locate(11, 27);
    io.PICSAVED = 0;
    if (InputLine(m, "SAVE THE PICTURE ON DISK? ").starts_with("Y")) PictureDialogue();
  } catch (const RunError&) {
    // The grid comes back whatever part of WRITE failed.
    b.GRIDON = io.GRIDSAVE;
    throw;
  }
  b.GRIDON = io.GRIDSAVE;
  if (io.PICSAVED == 1) {
    b.NEXTMENU = 4;
    store.RestoreWorkingPicture();
  } else {
    PlotPass();
  }
}

void Editor::IoValues() {
  panel.PrintAt(7, 68, panel.MARK);
  if (b.M <= 0) {
    b.NEXTMENU = 4;
    panel.AlertTune();
    return;
  }
  store.SaveWorkingPicture();
  StartWithDiskPrompt("VALUES", "TALLY");
}

void Editor::IoPlot() {
  SHOWAGAIN = 1;  // back to the I/O menu without a redraw
  if (!panel.Sure(8)) return;
  panel.PanelClear();
  if (b.LAYERSON == 1) PlotLayers();
  // LAYERSON 2 lasts for this plot only: an empty current layer or a failed plot must not
  // leave the layers off for good.
  try {
    if (b.LAYERSON != 1 && b.M > 0) {
      PlotPass();
      PlotDialogue();
    }
  } catch (...) {
    if (b.LAYERSON > 0) b.LAYERSON = 1;
    throw;
  }
  if (b.LAYERSON > 0) b.LAYERSON = 1;
}

void Editor::IoLimits() {
  panel.PrintAt(9, 68, panel.MARK);
  lim.LIMCHANGED = 0;
  panel.PanelClear();
  LimitsDialog();
  b.NEXTMENU = 0;
  lim.LIMMODE = 0;
  if (lim.LIMCHANGED == 0) {
    EnableFunctionKeys(true);
    SHOWAGAIN = 1;
    return;
  }
  lim.LIMCHANGED = 0;
  m.screen().Cls();
}

void Editor::IoLayers() {
  panel.PrintAt(10, 68, panel.MARK);
  LayerMenu();
}

}  // namespace ds
