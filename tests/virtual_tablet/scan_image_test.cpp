// The scan's resolution as its file states it, on small files written by each format's own
// library (libpng's pHYs, libjpeg's JFIF density, libtiff's XResolution), and the scan
// tablet's choice between the file's, --dpi and none; its refusals of what it cannot read.
#include "scan_image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan_window.h"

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

  // unit: PNG_RESOLUTION_METER or _UNKNOWN; 0 per metre writes no pHYs.
  std::string Png(const std::string& name, png_uint_32 per_metre, int unit) {
    const std::string path = (dir_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (per_metre > 0) png_set_pHYs(png, info, per_metre, per_metre, unit);
    std::vector<png_byte> pixels(kSide * kSide, 200);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y) rows[y] = &pixels[y * kSide];
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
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

}  // namespace
}  // namespace vtablet
