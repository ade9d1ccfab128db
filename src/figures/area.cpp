/*
 * Measures the regions bounded by closed polylines, shows them as a paged table and draws or files
 * them on request. RunArea measures once, before its key loop; AreaTable then makes one row per
 * region in the same order, so the selected row number is also the index into the report's
 * regions. Regions refer to their outlines by index into the report's lines. The block is copied
 * on entry and put back after each drawing and before the return to MAIN.
 */
#include "figures/area.h"

#include "panel/draw_pass.h"
#include "panel/panel.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace ds {
namespace {

using platform::Scan;

std::string Num(double v) { return rt::FormatUsing("#######.####", static_cast<Single>(v)); }
// Pads on the left up to width; a longer number is not cut but pushes the rest of the row to the
// right. Whole(42, 5) gives three blanks and 42.
std::string Whole(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))),
                     ' ') +
         s;
}

// The region's outlines in the highlight colour over the drawing.
void Highlight(Panel& p, const AreaReport& r, const figures::Region& g) {
  platform::Screen& s = p.m.screen();
  const int attr = p.b.SCRMODE == 2 ? 1 : 8;
  std::vector<std::size_t> rings{g.outer};
  rings.insert(rings.end(), g.holes.begin(), g.holes.end());
  // The indices point into r.lines. A closed outline repeats its first point at the end, so
  // joining neighbouring points already closes the ring.
  for (std::size_t k : rings) {
    const auto& pts = r.lines[k].pts;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      auto sx = [&](double x) { return rt::CInt(ScreenX(p.b, static_cast<Single>(x))); };
      auto sy = [&](double y) { return rt::CInt(ScreenY(p.b, static_cast<Single>(y))); };
      s.Line(sx(pts[i - 1].x), sy(pts[i - 1].y), sx(pts[i].x), sy(pts[i].y), attr);
    }
  }
}

// The table as text lines ended by CR LF into DRIVE + name.
void WriteTable(platform::Machine& m, const SharedBlock& b, const figures::Table& t,
                const std::string& name) {
  // An error on the way leaves channel 3 open; RunArea closes it when it catches the error.
  platform::Files& f = m.files();
  f.Open(3, b.DRIVE + name, platform::OpenMode::kOutput);
  f.Print(3, t.title);
  f.Print(3, t.header);
  for (const std::string& row : t.rows) f.Print(3, row);
  f.Print(3, t.foot);
  f.Close(3);
}

}  // namespace

// An unusable remembered range and one without closed polylines end the same way: regions is still
// empty, and the whole list 1..M is measured. The areas are already net of holes, so total is a
// plain sum.
AreaReport MeasureAreas(const SharedBlock& b) {
  AreaReport r;
  if (b.LASTSTART >= 1 && b.LASTEND >= b.LASTSTART && b.LASTEND <= b.M) {
    r.from = static_cast<int>(b.LASTSTART);
    r.to = static_cast<int>(b.LASTEND);
    r.lines = figures::PolylinesOf(b, r.from, r.to);
    r.regions = figures::Regions(r.lines);
  }
  if (r.regions.empty()) {
    r.from = 1;
    r.to = static_cast<int>(b.M);
    r.lines = figures::PolylinesOf(b, r.from, r.to);
    r.regions = figures::Regions(r.lines);
  }
  for (const auto& g : r.regions) r.total += g.area;
  return r;
}

figures::Table AreaTable(const AreaReport& r) {
  figures::Table t;
  t.title = "A R E A   (POINTS " + std::to_string(r.from) + " TO " + std::to_string(r.to) + ")";
  t.header = " NO.  FROM    TO         AREA    PERIMETER   CENTROID X   CENTROID Y HOLES";
  int n = 0;
  for (const auto& g : r.regions) {
    const auto& pl = r.lines[g.outer];
    t.rows.push_back(Whole(++n, 4) + Whole(pl.from, 6) + Whole(pl.to, 6) + " " + Num(g.area) + " " +
                     Num(g.perimeter) + " " + Num(g.cx) + " " + Num(g.cy) +
                     Whole(static_cast<int>(g.holes.size()), 6));
  }
  t.foot = r.regions.empty() ? "NO CLOSED POLYLINES"
                             : "TOTAL            " + Num(r.total) + "   (HOLES SUBTRACTED)";
  t.keys = "UP DOWN PGUP PGDN  D = DRAWING  F = FILE  (ESC) TO EXIT";
  return t;
}

int RunArea(platform::Machine& m, SharedBlock& b) {
  // Copied before Panel and DrawingPass are given the block, so it holds the state found on entry.
  const SharedBlock found = b;
  Panel p(m, b);
  DrawingPass pass(p);
  const AreaReport report = MeasureAreas(b);
  const figures::Table table = AreaTable(report);
  const int n = static_cast<int>(table.rows.size());
  int current = 0;
  const std::string up = figures::ExtendedKey(static_cast<int>(Scan::kUp));
  const std::string down = figures::ExtendedKey(static_cast<int>(Scan::kDown));
  const std::string pgup = figures::ExtendedKey(static_cast<int>(Scan::kPgUp));
  const std::string pgdn = figures::ExtendedKey(static_cast<int>(Scan::kPgDn));
  for (;;) {
    figures::ShowTablePage(p, table, current);
    p.WaitKey();
    const std::string key = p.ANSKEY;
    if (key == "\x1b") break;
    // With an empty table n - 1 is -1; the inner max keeps current at 0.
    if (key == down) current = std::min(current + 1, std::max(n - 1, 0));
    if (key == up) current = std::max(current - 1, 0);
    // Lands on the first row of the next page, and does nothing when the table ends before it.
    if (key == pgdn && figures::PageStart(current) + figures::Table::kRows < n)
      current = figures::PageStart(current) + figures::Table::kRows;
    if (key == pgup) current = std::max(figures::PageStart(current) - figures::Table::kRows, 0);
    if ((key == "D" || key == "d") && n > 0) {
      figures::ShowDrawing(p, pass);
      Highlight(p, report, report.regions[static_cast<std::size_t>(current)]);
      const auto& g = report.regions[static_cast<std::size_t>(current)];
      p.BlankPanel();
      p.PrintAt(1, 68, "AREA");
      p.PrintAt(3, 67, "NO." + Whole(current + 1, 5));
      p.PrintAt(5, 67, "AREA=");
      p.PrintAt(6, 67, Num(g.area));
      p.PrintAt(7, 67, "PERIMETER=");
      p.PrintAt(8, 67, Num(g.perimeter));
      p.PrintAt(9, 67, "CENTROID=");
      p.PrintAt(10, 67, Num(g.cx));
      p.PrintAt(11, 67, Num(g.cy));
      p.PrintAt(24, 67, "ANY KEY: TABLE");
      p.WaitKey();
      b = found;
    }
    if (key == "F" || key == "f") {
      p.LineClear(25, 25, 1);
      const auto name = figures::AskOrEscape(p, 25, 2, "FILE NAME (AREA.TXT)? ", 24);
      // No value means the question was escaped; an empty string asks for the default name.
      if (!name) continue;
      try {
        WriteTable(m, b, table, name->empty() ? "AREA.TXT" : *name);
      } catch (const RunError&) {
        // A name the drive refuses: the file is not written; the table stays.
        m.files().CloseAll();
        p.AlertTune();
        continue;
      }
      p.Tone(680, 2 * b.SNDLEN);
    }
  }
  // Restored first: done after BackToMain, it would undo what that call leaves in the block.
  b = found;
  figures::BackToMain(p, 6);
}

}  // namespace ds
