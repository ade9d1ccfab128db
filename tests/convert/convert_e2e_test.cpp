// dsconvert as a user runs it, with independent readers on the other side: ezdxf for our
// DXF, librsvg for our SVG, hp2xx for a plot MAIN makes of an imported DXF.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "convert_fixture.h"
#include "point_data.h"
#include "shared/shared_block.h"
#include "support/bounded_run.h"
#include "support/drawing_run.h"
#include "support/gcode_reference.h"
#include "support/headless_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using test::ConvertDir;
using test::Put;
using test::RunBounded;
using test::Slurp;

// Holds the folder with the built programs; both dsconvert and virtual_plotter are started from
// it.
const std::string kBin = DS_BIN_DIR;
constexpr const char* kPython = "/usr/bin/python3";

// Wraps a path in single quotes so the shell takes it as one word. The path itself must hold no
// single quote.
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Lets a test skip when an outside tool is absent: the probe counts as passed only if its exit
// code is 0. The redirection is appended to the text, so a probe should be a single command.
bool Have(const std::string& probe) {
  return RunBounded(probe + " > /dev/null 2>&1", 30).exit_code == 0;
}

// A drawing of three polylines in pens 2 and 5 and an isolated point, on a 10 x 7.5 frame.
const char* kDrawing =
    " 999992, 999990\r\n 1, 1\r\n 9, 1\r\n 9, 6\r\n 1, 1\r\n 999995, 999990\r\n 2, 5\r\n"
    " 5, 7\r\n 999990, 999990\r\n 6, 3\r\n 7, 4\r\n 8, 3\r\n 999990, 999990\r\n 8, 7\r\n"
    "END,END\r\n 0             10            0             7.5 \r\n 10            7.5 \r\n";

class Dsconvert : public ConvertDir {
 public:
  test::BoundedResult Convert(const std::string& args) { return Run(args); }
  // A Python script run by the system's interpreter (the one with ezdxf) on args.
  int Python(const std::string& script, const std::string& args) {
    Put(dir / "script.py", script);
    return RunBounded(std::string(kPython) + " " + Q(dir / "script.py") + " " + args, 60).exit_code;
  }

 protected:
  test::BoundedResult Run(const std::string& args) {
    return RunBounded(kBin + "/dsconvert " + args + " > " + Q(dir / "stdout.txt"), 60);
  }
  // MAIN reads the point data file on its I/O menu and plots it to the printer port, the
  // file `plot` here.
  void PlotWithMain(const std::string& dat, const fs::path& plot) {
    const std::string keys =
        "key R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Space\ntype DWG\nkey Enter\nsnap read\n"
        "key P\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Enter\ntype N\nkey Enter\nsnap "
        "plotted\n";
    const test::RunResult r = test::RunMain(
        test::ResumedBlock(2, {{"FRAMEW", 10}, {"FRAMEH", 7.5}}), keys,
        [&](const fs::path& data) { Put(data / "DWG.DAT", dat); }, {{"DS_LPT1", plot.string()}});
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    ASSERT_TRUE(r.Has("plotted"));
  }
};

TEST_F(Dsconvert, HelpNamesTheFormatsAndBadArgumentsFail) {
  EXPECT_EQ(Run("--help").exit_code, 0);
  EXPECT_NE(Slurp(dir / "stdout.txt").find("DXF"), std::string::npos);
  EXPECT_NE(Run("").exit_code, 0);
  Put(dir / "A.DAT", kDrawing);
  const test::BoundedResult r = Run(Q(dir / "A.DAT") + " " + Q(dir / "A.TXT"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.stderr_text.find("unknown output format"), std::string::npos) << r.stderr_text;
}

TEST_F(Dsconvert, BadInputExitsWithOneAMessageAndNoFile) {
  Put(dir / "E.DXF", "");
  const test::BoundedResult r = Run(Q(dir / "E.DXF") + " " + Q(dir / "E.DAT"));
  EXPECT_EQ(r.exit_code, 1);
  // Matches the whole error text, program name and full path included, so any extra line on
  // standard error fails the test.
  EXPECT_EQ(r.stderr_text, "dsconvert: " + (dir / "E.DXF").string() + ": the file is empty\n");
  EXPECT_FALSE(fs::exists(dir / "E.DAT"));
}

TEST_F(Dsconvert, OurDxfPassesEzdxfsAuditWithTheSamePolylinesAndLayers) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  Put(dir / "A.DAT", kDrawing);
  ASSERT_EQ(Run(Q(dir / "A.DAT") + " " + Q(dir / "A.DXF")).exit_code, 0);
  // The script prints one line per entity with its layer and points, so the whole drawing can be
  // compared as text. audit() reports both errors and the repairs ezdxf made, and both counts have
  // to be 0.
  Put(dir / "check.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "a = doc.audit()\n"
      "print('audit', len(a.errors), len(a.fixes))\n"
      "for e in doc.modelspace():\n"
      "    if e.dxftype() == 'POLYLINE':\n"
      "        pts = ' '.join('%g,%g' % (v.dxf.location[0], v.dxf.location[1]) for v in "
      "e.vertices)\n"
      "    else:\n"
      "        pts = '%g,%g' % (e.dxf.location[0], e.dxf.location[1])\n"
      "    print(e.dxftype(), e.dxf.layer, pts)\n"
      "print('layers', ' '.join(sorted(l.dxf.name for l in doc.layers)))\n");
  const test::BoundedResult r = RunBounded(std::string(kPython) + " " + Q(dir / "check.py") + " " +
                                               Q(dir / "A.DXF") + " > " + Q(dir / "ezdxf.txt"),
                                           60);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  // The record 999992 is the break value 999990 plus 2, hence PEN2; 999995 gives PEN5. The plain
  // break before 6,3 starts a new polyline but keeps pen 5, and the lone 8,7 becomes a POINT
  // instead of a polyline of one vertex.
  EXPECT_EQ(Slurp(dir / "ezdxf.txt"),
            "audit 0 0\n"
            "POLYLINE PEN2 1,1 9,1 9,6 1,1\n"
            "POLYLINE PEN5 2,5 5,7\n"
            "POLYLINE PEN5 6,3 7,4 8,3\n"
            "POINT PEN5 8,7\n"
            "layers 0 Defpoints PEN2 PEN5\n");
}

// IN as an SVG rasterised by librsvg against IN as our PNG, 400 x 300: no lit pixel of one
// more than a pixel from a lit pixel of the other. Gives our PNG.
test::RgbPicture SvgCoversPng(Dsconvert& t, const fs::path& in, const fs::path& dir) {
  EXPECT_EQ(t.Convert(Q(in) + " " + Q(dir / "A.SVG")).exit_code, 0);
  EXPECT_EQ(t.Convert(Q(in) + " " + Q(dir / "A.PNG") + " --width 400").exit_code, 0);
  // 0.01 inch lines: 0.4 pixels at 40 pixels an inch, so librsvg shades them faintly.
  const test::BoundedResult r = RunBounded(
      "rsvg-convert -w 400 -h 300 -o " + Q(dir / "SVG.PNG") + " " + Q(dir / "A.SVG"), 60);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  const test::RgbPicture ours = test::DecodeRgbPng(dir / "A.PNG");
  const test::RgbPicture svg = test::DecodeRgbPng(dir / "SVG.PNG");
  EXPECT_EQ(ours.width, 400);
  EXPECT_EQ(ours.height, 300);
  if (svg.width != ours.width || svg.height != ours.height) {
    ADD_FAILURE() << "librsvg's picture is " << svg.width << " x " << svg.height;
    return ours;
  }
  EXPECT_GT(test::LitPixels(ours), 600);
  EXPECT_EQ(test::PixelsApart(ours, svg), 0);
  return ours;
}

TEST_F(Dsconvert, OurSvgRasterisedByLibrsvgCoversWhatOurPngDraws) {
  if (!Have("command -v rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  Put(dir / "A.DAT", kDrawing);
  const test::RgbPicture ours = SvgCoversPng(*this, dir / "A.DAT", dir);
  ASSERT_EQ(ours.pixels.size(), 400u * 300u);
  // The pens' colours: pen 2 green, pen 5 magenta, where the first lines run.
  EXPECT_EQ(ours.pixels[static_cast<std::size_t>(299 - 40) * 400 + 200] & 0xFFFFFF, 0x00AA00u);
}

// A layered drawing's SVG holds a group for each layer, named by it, with that layer's
// figures, as an independent XML reader finds them; librsvg draws it as our PNG.
TEST_F(Dsconvert, ALayeredDrawingsSvgHasAGroupNamedByEachLayer) {
  if (!Have("command -v rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const std::string limits = "END,END\r\n 0 10 0 7.5 \r\n 10 7.5 \r\n";
  Put(dir / "LAYER.DIR", "1,1,\"\",\"WALLS\"\r\n0,0,\"\",\"DOORS\"\r\n1,0,\"\",\"NOTES\"\r\n");
  Put(dir / "WALLS.DAT",
      " 999992, 999990\r\n 1, 1\r\n 9, 1\r\n 9, 6\r\n 999990, 999990\r\n"
      " 1, 6\r\n 5, 6\r\n" +
          limits);
  Put(dir / "DOORS.DAT", " 999994, 999990\r\n 2, 5\r\n 4, 5\r\n" + limits);
  Put(dir / "NOTES.DAT",
      " 999995, 999990\r\n 6, 3\r\n 7, 4\r\n 8, 3\r\n 999990, 999990\r\n"
      " 8, 7\r\n" +
          limits);
  SvgCoversPng(*this, dir / "LAYER.DIR", dir);
  const std::string groups =
      "import sys, xml.etree.ElementTree as ET\n"
      "svg = '{http://www.w3.org/2000/svg}'\n"
      "label = '{http://www.inkscape.org/namespaces/inkscape}label'\n"
      "for g in ET.parse(sys.argv[1]).getroot().iter(svg + 'g'):\n"
      "    kinds = [e.tag[len(svg):] for e in g]\n"
      "    print(g.get('id'), g.get(label), kinds.count('path'), kinds.count('circle'))\n";
  ASSERT_EQ(Python(groups, Q(dir / "A.SVG") + " > " + Q(dir / "groups.txt")), 0);
  EXPECT_EQ(Slurp(dir / "groups.txt"), "WALLS WALLS 2 0\nDOORS DOORS 1 0\nNOTES NOTES 1 1\n");
}

TEST_F(Dsconvert, ThePreviewAndTheVirtualPlottersPictureAgreeWithinOnePixel) {
  // A plot MAIN could write: two pens, a closed outline, a fan of short strokes.
  std::string plot = "SP1;PU200,300;PD9800,300,9800,7300,200,7300,200,300;SP2;";
  // The 30 strokes start at the centre 5000,3800 and turn by 0.21 radians each, up to 6.09, just
  // short of a full turn. With reaches of 4000 and 3000 they stay inside the outline and cover
  // nearly every slope.
  for (int i = 0; i < 30; ++i)
    plot += "PU5000,3800;PD" + std::to_string(5000 + static_cast<int>(4000 * std::cos(i * 0.21))) +
            "," + std::to_string(3800 + static_cast<int>(3000 * std::sin(i * 0.21))) + ";";
  plot += "PU;SP0;\r\n^\r\n";
  Put(dir / "FAN.PLT", plot);
  // Both programs get the same size and extent, or their pixels would not line up. 10160 by 7620
  // units are 10 by 7.5 inches at 1016 units an inch.
  const std::string size = " --width 528 --height 350 --extent-x 10160 --extent-y 7620";
  ASSERT_EQ(
      Run(Q(dir / "FAN.PLT") + " " + Q(dir / "preview.png") + " --no-travel" + size).exit_code, 0);
  // Draws the same file with the other program; the preview above leaves out pen-up travel so that
  // only drawn strokes are compared.
  const test::BoundedResult vp =
      RunBounded(kBin + "/virtual_plotter --input " + Q(dir / "FAN.PLT") + " --png " +
                     Q(dir / "pen.png") + size,
                 60);
  ASSERT_EQ(vp.exit_code, 0) << vp.stderr_text;
  const test::RgbPicture ours = test::DecodeRgbPng(dir / "preview.png");
  const test::RgbPicture pen = test::DecodeRgbPng(dir / "pen.png");
  ASSERT_EQ(ours.width, 528);
  ASSERT_EQ(pen.width, 528);
  ASSERT_EQ(ours.height, pen.height);
  EXPECT_GT(test::LitPixels(ours), 2000);
  EXPECT_EQ(test::PixelsApart(ours, pen), 0);
}

TEST_F(Dsconvert, AnEzdxfDrawingImportedPlottedByMainAndReadByHp2xx) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  if (!Have("command -v hp2xx")) GTEST_SKIP() << "hp2xx is not installed";
  Put(dir / "make.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "doc.layers.add('WALLS')\n"
      "doc.layers.add('DOORS')\n"
      "msp = doc.modelspace()\n"
      "msp.add_line((0, 0), (20, 0), dxfattribs={'layer': 'WALLS'})\n"
      "msp.add_lwpolyline([(0, 0), (0, 15), (20, 15), (20, 0)], close=True, dxfattribs={'layer': "
      "'WALLS'})\n"
      "msp.add_polyline2d([(2, 2), (6, 2), (6, 6)], dxfattribs={'layer': 'DOORS'})\n"
      "msp.add_circle((10, 7.5), 3, dxfattribs={'layer': 'DOORS'})\n"
      "msp.add_arc((15, 10), 2, 0, 180, dxfattribs={'layer': 'WALLS'})\n"
      "doc.saveas(sys.argv[1])\n");
  const test::BoundedResult made =
      RunBounded(std::string(kPython) + " " + Q(dir / "make.py") + " " + Q(dir / "IN.DXF"), 60);
  ASSERT_EQ(made.exit_code, 0) << made.stderr_text;
  fs::create_directories(dir / "data");
  const test::BoundedResult conv = Run(Q(dir / "IN.DXF") + " " + Q(dir / "data" / "DWG.DAT") +
                                       " --pens walls=1,doors=2 --frame 10,7.5");
  ASSERT_EQ(conv.exit_code, 0) << conv.stderr_text;
  const std::string said = Slurp(dir / "stdout.txt");
  EXPECT_NE(said.find("points written: "), std::string::npos) << said;

  const fs::path plot = dir / "plot.plt";
  PlotWithMain(Slurp(dir / "data" / "DWG.DAT"), plot);
  if (HasFatalFailure()) return;
  const std::string hpgl = Slurp(plot);
  ASSERT_NE(hpgl.find("PD"), std::string::npos) << hpgl.substr(0, 200);
  EXPECT_NE(hpgl.find("SP2"), std::string::npos);  // the doors' pen

  const test::BoundedResult hp = RunBounded("hp2xx -m png -f " + Q(dir / "plot.png") + " " +
                                                Q(plot) + " > " + Q(dir / "hp2xx.log") + " 2>&1",
                                            60);
  const std::string log = Slurp(dir / "hp2xx.log");
  ASSERT_EQ(hp.exit_code, 0) << log;
  // hp2xx counts the commands it ignored and the events it did not expect: none of either.
  const std::regex counted(R"((ignored|Unexpected event\(s\)):\s*(\d+))");
  int counts = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), counted), end; it != end; ++it, ++counts)
    EXPECT_EQ((*it)[2].str(), "0") << (*it)[0].str() << "\n" << log;
  EXPECT_GT(counts, 0) << "hp2xx printed no statistics:\n" << log;
  EXPECT_GT(fs::file_size(dir / "plot.png"), 100u);

  // And our preview of the same plot counts what MAIN drew: the walls' line and outline,
  // the doors' polyline and circle, then the walls' arc: five strokes, pens 1, 2, 1.
  ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "preview.png")).exit_code, 0);
  const std::string stats = Slurp(dir / "stdout.txt");
  EXPECT_NE(stats.find("strokes: 5\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("pen changes: 3\n"), std::string::npos) << stats;
}

// G-code for a GRBL pen plotter from a point data file draws what MAIN's plot of it draws,
// and from that plot file the same; both within half a plotter unit (0.0125 mm at 1016 an
// inch), the rounding MAIN's plot makes. Without a profile, or off the bed, nothing.
TEST_F(Dsconvert, GcodeOfADrawingDrawsWhatMainsPlotOfItDraws) {
  Put(dir / "DWG.DAT", kDrawing);
  const fs::path plot = dir / "plot.plt";
  PlotWithMain(kDrawing, plot);
  if (HasFatalFailure()) return;
  Put(dir / "m.toml",
      "[bed]\nwidth = 260\nheight = 200\n[pen]\nup = \"G0 Z3\"\ndown = \"G0 Z0\"\n");
  ASSERT_EQ(Run(Q(dir / "DWG.DAT") + " " + Q(dir / "a.gcode") + " --profile " + Q(dir / "m.toml"))
                .exit_code,
            0);
  ASSERT_EQ(Run(Q(plot) + " " + Q(dir / "b.gcode") + " --profile " + Q(dir / "m.toml")).exit_code,
            0);
  bool up_a = false, up_b = false;
  auto drawn = [](const std::vector<test::GcodeSegment>& all) {
    std::vector<test::GcodeSegment> out;
    for (const auto& s : all)
      if (s.x1 != s.x2 || s.y1 != s.y2) out.push_back(s);  // the isolated point's dot
    return out;
  };
  const auto a =
      drawn(test::GcodeDrawn(test::GcodeLinesOf(Slurp(dir / "a.gcode")), "G0 Z0", "G0 Z3", up_a));
  const auto b =
      drawn(test::GcodeDrawn(test::GcodeLinesOf(Slurp(dir / "b.gcode")), "G0 Z0", "G0 Z3", up_b));
  EXPECT_TRUE(up_a && up_b);
  // Three polylines: 3 + 1 + 2 segments, pens 2 and 5; the first from 1,1 of 0..10 by
  // 0..7.5 on a 10 x 7.5 inch frame: 25.4 mm.
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].pen, 2);
  EXPECT_NEAR(a[0].x1, 25.4, 1e-9);
  EXPECT_NEAR(a[0].y1, 25.4, 1e-9);
  EXPECT_EQ(b.size(), a.size());
  EXPECT_EQ(test::GcodeMatched(a, b, 0.0126), a.size());

  EXPECT_NE(Run(Q(dir / "DWG.DAT") + " " + Q(dir / "c.gcode")).exit_code, 0);
  Put(dir / "small.toml", "[bed]\nwidth = 100\n");
  const test::BoundedResult off =
      Run(Q(dir / "DWG.DAT") + " " + Q(dir / "c.gcode") + " --profile " + Q(dir / "small.toml"));
  EXPECT_NE(off.exit_code, 0);
  EXPECT_NE(off.stderr_text.find("the plot leaves the bed"), std::string::npos) << off.stderr_text;
  EXPECT_FALSE(fs::exists(dir / "c.gcode"));
}

TEST_F(Dsconvert, AKilledConversionsTemporaryIsSweptByTheNextOne) {
  Put(dir / "A.DAT", kDrawing);
  const std::string args = Q(dir / "A.DAT") + " " + Q(dir / "OUT.SVG");
  const test::BoundedResult killed = RunBounded(
      "DS_TEST_FAULT=REPLACE:KILL " + kBin + "/dsconvert " + args + "; echo $? > " + Q(dir / "rc"),
      60);
  ASSERT_FALSE(killed.timed_out);
  EXPECT_EQ(Slurp(dir / "rc"), "137\n");  // killed by SIGKILL
  const auto others = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename();
      if (name != "A.DAT" && name != "rc" && name != "stdout.txt") names.push_back(name);
    }
    return names;
  };
  ASSERT_EQ(others().size(), 1u);
  EXPECT_EQ(others()[0].rfind(".~OUT.SVG.", 0), 0u) << others()[0];
  EXPECT_EQ(Run(args).exit_code, 0);
  EXPECT_EQ(others(), std::vector<std::string>{"OUT.SVG"});
}

// A CAD drawing of three layers becomes a layered drawing MAIN draws, and the layered
// drawing a DXF with the same three layers by name, as ezdxf reads it.
TEST_F(Dsconvert, ALayeredRoundTripThroughMain) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  Put(dir / "make.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.new('R2000')\n"
      "msp = doc.modelspace()\n"
      "msp.add_lwpolyline([(1, 1), (9, 1), (9, 6.5)], dxfattribs={'layer': 'Walls'})\n"
      "msp.add_line((2, 5), (4, 5), dxfattribs={'layer': 'Doors'})\n"
      "msp.add_circle((5, 3), 1, dxfattribs={'layer': 'Site notes'})\n"
      "doc.saveas(sys.argv[1])\n");
  ASSERT_EQ(
      RunBounded(std::string(kPython) + " " + Q(dir / "make.py") + " " + Q(dir / "IN.DXF"), 60)
          .exit_code,
      0);
  const test::BoundedResult conv = Run(Q(dir / "IN.DXF") + " " + Q(dir / "data" / "LAYER.DIR"));
  ASSERT_EQ(conv.exit_code, 0) << conv.stderr_text;
  EXPECT_NE(Slurp(dir / "stdout.txt").find("layers written: 3\n"), std::string::npos);
  EXPECT_EQ(Slurp(dir / "data" / "LAYER.DIR"),
            "1,1,\"\",\"WALLS\"\r\n1,0,\"\",\"DOORS\"\r\n1,0,\"\",\"SITE_NOT\"\r\n");

  // MAIN, holding no drawing, opens the layered drawing with I/O L: LAYER lists the
  // directory, E hands it back, and the redraws draw every layer with WALLS current and
  // write WALLS back ("UPDATING") as MAIN writes a layer.
  const std::string enter = "key Enter\n";
  const std::string keys = "key L\ntype N\n" + enter + "type Y\n" + enter + "snap lay\nkey E\n" +
                           "snap back\nkey $\nkey $\nsnap s\n";
  const test::RunResult r = test::RunMain(test::ResumedBlock(2), keys, [&](const fs::path& data) {
    for (const char* name : {"LAYER.DIR", "WALLS.DAT", "DOORS.DAT", "SITE_NOT.DAT"})
      fs::copy_file(dir / "data" / name, data / name);
  });
  ASSERT_TRUE(r.Has("s")) << r.stderr_text;
  for (const char* name : {"WALLS", "DOORS", "SITE_NOT"}) {
    bool listed = false;
    for (const std::string& row : r.Rows("lay"))
      listed = listed || row.find(name) != std::string::npos;
    EXPECT_TRUE(listed) << name;
  }
  const nlohmann::json b = r.Block("s");
  EXPECT_EQ(b["LAYERNAME"], "WALLS");
  EXPECT_EQ(b["LAYERSON"], 1);
  const convert::PointList walls = convert::ReadPointData(dir / "data" / "WALLS.DAT", 100);
  EXPECT_EQ(b["M"].get<int>(), static_cast<int>(walls.x.size()));
  const auto frame = platform::ReadPng(r.out / "s.png");
  ASSERT_TRUE(frame.has_value());
  const auto lit = [&](double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (frame->pixels[static_cast<std::size_t>(test::Py(y) + dy) * 640 +
                          static_cast<std::size_t>(test::Px(x) + dx)] != 0)
          return true;
    return false;
  };
  EXPECT_TRUE(lit(5, 1));  // the walls
  EXPECT_TRUE(lit(3, 5));  // the doors
  EXPECT_TRUE(lit(6, 3));  // the notes' circle
  EXPECT_FALSE(lit(7, 4.5));
  // MAIN wrote WALLS back: its points with the editor's limits, not the drawing's extents
  // that dsconvert gave it.
  const std::string written = Slurp(r.data / "WALLS.DAT");
  EXPECT_NE(written, Slurp(dir / "data" / "WALLS.DAT"));
  EXPECT_NE(
      written.find(" 9, 6.5\r\nEND,END\r\n 0             10            0             7.5 \r\n"),
      std::string::npos)
      << written;

  // And back: one DXF, a layer by each layer's name, ezdxf's audit clean, each layer as
  // long as ezdxf's own rendering of that layer of the first DXF.
  ASSERT_EQ(Run(Q(r.data / "LAYER.DIR") + " " + Q(dir / "OUT.DXF")).exit_code, 0);
  const std::string layers =
      "import sys, math, ezdxf\n"
      "from ezdxf import disassemble\n"
      "def lengths(doc):\n"
      "    out = {}\n"
      "    for p in disassemble.to_primitives(disassemble.recursive_decompose(doc.modelspace()),\n"
      "                                       max_flattening_distance=0.0005):\n"
      "        vs = list(p.vertices())\n"
      "        layer = p.entity.dxf.layer.upper().replace(' ', '_')[:8]\n"
      "        out[layer] = out.get(layer, 0) + sum(\n"
      "            math.hypot(b.x - a.x, b.y - a.y) for a, b in zip(vs, vs[1:]))\n"
      "    return out\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "print('audit', len(doc.audit().errors))\n"
      "ours, theirs = lengths(doc), lengths(ezdxf.readfile(sys.argv[2]))\n"
      "for name in sorted(theirs):\n"
      "    print(name, '%.2f' % ours.get(name, 0),\n"
      "          'agree' if abs(ours.get(name, 0) - theirs[name]) < 0.005 * theirs[name] else\n"
      "          'differ from %.4f' % theirs[name])\n";
  ASSERT_EQ(
      Python(layers, Q(dir / "OUT.DXF") + " " + Q(dir / "IN.DXF") + " > " + Q(dir / "layers.txt")),
      0);
  // 8 + 5.5 for the walls, 2 for the doors, a circle of radius 1 (2 pi, its chords a
  // little shorter) for the notes.
  EXPECT_EQ(Slurp(dir / "layers.txt"),
            "audit 0\nDOORS 2.00 agree\nSITE_NOT 6.28 agree\nWALLS 13.50 agree\n");
}

// TEXT, MTEXT, ATTRIB and a dimension's text: counted by kind without --text, drawn in the
// stroke font with it, where ezdxf's own extents of the drawing put them (within a text
// height: the fonts differ).
TEST_F(Dsconvert, TextIsDrawnInTheStrokeFontOnRequestAndCountedOtherwise) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  Put(dir / "make.py",
      "import sys, ezdxf\n"
      "from ezdxf import bbox\n"
      "from ezdxf.enums import TextEntityAlignment as A\n"
      "doc = ezdxf.new('R2018')\n"
      "msp = doc.modelspace()\n"
      "msp.add_text('WALL A', dxfattribs={'height': 2.5}).set_placement((0, 0))\n"
      "msp.add_text('DOOR', dxfattribs={'height': 2, 'rotation': 90}).set_placement(\n"
      "    (40, 10), align=A.MIDDLE_CENTER)\n"
      "msp.add_mtext('FIRST LINE\\\\PSECOND', dxfattribs={'char_height': 2, 'insert': (0, 30)})\n"
      "b = doc.blocks.new('TAG')\n"
      "b.add_circle((0, 0), 3)\n"
      "b.add_attdef('NO', (4, 0), dxfattribs={'height': 1.5})\n"
      "msp.add_blockref('TAG', (60, 20)).add_auto_attribs({'NO': 'A12'})\n"
      "msp.add_linear_dim(base=(0, 50), p1=(0, 40), p2=(50, 40), override={'dimtsz': 1}).render()\n"
      "doc.saveas(sys.argv[1])\n"
      "e = bbox.extents(msp)\n"
      "print('%g %g %g %g' % (e.extmin.x, e.extmin.y, e.extmax.x, e.extmax.y))\n");
  ASSERT_EQ(RunBounded(std::string(kPython) + " " + Q(dir / "make.py") + " " + Q(dir / "T.DXF") +
                           " > " + Q(dir / "extents.txt"),
                       60)
                .exit_code,
            0);
  test::BoundedResult r = Run(Q(dir / "T.DXF") + " " + Q(dir / "T.DAT"));
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.stderr_text,
            "dsconvert: warning: 1 ATTRIB skipped: give --text\n"
            "dsconvert: warning: 2 MTEXT skipped: give --text\n"
            "dsconvert: warning: 2 TEXT skipped: give --text\n");
  r = Run(Q(dir / "T.DXF") + " " + Q(dir / "T.DAT") + " --text");
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.stderr_text, "");
  double e[4] = {0, 0, 0, 0};
  ASSERT_EQ(std::sscanf(Slurp(dir / "extents.txt").c_str(), "%lf %lf %lf %lf", &e[0], &e[1], &e[2],
                        &e[3]),
            4);
  const convert::PointList l = convert::ReadPointData(dir / "T.DAT", 2000);
  double ours[4] = {1e9, 1e9, -1e9, -1e9};
  for (std::size_t i = 0; i < l.x.size(); ++i) {
    if (l.x[i] >= kBrk) continue;
    ours[0] = std::min<double>(ours[0], l.x[i]), ours[1] = std::min<double>(ours[1], l.y[i]);
    ours[2] = std::max<double>(ours[2], l.x[i]), ours[3] = std::max<double>(ours[3], l.y[i]);
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(ours[k], e[k], 2.5) << k;
  // Text took strokes: far more points than the circle, the lines and the ticks.
  EXPECT_GT(l.x.size(), 300u);
}

// Figures a CAD file can hold that the converter once crashed on, looped on without end, or
// wrote as INF and NAN: each drawn or refused by name and line, within a bounded time and
// memory, and a refusal leaves nothing behind.
struct OddFigure {
  const char* name;
  std::string entity;   // group pairs of one entity, after "0 SECTION 2 ENTITIES"
  const char* refusal;  // empty: converted
};

std::string InEntities(const std::string& entity) {
  return test::Dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + entity +
         test::Dxf({{0, "ENDSEC"}, {0, "EOF"}});
}

std::string Arc(const char* a0, const char* a1) {
  return test::Dxf(
      {{0, "ARC"}, {8, "0"}, {10, "2"}, {20, "2"}, {30, "0"}, {40, "0.5"}, {50, a0}, {51, a1}});
}

class DsconvertOddFigure : public Dsconvert, public ::testing::WithParamInterface<OddFigure> {};

TEST_P(DsconvertOddFigure, IsDrawnOrRefusedByNameAndLine) {
  const OddFigure& c = GetParam();
  Put(dir / "IN.DXF", InEntities(c.entity));
  // An endless loop would take the machine's memory: cap it well above any drawing's need.
  const test::BoundedResult r =
      RunBounded("ulimit -v 4000000; " + kBin + "/dsconvert " + Q(dir / "IN.DXF") + " " +
                     Q(dir / "OUT.DAT") + " > " + Q(dir / "stdout.txt"),
                 20);
  ASSERT_FALSE(r.timed_out) << c.name;
  if (std::string(c.refusal).empty()) {
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.stderr_text;
    EXPECT_TRUE(fs::exists(dir / "OUT.DAT")) << c.name;
    const std::string dat = Slurp(dir / "OUT.DAT");
    EXPECT_EQ(dat.find("INF"), std::string::npos) << dat;
    EXPECT_EQ(dat.find("NAN"), std::string::npos) << dat;
    return;
  }
  EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.stderr_text;
  EXPECT_NE(r.stderr_text.find(c.refusal), std::string::npos) << c.name << ": " << r.stderr_text;
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().filename() == "IN.DXF" || entry.path().filename() == "stdout.txt")
        << c.name << ": " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DsconvertOddFigure,
    ::testing::Values(
        OddFigure{"arc_start_past_its_end", Arc("400", "10"), ""},
        OddFigure{"arc_of_equal_angles", Arc("30", "30"), ""},
        OddFigure{"arc_of_huge_angles", Arc("1e9", "-1e9"), ""},
        OddFigure{
            "hatch_edges_of_huge_angles",
            test::Dxf({{0, "HATCH"},  {8, "0"},     {10, "0"}, {20, "0"}, {30, "0"},   {2, "SOLID"},
                       {70, "1"},     {71, "0"},    {91, "1"}, {92, "1"}, {93, "2"},   {72, "3"},
                       {10, "5"},     {20, "5"},    {11, "2"}, {21, "0"}, {40, "0.5"}, {50, "1e30"},
                       {51, "-1e30"}, {73, "1"},    {72, "2"}, {10, "5"}, {20, "5"},   {40, "1"},
                       {50, "-3e38"}, {51, "3e38"}, {73, "0"}, {97, "0"}, {75, "0"},   {76, "1"},
                       {98, "0"}}),
            ""},
        OddFigure{"line_beyond_the_single_range",
                  test::Dxf({{0, "LINE"}, {8, "0"}, {10, "1e39"}, {20, "0"}, {11, "1"}, {21, "1"}}),
                  "line 10: the LINE begun on line 5 holds 1e39 (group 10), which is not a finite "
                  "single number"},
        OddFigure{"circle_of_a_huge_radius",
                  test::Dxf({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "1e308"}}),
                  "line 14: the CIRCLE begun on line 5 holds 1e308 (group 40)"},
        OddFigure{"not_a_number", test::Dxf({{0, "POINT"}, {8, "0"}, {10, "nan"}, {20, "1"}}),
                  "line 10: the POINT begun on line 5 holds nan (group 10)"},
        OddFigure{"polyline_claiming_more_vertices_than_the_file_holds",
                  test::Dxf({{0, "LWPOLYLINE"},
                             {8, "0"},
                             {90, "99999999999"},
                             {10, "0"},
                             {20, "0"},
                             {10, "1"},
                             {20, "1"}}),
                  "line 10: the LWPOLYLINE claims 99999999999 items (group 90)"},
        OddFigure{"arc_reaching_past_the_range",
                  test::Dxf({{0, "ARC"},
                             {8, "0"},
                             {10, "3e38"},
                             {20, "0"},
                             {40, "2e38"},
                             {50, "0"},
                             {51, "90"}}),
                  "line 5: the ARC reaches beyond the single numbers' range"}),
    [](const ::testing::TestParamInfo<OddFigure>& i) { return std::string(i.param.name); });

// Drawings as CAD programs write them, each made by ezdxf in the test: our point data
// agrees with ezdxf's rendering of the modelspace within 0.5% in total length and 0.1% of
// the drawing's size in bounding box.
struct CadDrawing {
  const char* name;     // a case of tests/convert/ezdxf_compare.py
  const char* warning;  // said on standard error, or empty
};

class DsconvertCadDrawing : public Dsconvert, public ::testing::WithParamInterface<CadDrawing> {};

TEST_P(DsconvertCadDrawing, AgreesWithEzdxfsRendering) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  const CadDrawing& c = GetParam();
  const test::BoundedResult r =
      RunBounded(std::string(kPython) + " " + DS_CONVERT_TESTS + "/ezdxf_compare.py " + c.name +
                     " " + kBin + "/dsconvert " + Q(dir) + " > " + Q(dir / "compare.txt"),
                 120);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const std::string said = Slurp(dir / "compare.txt");
  ASSERT_EQ(said.rfind("exit 0 ", 0), 0u) << said;
  EXPECT_EQ(said.substr(7, said.find('\n') - 7), c.warning) << said;
  const std::size_t at = said.find("agree ");
  ASSERT_NE(at, std::string::npos) << said;
  double length_off = 100, box_off = 100;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "agree %lf %lf", &length_off, &box_off), 2) << said;
  EXPECT_LT(length_off, 0.5) << said;
  EXPECT_LT(box_off, 0.1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DsconvertCadDrawing,
    ::testing::Values(CadDrawing{"r12", ""}, CadDrawing{"r2018", ""}, CadDrawing{"binary", ""},
                      CadDrawing{"inserts", ""}, CadDrawing{"minsert", ""},
                      CadDrawing{"dimension", "dsconvert: warning: 1 MTEXT skipped: give --text"},
                      CadDrawing{"extrusion", ""}, CadDrawing{"ellipse", ""},
                      CadDrawing{"spline", ""}, CadDrawing{"fitspline", ""},
                      CadDrawing{"hatch", ""}, CadDrawing{"hatchsplines", ""},
                      CadDrawing{"meshes", ""}, CadDrawing{"invisible", ""},
                      CadDrawing{"splinefit", ""}, CadDrawing{"layers24", ""},
                      CadDrawing{"paperspace",
                                 "dsconvert: warning: 2 entities in paperspace skipped: give "
                                 "--paperspace"},
                      CadDrawing{"paperspace_drawn", ""}),
    [](const ::testing::TestParamInfo<CadDrawing>& i) { return std::string(i.param.name); });

// A 32,000-point drawing to DXF in one buffer written once: strace counts the write calls
// of the whole run, its messages included.
TEST_F(Dsconvert, ALargeDrawingGoesToDxfInAFewWrites) {
  if (!Have("strace -f -o /dev/null true"))
    GTEST_SKIP() << "strace is not installed or not permitted";
  convert::PointList l;
  l.xmin = 0, l.xmax = 100, l.ymin = 0, l.ymax = 75;
  for (int i = 0; l.x.size() < 32000; ++i) {
    if (i % 100 == 0) {
      l.x.push_back(kBrk + static_cast<float>(1 + i / 100 % 8));
      l.y.push_back(kBrk);
      continue;
    }
    l.x.push_back(static_cast<float>(i % 997) / 10.0f);
    l.y.push_back(static_cast<float>(37.5 + 30 * std::sin(i * 0.37)));
  }
  const std::vector<std::uint8_t> dat = convert::PointDataBytes(l, 32759);
  Put(dir / "BIG.DAT", std::string(dat.begin(), dat.end()));
  const test::BoundedResult r =
      RunBounded("strace -f -c -e trace=write -o " + Q(dir / "strace.txt") + " " + kBin +
                     "/dsconvert " + Q(dir / "BIG.DAT") + " " + Q(dir / "BIG.DXF"),
                 120);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const std::string counts = Slurp(dir / "strace.txt");
  const std::smatch m = [&] {
    std::smatch found;
    std::regex_search(counts, found,
                      std::regex(R"(\n\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(\d+\s+)?write\n)"));
    return found;
  }();
  ASSERT_FALSE(m.empty()) << counts;
  EXPECT_LT(std::stoi(m[1].str()), 100) << counts;
  // And the shortest reals keep the file near its numbers' own size.
  EXPECT_LT(fs::file_size(dir / "BIG.DXF"), 2'200'000u);
}

}  // namespace
}  // namespace ds
