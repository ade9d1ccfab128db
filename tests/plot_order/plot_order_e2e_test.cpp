// --optimize as a user runs it: the demo's plot and drawing, and a plot of 32,000 points in
// 400 scattered polylines, reordered by dsconvert. What the pens draw is the stream's,
// read back by the virtual plotter's interpreter; the travel is no longer than plain
// nearest neighbour's; the picture of the pen-down strokes is the same as without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "convert/convert_fixture.h"
#include "plot_order.h"
#include "plot_order_oracle.h"
#include "plot_preview.h"
#include "support/bounded_run.h"
#include "support/gcode_reference.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using plot_order::Stroke;
using test::RunBounded;
using test::Slurp;

const std::string kBin = DS_BIN_DIR;

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// The number after `label` in the tool's report; -1 when the line is not there.
double Reported(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + label.size()));
}

// The pen-down strokes the interpreter reads from an HPGL stream, and where the pen starts.
std::vector<Stroke> StrokesOfPlot(const std::string& hpgl, plot_order::Point& start) {
  convert::PreviewOptions o;
  const convert::Preview p = convert::PreviewStream(hpgl, o);
  std::vector<Stroke> out;
  for (const convert::Polyline& line : p.figure.lines) {
    if (line.travel) continue;
    Stroke s{line.pen, {}};
    for (const convert::Point& q : line.points) s.points.push_back({q.x, q.y});
    out.push_back(s);
  }
  start = p.figure.lines.empty()
              ? plot_order::Point{}
              : plot_order::Point{p.figure.lines[0].points[0].x, p.figure.lines[0].points[0].y};
  return out;
}

// HPGL of the strokes, a pen taken up wherever it changes.
std::string Hpgl(const std::vector<Stroke>& strokes) {
  std::string s = "IN;";
  int pen = 0;
  for (const Stroke& k : strokes) {
    if (k.pen != pen) s += "SP" + std::to_string(pen = k.pen) + ";";
    char buf[64];
    std::snprintf(buf, sizeof buf, "PU%.0f,%.0f;PD", k.points[0].x, k.points[0].y);
    s += buf;
    for (std::size_t i = 1; i < k.points.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%s%.0f,%.0f", i > 1 ? "," : "", k.points[i].x, k.points[i].y);
      s += buf;
    }
    s += ";";
  }
  return s + "PU;SP0;";
}

class DsconvertOptimize : public test::ConvertDir {
 protected:
  test::BoundedResult Run(const std::string& args) {
    return RunBounded(kBin + "/dsconvert " + args + " > " + Q(dir / "stdout.txt"), 120);
  }

  // Reorders the plot file through the library and through dsconvert, and checks both.
  void CheckPlot(const fs::path& plot) {
    plot_order::Point start;
    const std::vector<Stroke> read = StrokesOfPlot(Slurp(plot), start);
    ASSERT_FALSE(read.empty());
    std::vector<Stroke> ordered = read;
    const plot_order::Travel t = plot_order::Optimize(ordered, start);
    EXPECT_EQ(plot_order::test::Segments(ordered), plot_order::test::Segments(read));
    const double nn =
        plot_order::PenUpTravel(plot_order::test::PlainNearestNeighbour(read, start), start);
    EXPECT_LE(t.after, nn * (1 + 1e-12));
    EXPECT_LE(t.after, t.before);

    // The reordered stream, written out again and read back, draws the same segments.
    plot_order::Point again_start;
    EXPECT_EQ(plot_order::test::Segments(StrokesOfPlot(Hpgl(ordered), again_start)),
              plot_order::test::Segments(read));

    ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "opt.png") + " --optimize").exit_code, 0);
    const std::string said = Slurp(dir / "stdout.txt");
    EXPECT_NE(said.find("pen-up travel: "), std::string::npos) << said;  // the stream's own
    EXPECT_NEAR(Reported(said, "pen-up travel before reordering: "), t.before, 0.5) << said;
    EXPECT_NEAR(Reported(said, "pen-up travel after reordering: "), t.after, 0.5) << said;
    EXPECT_NE(said.find("reordered strokes: " + std::to_string(read.size()) + ", " +
                        std::to_string(ordered.size()) + " after joining\n"),
              std::string::npos)
        << said;

    // Without the travel, the picture of the reordered strokes is the stream's.
    ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "opt-down.png") + " --optimize --no-travel").exit_code,
              0);
    ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "down.png") + " --no-travel").exit_code, 0);
    const test::RgbPicture a = test::DecodeRgbPng(dir / "opt-down.png");
    const test::RgbPicture b = test::DecodeRgbPng(dir / "down.png");
    ASSERT_GT(test::LitPixels(b), 0);
    EXPECT_EQ(test::PixelsApart(a, b), 0);
    // With it, the new travel is what is drawn: less of it where there is less to travel.
    ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "listed.png")).exit_code, 0);
    if (t.after < t.before * 0.9) {
      EXPECT_LT(test::LitPixels(test::DecodeRgbPng(dir / "opt.png")),
                test::LitPixels(test::DecodeRgbPng(dir / "listed.png")));
    }
  }
};

TEST_F(DsconvertOptimize, TheDemoPlotAndDrawing) {
  const fs::path out = dir / "demo";
  const test::BoundedResult demo = RunBounded(
      "cd " + Q(dir) + " && HOME=" + Q(dir) + " XDG_CONFIG_HOME=" + Q(dir / "config") + " '" +
          DS_SOURCE_DIR "/scripts/demo.sh' '" DS_BIN_DIR "' " + Q(out) + " > /dev/null",
      120);
  ASSERT_FALSE(demo.timed_out);
  ASSERT_EQ(demo.exit_code, 0) << demo.stderr_text;
  CheckPlot(out / "demo.plt");

  ASSERT_EQ(Run(Q(out / "data" / "DEMO.DAT") + " " + Q(dir / "demo.svg") + " --optimize").exit_code,
            0);
  const std::string said = Slurp(dir / "stdout.txt");
  const double before = Reported(said, "pen-up travel before reordering: ");
  const double after = Reported(said, "pen-up travel after reordering: ");
  EXPECT_GE(before, 0) << said;
  EXPECT_GE(after, 0) << said;
  EXPECT_LE(after, before);
  EXPECT_NE(said.find(" drawing units\n"), std::string::npos) << said;
}

TEST_F(DsconvertOptimize, ThirtyTwoThousandPointsInFourHundredPolylines) {
  std::mt19937 rng(400);
  const std::vector<Stroke> drawn = plot_order::test::Scattered(rng, 400, 80, 3, 10160);
  test::Put(dir / "SCATTER.PLT", Hpgl(drawn));
  CheckPlot(dir / "SCATTER.PLT");
}

// What G-code draws with the pen down, each segment's ends in a fixed order (a stroke may
// be drawn the other way round), sorted; and the length of its pen-up moves.
struct GcodeDrawing {
  std::vector<std::array<double, 5>> segments;
  double up_mm = 0;
};

GcodeDrawing ReadGcode(const std::string& text) {
  GcodeDrawing g;
  bool ends_up = false;
  const std::vector<std::string> lines = test::GcodeLinesOf(text);
  for (const test::GcodeSegment& d : test::GcodeDrawn(lines, "G0 Z0", "G0 Z3", ends_up)) {
    std::array<double, 5> s{double(d.pen), d.x1, d.y1, d.x2, d.y2};
    if (std::tie(s[3], s[4]) < std::tie(s[1], s[2])) std::swap(s[1], s[3]), std::swap(s[2], s[4]);
    g.segments.push_back(s);
  }
  std::sort(g.segments.begin(), g.segments.end());
  bool down = false;
  double x = 0, y = 0;
  for (const std::string& line : lines) {
    if (line == "G0 Z0") down = true;
    if (line == "G0 Z3") down = false;
    if (!line.starts_with("G1 ")) continue;
    double nx = x, ny = y;
    std::istringstream words(line.substr(3));
    for (std::string w; words >> w;) {
      if (w[0] == 'X') nx = std::stod(w.substr(1));
      if (w[0] == 'Y') ny = std::stod(w.substr(1));
    }
    if (!down) g.up_mm += std::hypot(nx - x, ny - y);
    x = nx, y = ny;
  }
  return g;
}

// G-code takes the new order too: the same pen-down segments, less travel, and the report.
TEST_F(DsconvertOptimize, GcodeDrawsTheSameSegmentsWithLessPenUpTravel) {
  std::mt19937 rng(29);
  test::Put(dir / "S.PLT", Hpgl(plot_order::test::Scattered(rng, 60, 12, 2, 10160)));
  test::Put(dir / "m.toml",
            // The walks may wander off the sheet's edges: the bed has room around it.
            "[bed]\nwidth = 500\nheight = 500\n[plot]\noffset_x = 120\noffset_y = 120\n"
            "[pen]\nup = \"G0 Z3\"\ndown = \"G0 Z0\"\n");
  const std::string machine = " --profile " + Q(dir / "m.toml");
  const test::BoundedResult plain_run = Run(Q(dir / "S.PLT") + " " + Q(dir / "a.gcode") + machine);
  ASSERT_EQ(plain_run.exit_code, 0) << plain_run.stderr_text;
  ASSERT_EQ(Run(Q(dir / "S.PLT") + " " + Q(dir / "b.gcode") + machine + " --optimize").exit_code,
            0);
  const std::string said = Slurp(dir / "stdout.txt");
  const double before = Reported(said, "pen-up travel before reordering: ");
  const double after = Reported(said, "pen-up travel after reordering: ");
  EXPECT_GT(after, 0) << said;
  EXPECT_LT(after, before) << said;
  const GcodeDrawing plain = ReadGcode(Slurp(dir / "a.gcode"));
  const GcodeDrawing ordered = ReadGcode(Slurp(dir / "b.gcode"));
  ASSERT_FALSE(plain.segments.empty());
  EXPECT_EQ(ordered.segments, plain.segments);
  EXPECT_LT(ordered.up_mm, plain.up_mm * 0.8);
}

TEST_F(DsconvertOptimize, IsRefusedWhereNoPictureOfAPlotOrDrawingIsMade) {
  test::Put(dir / "A.DAT",
            " 1, 1\r\n 9, 1\r\nEND,END\r\n 0             10            0             7.5 \r\n");
  const test::BoundedResult r = Run(Q(dir / "A.DAT") + " " + Q(dir / "A.DXF") + " --optimize");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stderr_text,
            "dsconvert: --optimize reorders a plot file or a point data file into a picture "
            "(.SVG, .PDF, .PNG) or G-code\n");
  EXPECT_FALSE(fs::exists(dir / "A.DXF"));
}

}  // namespace
}  // namespace ds
