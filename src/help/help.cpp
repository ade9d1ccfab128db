/*
 * Keeps the summary text as a fixed table of pages and walks through it on the text screen.
 * HelpPages owns the table; RunHelp sets the screen up afresh for each page, prints a title, the
 * page's lines and a footer, then waits for a key. The shared block is only handed to the panel
 * here, and both ways out of the loop lead to MAIN.
 */
#include "help/help.h"

#include "panel/panel.h"
#include "platform/machine.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

const std::vector<std::vector<std::string>>& HelpPages() {
  // Built on the first call and kept until the process ends, so the reference handed out stays
  // valid. RunHelp takes the page count from the table, so a page can be added or moved here
  // alone.
  static const std::vector<std::vector<std::string>> kPages{
      {"CURSOR KEYS",
       "",
       "ARROWS          move the cursor by STEP",
       "HOME END        move it up or down on the diagonal to the left",
       "PGUP PGDN       move it up or down on the diagonal to the right",
       "INS             the cursor down to the STEP grid",
       "0-9 .  RETURN   type a new STEP",
       "ESC             jump to the nearest point",
       "BACKSPACE       page through the points under the cursor",
       "/               the point under the cursor ends the range",
       "",
       "SETTING KEYS",
       "",
       "+   full cross-hair on/off          *   mark the current point on/off",
       "-   audio on/off                    #   layers shown on/off",
       "%   limit the point search on/off   @   mouse mode 0, 1, 2",
       "=   foreground colour               _   highlight colour",
       ")   background colour               (   text colour, menu shown again",
       "&   blinking colour                 $   clear the screen and redraw",
       "TAB this help                       CTRL+Z undo   CTRL+Y redo",
       "",
       "F1 DRAW  F2 EDIT  F3 OPER  F4 I/O  F5 MISC  F6 ADOP"},
      {"MENU1 (DRAW)                          MENU2 (EDIT)", "",
       "L  LINES   a line, vertex by vertex   M  MOVE     a point to the cursor",
       "P  POINTS  single points              I  INSERT   a point into the list",
       "R  RETRY   take back the last point   D  DELETE   the current point",
       "B  BOX     a rectangle                T  TRANSL   move a range",
       "C  CIRCLE  centre, then radius        E  ERASE    remove a range",
       "A  ARC     two ends, then the centre  F  FIND     a point by its number",
       "G  GRID    the grid on/off            L  LINEDIT  edit a line",
       "S  SELECT  pen and line type          S  SCALE    scale a range", "", "MENU3 (OPER)", "",
       "Z  ZOOM    a part of the drawing      L  LENGTH   lengths and angles",
       "R  ROTATE  a range about the cursor   C  COPY     a range to the cursor",
       "S  SMOOTH  a range by curves          M  MIRROR   a range",
       "F  FILTER  thin out a range           E  EXPAND   a range"},
      {"MENU4 (I/O)                           MENU5 (MISC)", "",
       "K  KEY-IN  type coordinates           F  FREEZE   keep a snapshot",
       "D  DIGITIZ digitise (TRACER)          R  RESTORE  a snapshot back",
       "R  READ    a point data file          C  CLEAR    start a new drawing",
       "W  WRITE   a point data file          A  AREA     the area program",
       "V  VALUES  the values program         T  TEXT     the text program",
       "P  PLOTTER plot the drawing           S  SYMBOL   place a symbol",
       "X  XYLMTS  limits and frame size      H  HATCH    the hatching program",
       "L  LAYERS  screen merge, layers       E  END PGM  end the session", "", "MENU6 (ADOP)", "",
       "D  ARROWS  the dimensioning program", "C  CONFIG  the configuration program",
       "S  HUSK    the HUSK program"},
  };
  return kPages;
}

int RunHelp(platform::Machine& m, SharedBlock& b) {
  Panel panel(m, b);
  platform::Screen& s = m.screen();
  const auto& pages = HelpPages();
  for (std::size_t n = 0; n < pages.size(); ++n) {
    panel.ScreenSetup();
    s.Cls();
    panel.PrintAt(1, 37, "H E L P");
    // The text has rows 3 to 24, since the footer takes row 25. That is 22 lines, and the first
    // page fills them all: one more there would run into the footer. A line of 78 characters from
    // column 2 ends in column 79.
    int row = 3;
    for (const std::string& line : pages[n]) panel.PrintAt(row++, 2, line);
    // n counts from 0: with three pages, n = 2 gives 3 == 3, and the footer reads PAGE 3 OF 3.
    const bool last = n + 1 == pages.size();
    panel.PrintAt(25, 2,
                  "PAGE " + rt::Digits(static_cast<Single>(n + 1)) + " OF " +
                      rt::Digits(static_cast<Single>(pages.size())) +
                      (last ? "   ANY KEY: BACK TO THE MENU"
                            : "   ANY KEY: NEXT PAGE   (ESC): BACK TO THE MENU"));
    panel.WaitKey();
    // This matters only before the last page, where the loop ends whatever the key.
    if (panel.ANSKEY == "\x1b") break;
  }
  s.Cls();
  // No return value follows, so control has to leave through this start.
  m.programs().Start("MAIN");
}

}  // namespace ds
