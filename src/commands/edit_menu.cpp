// The EDIT menu's entry points, in panel order: M, I, D, T, E, F, L and S. The
// screen is kept in step by erasing and drawing only what changed, except after a range
// too large to erase piece by piece, when the whole screen is drawn again.
#include "commands/edit_menu.h"

#include <algorithm>

#include "editor/editor.h"
#include "platform/runtime.h"

namespace ds {

namespace {

constexpr int kMoveRow = 3, kInsertRow = 4, kDeleteRow = 5, kTranslRow = 6, kEraseRow = 7,
              kFindRow = 8, kLineRow = 9, kScaleRow = 10;
constexpr Single kMessagePause = 2500;

}  // namespace

void Editor::EditMove() {
  panel.PrintAt(kMoveRow, 68, panel.MARK);
  b.RESUMESEL = 0;
  SHOWAGAIN = 1;
  if (b.IU < 1 || b.IU > b.M || b.M < 1) {
    panel.AlertTune();
    return;
  }
  panel.Tone(704, 2 * b.SNDLEN);
  platform::Screen& s = m.screen();
  const int pen = rt::CInt(b.PEN);
  s.PSet(b.IX, b.IY, pen);
  const Single count = ResolvePoint();
  // The point looked up before may be none, or one that a removal has taken away.
  if (b.IU < 1 || b.IU > b.M || b.IsBreak(b.IU)) {
    panel.AlertTune();
    return;
  }
  const int iu = b.IU;
  const Integer old_sx = b.SX[iu], old_sy = b.SY[iu];
  const bool prev_break = BreakOrOutside(iu - 1), next_break = BreakOrOutside(iu + 1);
  if (prev_break && next_break) {
    b.X[iu] = b.XCUR;
    b.Y[iu] = b.YCUR;
  } else {
    const int from = prev_break ? iu : iu - 1;
    const int to = next_break ? iu : iu + 1;
    PassOver(from, to, Pass::kErase);
    b.X[iu] = b.XCUR;
    b.Y[iu] = b.YCUR;
    PassOver(from, to, Pass::kDraw);
  }
  // The pass has stored the new place; the pixel to clear is the one the point left.
  s.PSet(old_sx, old_sy, 0);
  s.PSet(b.IX, b.IY, pen);
  if (count > 1) s.PSet(old_sx, old_sy, pen);
  b.SX[iu] = b.IX;
  b.SY[iu] = b.IY;
  b.KEEPPANEL = 1;
  panel.PrintAt(kMoveRow, 68, " ");
}

void Editor::EditInsert() {
  panel.PrintAt(kInsertRow, 68, panel.MARK);
  b.RESUMESEL = 0;
  panel.Tone(240, 3 * b.SNDLEN);
  panel.Tone(704, 2 * b.SNDLEN);
  edit.XINS = b.XCUR;
  edit.YINS = b.YCUR;
  edit.SXINS = b.IX;
  edit.SYINS = b.IY;
  // Refused before anything is erased, so the screen keeps showing the list.
  if (!CanInsert(1)) {
    panel.AlertTune();
    SHOWAGAIN = 1;
    return;
  }
  m.screen().PSet(b.IX, b.IY, rt::CInt(b.PEN));
  EraseAround(0);
  InsertEntry();
  RedrawAround();
}

void Editor::EditDelete() {
  panel.PrintAt(kDeleteRow, 68, panel.MARK);
  b.RESUMESEL = 0;
  if (!OnCurrentPoint()) {
    panel.PrintAt(kDeleteRow, 70, "CINCH A PT!");
    b.NEXTMENU = 2;
    panel.AlertTune();
    // The menu comes back at once and would cover the message before it could be read.
    panel.Pause(kMessagePause);
    return;
  }
  EraseAround(1);
  DeleteEntry();
  RedrawAround();
}

void Editor::EditTranslate() {
  edit.XREF = b.XCUR;
  edit.YREF = b.YCUR;
  b.RESUMESEL = 0;
  if (!AskWholeRange(kTranslRow)) {
    SHOWAGAIN = 1;
    return;
  }
  ResolvePoint();
  const int first = static_cast<int>(b.ISTART), last = static_cast<int>(b.IEND);
  // A break as reference would move the range by the break's coordinates.
  if (b.IU > last || b.IU < first || b.IsBreak(b.IU)) {
    panel.PrintAt(kTranslRow, 70, "CINCH A PT!");
    panel.AlertTune();
    panel.Pause(kMessagePause);
    SHOWAGAIN = 1;
    return;
  }
  // The cuts that keep the neighbours' shape: a point at the range's old end and a break,
  // where the range is joined to a point before it and after it.
  const bool cut_start = first != 1 && !b.IsBreak(first - 1) && !b.IsBreak(first);
  const bool cut_end = last < b.M && !b.IsBreak(last) && !b.IsBreak(last + 1);
  const int s = cut_start ? 2 : 0, t = cut_end ? 2 : 0;
  if (b.M + static_cast<Single>(s + t) > b.MAXPTS) {
    panel.MaxLimit();
    SHOWAGAIN = 1;
    return;
  }
  EraseRange();
  const int iu = b.IU;
  const Single dx = b.X[iu] - edit.XREF, dy = b.Y[iu] - edit.YREF;
  for (int k = first; k <= last; ++k) {
    if (b.IsBreak(k)) continue;
    b.X[k] -= dx;
    b.Y[k] -= dy;
  }
  const Single x0 = b.X[first] + dx, y0 = b.Y[first] + dy;
  const Integer sx0 = b.SX[first], sy0 = b.SY[first];
  const Single x1 = b.X[last] + dx, y1 = b.Y[last] + dy;
  const Integer sx1 = b.SX[last], sy1 = b.SY[last];
  OpenGaps(first, s, last + 1, t);
  auto put = [&](int k, Single x, Single y, Integer sx, Integer sy) {
    b.X[k] = x;
    b.Y[k] = y;
    b.SX[k] = sx;
    b.SY[k] = sy;
  };
  if (cut_start) {
    put(first, x0, y0, sx0, sy0);
    put(first + 1, b.BRK, b.BRK, b.SXBRK, b.SYBRK);
  }
  if (cut_end) {
    const int e = last + s;
    put(e + 1, b.BRK, b.BRK, b.SXBRK, b.SYBRK);
    put(e + 2, x1, y1, sx1, sy1);
  }
  b.CMD = "";
  b.NEXTMENU = 0;
  if (!RedrawRange()) m.screen().Cls();
}

void Editor::EditErase() {
  b.RESUMESEL = 0;
  if (!AskWholeRange(kEraseRow)) {
    SHOWAGAIN = 1;
    return;
  }
  b.NEXTMENU = 0;
  const int first = static_cast<int>(b.ISTART), last = static_cast<int>(b.IEND);
  const int m0 = static_cast<int>(b.M);
  b.LASTSTART = static_cast<Single>(first > 1 ? first - 1 : first);
  // The widened range stops at the list's end: the entry after M is not part of it.
  b.LASTEND = static_cast<Single>(last < m0 ? last + 1 : last);
  EraseRange();
  RemoveEntries(first, last);
  b.LASTSTART = std::min(static_cast<Single>(first > 1 ? first - 1 : first), b.M);
  b.LASTEND = std::min(static_cast<Single>(first), b.M);
  if (!RedrawRange()) m.screen().Cls();
}

void Editor::FindUnmark() {
  if (edit.FINDMARK != 1) return;
  const int k = static_cast<int>(edit.PTNO);
  m.screen().Put(b.SX[k] - 2, b.SY[k] - 1, b.MARKIMG);
  edit.FINDMARK = 0;
}

void Editor::FindShow() {
  const int k = static_cast<int>(edit.PTNO);
  panel.PrintAt(kFindRow, 70, "PT =" + rt::PrintNumber(edit.PTNO));
  for (int row : {12, 13}) panel.PrintAt(row, 69, rt::Spaces(11));
  panel.PrintAt(12, 69, rt::FormatUsing("#######.####", b.X[k]));
  panel.PrintAt(13, 69, rt::FormatUsing("#######.####", b.Y[k]));
  if (b.IsBreak(k)) {
    panel.Tone(670, b.SNDLEN);
    panel.PrintAt(kFindRow, 79, "B");
  } else {
    panel.PrintAt(kFindRow, 79, " ");
  }
  b.IX = b.SX[k];
  b.IY = b.SY[k];
  const bool inside = b.CLIPL < b.IX && b.IX < b.CLIPR && b.CLIPT < b.IY && b.IY < b.CLIPB;
  if (!inside) {
    b.IX = b.SCRCX;
    b.IY = b.SCRCY;
    return;
  }
  if (b.MARKIMG[0] > 0) {
    m.screen().Put(b.IX - 2, b.IY - 1, b.MARKIMG);
    edit.FINDMARK = 1;
  }
  panel.Tone(130, b.SNDLEN);
}

void Editor::EditFind() {
  panel.PrintAt(kFindRow, 68, panel.MARK);
  b.RESUMESEL = 0;
  SHOWAGAIN = 1;
  panel.Ask(kFindRow, 69, " PT #?     ", 75);
  if (panel.ANSVAL > b.M || panel.ANSVAL < 1) {
    panel.AlertTune();
    return;
  }
  edit.PTNO = rt::CInt(panel.ANSVAL);
  edit.FINDMARK = 0;
  panel.PrintAt(21, 67, " +  = INDEX UP");
  panel.PrintAt(22, 67, " -  = INDEX DN");
  panel.PrintAt(23, 67, "Q = QUIT");
  FindShow();
  for (;;) {
    panel.WaitKey();
    const std::string& key = panel.ANSKEY;
    if (key == "/") {
      b.LASTSTART = b.LASTEND;
      b.LASTEND = edit.PTNO;
      panel.ShowRange();
    } else if (key == "+" || key == "-") {
      FindUnmark();
      edit.PTNO = std::clamp(edit.PTNO + (key == "+" ? 1.0f : -1.0f), 1.0f, b.M);
      FindShow();
    } else {
      break;
    }
  }
  FindUnmark();
  const int k = static_cast<int>(edit.PTNO);
  if (b.IsBreak(k)) return;
  b.XCUR = b.X[k];
  b.YCUR = b.Y[k];
  b.IX = b.SX[k];
  b.IY = b.SY[k];
  if (!(b.CLIPL < b.IX && b.IX < b.CLIPR && b.CLIPT < b.IY && b.IY < b.CLIPB)) {
    b.IX = b.SCRCX;
    b.IY = b.SCRCY;
  }
}

void Editor::EditLineEdit() {
  panel.PrintAt(kLineRow, 68, panel.MARK);
  b.RESUMESEL = 0;
  if (!OnCurrentPoint() || b.M < 1) {
    panel.AlertTune();
    SHOWAGAIN = 1;
    return;
  }
  b.NEXTMENU = 2;
  const int iu = b.IU;
  auto ask = [&](const char* prompt) {
    panel.Ask(kLineRow, 70, prompt, 77);
    return panel.ANS == "Y";
  };
  if (iu >= 2 && b.IsBreak(iu - 1)) {
    if (!ask("REPLACE?   ")) return;
    // The break goes: the line from the current point joins the line before it.
    b.IU = static_cast<Integer>(iu - 1);
    b.KPTS = b.IU;
    DeleteEntry();
    RedrawAround();
    return;
  }
  const bool e = iu == b.M || b.IsBreak(iu + 1);
  // Point 1 has no entry before it: nothing starts a line there to delete.
  const bool f = iu >= 2 && (iu == 2 || b.IsBreak(iu - 2));
  const int k = (e ? 1 : 0) + (f ? 2 : 0);
  // Point 1 inside a line: there is no segment before it to cut.
  if (iu < 2 && k == 0) return;
  if (!ask("REMOVE?    ")) return;
  if (k == 0 && !CanInsert(1)) {
    panel.AlertTune();
    return;
  }
  panel.Tone(240, 3 * b.SNDLEN);
  panel.Tone(704, 2 * b.SNDLEN);
  EraseAround(0);
  switch (k) {
    case 0:
      InsertEntry();
      b.IU = static_cast<Integer>(iu - 1);
      break;
    case 1: DeleteEntry(); break;
    case 2:
      b.IU = static_cast<Integer>(iu - 1);
      DeleteEntry();
      break;
    default:
      DeleteEntry();
      b.IU = static_cast<Integer>(iu - 1);
      DeleteEntry();
      break;
  }
}

void Editor::EditScale() {
  b.RESUMESEL = 0;
  if (!AskWholeRange(kScaleRow)) {
    SHOWAGAIN = 1;
    return;
  }
  auto factor = [&](const char* prompt) {
    panel.Ask(kScaleRow, 70, prompt, 75);
    return panel.ANSVAL == 0 ? 1.0f : panel.ANSVAL;
  };
  const Single fx = factor("X FAC=     ");
  b.KPTS = fx;
  panel.Tone(200, 2 * b.SNDLEN);
  const Single fy = factor("Y FAC=     ");
  EraseRange();
  for (int k = static_cast<int>(b.ISTART); k <= static_cast<int>(b.IEND); ++k) {
    if (b.IsBreak(k)) continue;
    b.X[k] = b.XCUR - (b.XCUR - b.X[k]) * fx;
    b.Y[k] = b.YCUR - (b.YCUR - b.Y[k]) * fy;
  }
  b.NEXTMENU = 0;
  if (!RedrawRange()) m.screen().Cls();
}

}  // namespace ds
