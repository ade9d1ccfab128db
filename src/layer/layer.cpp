/*
 * Edits a list of layers in memory and writes it to disk only when the user ends with E.
 * LayerProgram loads the directory into a LayerList, then Run loops: Show draws the list, one key
 * picks a command, and the list is changed or the command refused. A refusal leaves its text in
 * message_ for the next Show. LayerList guards the rules on names, count and the current layer, so
 * the program only asks and reports. E and Escape both leave through BackToMain.
 */
#include "layer/layer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "output/data_store.h"
#include "output/field_scanner.h"
#include "panel/panel.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/programs.h"
#include "platform/runtime.h"

namespace ds {

namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, and char may be signed, hence the
  // cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Fills up but never cuts: a text longer than width pushes the columns after it to the right.
std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

LayerList::LayerList(std::vector<LayerRecord> records) : records_(std::move(records)) {
  // The cut comes first: if the current layer was among those dropped, KeepOneCurrent then picks
  // the first one left.
  if (records_.size() > kMaxLayers) records_.resize(kMaxLayers);
  KeepOneCurrent();
}

// The first record marked 1 wins and every other mark becomes 0: marks 0, 1, 1 end as 0, 1, 0.
// With no mark at all the first record gets it, so 0, 0 ends as 1, 0. Whether a layer is shown is
// not touched.
void LayerList::KeepOneCurrent() {
  bool seen = false;
  for (LayerRecord& r : records_) {
    if (r.current == 1 && !seen) {
      seen = true;
    } else {
      r.current = 0;
    }
  }
  if (!seen && !records_.empty()) records_.front().current = 1;
}

bool LayerList::Add(const std::string& drive, const std::string& name) {
  if (name.empty() || records_.size() >= kMaxLayers) return false;
  const std::string file = Upper(LayerFileName(name));
  // Names are compared by the file they lead to, so two spellings of one file clash, while the
  // same name on a different drive is accepted.
  for (const LayerRecord& r : records_)
    if (Upper(LayerFileName(r.name)) == file && Upper(r.drive) == Upper(drive)) return false;
  records_.push_back(LayerRecord{1, 0, drive, name});
  // The first layer of an empty list becomes current here; otherwise the current one stays, as it
  // stands before the new record.
  KeepOneCurrent();
  return true;
}

// Takes out the record only; the layer's point file stays on its drive. If the current layer goes,
// the first one left becomes current.
bool LayerList::Remove(std::size_t n) {
  if (n < 1 || n > records_.size()) return false;
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(n - 1));
  KeepOneCurrent();
  return true;
}

bool LayerList::ToggleShown(std::size_t n) {
  if (n < 1 || n > records_.size()) return false;
  Single& show = records_[n - 1].show;
  show = show == 0 ? 1 : 0;
  return true;
}

bool LayerList::MakeCurrent(std::size_t n) {
  if (n < 1 || n > records_.size()) return false;
  for (LayerRecord& r : records_) r.current = 0;
  records_[n - 1].current = 1;
  // A layer made current is also shown, though ToggleShown may hide it again afterwards.
  records_[n - 1].show = 1;
  return true;
}

// The pointer leads into records_, so it must not be used after an Add or Remove.
const LayerRecord* LayerList::current() const {
  for (const LayerRecord& r : records_)
    if (r.current == 1) return &r;
  return nullptr;
}

namespace {

class LayerProgram {
 public:
  LayerProgram(platform::Machine& machine, SharedBlock& block)
      : m(machine), b(block), panel(m, b), store(m, b, panel), list(ReadDirectory()) {}

  [[noreturn]] void Run();

 private:
  std::string DirectoryFile() const { return b.DRIVE + std::string(kLayerDirectory); }
  std::vector<LayerRecord> ReadDirectory();
  void Show();
  // The answer at the prompt row, upper case.
  std::string AskLine(const std::string& prompt);
  std::size_t AskNumber();
  void Refuse(const std::string& why);
  bool HoldsADrawing(const LayerRecord& r);
  bool Write();
  [[noreturn]] void BackToMain();

  platform::Machine& m;
  SharedBlock& b;
  Panel panel;
  DataStore store;
  LayerList list;
  std::string message_;
};

std::vector<LayerRecord> LayerProgram::ReadDirectory() {
  platform::Files& f = m.files();
  std::string bytes;
  try {
    if (!f.Exists(DirectoryFile())) return {};
    f.Open(1, DirectoryFile(), platform::OpenMode::kInput);
    platform::Channel& in = f.channel(1);
    for (int c = in.Get(); c >= 0; c = in.Get()) bytes.push_back(static_cast<char>(c));
    f.Close(1);
  } catch (const RunError&) {
    if (f.IsOpen(1)) f.Close(1);
    message_ = "LAYER.DIR CANNOT BE READ";
    return {};
  }
  return ParseLayerDirectory(bytes);
}

void LayerProgram::Show() {
  platform::Screen& s = m.screen();
  panel.ScreenSetup();
  s.Cls();
  panel.PrintAt(1, 33, "L A Y E R S");
  panel.PrintAt(3, 4, "NO.  SHOW   CURRENT   DRIVE          NAME");
  // Fifteen layers, the most the list holds, fill rows 5 to 19 and stay clear of the key lines on
  // 21 and 22.
  int row = 5;
  std::size_t n = 1;
  for (const LayerRecord& r : list.records()) {
    panel.PrintAt(row++, 4,
                  Padded(rt::Digits(static_cast<Single>(n++)), 5) +
                      Padded(r.show != 0 ? "ON" : "OFF", 7) +
                      Padded(r.current == 1 ? "  *" : "", 10) +
                      Padded(r.drive.empty() ? "(DATA)" : r.drive, 15) + r.name);
  }
  if (list.records().empty()) panel.PrintAt(5, 4, "NO LAYERS YET");
  panel.PrintAt(21, 4, "A = ADD   D = DELETE   S = SHOW ON/OFF   C = CURRENT");
  panel.PrintAt(22, 4, "E = END (BACK TO THE DRAWING)   (ESC) = BACK WITHOUT CHANGES");
  if (!message_.empty()) panel.PrintAt(25, 4, message_);
  // Cleared once drawn, so a refusal is seen on one screen only.
  message_.clear();
}

std::string LayerProgram::AskLine(const std::string& prompt) {
  // Blanks what COMMAND? or an earlier, longer prompt left on the row.
  panel.PrintAt(24, 4, std::string(70, ' '));
  panel.Ask(24, 4, prompt, static_cast<int>(4 + prompt.size()));
  return Upper(panel.ANSTEXT);
}

// Gives 0 for an answer that names no layer, which the LayerList methods refuse in turn. Fractions
// are cut: 2.7 means layer 2.
std::size_t LayerProgram::AskNumber() {
  const std::string t = AskLine("LAYER NO.? ");
  const Single v = rt::Val(t);
  // Past the list is no layer, however large: 1E+30 must not reach the conversion.
  return v >= 1 && v <= static_cast<Single>(list.records().size()) ? static_cast<std::size_t>(v)
                                                                   : 0;
}

void LayerProgram::Refuse(const std::string& why) {
  panel.AlertTune();
  message_ = why;
}

// The layer's file is there and holds at least one point (a break or pen record alone is
// no drawing). A file that cannot be read is taken to hold one: it is not to be replaced.
bool LayerProgram::HoldsADrawing(const LayerRecord& r) {
  platform::Files& f = m.files();
  const std::string file = ResolveDrive(r.drive, b.DRV) + LayerFileName(r.name);
  std::string bytes;
  try {
    if (!f.Exists(file)) return false;
    f.Open(1, file, platform::OpenMode::kInput);
    platform::Channel& in = f.channel(1);
    for (int c = in.Get(); c >= 0; c = in.Get()) bytes.push_back(static_cast<char>(c));
    f.Close(1);
  } catch (const RunError&) {
    if (f.IsOpen(1)) f.Close(1);
    return true;
  }
  const std::vector<std::string> fields = ScanFields(bytes, FieldScanner::Mode::kNumbers);
  // Fields go in pairs, x then y, so only even places are tested; a lone last field is ignored.
  // The search stops at the end word, because the limits after it would pass for a point.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (Upper(fields[i]) == "END") return false;
    if (std::strtod(fields[i].c_str(), nullptr) < kBrk) return true;
  }
  return false;
}

bool LayerProgram::Write() {
  platform::Files& f = m.files();
  try {
    f.CloseAll();
    // The layer files come before the directory, so the new directory is not written if one of
    // them cannot be made. Points 1 to 0 are an empty range, which leaves just the end and limits
    // lines. Existing files are not touched.
    for (const LayerRecord& r : list.records()) {
      const std::string file = ResolveDrive(r.drive, b.DRV) + LayerFileName(r.name);
      if (!f.Exists(file)) store.WritePointFile(2, file, 1, 0, false);
    }
    f.Open(1, DirectoryFile(), platform::OpenMode::kOutput);
    try {
      f.Print(1, FormatLayerDirectory(list.records()), false);
    } catch (const RunError&) {
      // Drops the half-written directory before the outer handler reports the error.
      f.Abandon(1);
      throw;
    }
    f.Close(1);
  } catch (const RunError& e) {
    Refuse("NOT WRITTEN: ERROR " + rt::Digits(static_cast<Single>(e.number())));
    return false;
  }
  return true;
}

// Serves E and Escape alike, so RESUMESEL and NEXTMENU are set either way.
void LayerProgram::BackToMain() {
  b.RESUMESEL = 2;
  b.NEXTMENU = 0;
  m.screen().Cls();
  m.programs().Start("MAIN");
}

void LayerProgram::Run() {
  for (;;) {
    Show();
    panel.PrintAt(24, 4, "COMMAND? ");
    panel.PROW = 24;
    // COMMAND? and its blank take 9 columns from column 4, so the key is asked for at column 13.
    panel.PCOL = 13;
    panel.AskKey();
    const std::string key = Upper(panel.ANS);
    if (key == "\x1B") BackToMain();
    if (key == "E") {
      // A first directory makes the editor's drawing its current layer: never over a
      // layer that already holds one (a layered drawing made elsewhere, opened here).
      const LayerRecord* next = list.current();
      if (b.LAYERNAME.empty() && b.M > 0 && next != nullptr && HoldsADrawing(*next)) {
        Refuse("LAYER " + next->name + " HOLDS A DRAWING: CLEAR YOURS FIRST (MISC C)");
        continue;
      }
      // After a failed write the list is still in memory, so the user can change it or press E
      // again.
      if (!Write()) continue;
      const LayerRecord* cur = list.current();
      if (cur == nullptr) {
        b.LAYERNAME = "";
      } else if (b.LAYERNAME.empty()) {
        b.LAYERNAME = cur->name;
        b.LAYERDRIVE = ResolveDrive(cur->drive, b.DRV);
      }
      b.LAYERSON = 1;
      BackToMain();
    }
    if (key == "A") {
      const std::string name = AskLine("NAME? ");
      if (name.empty()) continue;
      const std::string drive = AskLine("DRIVE (RETURN: THE DATA DRIVE)? ");
      // HostPath is called only for its check, and its result is dropped. A name or drive it
      // rejects is refused now, before it enters the list, instead of making Write fail later.
      try {
        (void)m.files().HostPath(ResolveDrive(drive, b.DRV) + LayerFileName(name));
      } catch (const RunError&) {
        Refuse("BAD NAME OR DRIVE");
        continue;
      }
      if (!list.Add(drive, name)) Refuse("NAME TAKEN OR LIST FULL");
    } else if (key == "D") {
      if (!list.Remove(AskNumber())) Refuse("NO SUCH LAYER");
    } else if (key == "S") {
      if (!list.ToggleShown(AskNumber())) Refuse("NO SUCH LAYER");
    } else if (key == "C") {
      if (!list.MakeCurrent(AskNumber())) Refuse("NO SUCH LAYER");
    } else {
      panel.Beep();
    }
  }
}

}  // namespace

int RunLayer(platform::Machine& m, SharedBlock& b) { LayerProgram(m, b).Run(); }

}  // namespace ds
