// The drafting editor MAIN: one Editor is made fresh for every run of the program, so
// nothing but the shared block and the files written survives a hand-over. Every command
// of the editor is a member named <Menu><Command>, defined in its menu's file under
// src/commands (draw_menu.cpp ... adop_menu.cpp); the menus run them only through the
// command table, which is data built there. Each menu's working fields are a struct
// declared with that menu's code: the editor holds them by reference and never includes
// their headers, so a change to one menu's fields rebuilds only the files that use them.
// The formats and devices of src/output are objects held here too.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "editor/cursor_fields.h"
#include "editor/session_keeper.h"
#include "output/data_store.h"
#include "output/plot_link.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "panel/video_cursor.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "shared/drawing_history.h"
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

// The menus' working fields (declared in src/commands) and the store that owns them, made
// by the command library (src/commands/menu_fields.cpp).
struct CircleFields;
struct DrawFields;
struct EditFields;
struct IoFields;
struct KeyInFields;
struct LayerFields;
struct LimitsFields;
struct OperFields;
struct SymbolFields;
struct MenuFields;
struct MenuFieldsDeleter {
  void operator()(MenuFields* fields) const;
};
using MenuFieldsStore = std::unique_ptr<MenuFields, MenuFieldsDeleter>;
MenuFieldsStore MakeMenuFields();
// One menu's fields in the store; instantiated for each of the structs above.
template <class T>
T& FieldsOf(MenuFields& fields);

// One command of a menu: the section, its letter, the line its panel shows, its statement
// number and the member that runs it. While it runs, ERL shows section x 100 + place; the
// places were numbered before the panels took their order, which is why I/O and MISC's
// differ from it.
struct CommandRow {
  Section section;
  char letter;
  std::string_view label;  // PANEL(3..10): "L = LINES"
  int place;
  void (Editor::*run)();
};
// The command table, built with the commands (src/commands/command_table.cpp): the sections
// in turn, each one's rows in its panel's order. The editor knows the commands only as this
// data.
std::span<const CommandRow> CommandRows();
std::span<const CommandRow> CommandRows(Section s);  // one section's rows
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

 private:
  MenuFieldsStore fields_;  // before the references into it below

 public:
  // ---- Start-up and command loop (src/editor/start_up.cpp, menus.cpp) ----
  void StartUp();      // the start-up order up to the dispatch
  Section Dispatch();  // the RESUMESEL entry; returns the first section shown
  Section Entry(int resumesel);
  // At a runner's first start of MAIN, before the cold start (or the entry a block from a
  // file names): an earlier session's record found in the data folder is offered
  // (src/editor/recovery.cpp). True when Y brought its block back; N keeps its drawing as
  // a point data file and the start goes on as it would have.
  bool OfferRecovery();
  // Entries that show a section: NEXTMENU > 0 switches, else the drawing is redrawn.
  Section Resume(Section s);
  void CommonInit();
  void ColdStart();
  void BindFunctionKeys();
  void EnableFunctionKeys(bool on);
  void DetectMouse();
  // The drawing is drawn again: plot buffer emptied, plot scale, screen set-up, frame,
  // grid and point list.
  void Redraw();
  void DrawFrame();  // the frame of the drawing area, with the grid intervals of this run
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
  // The section of a MENU value (see ds::SectionOfMenu in panel/panel.h).
  static Section SectionOfMenu(Single menu) { return Section(ds::SectionOfMenu(menu)); }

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

  // ---- Cursor loop (src/editor/cursor_loop.cpp) ----
  CursorFields cursor;
  // Shows and moves the cursor until a command key, a function key, a mouse button or "("
  // ends it: CMD the command, XCUR/YCUR the point, NEXTMENU the section wanted.
  void CursorLoop();
  void DrawCursor();    // inverts: two calls restore the screen
  void PointLookup();   // lists the stored points at (IX, IY)
  void NearestPoint();  // the cursor to the nearest stored point inside the limits
  void StepEntry(const std::string& first);
  void MouseCall();  // MFUNC, MB, MX, MY through the mouse driver
  MouseLink mouse_link{m.mouse()};

  // ---- DRAW menu (src/commands/draw_menu.cpp, measure.cpp) ----
  DrawingPass drawing{panel};  // the drawing pass and the plot buffer of this run
  DrawFields& draw;
  void DrawMenuEntry();    // LMODE normalised on every entry of the menu
  void DrawLinesPoints();  // L and P: one vertex a key press, until another letter
  void BeginLine(bool point, bool from_vertex = false);
  void ContinueLine(bool point);
  // Entry j becomes a break and the cursor's point moves after it; M and the count follow.
  // Returns the cursor's entry, j + 1.
  int BreakAt(int j);
  void DrawRetry();
  void DrawBox();
  void DrawGrid();
  void DrawSelect();
  void ApplySelection(Single c, Single t, bool at_end);
  void PenInEffect(Single k) { drawing.PenInEffect(k); }
  void ShowCount();  // " PTS=" and M at row 11
  // Frame, grid and the whole point list, as the section tail redraws them.
  void DrawDrawing();
  void ShowArea();
  void ShowLength(Single dx, Single dy, Single d, Single total);
  // Circles and arcs (C and A in draw_menu.cpp, the rest in src/commands/circles.cpp).
  CircleFields& circle;
  void DrawCircle();  // C: centre, then a boundary point
  void DrawArc();     // A: two ends, then the centre stepped along the bisector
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

  // ---- EDIT menu and the list operations (src/commands/edit_menu.cpp, list_ops.cpp) ----
  EditFields& edit;
  // The list operations are the one way to change the point list in the middle. Each
  // moves the four arrays X, Y, SX, SY together, one move per array, and keeps the
  // remembered range LASTSTART..LASTEND on the entries it named.
  //
  // True when n entries can go in before IU: 1 <= IU <= M and M + n <= MAXPTS.
  bool CanInsert(int n) const;
  // One entry before IU (CanInsert(1), else the error tune and false): for CMD "I" the
  // point XINS, YINS at SXINS, SYINS; for "P" a copy of entry IU; otherwise a plain break.
  // M grows by 1; IU still names the new entry.
  bool InsertEntry();
  // Deletes entry IU (1 <= IU <= M, else the error tune and false); then IU = 0. A break
  // left at the end of the list goes too, and the remembered range is kept within M.
  bool DeleteEntry();
  // Erases entries IU - 1 to IU + n (never past M) from the screen and sets KPTS = IU;
  // the end points that stay joined to the rest get their pixel back in PEN.
  void EraseAround(int n);
  // Draws KPTS - 1 to KPTS + 1 and sets NEXTMENU = 2 when KPTS < M; otherwise draws
  // nothing (the section tail redraws the whole screen).
  void RedrawAround();
  // A range ISTART..IEND of fewer than 500 entries: LASTSTART..LASTEND is erased and
  // RANGEERASED = 1. A larger one stays on the screen.
  void EraseRange();
  // After EraseRange: draws LASTSTART..LASTEND with NEXTMENU = MENU and returns true, or,
  // for a large range, draws nothing and returns false (the caller clears the screen).
  bool RedrawRange();
  // The point a command works on: with the cursor on point IU, the one looked up before
  // it (IU = IUPREV2). Returns how many points the lookup found at that point's place.
  Single ResolvePoint();
  // AskRange at row with whole indices: ISTART, IEND and the remembered range rounded.
  // False when the range was refused.
  bool AskWholeRange(int row);
  // The drawing pass over from..to, drawn in the pen colours or erased (DRAWMODE 1 or 0).
  enum class Pass { kErase = 0, kDraw = 1 };
  void PassOver(int from, int to, Pass pass);
  // Gaps of na entries before entry a and nc before entry c (a <= c, both 1..M + 1) in
  // one move per array; M grows by na + nc and the remembered range follows as if the
  // entries had been inserted one at a time. The gaps' contents are left to the caller.
  void OpenGaps(int a, int na, int c, int nc);
  // Entries first..last (1 <= first <= last <= M) go and the entries behind them move
  // down in one move per array; IU = 0, as no index found before names them now. The
  // remembered range is the caller's.
  void RemoveEntries(int first, int last);
  // The cursor is on point IU (1 <= IU <= M and SX, SY of IU equal IX, IY).
  bool OnCurrentPoint() const;
  // Entry k is a break, or lies outside the list (the sentinel at 0 counts as one).
  bool BreakOrOutside(int k) const;
  void EditMove();       // M: the current point to the cursor
  void EditInsert();     // I: the cursor as a new point before the current point
  void EditDelete();     // D: the current point
  void EditLineEdit();   // L: join at a line's first point, cut or shorten elsewhere
  void EditTranslate();  // T: a range moved so that the current point goes to the cursor
  void EditErase();      // E: a range removed, its neighbours joined
  void EditFind();       // F: a point shown by its number, stepped with "+" and "-"
  void EditScale();      // S: a range scaled about the cursor
  void FindShow();       // FIND: PTNO's coordinates, its break sign, its mark
  void FindUnmark();     // FIND: the mark off again, if one is shown

  // ---- OPER menu (src/commands/oper_menu.cpp, smooth_request.cpp) ----
  OperFields& oper;
  void OperMenuEntry();  // every entry of the menu (ShowPanel): LENTOTAL = 0
  // Z: the window zoomed by the factor about the cursor (0: the zoom copy back); a window
  // without extent or one that overflows keeps the old one (" MAX. LIMIT ").
  void OperZoom();
  void OperRotate();  // R: a range turned about the cursor by degrees, counter-clockwise
  void OperSmooth();  // S: the range and factor checked, then FAIRE smooths it
  void OperFilter();  // F: every n-th point of a range dropped, line ends and break sides kept
  // L: the cursor's legs measured, each L one more, with their total; another letter runs
  // its OPER command at once.
  void OperLength();
  void OperCopy();    // C: a range copied so that the current point goes to the cursor
  void OperMirror();  // M: a range copied mirrored about the cursor's vertical or horizontal
  void OperExpand();  // E: the points of a range beyond the cursor moved apart
  // COPY's reference: ResolvePoint, then true when IU is a point of ISTART..IEND; else
  // "CINCH A PT!" at row, the error tune and a pause.
  bool ReferenceInRange(int row);

  // ---- I/O, MISC and ADOP menus (src/commands/io_menu.cpp, misc_menu.cpp,
  // adop_menu.cpp), in panel order ----
  void IoKeyIn();      // I/O K: KeyIn inside a view of the drawing area
  void IoDigitize();   // I/O D: TRACER after the confirmation
  void IoRead();       // I/O R
  void IoWrite();      // I/O W: the WRITE sequence
  void IoValues();     // I/O V
  void IoPlot();       // I/O P
  void IoLimits();     // I/O X: the full dialogue; the I/O menu at once when nothing changed
  void IoLayers();     // I/O L
  void MiscFreeze();   // MISC F
  void MiscRestore();  // MISC R
  void MiscClear();    // MISC C: the empty drawing, and the restart through BENDER
  void MiscArea();     // MISC A: AREA
  void MiscText();     // MISC T: SCRIBE, with the scratch drawing and picture
  void MiscSymbol();   // MISC S
  void MiscHatch();    // MISC H: STIPPLE, with the scratch drawing and picture
  void MiscEnd();      // MISC E: "SAVE DWG?  " and the end of the program
  void AdopArrows();   // ADOP D: ARROWS; a refusal shows ADOP again
  void AdopConfig();   // ADOP C: BENDER
  void AdopHusk();     // ADOP S: HUSK, after the drawing or the layer is saved

  // ---- The dialogues of I/O and MISC (src/commands/confirm.cpp, data_dialogues.cpp,
  // picture_dialogue.cpp, plot_dialogue.cpp, plot_files.cpp) ----
  IoFields& io;
  DataStore store{m, b, panel};               // point data files and pictures
  PlotterLink plotter{m, b, panel, drawing};  // the plot job and the plotter link
  // The drawing kept in the data folder for a recovery: told of every change at the
  // start of each cursor loop (CursorLoop), flushed before a hand-over, ended by MISC E.
  SessionKeeper keeper{m, b};
  // Sure at row: CONFIRMED = 1 on an answer beginning with "Y"; a refusal shows the menu
  // again without a redraw (SHOWAGAIN = 1). Returns CONFIRMED == 1.
  bool Confirm(int row);
  void ReadDialogue();     // READ: "APPEND?  ", the disk prompt, listing and name
  void WriteDialogue();    // WRITE: name, range, the file and its count
  void FreezeSnapshot();   // the drawing to "FREEZE" + n + ".DAT"
  void RestoreSnapshot();  // the snapshots newest first, wrapping around
  // The READ and WRITE dialogues' mount prompt: "Mount Data Disk in Drive " at row.
  void MountPrompt(int row, int colour);
  void PictureDialogue();  // "SAVE THE PICTURE ON DISK": name, frame border, save
  void WritePlotFiles();   // "SAVE DRAWING AS A PLOTTER COMMAND FILE"
  // The pass in plot mode: the full redraw fills PLOTBUF ("ONE MOMENT", "PLEASE").
  void PlotPass();
  void PlotDialogue();  // the questions, the sending and "ANOTHER COPY?"

  // ---- Limits, key-in and the hand-overs (src/commands/limits.cpp, key_in.cpp,
  // handovers.cpp) ----
  LimitsFields& lim;
  KeyInFields& keyin;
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
  // Cartesian entry from a typed START index, or polar from the cursor; every complete
  // point is stored and drawn by StorePoint. M never shrinks.
  void KeyIn();
  void KeyInPolar();  // from LOOPI = M + 3; only StorePoint raises M
  void StorePoint();  // M = max(M, LOOPI); the segment LOOPI - 1 to LOOPI drawn
  // Starts PROGNAME2 under the title PROGTITLE; while the program cannot be found, the
  // diskette prompt: Enter tries again, any other key returns (CMD = "").
  void StartWithDiskPrompt();
  void StartWithDiskPrompt(std::string title, std::string program);
  // ---- Layers and symbols (src/commands/layers.cpp, symbols.cpp) ----
  LayerFields& layer;
  SymbolFields& symbol;
  // Points 1 to M to LAYERDRIVE + LAYERNAME (".DAT" added when missing) in the quiet form,
  // when a layer is named and the point list holds it: this run read it, or M > 0 (the
  // list the editor came back with). Shows "UPDATING" on the cleared panel. True when the
  // file was written or nothing was due; false when the write failed (the trap ran).
  bool UpdateCurrentLayer();
  // The point-list stage of every full redraw: the plain pass, the working picture with
  // the current layer on it, or every shown layer of LAYER.DIR read and drawn in turn
  // and the current layer read and drawn last. A plot being built gets one job a layer.
  // On return LAYERNAME, LAYERDRIVE and the point list are the current layer's and DRIVE
  // is the data drive again, whatever failed.
  void LayeredRedraw();
  // Reads the layer file drive + name in layer mode into the point list and draws it
  // without the key check; a plot being built sends it as a job of its own unless the
  // key read after it is Escape. False when the read failed (M as before, message shown).
  // escaped: the key was Escape.
  bool DrawLayer(const std::string& drive, const std::string& name, bool& escaped);
  void LayeredRedrawEnd(bool current_failed);
  // The I/O P question when layers are shown: "Y" plots every shown layer as its own job.
  void PlotLayers();
  // MISC S: a symbol file read onto the end of the list at the cursor, scaled and rotated
  // by the factors DISPSET(1..3), accepted, dropped or placed again with new factors.
  void PlaceSymbol();
  // One placement of SYMNAME from M0 + 1. Anything but kPlaced leaves the list, IU and
  // the range as before the command; kOffScale: the factors would carry a point off the
  // singles or to an x that reads as a break.
  enum class SymbolPlaced { kNothing, kPlaced, kOffScale };
  SymbolPlaced PlaceSymbolOnce();
  void LayerMenu();  // I/O L: screen merge, or LAYER to define the layers (handovers.cpp)

  // ---- Undo and redo (src/editor/changes.cpp) ----
  DrawingHistory history;
  // NoteChange is the one place a finished change of the drawing is taken: a command with
  // its section tail (at the top of RunSection), a point or vertex stored (DRAW L and P,
  // the key-in), and a program's return (the first section shown after it, the change
  // named after the program, with what the command that started it prepared). What changed since
  // the last call becomes an undo step named `what`.
  void NoteChange(std::string_view what);
  void NoteChange() { NoteChange(CHANGEWHAT); }
  // The undo key (true) or the redo key: the step taken back or done again, the drawing
  // redrawn, a tone, and "UNDO <what>" or "REDO <what>" kept for the panel (HISTORYNOTE).
  void StepHistory(bool undo);
  // Before a hand-over to `program`: the history to the session's private folder, where
  // the next start of the editor finds it (LoadHistory). A failed write loses only it.
  void SaveHistory(std::string_view program);
  void LoadHistory();
  // The cursor loop where a menu waits for its command: the undo and redo keys end it too.
  void CommandLoop();
  // HISTORYNOTE at row 20 of the panel, once.
  void ShowHistoryNote();
  static constexpr char kUndoKey = '\x1a';  // Ctrl+Z
  static constexpr char kRedoKey = '\x19';  // Ctrl+Y
  static bool IsHistoryKey(const std::string& cmd);
  std::string CHANGEWHAT;    // the name of the command that ran last (its panel word)
  std::string HISTORYNOTE;   // the message of the last undo or redo, until the panel shows it
  bool HISTORYKEYS = false;  // the undo and redo keys end the cursor loop running now

  // ---- Working fields of the start-up, menus and error trap ----
  Single XPICK = 0, YPICK = 0;  // the cursor position when the last command was read
  std::string PROG;             // the program StartProgram starts
  // The title shown and the program started by StartWithDiskPrompt.
  std::string PROGTITLE, PROGNAME2;
  // The error panel's values, kept by the error trap when an internal error arose:
  Single I = 0;    // the loop index LOOPI of the failed operation ("I=")
  std::string DX;  // the command key CMD that was running ("DX$=")
  Single ERR = 0;  // the error number ("ERR=")
  Single ERL = 0;  // the statement STMT that was running ("ERL=")
  // A directory listing is running: its failure shows "NO FILE(S) " instead of the disk
  // errors.
  Single DIRLISTING = 0;
  Single LAYERERR = 0;       // set by the error trap when a layer or symbol read failed
  Single SCRATCHSAVING = 0;  // 1 while the error trap's scratch save runs (once only)
  std::string LASTPLOTCMD;   // the last plotter command text (error panel)
  Single ENDED = 0;          // 1 once EndProgram or the error panel's Escape ran
  // The statement running: section x 100 + the letter's place in its menu while a command
  // runs, 1000 while the drawing is redrawn, 0 elsewhere. ERL shows it.
  Single STMT = 0;
  Single SHOWAGAIN = 0;           // 1: the section tail shows the section again without a redraw
  Single GRIDCX = 0, GRIDCY = 0;  // grid intervals across the window in x and y

 private:
  // The orderly end travels as this, so no operation continues after it.
  struct Ended {};
  [[noreturn]] void Finish();
  // The error trap's internal-error panel, the scratch save and the choice between the
  // end of the program (Escape) and the DRAW menu (Enter).
  TrapOutcome InternalError(const RunError& e);
  // Raises an internal error when DS_TEST_FAULT names the section and command.
  void CheckTestFault(Section s);
  std::string test_fault_;
};

}  // namespace ds
