// HPGL read as hp2xx reads it: small hand-written plots, each one form of an instruction,
// previewed by dsconvert's reader (the virtual plotter's interpreter) and by hp2xx. The
// pen-down length agrees within 0.5%, the page is the plot's extents as hp2xx finds them,
// and the pictures agree within one pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "convert_fixture.h"
#include "plot_preview.h"
#include "render.h"
#include "support/bounded_run.h"

namespace ds {
namespace {

namespace fs = std::filesystem;
using convert::Preview;
using convert::PreviewOptions;
using convert::PreviewStream;
using test::Put;
using test::RunBounded;
using test::Slurp;

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// One PE number: the sign in the lowest bit, base 32 digits (seven-bit form) or base 64
// (eight-bit form), the lowest first, the last one from the terminating range.
std::string Encoded(double v, bool seven, int fraction_bits = 0) {
  const long long n0 = std::llround(v * std::ldexp(1.0, fraction_bits));
  unsigned long long n = 2ULL * static_cast<unsigned long long>(std::llabs(n0)) + (n0 < 0 ? 1 : 0);
  const unsigned base = seven ? 32 : 64;
  std::string out;
  for (;;) {
    const auto d = static_cast<unsigned>(n % base);
    n /= base;
    if (n == 0) {
      out += static_cast<char>((seven ? 95 : 191) + d);
      return out;
    }
    out += static_cast<char>(63 + d);
  }
}

std::string Pairs(const std::vector<double>& v, bool seven, int fraction_bits = 0) {
  std::string s;
  for (double x : v) s += Encoded(x, seven, fraction_bits);
  return s;
}

// Line types on a polyline with a corner, each from a fresh pen-down.
std::string LineTypes(int from, int to) {
  std::string s = "IN;IP0,0,10000,10000;SP1;";
  for (int t = from; t <= to; ++t) {
    const int y = t * 1200;
    s += "LT" + std::to_string(t) + ",3;PU0," + std::to_string(y) + ";PD7000," + std::to_string(y) +
         ",7000," + std::to_string(y + 900) + ";PU;";
  }
  return s + "LT;";
}

struct Case {
  const char* name;
  std::string stream;
  bool picture = true;  // hp2xx's picture is ours within a pixel
  bool length = true;   // and so is its pen-down length
  // How far the page may lie from hp2xx's range, which takes in the ends of a dashed
  // line's gaps as well.
  double page_slack = 5;
};

class Hp2xx : public test::ConvertDir, public ::testing::WithParamInterface<Case> {};

// hp2xx's reading: its vector output at true size (the pen-down length) and its picture
// at 127 dots an inch, where a plotter unit of 1/40 mm is an eighth of a pixel.
struct Theirs {
  double down_units = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // its coordinate range
  test::RgbPicture picture;
  std::string log;
};

Theirs ReadWithHp2xx(const fs::path& plot, const fs::path& dir) {
  Theirs t;
  const fs::path vectors = dir / "hp2xx.hpgl", png = dir / "hp2xx.png", log = dir / "hp2xx.log";
  EXPECT_EQ(
      RunBounded("hp2xx -m hpgl -t -f " + Q(vectors) + " " + Q(plot) + " > " + Q(log) + " 2>&1", 60)
          .exit_code,
      0);
  t.log = Slurp(log);
  EXPECT_EQ(RunBounded("hp2xx -q -m png -t -d 127 -f " + Q(png) + " " + Q(plot), 60).exit_code, 0);
  t.picture = test::DecodeRgbPng(png);
  const std::regex range(
      R"(Coordinate range: \(([-0-9.e+]+), ([-0-9.e+]+)\) \.\.\. \(([-0-9.e+]+), ([-0-9.e+]+)\))");
  std::smatch m;
  if (std::regex_search(t.log, m, range)) {
    t.x0 = std::stod(m[1]), t.y0 = std::stod(m[2]), t.x1 = std::stod(m[3]), t.y1 = std::stod(m[4]);
  }
  // Its vectors, shifted to start at 0,0. A chord it draws twice over (it closes a circle
  // with one chord too many) is ink once.
  const std::string text = Slurp(vectors);
  const std::regex move(R"(P([UD])([-0-9.e+]+),([-0-9.e+]+))");
  double x = 0, y = 0;
  std::vector<std::array<long, 4>> seen;
  for (std::sregex_iterator it(text.begin(), text.end(), move), end; it != end; ++it) {
    const double nx = std::stod((*it)[2]), ny = std::stod((*it)[3]);
    if ((*it)[1] == "D") {
      const std::array<long, 4> key = {std::lround(x), std::lround(y), std::lround(nx),
                                       std::lround(ny)};
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
        t.down_units += std::hypot(nx - x, ny - y);
        seen.push_back(key);
      }
    }
    x = nx, y = ny;
  }
  return t;
}

TEST_P(Hp2xx, PenDownLengthPageAndPictureAgree) {
  const Case& c = GetParam();
  if (RunBounded("command -v hp2xx > /dev/null", 30).exit_code != 0)
    GTEST_SKIP() << "hp2xx is not installed";
  Put(dir / "IN.PLT", c.stream);
  const Theirs theirs = ReadWithHp2xx(dir / "IN.PLT", dir);
  // Everything in the plot is an instruction hp2xx carries out.
  EXPECT_NE(theirs.log.find("HPGL command(s) ignored: 0"), std::string::npos) << theirs.log;

  PreviewOptions o;
  o.travel = false;
  Preview ours = PreviewStream(c.stream, o);
  EXPECT_TRUE(ours.unknown.empty());
  if (c.length) {
    EXPECT_NEAR(ours.stats.down_units, theirs.down_units, theirs.down_units * 0.005);
  }
  // The page is the extents of what is drawn, negative coordinates and all.
  const convert::Rect& page = ours.figure.page;
  const double slack = c.page_slack;
  EXPECT_NEAR(page.x0, theirs.x0, slack);
  EXPECT_NEAR(page.y0, theirs.y0, slack);
  EXPECT_NEAR(page.x1, theirs.x1, slack);
  EXPECT_NEAR(page.y1, theirs.y1, slack);
  if (!c.picture) return;

  // hp2xx puts x0 on column 1 and y0 on row height - 2, eight units a pixel, and cuts a
  // coordinate down to its pixel. Ours is drawn on the same scale a pixel smaller each
  // way and half a pixel over (it rounds), so its pixel (c, r) is hp2xx's (c + 1, r + 1).
  const test::RgbPicture& hp = theirs.picture;
  ASSERT_GT(hp.width, 4);
  convert::RenderOptions r;
  r.width_px = hp.width - 1;
  r.height_px = hp.height - 1;
  const double x0 = theirs.x0 + 4, y0 = theirs.y0 - 4;
  ours.figure.page = {x0, y0, x0 + 8.0 * (r.width_px - 1), y0 + 8.0 * (r.height_px - 1)};
  r.show_travel = false;
  ours.figure.page = {theirs.x0, theirs.y0, theirs.x0 + 8.0 * (r.width_px - 1),
                      theirs.y0 + 8.0 * (r.height_px - 1)};
  const std::vector<std::uint8_t> png = convert::RenderPicture(ours.figure, r);
  Put(dir / "ours.png", std::string(png.begin(), png.end()));  // kept beside hp2xx's on failure
  const test::RgbPicture mine = test::DecodeRgbPng(png);
  const std::uint32_t paper = hp.pixels[0] & 0xFFFFFF;
  auto hp_lit = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < hp.width && y < hp.height &&
           (hp.pixels[static_cast<std::size_t>(y * hp.width + x)] & 0xFFFFFF) != paper;
  };
  auto near = [](auto lit, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (lit(x + dx, y + dy)) return true;
    return false;
  };
  auto mine_lit = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < mine.width && y < mine.height && mine.Lit(x, y);
  };
  int lit = 0, apart = 0;
  for (int y = 0; y < hp.height; ++y)
    for (int x = 0; x < hp.width; ++x) {
      if (mine_lit(x, y)) {
        ++lit;
        if (!near(hp_lit, x + 1, y + 1)) ++apart;
      }
      if (hp_lit(x, y) && !near(mine_lit, x - 1, y - 1)) ++apart;
    }
  EXPECT_GT(lit, 20);
  // Every pixel has the other's within one pixel, but for where two rasterisers step
  // a slanting line differently on the same geometry: at most one in a thousand.
  EXPECT_LE(apart, lit / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Hp2xx,
    ::testing::Values(
        Case{"ScaleAnisotropic",
             "IN;IP1000,1000,9000,6000;SC0,100,0,50;SP1;PA10,10;PD90,10,90,40,10,40,10,10;PU;"},
        Case{"ScaleIsotropicCentred",
             "IN;IP0,0,10000,6000;SC0,100,0,100,1;SP1;PA0,0;PD100,0,100,100,0,0;PU;"},
        Case{"ScaleIsotropicAnchored",
             "IN;IP0,0,10000,6000;SC0,100,0,100,1,100,0;SP1;PA0,0;PD100,0,100,100,0,0;PU;"},
        Case{"ScalePointFactor",
             "IN;IP500,500,9000,7000;SC0,2,0,3,2;SP1;PA100,100;"
             "PD500,100,500,300,100,100;PU;"},
        Case{"InputRelative",
             "IN;IP0,0,10160,7620;IR10,10,60,50;SC0,10,0,10;SP1;PA0,0;"
             "PD10,10,10,0;PU;"},
        Case{"EdgeRectangles", "IN;SP1;PA1000,1000;EA4000,3000;PR500,500;ER-2000,1000;PU;"},
        Case{"InputP1Only",
             "IN;IP0,0,8000,6000;IP2000,1000;SC0,10,0,10;SP1;PA0,0;PD10,10,10,0;PU;"},
        Case{"NegativeAbsoluteAndRelative",
             "IN;SP1;PU-3000,-2000;PD3000,-2000;PR0,4000,-6000,0;PA-3000,-2000;PU;"},
        Case{"CirclesAndArcs",
             "IN;SP2;PA5000,4000;CI2000;CI1000,10;PU8000,4000;PD;"
             "AA5000,4000,120;AR-1000,0,-90,3;PU;"},
        Case{"ChordTolerance", "IN;CT1;SP1;PA5000,5000;CI3000,100;CT0;CI1500,20;"},
        Case{"ScaledCircle",
             "IN;IP0,0,8000,8000;SC-10,10,-10,10;SP1;PA0,0;CI5;PA3,0;PD;"
             "AA0,0,90;PU;"},
        Case{"LineTypes", LineTypes(2, 6)},
        Case{"AdaptiveLineType", "IN;IP0,0,10000,10000;SP1;LT-2,10;PA0,0;PD10000,0,10000,3000;PU;",
             false},
        Case{"DashedArc", "IN;IP0,0,10000,10000;SP1;LT2,2;PA8000,5000;PD;AA5000,5000,270;PU;LT;",
             true, true, 150},
        Case{"EncodedSevenBit", "IN;SP1;PU0,0;PE7<=" + Pairs({500, 200}, true) +
                                    Pairs({1000, 0, 0, 500}, true) + "<" + Pairs({100, 100}, true) +
                                    Pairs({-300, 0, -1200, -1800}, true) + ";PU;"},
        Case{"EncodedEightBitScaled",
             "IN;IP0,0,10000,10000;SC0,100,0,100;SP1;PU10,10;PE:" + Encoded(2, false) +
                 Pairs({20, 0, 0, 30, -20, 0}, false) + "=" + Pairs({10, 10}, false) + ";PU;"},
        Case{"Window",
             "IN;IP0,0,10000,10000;IW2000,2000,6000,6000;SP1;PA0,0;"
             "PD10000,10000,10000,0,0,10000;PU;IW;PA0,7000;PD9000,7000;PU;"},
        Case{"Rotated90", "IN;RO90;IP0,0,10000,10000;SP1;PA0,0;PD3000,1500,3000,0;PU;"},
        Case{"Rotated180", "IN;RO180;SP1;PA0,0;PD3000,1500,3000,0;PU;"},
        Case{"Rotated270", "IN;RO270;SP1;PA0,0;PD3000,1500,3000,0;PU;"},
        Case{"DefaultsAfterDf",
             "IN;IP0,0,10000,10000;SC0,10,0,10;SP1;PA1,1;PD2,2;PU;LT2;DF;PA3000,3000;PD6000,3000;"
             "PU;"},
        Case{"LabelsWithSizeAndDirection",
             "IN;IP0,0,10160,7620;SP1;PA1000,1000;SI0.5,0.8;LBHILL\x03;DI0,1;PA5000,1000;LBTEE\x03;"
             "SR1,2;DI1,1;"
             "PA1000,5000;LBLIFT\x03;PU;",
             false, false, 60}),
    [](const auto& p) { return std::string(p.param.name); });

class OneInterpreter : public test::ConvertDir {};

// The virtual plotter and dsconvert read a stream with one interpreter: what the plotter
// reports it drew is what the preview counts, labels, dashes, arcs and encoded lines too.
TEST_F(OneInterpreter, TheVirtualPlotterDrawsWhatThePreviewCounts) {
  const std::string plot =
      "\x1b.I81;;17:\x1b.N;19:IN;IP0,0,10160,7620;SC0,100,0,75;SP1;"
      "PA10,10;SI0.3,0.5;LBDRAFT\x03;LT3,2;PD90,10,90,60;PU;LT;PA50,40;CI10;"
      "PE7<=" +
      Pairs({20, 20}, true) + Pairs({10, 0, 0, 10}, true) + ";PU;SP0;";
  Put(dir / "MIX.PLT", plot);
  const std::string bin = DS_BIN_DIR;
  ASSERT_EQ(RunBounded(bin + "/virtual_plotter --input " + Q(dir / "MIX.PLT") + " --report " +
                           Q(dir / "r.json"),
                       60)
                .exit_code,
            0);
  const nlohmann::json report = nlohmann::json::parse(Slurp(dir / "r.json"), nullptr, false);
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report["unknown"].empty()) << report["unknown"];
  double drawn = 0;
  for (const auto& s : report["strokes"])
    drawn += std::hypot(s[3].get<double>() - s[1].get<double>(),
                        s[4].get<double>() - s[2].get<double>());
  ASSERT_EQ(RunBounded(bin + "/dsconvert " + Q(dir / "MIX.PLT") + " " + Q(dir / "MIX.PNG") + " > " +
                           Q(dir / "stats.txt"),
                       60)
                .exit_code,
            0);
  const std::string stats = Slurp(dir / "stats.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(stats, m, std::regex(R"(pen-down length: (\d+) units)"))) << stats;
  EXPECT_NEAR(std::stod(m[1]), drawn, 0.5);
  EXPECT_GT(drawn, 10000);
  EXPECT_NE(stats.find("labels: 1\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("device-control sequences skipped: 2\n"), std::string::npos) << stats;
}

}  // namespace
}  // namespace ds
