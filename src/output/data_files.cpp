// Point data files: the line format, the writers (the drawing writer and the quiet form of
// WRITE) and the general reader. The dialogues around them are with the menu commands.
#include <algorithm>
#include <utility>

#include "output/data_format.h"
#include "output/data_store.h"
#include "output/field_scanner.h"
#include "output/point_reader.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr int kZone = 14;

// A subscript past the arrays is the runtime's error 9, never a wild access.
template <class T>
T& At(std::vector<T>& v, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= v.size())
    throw RunError(ErrorCode::kSubscriptOutOfRange, "point list index " + std::to_string(i));
  return v[static_cast<std::size_t>(i)];
}

// A read that fails frees its file number on the way out.
class DropOnFailure {
 public:
  DropOnFailure(platform::Files& f, int n) : f_(f), n_(n) {}
  ~DropOnFailure() {
    if (!armed_ || !f_.IsOpen(n_)) return;
    try {
      f_.Abandon(n_);
    } catch (const RunError&) {
      // An input file has nothing to commit; the error on its way out says enough.
    }
  }
  DropOnFailure(const DropOnFailure&) = delete;
  DropOnFailure& operator=(const DropOnFailure&) = delete;
  void Disarm() { armed_ = false; }

 private:
  platform::Files& f_;
  int n_;
  bool armed_ = true;
};

}  // namespace

char* DataPointLineTo(char* out, Single x, Single y) {
  static_assert(kDataPointLineMax >= 2 * rt::kNumberTextMax + 3);
  out = rt::NumberTextTo(out, x);
  *out++ = ',';
  out = rt::NumberTextTo(out, y);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

std::string DataPointLine(Single x, Single y) {
  char line[kDataPointLineMax];
  return {line, static_cast<std::size_t>(DataPointLineTo(line, x, y) - line - 2)};
}

std::string DataZoneLine(std::initializer_list<Single> values) {
  std::string line;
  bool first = true;
  for (Single v : values) {
    if (!first) line.append((kZone - line.size() % kZone) % kZone, ' ');
    line += rt::PrintNumber(v);
    first = false;
  }
  return line;
}

void DataStore::WritePointFile(int n, const std::string& file, int from, int to, bool frame) {
  platform::Files& f = m.files();
  ERRFILE = file;
  f.Open(n, file, platform::OpenMode::kOutput);
  try {
    char line[kDataPointLineMax];
    for (int i = from; i <= to; ++i) {
      const char* end = DataPointLineTo(line, At(b.X, i), At(b.Y, i));
      f.Print(n, std::string_view(line, static_cast<std::size_t>(end - line)), false);
    }
    f.Print(n, "END,END");
    f.Print(n, DataZoneLine({b.XMIN, b.XMAX, b.YMIN, b.YMAX}));
    if (frame) f.Print(n, DataZoneLine({b.FRAMEW, b.FRAMEH}));
  } catch (const RunError&) {
    // Whatever went wrong, the old file must stay as it was: never commit a torn one.
    f.Abandon(n);
    throw;
  }
  f.Close(n);
}

void DataStore::WriteDrawingFile(char letter) {
  APPENDREAD = 0;
  if (letter != 'E' && letter != 'F') return;
  m.files().CloseAll();
  WritePointFile(3, b.DRIVE + b.SAVEFILE, 1, static_cast<int>(b.M), false);
  b.NEXTMENU = 5;
}

void DataStore::WriteDataFile(const std::string& file) {
  m.files().CloseAll();
  WritePointFile(1, file, 1, static_cast<int>(b.M), true);
}

void DataStore::ReadDataFile(bool quiet) {
  ReadDataFile(b.DRIVE + b.SAVEFILE, ReadOptions{.append = false, .quiet = quiet, .layer = false});
}

void DataStore::ReadPointFile(const std::string& file, ReadOptions o) {
  platform::Files& f = m.files();
  if (b.X.size() < static_cast<std::size_t>(b.MAXPTS) + 8) b.DimensionPointList();
  if (f.IsOpen(1)) f.Close(1);
  ERRFILE = file;
  f.Open(1, file, platform::OpenMode::kInput);
  DropOnFailure guard(f, 1);
  const bool limits = !o.append && !o.layer;
  const int maxpts = static_cast<int>(b.MAXPTS);
  const int start = o.append ? static_cast<int>(b.M) + 1 : 1;
  const Single before = static_cast<Single>(start - 1);  // a plain read starts from nothing
  // The file is read into a second pair of lists: a read that fails half-way leaves the
  // drawing as it was, and M changes only at the end of a good read. The file itself is
  // streamed: it may be far larger than what the list can hold. The pair is kept from
  // read to read, and only the entries the read does not write are copied from the list.
  std::vector<Single>& x = spare_x_;
  std::vector<Single>& y = spare_y_;
  x.resize(b.X.size());
  y.resize(b.Y.size());
  const auto below = std::min(static_cast<std::size_t>(start), x.size());
  std::copy_n(b.X.begin(), below, x.begin());
  std::copy_n(b.Y.begin(), below, y.begin());
  Single xmin = b.XMIN, xmax = b.XMAX, ymin = b.YMIN, ymax = b.YMAX;
  Single framew = b.FRAMEW, frameh = b.FRAMEH;
  PointReader points(x, y, start, maxpts, limits);
  FieldScanner scan;
  platform::Channel& in = f.channel(1);
  bool wanted = true;
  auto take = [&](std::string_view field) { return wanted = points.Take(field); };
  auto take_value = [&](Single v) { return wanted = points.TakeValue(v); };
  while (wanted && !scan.ended()) {
    const std::string_view ahead = in.ReadAhead();
    if (ahead.empty()) break;
    const char* const stop =
        scan.ScanValues(ahead.data(), ahead.data() + ahead.size(), take, take_value);
    in.Skip(static_cast<std::size_t>(stop - ahead.data()));
  }
  if (wanted && scan.Finish()) points.Take(scan.field());

  // Nothing at all in the file is no drawing to replace the current one with.
  if (!points.any() && !o.append) throw RunError(ErrorCode::kInputPastEnd, file + ": no data");
  const bool took_limits = limits && points.ended();
  if (took_limits) {
    // Limits, then the frame line when there is one; a missing frame keeps the old size.
    const std::vector<Single>& after = points.after_end();
    if (after.size() < 4) throw RunError(ErrorCode::kInputPastEnd, file + ": no limits line");
    xmin = after[0], xmax = after[1], ymin = after[2], ymax = after[3];
    if (after.size() >= 6) framew = after[4], frameh = after[5];
  }
  const int i = points.last();

  // The read is good: take it over, with the list's entries past the ones read.
  const int count = std::clamp(i, 0, maxpts);
  const auto past = std::min(static_cast<std::size_t>(std::max(i, start - 1) + 1), x.size());
  std::copy(b.X.begin() + static_cast<std::ptrdiff_t>(past), b.X.end(),
            x.begin() + static_cast<std::ptrdiff_t>(past));
  std::copy(b.Y.begin() + static_cast<std::ptrdiff_t>(past), b.Y.end(),
            y.begin() + static_cast<std::ptrdiff_t>(past));
  At(x, maxpts + 1) = b.BRK;
  At(y, maxpts + 1) = b.BRK;
  b.X.swap(x);  // the list's old storage is the next read's pair
  b.Y.swap(y);
  if (took_limits) {
    b.XMIN = xmin, b.XMAX = xmax, b.YMIN = ymin, b.YMAX = ymax;
    b.FRAMEW = framew, b.FRAMEH = frameh;
  }
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  if (took_limits) {
    b.ZXMIN = b.XMIN, b.ZXMAX = b.XMAX, b.ZYMIN = b.YMIN, b.ZYMAX = b.YMAX;
    b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
    b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
    if (b.XMAX != b.XMIN) b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
    if (b.YMAX != b.YMIN) b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  }
  b.LASTSTART = static_cast<Single>(start);
  b.M = static_cast<Single>(count);
  b.LASTEND = b.M;
  guard.Disarm();
  f.Close(1);
  if (!o.quiet && !o.layer) {
    platform::Screen& s = m.screen();
    s.Color(13);
    panel.PrintAt(24, 25, "Total No. of Points Read =");
    s.Color(11);
    s.Print(rt::PrintNumber(b.M - before));
    panel.Pause(2000);
    s.Cls();
  }
}

}  // namespace ds
