/*
 * Turns the point list into table rows and CSV lines, and runs the key loop that browses them. The
 * table is built once before the loop, and the keys then only move a zero-based row number, so
 * entry numbers are that row plus one. Each turn of the loop redraws the page, which also wipes
 * any prompt or picture the last key left behind. A copy of the shared block taken at the start is
 * put back after the picture is shown and again on leaving.
 */
#include "figures/tally.h"

#include <charconv>
#include <cmath>

#include "output/data_store.h"
#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace ds {
namespace {

using platform::Scan;

std::string Num(Single v) { return rt::FormatUsing("#######.####", v); }

// Pads on the left to the width, so "7" at width 6 gets five blanks; longer text is returned
// whole, not cut.
std::string Right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// to_chars ignores the locale, so a decimal comma cannot split a CSV field. It writes no
// terminating null, hence the string is bounded by the end pointer.
std::string Shortest(Single v) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return {buf, end};
}

// X alone decides. The test is not for equality because a pen record stores BRK plus its pen
// number there.
bool IsBreak(const SharedBlock& b, std::size_t i) { return b.X[i] >= b.BRK; }

// A break record's pen and line type; 0 and 0 for a plain break.
std::pair<int, int> PenOf(const SharedBlock& b, std::size_t i) {
  // Undoes the offsets AppendHatch adds: a record with X = BRK + 3 and Y = BRK + 1 gives pen 3,
  // type 1.
  return {static_cast<int>(rt::CInt(b.X[i] - b.BRK)), static_cast<int>(rt::CInt(b.Y[i] - b.BRK))};
}

// A small cross at the entry's place on the screen, in the highlight colour.
void MarkEntry(Panel& p, std::size_t i) {
  platform::Screen& s = p.m.screen();
  const int attr = p.b.SCRMODE == 2 ? 1 : 8;
  const double x = ScreenX(p.b, p.b.X[i]), y = ScreenY(p.b, p.b.Y[i]);
  // Entries far off the screen are dropped before their coordinates are rounded to int.
  if (std::fabs(x) > 30000 || std::fabs(y) > 30000) return;
  const int sx = rt::CInt(x), sy = rt::CInt(y);
  s.Line(sx - 6, sy, sx + 6, sy, attr);
  s.Line(sx, sy - 4, sx, sy + 4, attr);
}

}  // namespace

figures::Table TallyTable(const SharedBlock& b) {
  figures::Table t;
  t.title = "V A L U E S";
  t.header = " INDEX             X             Y";
  const auto m = static_cast<std::size_t>(b.M);
  t.rows.reserve(m);
  for (std::size_t i = 1; i <= m; ++i) {
    std::string row = Right(std::to_string(i), 6);
    if (!IsBreak(b, i)) {
      row += "  " + Num(b.X[i]) + "  " + Num(b.Y[i]);
    } else {
      const auto [pen, type] = PenOf(b, i);
      row += "  BREAK";
      if (pen != 0 || type != 0)
        row += "   PEN " + std::to_string(pen) + "  TYPE " + std::to_string(type);
    }
    t.rows.push_back(std::move(row));
  }
  t.foot = "M=" + std::to_string(m) + "  MAXPTS=" + std::to_string(static_cast<int>(b.MAXPTS));
  t.keys = "UP DOWN PGUP PGDN G=GO TO N=NEAREST S=SHOW C=CSV (ESC) EXIT";
  return t;
}

// Compares squared distances, which order the same as distances and need no root. The strict
// comparison keeps the lowest index when two points are equally near. Entries count from 1, so 0
// is free to mean that no point was found.
int NearestEntry(const SharedBlock& b, double x, double y) {
  int best = 0;
  double d2 = HUGE_VAL;
  for (std::size_t i = 1; i <= static_cast<std::size_t>(b.M); ++i) {
    if (IsBreak(b, i)) continue;
    const double dx = b.X[i] - x, dy = b.Y[i] - y;
    if (dx * dx + dy * dy < d2) {
      d2 = dx * dx + dy * dy;
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<std::string> TallyCsv(const SharedBlock& b) {
  std::vector<std::string> out{"INDEX,X,Y,KIND,PEN,TYPE"};
  for (std::size_t i = 1; i <= static_cast<std::size_t>(b.M); ++i) {
    const std::string n = std::to_string(i);
    if (!IsBreak(b, i)) {
      out.push_back(n + "," + Shortest(b.X[i]) + "," + Shortest(b.Y[i]) + ",POINT,,");
      continue;
    }
    const auto [pen, type] = PenOf(b, i);
    // Every line keeps six fields, with X and Y empty for a break: entry 7 gives "7,,,BREAK,," or,
    // for pen 3 and type 1, "7,,,PEN,3,1".
    out.push_back(n + ",,," +
                  ((pen != 0 || type != 0)
                       ? "PEN," + std::to_string(pen) + "," + std::to_string(type)
                       : std::string("BREAK,,")));
  }
  return out;
}

int RunTally(platform::Machine& m, SharedBlock& b) {
  const SharedBlock found = b;
  Panel p(m, b);
  DrawingPass pass(p);
  DataStore store(m, b, p);
  const figures::Table table = TallyTable(b);
  const int n = static_cast<int>(table.rows.size());
  // Starts on the editor's current point, IU 5 being row 4; an IU outside 1..M starts on the first
  // row.
  int current = b.IU >= 1 && b.IU <= b.M ? static_cast<int>(b.IU) - 1 : 0;
  const std::string up = figures::ExtendedKey(static_cast<int>(Scan::kUp));
  const std::string down = figures::ExtendedKey(static_cast<int>(Scan::kDown));
  const std::string pgup = figures::ExtendedKey(static_cast<int>(Scan::kPgUp));
  const std::string pgdn = figures::ExtendedKey(static_cast<int>(Scan::kPgDn));
  // Asks on row 25 in place of the key help, with the answer directly after the prompt: "GO TO
  // INDEX? " has 13 characters, so typing starts at column 15.
  auto ask = [&](const std::string& prompt) {
    p.LineClear(25, 25, 1);
    return figures::AskOrEscape(p, 25, 2, prompt, 2 + static_cast<int>(prompt.size()));
  };
  for (;;) {
    figures::ShowTablePage(p, table, current);
    p.WaitKey();
    // A copy, because the questions below overwrite ANSKEY while later tests still compare this
    // key.
    const std::string key = p.ANSKEY;
    if (key == "\x1b") break;
    // With no entries only Escape works; the code below relies on current being a valid row.
    if (n == 0) continue;
    if (key == down) current = std::min(current + 1, n - 1);
    if (key == up) current = std::max(current - 1, 0);
    // Moves only if a next page exists: with 40 rows, row 5 goes to 19 and row 38 stays.
    if (key == pgdn && figures::PageStart(current) + figures::Table::kRows < n)
      current = figures::PageStart(current) + figures::Table::kRows;
    if (key == pgup) current = std::max(figures::PageStart(current) - figures::Table::kRows, 0);
    if (key == "G" || key == "g") {
      if (!ask("GO TO INDEX? ")) continue;
      const int k = static_cast<int>(rt::Int(p.ANSVAL));
      if (k >= 1 && k <= n)
        current = k - 1;
      else
        p.AlertTune();
    }
    if (key == "N" || key == "n") {
      if (!ask("NEAREST TO X? ")) continue;
      // Saved before the second question, which overwrites ANSVAL.
      const double x = p.ANSVAL;
      if (!ask("NEAREST TO Y? ")) continue;
      const int k = NearestEntry(b, x, p.ANSVAL);
      if (k > 0)
        current = k - 1;
      else
        p.AlertTune();
    }
    if (key == "S" || key == "s") {
      try {
        p.ScreenSetup();
        store.LoadScratchPicture();
      } catch (const RunError&) {
        // No working picture: the drawing drawn again instead.
        figures::ShowDrawing(p, pass);
      }
      // Undoes whatever loading or redrawing changed in the block, so the entry shown below is the
      // one the table listed.
      b = found;
      const auto i = static_cast<std::size_t>(current + 1);
      p.BlankPanel();
      p.PrintAt(1, 68, "VALUES");
      p.PrintAt(3, 67, "INDEX " + std::to_string(i));
      if (IsBreak(b, i)) {
        p.PrintAt(5, 67, "BREAK RECORD");
      } else {
        MarkEntry(p, i);
        p.PrintAt(5, 67, "X=");
        p.PrintAt(6, 67, Num(b.X[i]));
        p.PrintAt(7, 67, "Y=");
        p.PrintAt(8, 67, Num(b.Y[i]));
      }
      p.PrintAt(24, 67, "ANY KEY: TABLE");
      p.WaitKey();
    }
    if (key == "C" || key == "c") {
      const auto name = ask("CSV FILE (VALUES.CSV)? ");
      if (!name) continue;
      try {
        platform::Files& f = m.files();
        f.Open(3, b.DRIVE + (name->empty() ? std::string("VALUES.CSV") : *name),
               platform::OpenMode::kOutput);
        for (const std::string& line : TallyCsv(b)) f.Print(3, line);
        f.Close(3);
        p.Tone(680, 2 * b.SNDLEN);
      } catch (const RunError&) {
        // The error may come after file 3 was opened, so it is closed here before the loop goes
        // on.
        m.files().CloseAll();
        p.AlertTune();
      }
    }
  }
  b = found;
  figures::BackToMain(p, 2);
}

}  // namespace ds
