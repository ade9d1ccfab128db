// The drafting editor MAIN: one Editor is made fresh for every run of the program, so
// nothing but the shared block and the files written survives a hand-over. Every operation
// of the editor is a member; each group of them lives in its own .cpp file under
// src/editor, src/commands and src/output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "commands/key_in.h"
#include "commands/limits.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "panel/video_cursor.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// The six menu sections, numbered as NEXTMENU selects them.
enum class Section : int { kDraw = 1, kEdit = 2, kOper = 3, kIo = 4, kMisc = 5, kAdop = 6 };

// Where control goes after the error trap has handled an error.
enum class TrapOutcome {
  kEndOperation,  // resume at the end of the failed operation: the section tail follows
  kRestartDraw,   // the internal-error panel was left with Enter: DRAW menu through entry 4
};

class Editor;

// One command of a menu: the section, its letter and the member that runs it. The rows are
// in src/editor/command_table.cpp; a command joins its menu by adding its row there.
struct CommandRow {
  Section section;
  char letter;
  void (Editor::*run)();
};
const CommandRow* FindCommand(Section s, char letter);

class Editor {
 public:
  Editor(platform::Machine& machine, SharedBlock& block);

  // The whole run: start-up, dispatch on RESUMESEL and the menus, until EndProgram or the
  // error panel's Escape (returns the exit code) or a hand-over (platform::HandOver
  // passes through).
  int Run();

  platform::Machine& m;
  SharedBlock& b;
  Panel panel;

  // ---- Start-up and command loop (src/editor/start_up.cpp, menus.cpp) ----
  void StartUp();      // the start-up order up to the dispatch
  Section Dispatch();  // the RESUMESEL entry; returns the first section shown
  Section Entry(int resumesel);
  // Entries that show a section: NEXTMENU > 0 switches, else the drawing is redrawn.
  Section Resume(Section s);
  void CommonInit();
  void ColdStart();
  void BindFunctionKeys();
  void EnableFunctionKeys(bool on);
  void DetectMouse();
  // The drawing is drawn again: plot buffer emptied, plot scale, screen set-up, frame,
  // grid and point list. The drawing pass replaces the frame-only body when it lands.
  void Redraw();
  // The frame of the drawing area (the DRAW menu's frame drawing takes over when it lands).
  void DrawFrame();
  // Runs one section: panel, command letter, command, section tail. Returns the section
  // shown next.
  Section RunSection(Section s);
  Section MenuSwitch();       // RESUMESEL = 0, then section NEXTMENU
  void ShowPanel(Section s);  // MENU, PANEL(2..10), RESUMESEL, then MenuPanel
  // Runs the command of section s that CMD names, if the section has one.
  void RunCommand(Section s);
  // The hand-over to the program PROG. Returns only when the start failed and the error
  // trap let the editor go on; CMD is "" then.
  void StartProgram();
  [[noreturn]] void EndProgram();

  static int MenuOf(Section s);
  static int ResumeOf(Section s);
  static std::string_view LettersOf(Section s);
  // The section of a MENU value (1-4 as is, 6 and 7 are MISC and ADOP); 1 outside.
  static Section SectionOfMenu(Single menu);

  // ---- Error trap (src/editor/error_trap.cpp) ----
  TrapOutcome ErrorTrap(const RunError& e);
  // Fills PANEL(1..n) with lines (at most ten) and prints them from (row, col).
  void ShowLines(int row, int col, std::span<const std::string> lines);
  // Runs op; a RunError goes to the trap. Returns false when the trap's outcome is
  // kRestartDraw (the caller then shows the DRAW menu through entry 4).
  template <class Op>
  bool Guarded(Op&& op) {
    try {
      op();
      return true;
    } catch (const RunError& e) {
      return ErrorTrap(e) == TrapOutcome::kEndOperation;
    }
  }

  // ---- Command reading (replaced by the cursor loop) ----
  // Waits for a key that ends the command read the way the cursor loop does: a command
  // letter of the current MENU, "$", "(" or a function key. CMD holds it afterwards.
  void ReadCommand();

  // ---- Cursor loop (src/editor/cursor_loop.cpp) ----
  Single LISTOFS = 0;  // row offset of the point-number list
  Single MOUSEON = 0;  // 1 = a mouse driver is present
  // Shows and moves the cursor until a command key, a function key, a mouse button or "("
  // ends it: CMD the command, XCUR/YCUR the point, NEXTMENU the section wanted.
  void CursorLoop();
  void DrawCursor();    // inverts: two calls restore the screen
  void PointLookup();   // lists the stored points at (IX, IY)
  void NearestPoint();  // the cursor to the nearest stored point inside the limits
  void StepEntry(const std::string& first);
  void MouseCall();  // MFUNC, MB, MX, MY through the mouse driver
  Single FALLBACKX = 0, FALLBACKY = 0;
  std::string LASTKEY;
  Single LOOKX = 0, LOOKY = 0;
  Single CROSSHAIR = 0, MARKON = 0;
  Single SEARCHLO = 0, SEARCHHI = 0;
  Single LISTROW = 0, LISTCOUNT = 0;
  Integer LISTCOL = 0;
  Integer PAGEIDX = 0, PAGEROW = 0, PAGECOL = 0;
  Single KEYPENDING = 0;
  std::string STEPTEXT;
  Single MOUSEHID = 0;
  Single MUNITX = 0, MUNITY = 0;
  Integer MFUNC = 0, MB = 0, MX = 0, MY = 0;
  Single BLINKPHASE = 0, BLINKON = 0;
  Single NCOLS = 0, NFGCOLS = 0;
  Single DIR = 1;  // arc direction; "-" negates it in the arc stepping mode
  // Plotter-to-screen factors the arc command reads: PPIXX / PUNITX, PPIXY / PUNITY, the
  // x origin and the y of the frame top.
  Single ARCFX = 0, ARCFY = 0, ARCX0 = 0, ARCY0 = 0;
  MouseLink mouse_link{m.mouse()};
  std::uint64_t blink_tick = 0;  // the clock tick of the last blink count
  bool mouse_ready = false;      // the mouse cursor and ranges are set up for this run

  // ---- DRAW menu (src/commands/draw_menu.cpp, frame_grid.cpp, measure.cpp) ----
  DrawingPass drawing{panel};  // the drawing pass and the plot buffer of this run
  Single LMODE = 1;            // 1: the next L or P begins a line; 2: it continues it
  Single PTSEP = 0;            // 1: a P point must be preceded by a break record
  Single AREAVAL = 0, PERIM = 0, RADIUS = 0;
  void DrawMenuEntry();  // LMODE normalised on every entry of the menu
  void LinesPoints();    // L and P: one vertex a key press, until another letter
  void BeginLine(bool point, bool from_vertex = false);
  void ContinueLine(bool point);
  // Entry j becomes a break and the cursor's point moves after it; M and the count follow.
  // Returns the cursor's entry, j + 1.
  int BreakAt(int j);
  void Retry();
  void Box();
  void Grid();
  void Select();
  void ApplySelection(Single c, Single t, bool at_end);
  void PenInEffect(Single k) { drawing.PenInEffect(k); }
  void ShowCount();  // " PTS=" and M at row 11
  // Frame, grid and the whole point list, as the section tail redraws them.
  void DrawDrawing();
  void ShowArea();
  void ShowLength(Single dx, Single dy, Single d, Single total);
  // Circles and arcs (src/commands/circles.cpp).
  Single XREF = 0, YREF = 0;     // centre of the circle or arc being built
  Single ANGLE0 = 0, ANGLE = 0;  // its start and end angle, radians counter-clockwise from +x
  Single XA = 0, YA = 0;         // arc start point; a circle begins without a break on it
  Single XE = 0, YE = 0;         // arc end point
  Single DXC = 0, DYC = 0;       // the centre's move for one Enter of the arc stepping mode
  Single REVERSE = 0;            // 1: the arc takes the complementary part of the circle
  void Circle();                 // C: centre, then a boundary point
  void Arc();                    // A: two ends, then the centre stepped along the bisector
  // Appends the circle (arc false) or the arc of XREF, YREF, RADIUS from ANGLE0 to ANGLE,
  // after a plain break unless the list ends on (XA, YA); M0 = the old M. An arc runs from
  // (XA, YA) and ends exactly on a picked point. The drawing pass sets the screen entries.
  void GenerateFigure(bool arc);
  void CentreStep();  // DXC, DYC: STEP along the chord's bisector, signed by DIR
  // RADIUS from the centre to (XA, YA); ANGLE0 towards (XE, YE) and ANGLE towards (XA, YA),
  // exchanged when REVERSE = 1, so the arc runs counter-clockwise from ANGLE0 to ANGLE.
  void ArcAngles();
  void PreviewArc(int colour);  // the screen arc of XREF, YREF, RADIUS, ANGLE0..ANGLE
  void ShowArcValues();         // RADIUS and the angles in degrees at rows 14 to 16
  // "    OK?   " at row; on "N" entries M0..M are erased, zeroed and dropped. True: kept.
  bool AcceptFigure(int row);

  // ---- EDIT menu (src/commands/edit_menu.cpp) ----

  // ---- OPER menu (src/commands/oper_menu.cpp) ----
  void Smooth();  // S: the range and factor checked, then FAIRE smooths it

  // ---- I/O, MISC and ADOP menus (src/output/) ----
  // MARK and " SURE?      " at row, the two tones, the answer at column 75: CONFIRMED = 1
  // on an answer beginning with "Y". Returns CONFIRMED == 1.
  bool Confirm(int row);
  Single CONFIRMED = 0;
  Single GRIDSAVE = 0;  // GRIDON while WRITE runs
  void IoRead();        // I/O R (src/output/file_commands.cpp)
  void IoWrite();       // I/O W: the WRITE sequence
  void MiscFreeze();    // MISC F
  void MiscRestore();   // MISC R
  void MiscEnd();       // MISC E: "SAVE DWG?  " and the end of the program

  // ---- Limits, key-in and the hand-overs of I/O, MISC and ADOP (src/commands/limits.cpp,
  // key_in.cpp, handovers.cpp) ----
  LimitsFields lim;
  KeyInFields keyin;
  void IoLimits();  // I/O X: the full dialogue; the I/O menu at once when nothing changed
  // Shows the limits at rows 1 to 10 from column 67. With lim.LIMMODE = 3 that is all
  // (ZOOM's display: nothing asked, nothing changed, LIMCHANGED untouched). Otherwise the
  // frame question and then, when the frame stayed, the limits question follow; on return
  // LIMCHANGED is 1 when the frame or the limits changed (the caller clears the screen and
  // redraws) and LIMMODE is 1 when it was the frame. New limits also set the zoom copy and
  // put the cursor at their centre. The caller clears the panel before.
  void LimitsDialog();
  // The frame part: FRAMEW, FRAMEH, PLOTW, PLOTH and the limits stretched by the same factor;
  // LIMMODE = 1 when the frame changed, else LIMCHANGED = 0 and rows 12 to 23 are cleared.
  void FrameDialog();
  void CopyLimitsToZoom();
  void GridOff();  // GRIDON 0 without clearing the screen
  void GridOn();   // GRIDON 1 with the intervals of the current window
  void IoKeyIn();  // I/O K: KeyIn inside a view of the drawing area
  // Cartesian entry from a typed START index, or polar from the cursor; every complete
  // point is stored and drawn by StorePoint. M never shrinks.
  void KeyIn();
  void KeyInPolar();  // from LOOPI = M + 3; only StorePoint raises M
  void StorePoint();  // M = max(M, LOOPI); the segment LOOPI - 1 to LOOPI drawn
  // Starts PROGNAME2 under the title PROGTITLE; while the program cannot be found, the
  // diskette prompt: Enter tries again, any other key returns (CMD = "").
  void StartWithDiskPrompt();
  void StartWithDiskPrompt(std::string title, std::string program);
  void UpdateCurrentLayer();  // the current layer's file, when layers are shown
  void IoDigitize();          // I/O D: TRACER
  void IoLayers();            // I/O L
  void LayerMenu();           // screen merge, or LAYER to define the layers
  void MiscClear();           // MISC C: the empty drawing, and the restart through BENDER
  void MiscArea();            // MISC A: AREA
  void MiscText();            // MISC T: SCRIBE, with the scratch drawing and picture
  void MiscSymbol();          // MISC S
  void MiscHatch();           // MISC H: STIPPLE, with the scratch drawing and picture
  void AdopArrows();          // ADOP D: ARROWS; a refusal shows ADOP again
  void AdopHusk();            // ADOP S: HUSK, after the drawing or the layer is saved
  void AdopConfig();          // ADOP C: BENDER

  // ---- Picture files (src/output/pictures.cpp, plot_files.cpp) ----
  // The screen to DRIVE + file (a name ending ".PIC"; mode 9 writes the ".PI2" half beside
  // it). working: the working copy, which PICOPT = 1 keeps in video page 1 instead.
  void SavePicture(const std::string& file, bool working = false);
  // DRIVE + stem + ".PIC" (and ".PI2") onto the screen; clears PICMERGE.
  void LoadPicture(const std::string& stem, bool working = false);
  void SaveWorkingPicture();     // "SCRATCH.PIC"
  void RestoreWorkingPicture();  // clear, screen set-up, the working copy back
  // PICOPT = 1: the drawing goes to "SCRATCH.DAT" and the point list makes room for the
  // picture buffers around op; it comes back even when op fails.
  void WithPictureBuffers(const std::function<void()>& op);
  void SwapPointListOut();
  void SwapPointListIn();
  void PictureDialogue();  // "SAVE THE PICTURE ON DISK": name, frame border, save
  void WritePlotFiles();   // "SAVE DRAWING AS A PLOTTER COMMAND FILE"
  void ValuesCommand();    // I/O V
  Single PICMERGE = 0;     // 1 while the screen merge loads a picture
  Single PICSAVED = 0;     // 1 once the picture dialogue saved a picture
  std::string SWAPCMD;     // CMD kept across the buffer swap
  std::string PLOTNAME;    // the plot file base name
  Single PARTNO = 0;       // the plot file part number

  // ---- Point data files (src/output/data_files.cpp, data_dialogues.cpp) ----
  // Writes points 1 to M to DRIVE + SAVEFILE with the end and limits lines, when letter
  // is "E" or "F" (the caller's command letter); then NEXTMENU = 5.
  void WriteDrawingFile(char letter);
  // Reads DRIVE + SAVEFILE into the point list (quiet: no message), taking its limits,
  // then centres the cursor on them.
  void ReadDataFile(bool quiet = true);
  struct ReadOptions {
    bool append = false;  // READ's append: from M + 1, limits and frame kept
    bool quiet = true;    // no count message, no pause, no clear
    bool layer = false;   // a layer: limits and frame kept, no message
  };
  // The general reader on the whole DOS name file. M, the range and the limits change
  // only at the end of a good read; a failure leaves the drawing as it was.
  void ReadDataFile(const std::string& file, ReadOptions o);
  // The quiet form of WRITE: points 1 to M to file (the whole DOS name) with the end,
  // limits and frame lines, no dialogue.
  void WriteDataFile(const std::string& file);
  // Points from..to with the end and limits lines (and the frame line) to file as file
  // number n. A failure drops the new contents: the old file stays as it was.
  void WritePointFile(int n, const std::string& file, int from, int to, bool frame);
  void ReadDialogue();   // READ: "APPEND?  ", the disk prompt, listing and name
  void WriteDataFile();  // the WRITE dialogue: name, range, the file and its count
  void Freeze();         // FREEZE: the drawing to "FREEZE" + n + ".DAT"
  void Restore();        // RESTORE: the snapshots newest first, wrapping around
  // The READ and WRITE dialogues' mount prompt: "Mount Data Disk in Drive " at row.
  void MountPrompt(int row, int colour);
  // Set by the operations whose failure shows "NO FILE(S) " instead of the disk errors.
  Single DIRLISTING = 0;  // a directory listing is running
  Single APPENDREAD = 0;  // the layer-reading flag: an appending read (symbols, layers)
  Single LAYERERR = 0;    // set by the error trap when such a read failed
  std::string ERRFILE;    // name of the file being opened, for the 53 message

  // ---- Picture files and plotter output (src/output/) ----
  // Interim bodies in src/editor/interim_output.cpp until the output layer has its own.
  void LoadScratchPicture();  // the working picture "SCRATCH" onto the screen
  void SetupPlotScale();      // plotter units from the limits and the frame

  // ---- Plotter output (src/output/plotter.cpp, plot_dialogue.cpp) ----
  Single BOXFRAME = 0;   // 1: SendPlot draws the frame rectangle first
  std::string FRAMEPEN;  // first character of the "PEN COLOR#?" answer
  Single PLOTLINE = 0;   // the buffer line SendPlot sends next
  Single LAYERPLOT = 0;  // 1 while layers are plotted: their logic sends, not the dialogue
  Single PLOTQUERY = 0;  // 1: ask the HPGL plotter's free buffer space before each line
  Single PLOTFREE = 0;   // bytes the plotter last said it had free, less those sent since
  Single PLOTESC = 0;    // Escape ended a wait for buffer space: the part ends
  // The pass in plot mode: the full redraw fills PLOTBUF ("ONE MOMENT", "PLEASE").
  void PlotPass();
  // Empties the buffer and continues the pass in draw mode from the resume index; the
  // plot files use it between parts as SendPlot does.
  void RefillPlotBuffer();
  void OpenPlotter();
  // One line to the plotter with CR LF; a time-out or device fault loses only this line.
  void SendLine(const std::string& t);
  void SendPlot();
  void PlotDialogue();  // the questions, the sending and "ANOTHER COPY?"
  void PlotCommand();   // I/O P

  // ---- Working fields of the start-up, menus and error trap ----
  Single XPICK = 0, YPICK = 0;  // the cursor position when the last command was read
  std::string PROG;             // the program StartProgram starts
  std::string PROGTITLE, PROGNAME2;
  Single I = 0;              // LOOPI at the error (error panel "I=")
  std::string DX;            // CMD at the error (error panel "DX$=")
  Single ERR = 0;            // the error number (error panel "ERR=")
  Single ERL = 0;            // where the error arose (error panel "ERL=")
  Single SCRATCHSAVING = 0;  // 1 while the error trap's scratch save runs (once only)
  std::string LASTPLOTCMD;   // the last plotter command text (error panel)
  Single ENDED = 0;          // 1 once EndProgram or the error panel's Escape ran
  // The statement running: section x 100 + the letter's place in its menu while a command
  // runs, 1000 while the drawing is redrawn, 0 elsewhere. ERL shows it.
  Single STMT = 0;
  Single SHOWAGAIN = 0;           // 1: the section tail shows the section again without a redraw
  Integer LSTYLE = -1;            // the current screen line style
  Single GRIDCX = 0, GRIDCY = 0;  // grid intervals across the window in x and y

 private:
  // The orderly end travels as this, so no operation continues after it.
  struct Ended {};
  [[noreturn]] void Finish();
  // Raises an internal error when DS_TEST_FAULT names the section and command.
  void CheckTestFault(Section s);
  std::string test_fault_;
};

}  // namespace ds
