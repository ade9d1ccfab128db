// The scan's resolution as its file states it, on small files written by each format's own
// library (libpng's pHYs, libjpeg's JFIF density, libtiff's XResolution), and the scan
// tablet's choice between the file's, --dpi and none; its refusals of what it cannot read;
// and its window's picture on the dummy video driver.
#include "scan_image.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan_window.h"
#include "support/grey_png.h"

namespace vtablet {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 16;

class ScanFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ds_scan_image_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // unit: PNG_RESOLUTION_METER or _UNKNOWN; 0 per metre writes no pHYs. Grey, or w × h
  // white with black lines three pixels wide at x = 300 and y = 100.
  std::string Png(const std::string& name, png_uint_32 per_metre, int unit, int w = kSide,
                  int h = kSide) {
    const std::string path = (dir_ / name).string();
    std::vector<png_byte> pixels(w * h, w == kSide ? 200 : 255);
    if (w > 301 && h > 101) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (std::abs(x - 300) <= 1 || std::abs(y - 100) <= 1) pixels[y * w + x] = 0;
    }
    EXPECT_TRUE(ds::test::WriteGreyPng(path, w, h, pixels, per_metre, unit));
    return path;
  }

  // unit: 0 none, 1 dots an inch, 2 dots a centimetre.
  std::string Jpeg(const std::string& name, int density, int unit) {
    const std::string path = (dir_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kSide, c.image_height = kSide, c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.density_unit = static_cast<UINT8>(unit);
    c.X_density = c.Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(kSide, 200);
    while (c.next_scanline < c.image_height) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
  }

  // unit: RESUNIT_INCH, RESUNIT_CENTIMETER or RESUNIT_NONE; 0 writes no resolution.
  std::string Tiff(const std::string& name, float resolution, uint16_t unit) {
    const std::string path = (dir_ / name).string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kSide);
    if (resolution > 0) {
      TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution);
      TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    std::vector<std::uint8_t> row(kSide, 200);
    for (int y = 0; y < kSide; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return path;
  }

  fs::path dir_;
};

TEST_F(ScanFiles, ResolutionAsTheFileStatesIt) {
  struct Case {
    std::string path;
    double dpi;
  };
  std::ofstream(dir_ / "text.png") << "not an image at all";
  const std::vector<Case> cases = {
      {Png("300.png", 11811, PNG_RESOLUTION_METER), 11811 * 0.0254},
      {Png("aspect.png", 11811, PNG_RESOLUTION_UNKNOWN), 0},  // a pixel's shape, no size
      {Png("none.png", 0, 0), 0},
      {Jpeg("600.jpg", 600, 1), 600},
      {Jpeg("cm.jpg", 118, 2), 118 * 2.54},
      {Jpeg("aspect.jpg", 1, 0), 0},
      {Tiff("400.tif", 400, RESUNIT_INCH), 400},
      {Tiff("cm.tif", 40, RESUNIT_CENTIMETER), 40 * 2.54},
      {Tiff("bare.tif", 72, RESUNIT_NONE), 0},
      {Tiff("none.tif", 0, RESUNIT_INCH), 0},
      {(dir_ / "text.png").string(), 0},
      {(dir_ / "missing.png").string(), 0},
  };
  for (const Case& k : cases) EXPECT_NEAR(FileDpi(k.path), k.dpi, 1e-3) << k.path;
}

TEST_F(ScanFiles, TheScanTakesTheFilesResolutionUnlessToldAndNoneAsThreeHundred) {
  struct Case {
    std::string path;
    double option;
    double dpi;
  };
  for (const Case& k :
       {Case{Tiff("400.tif", 400, RESUNIT_INCH), 0, 400},
        Case{Tiff("400b.tif", 400, RESUNIT_INCH), 150, 150}, Case{Png("none.png", 0, 0), 0, 300},
        Case{Jpeg("none.jpg", 1, 0), 96, 96}}) {
    Options o;
    o.image = k.path, o.dpi = k.option;
    const ScanTablet scan(o);
    ASSERT_EQ(scan.error(), "") << k.path;
    EXPECT_NEAR(scan.page().dpi, k.dpi, 1e-3) << k.path;
    EXPECT_EQ(scan.page().width_px, kSide);
  }
  Options o;
  o.image = (dir_ / "missing.png").string();
  EXPECT_EQ(ScanTablet(o).error().rfind("cannot read the image", 0), 0U);
  o.image = Png("ok.png", 0, 0);
  std::ofstream(dir_ / "bad.events") << "move 1 1\nwait 1\nclick 3 4\n";
  o.events = (dir_ / "bad.events").string();
  EXPECT_NE(ScanTablet(o).error().find("events line 3: no such event"), std::string::npos);
}

struct Rgb {
  int r, g, b;
};

// The window's picture at (x, y), read from the surface the software renderer draws on.
Rgb PixelAt(SDL_Window* window, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
  std::uint32_t value = 0;
  std::memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return {r, g, b};
}

// The page fitted, then zoomed out about the puck by the events file's wheel: the scan's line
// lies where the view puts it, the cross-hair on the puck, margins beside the page.
TEST_F(ScanFiles, TheWindowShowsTheScanWhereTheViewPutsIt) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::ofstream(dir_ / "zoom.events") << "move 150 225\nwheel -2\n";
  Options o;
  o.image = Png("lines.png", 0, 0, 600, 450), o.window = true;
  o.events = (dir_ / "zoom.events").string();
  ScanTablet scan(o);
  ASSERT_EQ(scan.error(), "");
  const std::atomic<bool> stop{false};
  Tablet tablet(o, {}, stop);
  ASSERT_TRUE(scan.Pass(tablet));
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  // Fitted: 702 / 450 = 1.56 window pixels an image pixel, the page centred across.
  const double fit = 702.0 / 450, left = (960 - 600 * fit) / 2;
  const double px = left + 150 * fit, py = 225 * fit;  // the puck, where the wheel turned
  const double zoom = fit / 1.25 / 1.25;
  const int line_x = static_cast<int>(std::lround(px + (300 - 150) * zoom));
  const int line_y = static_cast<int>(std::lround(py + (100 - 225) * zoom));
  const auto dark = [](Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; };
  const auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
  int dark_rows = 0;
  for (int y = 200; y < 560; y += 10) {
    bool near = false;
    for (int dx = -2; dx <= 2; ++dx) near = near || dark(PixelAt(window, line_x + dx, y));
    dark_rows += near ? 1 : 0;
    EXPECT_TRUE(white(PixelAt(window, line_x + 12, y))) << y;
  }
  EXPECT_EQ(dark_rows, 36);
  bool row_dark = false;
  for (int dy = -2; dy <= 2; ++dy) row_dark = row_dark || dark(PixelAt(window, 600, line_y + dy));
  EXPECT_TRUE(row_dark);
  // The cross-hair runs through the puck: red along its row, a gap at its centre.
  const Rgb on_row =
      PixelAt(window, static_cast<int>(std::lround(px)) + 40, static_cast<int>(std::lround(py)));
  EXPECT_GT(on_row.r, 180);
  EXPECT_LT(on_row.g, 80);
  EXPECT_TRUE(
      white(PixelAt(window, static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)))));
  // Zoomed out, the page's left edge (x = 0 at px - 150 zoom) has grey beyond it.
  const int edge = static_cast<int>(std::lround(px - 150 * zoom));
  ASSERT_GT(edge, 5);
  const Rgb margin = PixelAt(window, edge - 4, 400);
  EXPECT_FALSE(white(margin));
  EXPECT_FALSE(dark(margin));
  EXPECT_TRUE(white(PixelAt(window, edge + 4, 400)));
}

}  // namespace
}  // namespace vtablet
