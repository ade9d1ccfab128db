// The placement behind MISC S: a stored symbol placed at the cursor, with the scale and
// rotation remembered in DISPSET from one placement to the next.
#include <array>
#include <cmath>
#include <vector>

#include "commands/layers.h"
#include "commands/oper_menu.h"
#include "editor/editor.h"
#include "output/layer_dir.h"
#include "platform/runtime.h"

namespace ds {

namespace {

Single& Factor(SharedBlock& b, int k) { return b.DISPSET[static_cast<std::size_t>(k)]; }

// A factor typed or stored as 0 means 1.
Single NonZero(Single f) { return f == 0 ? 1 : f; }

}  // namespace

void Editor::PlaceSymbol() {
  // The factors live in DISPSET(1..3); a block always has them, a bare test block may not.
  if (b.DISPSET.size() < 4) b.DISPSET.resize(4, 0);
  symbol.SAVESTART = b.LASTSTART;
  symbol.SAVEEND = b.LASTEND;
  symbol.SAVEIU = b.IU;
  panel.PrintAt(8, 68, panel.MARK);
  panel.PrintAt(20, 68, b.BLANK);
  panel.PrintAt(19, 68, "SYMBOL NAME?");
  std::string name = panel.AskAt(20, 69);
  if (name.empty()) name = symbol.SYMNAME;
  if (name != symbol.SYMNAME) Factor(b, 3) = 0;
  symbol.SYMNAME = name;
  if (name.empty()) {
    panel.AlertTune();
    return;
  }
  b.M0 = b.M;
  // The factors of the last placement that fitted: a refused one goes back to them.
  std::array<Single, 3> fitted{Factor(b, 1), Factor(b, 2), Factor(b, 3)};
  for (;;) {
    const SymbolPlaced placed = PlaceSymbolOnce();
    if (placed == SymbolPlaced::kNothing) return;
    const bool shown = placed == SymbolPlaced::kPlaced && b.ISTART <= b.M;
    if (placed == SymbolPlaced::kOffScale) {
      panel.AlertTune();
      for (int k = 1; k <= 3; ++k) Factor(b, k) = fitted[static_cast<std::size_t>(k - 1)];
    } else {
      fitted = {Factor(b, 1), Factor(b, 2), Factor(b, 3)};
      if (shown) PassOver(static_cast<int>(b.ISTART), static_cast<int>(b.M), Pass::kDraw);
      panel.PrintAt(23, 70, " OK? ");
      panel.AskAt(23, 74);
      const bool point_iu = b.IU >= 1 && b.IU <= b.M && !b.IsBreak(static_cast<int>(b.IU));
      if (panel.ANS != "N") {
        b.LASTSTART = b.ISTART;
        b.LASTEND = b.M;
        if (!point_iu) b.IU = 0;
        return;
      }
    }
    int changes = 0;
    panel.PrintAt(24, 67, "  Rescale?   ");
    if (panel.AskAt(24, 77) == "Y") {
      changes = 1;
      panel.Ask(24, 67, "  XFAC=       ", 75);
      Factor(b, 1) = NonZero(panel.ANSVAL);
      panel.Ask(24, 67, "  YFAC=       ", 75);
      Factor(b, 2) = NonZero(panel.ANSVAL);
    }
    panel.PrintAt(24, 67, "  Rotation?   ");
    if (panel.AskAt(24, 78) == "Y") {
      changes += 1;
      panel.Ask(24, 67, "  ANGLE=      ", 74);
      Factor(b, 3) = panel.ANSVAL;
    }
    if (shown) PassOver(static_cast<int>(b.ISTART), static_cast<int>(b.M), Pass::kErase);
    b.M = b.M0;
    b.LASTSTART = symbol.SAVESTART;
    b.LASTEND = symbol.SAVEEND;
    // IU is put back as it was: judged against the symbol it could name past the list.
    b.IU = symbol.SAVEIU;
    if (changes == 0) return;
    panel.LineClear(23, 24, 67);
  }
}

Editor::SymbolPlaced Editor::PlaceSymbolOnce() {
  auto drop = [&](SymbolPlaced why = SymbolPlaced::kNothing) {
    b.M = b.M0;
    b.LASTSTART = symbol.SAVESTART;
    b.LASTEND = symbol.SAVEEND;
    b.IU = symbol.SAVEIU;
    return why;
  };
  panel.ABORT = 1;
  b.NEXTMENU = 5;
  store.APPENDREAD = 1;
  LAYERERR = 0;
  const bool read = Guarded([&] {
    store.ReadDataFile(b.DRIVE + LayerFileName(symbol.SYMNAME),
                       ReadOptions{.append = true, .quiet = true});
  });
  store.APPENDREAD = 0;
  b.ISTART = b.M0 + 1;
  if (!read || LAYERERR != 0) return drop();
  b.IEND = b.M;
  symbol.XREF = b.XCUR;
  symbol.YREF = b.YCUR;
  int iu = static_cast<int>(b.ISTART);
  while (iu <= b.M && b.IsBreak(iu)) ++iu;
  if (iu > b.M) {
    // A file without a single point: nothing to place.
    panel.AlertTune();
    return drop();
  }
  b.IU = static_cast<Single>(iu);
  if (iu == b.ISTART) {
    // The break in front of the symbol needs room of its own; without it the symbol goes.
    if (!CanInsert(1) || !InsertEntry()) {
      panel.MaxLimit();
      return drop();
    }
    b.IU += 1;
    b.IEND += 1;
  }
  b.ISTART = b.IU;
  const int first = static_cast<int>(b.ISTART);
  const Single dx = symbol.XREF - b.X[static_cast<std::size_t>(first)];
  const Single dy = symbol.YREF - b.Y[static_cast<std::size_t>(first)];
  for (int k = first; k <= b.IEND; ++k) {
    if (b.IsBreak(k)) continue;
    b.X[static_cast<std::size_t>(k)] += dx;
    b.Y[static_cast<std::size_t>(k)] += dy;
  }
  if (first + 1 <= b.M && b.IsBreak(first + 1)) RemoveEntries(first, first + 1);
  const int last = static_cast<int>(b.M);
  std::vector<char> point;
  for (int k = first; k <= last; ++k) point.push_back(b.IsBreak(k) ? 0 : 1);
  Factor(b, 1) = NonZero(Factor(b, 1));
  Factor(b, 2) = NonZero(Factor(b, 2));
  const Single fx = Factor(b, 1), fy = Factor(b, 2);
  if (fx != 1 || fy != 1) {
    for (int k = first; k <= last; ++k) {
      if (b.IsBreak(k)) continue;
      auto i = static_cast<std::size_t>(k);
      b.X[i] = b.XCUR - (b.XCUR - b.X[i]) * fx;
      b.Y[i] = b.YCUR - (b.YCUR - b.Y[i]) * fy;
    }
  }
  if (Factor(b, 3) != 0) {
    const Single a = rt::ToSingle(static_cast<double>(Factor(b, 3)) * 0.01745329252);
    RotatePoints(b, first, last, a, b.XCUR, b.YCUR);
  }
  // Off the singles, or so far right that a point would read as a break record.
  for (int k = first; k <= last; ++k) {
    if (point[static_cast<std::size_t>(k - first)] == 0) continue;
    const auto i = static_cast<std::size_t>(k);
    if (!std::isfinite(b.X[i]) || !std::isfinite(b.Y[i]) || b.X[i] >= b.BRK)
      return drop(SymbolPlaced::kOffScale);
  }
  return SymbolPlaced::kPlaced;
}

}  // namespace ds
