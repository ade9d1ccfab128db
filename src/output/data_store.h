// The drawing on the data drive: point data files and screen pictures, on the block, panel
// and machine they are given. Each program that uses them holds one per run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

// What was wrong inside a point data file that a read gave up on, for the trap's message.
struct FileFault {
  enum class What { kNumberTooLarge, kNoData, kNoLimits };
  int code = 0;      // the error number the read raised with it
  std::string file;  // the whole DOS name
  int line = 0;      // the line at fault, from 1; 0 for the file as a whole
  What what = What::kNoData;
};

struct ReadOptions {
  bool append = false;  // READ's append: from M + 1, limits and frame kept
  bool quiet = true;    // no count message, no pause, no clear
  bool layer = false;   // a layer: limits and frame kept, no message
};

class DataStore {
 public:
  DataStore(platform::Machine& machine, SharedBlock& block, Panel& p)
      : m(machine), b(block), panel(p) {}

  platform::Machine& m;
  SharedBlock& b;
  Panel& panel;

  // ---- Point data files (data_files.cpp) ----
  // Writes points 1 to M to DRIVE + SAVEFILE with the end and limits lines, when letter
  // is "E" or "F" (the caller's command letter); then NEXTMENU = 5. Clears APPENDREAD.
  void WriteDrawingFile(char letter);
  // Reads DRIVE + SAVEFILE into the point list (quiet: no message), taking its limits,
  // then centres the cursor on them.
  void ReadDataFile(bool quiet = true);
  // The general reader on the whole DOS name file. M, the range and the limits change
  // only at the end of a good read; a failure leaves the drawing as it was. A failure on
  // the file's content (a number beyond the single range: error 6; no data or no limits:
  // error 62) also leaves FAULT saying where and what; any other failure clears it.
  void ReadDataFile(const std::string& file, ReadOptions o);
  // Points 1 to M to file (the whole DOS name) with the end, limits and frame lines, no
  // dialogue.
  void WriteDataFile(const std::string& file);
  // Points from..to with the end and limits lines (and the frame line) to file as file
  // number n. A failure drops the new contents: the old file stays as it was.
  void WritePointFile(int n, const std::string& file, int from, int to, bool frame);

  // ---- Picture files (pictures.cpp) ----
  // The screen to DRIVE + file (a name ending ".PIC"; mode 9 writes the ".PI2" half beside
  // it). working: the working copy, which PICOPT = 1 keeps in video page 1 instead.
  void SavePicture(const std::string& file, bool working = false);
  // DRIVE + stem + ".PIC" (and ".PI2") onto the screen; clears PICMERGE.
  void LoadPicture(const std::string& stem, bool working = false);
  void SaveWorkingPicture();     // "SCRATCH.PIC"
  void RestoreWorkingPicture();  // clear, screen set-up, the working copy back
  void LoadScratchPicture();     // the working picture "SCRATCH" onto the screen
  // The screen set up, with LAYERSON 1 the working picture on it (RestoreWorkingPicture):
  // the editor saves it, with every shown layer on it, before it hands the drawing over.
  // Without a working picture the screen is only set up.
  void ScreenWithLayersBehind();
  // PICOPT = 1: the drawing goes to "SCRATCH.DAT" and the point list makes room for the
  // picture buffers around op; it comes back even when op fails.
  void WithPictureBuffers(const std::function<void()>& op);
  void SwapPointListOut();
  void SwapPointListIn();

  Single APPENDREAD = 0;           // the layer-reading flag: an appending read (symbols, layers)
  Single PICMERGE = 0;             // 1 while the screen merge loads a picture
  std::string ERRFILE;             // name of the file being opened, for the 53 message
  std::optional<FileFault> FAULT;  // the last read's fault in its file, until the trap takes it
  std::string SWAPCMD;             // CMD kept across the buffer swap

 private:
  void ReadPointFile(const std::string& file, ReadOptions o);
  // The line of file's field at fault, read again from the file's start; 0 when none is.
  int FaultLine(const std::string& file, FileFault::What what);
  // The lists a read fills before it takes them over (see ReadPointFile).
  std::vector<Single> spare_x_, spare_y_;
};

}  // namespace ds
