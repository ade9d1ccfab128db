// A scanned drawing as TRACER's tablet, through the real programs: a 300-dpi image of a
// rectangle with its diagonal, made here with libpng (its resolution in the file's pHYs
// chunk), served by the virtual tablet from an events file of clicks at image pixels.
// Calibrated on two corners, the four corners taken as a line and the centre as a point,
// back in MAIN the drawing written with I/O W: the points are the rectangle's corners in
// user units within one image pixel, also when the scan lies turned by 2 degrees and the
// levelling step marks its bottom edge.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/grey_png.h"
#include "support/temp_folder.h"
#include "tracer/tracer_run.h"

namespace ds::test {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1500, kH = 1200;  // 5 x 4 inches at 300 dpi
constexpr double kDpi = 300;
constexpr double kPixel = 1 / kDpi;  // user units are inches of the drawing here

struct Px {
  double x, y;
};

// The drawing on the page, image pixels from the top-left: a 3 x 2.5 inch rectangle.
const Px kLL{300, 1050}, kLR{1200, 1050}, kUR{1200, 300}, kUL{300, 300};

// A point of the drawing with the paper turned `deg` anticlockwise about the page's centre.
Px Turned(Px p, double deg) {
  const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const double x = p.x - kW / 2.0, y = kH / 2.0 - p.y;  // y up
  return {c * x - s * y + kW / 2.0, kH / 2.0 - (s * x + c * y)};
}

double SegmentDistance(Px p, Px a, Px b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t =
      std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The scan: grey lines three pixels wide on white, as 8-bit grey with its resolution.
void WriteScan(const fs::path& path, double deg) {
  const Px c[] = {Turned(kLL, deg), Turned(kLR, deg), Turned(kUR, deg), Turned(kUL, deg)};
  const std::pair<Px, Px> lines[] = {
      {c[0], c[1]}, {c[1], c[2]}, {c[2], c[3]}, {c[3], c[0]}, {c[0], c[2]}};
  std::vector<png_byte> pixels(static_cast<std::size_t>(kW) * kH, 255);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (const auto& [a, b] : lines)
        if (SegmentDistance({x + 0.5, y + 0.5}, a, b) < 1.5) pixels[y * kW + x] = 30;
  ASSERT_TRUE(WriteGreyPng(path.string(), kW, kH, pixels,
                           static_cast<png_uint_32>(std::lround(kDpi / 0.0254))));
}

std::string Move(Px p) {
  std::ostringstream s;
  s.precision(10);
  s << "move " << p.x << " " << p.y << "\n";
  return s.str();
}

// The mouse as a person moves it: onto a point, still a moment, a click of `button`.
std::string Click(Px p, int button) {
  const std::string b = std::to_string(button);
  return Move(p) + "wait 4\ndown " + b + "\nwait 3\nup " + b + "\nwait 3\n";
}

// Levelling on two points of the bottom edge; the corners as TRACER asks for them, each
// held down until TRACER opens the port for the next step; the line and the point.
std::string Events(double deg) {
  std::string e;
  if (deg != 0) {
    e += "key level\n" + Move(Turned({400, 1050}, deg)) + "down 1\nup 1\n" +
         Move(Turned({1100, 1050}, deg)) + "down 1\nup 1\n";
  }
  e += Move(Turned(kLL, deg)) + "wait init\nwait 5\ndown 1\nwait init\nup 1\n";
  e += Move(Turned(kUR, deg)) + "wait 5\ndown 1\nwait init\nup 1\n";
  for (const Px p : {kLL, kLR, kUR, kUL}) e += Click(Turned(p, deg), 1);
  e += Click(Turned({750, 675}, deg), 2);
  return e;
}

// The corners typed as (0, 0) and (3, 2.5); the capture; Q; then I/O W of the whole set.
std::string Keys() {
  return kToTablet + Waits(12) + "snap lower\ntype 0\nkey Enter\ntype 0\nkey Enter\n" + Waits(12) +
         "type 3\nkey Enter\ntype 2.5\nkey Enter\n" + Waits(80) + kQuit +
         "snap main\nkey W\ntype Y\nkey Enter\nkey x\ntype SCAN\nkey Enter\ntype Y\nkey Enter\n"
         "snap written\n";
}

std::vector<std::pair<double, double>> Points(const fs::path& file) {
  std::vector<std::pair<double, double>> points;
  for (const std::string& line : Lines(Slurp(file))) {
    if (line == "END,END") break;
    double x = 0, y = 0;
    char comma = 0;
    std::istringstream in(line);
    if (in >> x >> comma >> y) points.emplace_back(x, y);
  }
  return points;
}

class ScanTablet : public ::testing::TestWithParam<double> {};

TEST_P(ScanTablet, PointsAreTheDrawnCornersWithinAPixel) {
  const double deg = GetParam();
  const fs::path dir = MakeTempFolder("ds_scan");
  WriteScan(dir / "scan.png", deg);
  std::ofstream(dir / "scan.events") << Events(deg);
  RunResult r;
  nlohmann::json log;
  {
    VirtualTablet t("", {"--format", "2", "--image", (dir / "scan.png").string(), "--events",
                         (dir / "scan.events").string()});
    ASSERT_FALSE(t.slave.empty());
    r = RunWith(Block(2, "0.001"), Keys(), t);
    log = t.Stop();
  }
  RemoveTempFolder(dir);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.At("main", 1, 67, 14), " MENU4 (I/O)  ");
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["inits"], 3);  // two corners and the loop
  const auto points = Points(r.data / "SCAN.DAT");
  ASSERT_EQ(points.size(), 6U) << Slurp(r.data / "SCAN.DAT");
  const std::vector<std::pair<double, double>> want = {{0, 0},   {3, 0},           {3, 2.5},
                                                       {0, 2.5}, {999990, 999990}, {1.5, 1.25}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(points[i].first, want[i].first, kPixel) << "point " << i + 1;
    EXPECT_NEAR(points[i].second, want[i].second, kPixel) << "point " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Scan, ScanTablet, ::testing::Values(0.0, 2.0), [](const auto& p) {
  return p.param == 0 ? std::string("Straight") : std::string("TurnedAndLevelled");
});

}  // namespace
}  // namespace ds::test
