// The list operations the editing commands share: one entry in or out, the screen erased
// and drawn again around a point or over the remembered range, and the point a command
// works on.
#include <algorithm>

#include "commands/edit_menu.h"
#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

// A remembered range at or above the first index moved keeps naming its entry.
void Follow(Single& bound, int at, int n) {
  // An insertion of one entry at 5 turns a bound of 5 into 6 and leaves a bound of 4 alone.
  if (at <= bound) bound += static_cast<Single>(n);
}

template <class T>
void MoveUp(std::vector<T>& v, int first, int last, int by) {
  if (first > last || by == 0) return;
  const auto f = v.begin() + first;
  // Source and target overlap with the target higher, so the copy runs from the top down; a
  // forward copy would overwrite entries not yet moved. The vector must already reach index last +
  // by.
  std::copy_backward(f, v.begin() + last + 1, v.begin() + last + 1 + by);
}

template <class T>
void MoveDown(std::vector<T>& v, int first, int last, int by) {
  if (first > last || by == 0) return;
  // Here the target lies lower, so the forward copy is the one that reads each entry before it is
  // overwritten.
  std::copy(v.begin() + first, v.begin() + last + 1, v.begin() + first - by);
}

}  // namespace

// Entries count from 1 to M. The range is tested first, so IsBreak is asked only about an index
// inside the list.
bool Editor::BreakOrOutside(int k) const { return k < 1 || k > b.M || b.IsBreak(k); }

bool Editor::OnCurrentPoint() const {
  const int iu = b.IU;
  return iu >= 1 && iu <= b.M && b.SX[iu] == b.IX && b.SY[iu] == b.IY;
}

bool Editor::CanInsert(int n) const {
  return b.IU >= 1 && b.IU <= b.M && b.M + static_cast<Single>(n) <= b.MAXPTS;
}

// Opens na entries in front of a and nc in front of c, both given as old indices with a <= c. With
// M 10, a 3, na 1, c 6 and nc 2, entries 6 to 10 go to 9 to 13 and 3 to 5 go to 4 to 6, leaving
// gaps at 3 and at 7 to 8. The upper block must move first to make room for the lower. The caller
// checks the capacity with CanInsert.
void Editor::OpenGaps(int a, int na, int c, int nc) {
  const int last = static_cast<int>(b.M);
  auto shift = [&](auto& v) {
    MoveUp(v, c, last, na + nc);
    MoveUp(v, a, c - 1, na);
  };
  shift(b.X);
  shift(b.Y);
  shift(b.SX);
  shift(b.SY);
  b.M += static_cast<Single>(na + nc);
  for (Single* bound : {&b.LASTSTART, &b.LASTEND}) {
    Follow(*bound, a, na);
    // The bound may already have moved by na, so the second gap is compared at its shifted place.
    Follow(*bound, c + na, nc);
  }
}

bool Editor::InsertEntry() {
  if (!CanInsert(1)) {
    panel.AlertTune();
    return false;
  }
  const int iu = b.IU;
  OpenGaps(iu, 1, iu, 0);
  // With "P" nothing is written: the gap still holds the old values of entry iu, which therefore
  // stands twice in the list, at iu and iu + 1.
  if (b.CMD == "I") {
    b.X[iu] = edit.XINS;
    b.Y[iu] = edit.YINS;
    b.SX[iu] = edit.SXINS;
    b.SY[iu] = edit.SYINS;
  } else if (b.CMD != "P") {
    b.X[iu] = b.Y[iu] = b.BRK;
    b.SX[iu] = b.SXBRK;
    b.SY[iu] = b.SYBRK;
  }
  return true;
}

bool Editor::DeleteEntry() {
  const int iu = b.IU;
  if (b.M < 1 || iu < 1 || iu > b.M) {
    panel.AlertTune();
    return false;
  }
  const int last = static_cast<int>(b.M);
  auto shift = [&](auto& v) { MoveDown(v, iu + 1, last, 1); };
  shift(b.X);
  shift(b.Y);
  shift(b.SX);
  shift(b.SY);
  // A bound on the deleted entry itself passes to the one before it.
  if (iu <= b.LASTSTART) b.LASTSTART -= 1;
  if (iu <= b.LASTEND) b.LASTEND -= 1;
  b.M -= 1;
  b.IU = 0;
  // Deleting the last point can leave a break at the end of the list; it is dropped too, and the
  // remembered range is held within the new M.
  if (b.M > 0 && b.IsBreak(static_cast<int>(b.M))) {
    b.M -= 1;
    b.LASTSTART = std::min(b.LASTSTART, b.M);
    b.LASTEND = std::min(b.LASTEND, b.M);
  }
  return true;
}

// The range must lie within 1 to M with first <= last, as nothing is checked here. LASTSTART and
// LASTEND are left to the caller.
void Editor::RemoveEntries(int first, int last) {
  const int top = static_cast<int>(b.M);
  const int n = last - first + 1;
  auto shift = [&](auto& v) { MoveDown(v, last + 1, top, n); };
  shift(b.X);
  shift(b.Y);
  shift(b.SX);
  shift(b.SY);
  b.M -= static_cast<Single>(n);
  b.IU = 0;
}

void Editor::PassOver(int from, int to, Pass pass) {
  drawing.DRAWMODE = pass == Pass::kDraw ? 1 : 0;
  drawing.DRFROM = static_cast<Single>(from);
  drawing.DRTO = static_cast<Single>(to);
  drawing.DrawPass();
}

void Editor::EraseAround(int n) {
  const int iu = b.IU;
  const int from = std::max(iu - 1, 1);
  const int to = std::min(iu + n, static_cast<int>(b.M));
  // RedrawAround works from this copy, because DeleteEntry sets IU to 0 in between.
  b.KPTS = static_cast<Single>(iu);
  // A range of one entry holds no segment unless that entry stands alone: the pass would
  // take the segment after it, which stays.
  if (from < to || BreakOrOutside(from + 1)) PassOver(from, to, Pass::kErase);
  platform::Screen& s = m.screen();
  const int pen = rt::CInt(b.PEN);
  auto mark = [&](int k) {
    if (b.SX[k] < b.SXBRK) s.PSet(b.SX[k], b.SY[k], pen);
  };
  // Erasing also takes the end pixels shared with the neighbouring segments that stay, so these
  // are set again.
  if (!BreakOrOutside(iu - 2) && !BreakOrOutside(from)) mark(from);
  if (to < b.M && !BreakOrOutside(to + 1) && !BreakOrOutside(to)) mark(to);
}

void Editor::RedrawAround() {
  if (b.KPTS >= b.M) return;
  const int k = static_cast<int>(b.KPTS);
  b.NEXTMENU = 2;
  // With KPTS 5 this draws entries 4 to 6. The test above keeps k + 1 within the list.
  PassOver(k <= 1 ? k : k - 1, k + 1, Pass::kDraw);
}

void Editor::EraseRange() {
  // A range of 500 entries or more is not erased singly; RedrawRange then returns false, and the
  // caller has to bring the screen up to date, as OperRotate does by clearing it.
  if (b.IEND - b.ISTART + 1 >= 500) return;
  edit.RANGEERASED = 1;
  PassOver(static_cast<int>(b.LASTSTART), static_cast<int>(b.LASTEND), Pass::kErase);
}

bool Editor::RedrawRange() {
  if (!(edit.RANGEERASED == 1 || b.IEND - b.ISTART + 1 < 500)) return false;
  edit.RANGEERASED = 0;
  b.NEXTMENU = b.MENU;
  // The LAST bounds are used because insertions and deletions shift them along with their entries.
  PassOver(static_cast<int>(b.LASTSTART), static_cast<int>(b.LASTEND), Pass::kDraw);
  return true;
}

// Has a side effect: when the cursor's point is entry IU itself, IU goes back to IUPREV2. Both the
// count returned and IU then belong to the earlier pick.
Single Editor::ResolvePoint() {
  if (OnCurrentPoint()) {
    b.IU = b.IUPREV2;
    return b.PICKCOUNT0;
  }
  return b.PICKCOUNT;
}

bool Editor::AskWholeRange(int row) {
  panel.PROW = static_cast<Single>(row);
  panel.AskRange();
  if (panel.ABORT == 1) return false;
  // The list has whole entries: a typed fraction means its nearest one.
  b.ISTART = rt::CInt(b.ISTART);
  b.IEND = rt::CInt(b.IEND);
  // An aborted question returns before this, so the remembered range keeps its former bounds.
  b.LASTSTART = b.ISTART;
  b.LASTEND = b.IEND;
  return true;
}

}  // namespace ds
