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
#include "support/headless_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using test::ConvertDir;
using test::Put;
using test::RunBounded;
using test::Slurp;

const std::string kBin = DS_BIN_DIR;
constexpr const char* kPython = "/usr/bin/python3";

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

bool Have(const std::string& probe) {
  return RunBounded(probe + " > /dev/null 2>&1", 30).exit_code == 0;
}

// A drawing of three polylines in pens 2 and 5 and an isolated point, on a 10 x 7.5 frame.
const char* kDrawing =
    " 999992, 999990\r\n 1, 1\r\n 9, 1\r\n 9, 6\r\n 1, 1\r\n 999995, 999990\r\n 2, 5\r\n"
    " 5, 7\r\n 999990, 999990\r\n 6, 3\r\n 7, 4\r\n 8, 3\r\n 999990, 999990\r\n 8, 7\r\n"
    "END,END\r\n 0             10            0             7.5 \r\n 10            7.5 \r\n";

class Dsconvert : public ConvertDir {
 protected:
  test::BoundedResult Run(const std::string& args) {
    return RunBounded(kBin + "/dsconvert " + args + " > " + Q(dir / "stdout.txt"), 60);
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
  EXPECT_EQ(r.stderr_text, "dsconvert: " + (dir / "E.DXF").string() + ": the file is empty\n");
  EXPECT_FALSE(fs::exists(dir / "E.DAT"));
}

TEST_F(Dsconvert, OurDxfPassesEzdxfsAuditWithTheSamePolylinesAndLayers) {
  if (!Have(std::string(kPython) + " -c 'import ezdxf'"))
    GTEST_SKIP() << "python3-ezdxf is not installed";
  Put(dir / "A.DAT", kDrawing);
  ASSERT_EQ(Run(Q(dir / "A.DAT") + " " + Q(dir / "A.DXF")).exit_code, 0);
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
  EXPECT_EQ(Slurp(dir / "ezdxf.txt"),
            "audit 0 0\n"
            "POLYLINE PEN2 1,1 9,1 9,6 1,1\n"
            "POLYLINE PEN5 2,5 5,7\n"
            "POLYLINE PEN5 6,3 7,4 8,3\n"
            "POINT PEN5 8,7\n"
            "layers 0 Defpoints PEN2 PEN5\n");
}

TEST_F(Dsconvert, OurSvgRasterisedByLibrsvgCoversWhatOurPngDraws) {
  if (!Have("command -v rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  Put(dir / "A.DAT", kDrawing);
  ASSERT_EQ(Run(Q(dir / "A.DAT") + " " + Q(dir / "A.SVG")).exit_code, 0);
  ASSERT_EQ(Run(Q(dir / "A.DAT") + " " + Q(dir / "A.PNG") + " --width 400").exit_code, 0);
  // 0.01 inch lines: 0.4 pixels at 40 pixels an inch, so librsvg shades them faintly.
  const test::BoundedResult r = RunBounded(
      "rsvg-convert -w 400 -h 300 -o " + Q(dir / "SVG.PNG") + " " + Q(dir / "A.SVG"), 60);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const test::RgbPicture ours = test::DecodeRgbPng(dir / "A.PNG");
  const test::RgbPicture svg = test::DecodeRgbPng(dir / "SVG.PNG");
  ASSERT_EQ(ours.width, 400);
  ASSERT_EQ(ours.height, 300);
  ASSERT_EQ(svg.width, ours.width);
  ASSERT_EQ(svg.height, ours.height);
  EXPECT_GT(test::LitPixels(ours), 600);
  EXPECT_EQ(test::PixelsApart(ours, svg), 0);
  // The pens' colours: pen 2 green, pen 5 magenta, where the first lines run.
  EXPECT_EQ(ours.pixels[static_cast<std::size_t>(299 - 40) * 400 + 200] & 0xFFFFFF, 0x00AA00u);
}

TEST_F(Dsconvert, ThePreviewAndTheVirtualPlottersPictureAgreeWithinOnePixel) {
  // A plot MAIN could write: two pens, a closed outline, a fan of short strokes.
  std::string plot = "SP1;PU200,300;PD9800,300,9800,7300,200,7300,200,300;SP2;";
  for (int i = 0; i < 30; ++i)
    plot += "PU5000,3800;PD" + std::to_string(5000 + static_cast<int>(4000 * std::cos(i * 0.21))) +
            "," + std::to_string(3800 + static_cast<int>(3000 * std::sin(i * 0.21))) + ";";
  plot += "PU;SP0;\r\n^\r\n";
  Put(dir / "FAN.PLT", plot);
  const std::string size = " --width 528 --height 350 --extent-x 10160 --extent-y 7620";
  ASSERT_EQ(
      Run(Q(dir / "FAN.PLT") + " " + Q(dir / "preview.png") + " --no-travel" + size).exit_code, 0);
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

  // MAIN reads the file on its I/O menu and plots it to the printer port, a file here.
  const fs::path plot = dir / "plot.plt";
  const std::string keys =
      "key R\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Space\ntype DWG\nkey Enter\nsnap read\n"
      "key P\ntype Y\nkey Enter\ntype N\nkey Enter\nkey Enter\ntype N\nkey Enter\nsnap plotted\n";
  const std::string dat = Slurp(dir / "data" / "DWG.DAT");
  const test::RunResult r = test::RunMain(
      test::ResumedBlock(2, {{"FRAMEW", 10}, {"FRAMEH", 7.5}}), keys,
      [&](const fs::path& data) { Put(data / "DWG.DAT", dat); }, {{"DS_LPT1", plot.string()}});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_TRUE(r.Has("plotted"));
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
