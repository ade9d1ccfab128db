// Point data files: the drawing writer and the general reader in the form the start-up and
// the error trap use (whole drawing, DRIVE + SAVEFILE, limits taken, no append).
#include <algorithm>

#include "editor/editor.h"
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

// PRINT of numbers separated by commas: each starts on the next 14-column zone.
std::string ZoneLine(std::initializer_list<Single> values) {
  std::string line;
  bool first = true;
  for (Single v : values) {
    if (!first) line.append((kZone - line.size() % kZone) % kZone, ' ');
    line += rt::PrintNumber(v);
    first = false;
  }
  return line;
}

bool IsZeroPair(SharedBlock& b, int i) { return At(b.X, i) == 0 && At(b.Y, i) == 0; }

}  // namespace

void Editor::WriteDrawingFile(char letter) {
  APPENDREAD = 0;
  if (letter != 'E' && letter != 'F') return;
  platform::Files& f = m.files();
  f.CloseAll();
  ERRFILE = b.DRIVE + b.SAVEFILE;
  f.Open(3, ERRFILE, platform::OpenMode::kOutput);
  const int count = static_cast<int>(b.M);
  for (int i = 1; i <= count; ++i)
    f.Print(3, rt::NumberText(At(b.X, i)) + "," + rt::NumberText(At(b.Y, i)));
  f.Print(3, "END,END");
  f.Print(3, ZoneLine({b.XMIN, b.XMAX, b.YMIN, b.YMAX}));
  f.Close(3);
  b.NEXTMENU = 5;
}

void Editor::ReadDataFile(bool quiet) {
  platform::Files& f = m.files();
  if (b.X.size() < static_cast<std::size_t>(b.MAXPTS) + 8) b.DimensionPointList();
  if (f.IsOpen(1)) f.Close(1);
  ERRFILE = b.DRIVE + b.SAVEFILE;
  f.Open(1, ERRFILE, platform::OpenMode::kInput);
  const Single before = b.M;
  const int maxpts = static_cast<int>(b.MAXPTS);
  b.M = 0;
  int i = 1;
  b.LASTSTART = static_cast<Single>(i);
  // Numeric phase: the end, limits and frame lines come in as further pairs.
  bool exhausted = false;
  while (!exhausted && i < maxpts - 3) {
    if (f.Eof(1)) {
      exhausted = true;
      break;
    }
    try {
      const Single x = f.InputNumber(1);
      const Single y = f.InputNumber(1);
      At(b.X, i) = x;
      At(b.Y, i) = y;
      ++i;
    } catch (const RunError& e) {
      // Blanks after the last number are no pair: the file is exhausted there.
      if (e.code() != ErrorCode::kInputPastEnd) throw;
      exhausted = true;
    }
  }
  if (!exhausted && f.Eof(1)) exhausted = true;
  if (exhausted) {
    i -= 2;
    if (IsZeroPair(b, i - 1)) {
      i -= 2;
      b.XMIN = At(b.X, i + 2), b.XMAX = At(b.Y, i + 2);
      b.YMIN = At(b.X, i + 3), b.YMAX = At(b.Y, i + 3);
    } else if (IsZeroPair(b, i - 2)) {
      i -= 3;
      b.XMIN = At(b.X, i + 2), b.XMAX = At(b.Y, i + 2);
      b.YMIN = At(b.X, i + 3), b.YMAX = At(b.Y, i + 3);
      b.FRAMEW = At(b.X, i + 4), b.FRAMEH = At(b.Y, i + 4);
    }
  } else {
    // The capacity margin stopped the fast phase: look for "END" field by field.
    bool ended = false;
    while (i <= maxpts && !f.Eof(1)) {
      const std::string first = f.InputText(1);
      const std::string second = f.InputText(1);
      if (first == "END" || first == "end") {
        --i;
        ended = true;
        break;
      }
      At(b.X, i) = rt::Val(first);
      At(b.Y, i) = rt::Val(second);
      ++i;
    }
    if (!ended) --i;
    if (ended) {
      b.XMIN = f.InputNumber(1), b.XMAX = f.InputNumber(1);
      b.YMIN = f.InputNumber(1), b.YMAX = f.InputNumber(1);
      try {
        const Single w = f.InputNumber(1);
        const Single h = f.InputNumber(1);
        b.FRAMEW = w, b.FRAMEH = h;
      } catch (const RunError& e) {
        if (e.code() != ErrorCode::kInputPastEnd) throw;
      }
    }
  }
  b.PLOTW = b.FRAMEW;
  b.PLOTH = b.FRAMEH;
  b.ZXMIN = b.XMIN, b.ZXMAX = b.XMAX, b.ZYMIN = b.YMIN, b.ZYMAX = b.YMAX;
  b.XCUR = (b.XMIN + b.XMAX) * 0.5f;
  b.YCUR = (b.YMIN + b.YMAX) * 0.5f;
  if (b.XMAX != b.XMIN) b.SCALEX = b.SCRW / (b.XMAX - b.XMIN);
  if (b.YMAX != b.YMIN) b.SCALEY = b.SCRH / (b.YMAX - b.YMIN);
  b.M = static_cast<Single>(std::clamp(i, 0, maxpts));
  b.LASTEND = b.M;
  At(b.X, maxpts + 1) = b.BRK;
  At(b.Y, maxpts + 1) = b.BRK;
  f.Close(1);
  if (!quiet) {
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
