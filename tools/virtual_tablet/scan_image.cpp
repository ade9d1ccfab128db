// libpng and libjpeg report errors by longjmp, so the functions that set the jump point
// hold nothing that needs destroying.
#include "scan_image.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace vtablet {

namespace {

constexpr double kCmPerInch = 2.54;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// PngDpi.
[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngIgnore(png_structp, png_const_charp) {}

double PngDpi(std::FILE* file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnore);
  if (png == nullptr) return 0;
  png_infop info = png_create_info_struct(png);
  // A libpng error in any later call comes back here with setjmp nonzero, so one branch frees the
  // structs for both a failed allocation and a failed read.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  double dpi = 0;
  // pHYs counts pixels per metre: 11811 × 2.54 / 100 gives 299.9994 dpi. A chunk with an unknown
  // unit gives only the pixel's shape, so the result stays 0.
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    dpi = x * kCmPerInch / 100;
  png_destroy_read_struct(&png, &info, nullptr);
  return dpi;
}

// The library's manager must stay the first member: JpegFail gets a pointer to it and casts that
// to the whole struct to find the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);  // NOLINT(cert-err52-cpp)
}
void JpegIgnore(j_common_ptr) {}

double JpegDpi(std::FILE* file) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegIgnore;
  // Set before the decompressor is created, because creation can already report an error. The
  // zeroed info lets the destroy call cope with a struct that was never set up.
  if (setjmp(err.jump)) {  // NOLINT(cert-err52-cpp)
    jpeg_destroy_decompress(&info);
    return 0;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  double dpi = 0;
  // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 per centimetre becomes 299.72
  // dpi. Unit 0 is only an aspect ratio and leaves 0.
  if (info.saw_JFIF_marker && info.X_density > 0) {
    if (info.density_unit == 1) dpi = info.X_density;
    if (info.density_unit == 2) dpi = info.X_density * kCmPerInch;
  }
  jpeg_destroy_decompress(&info);
  return dpi;
}

double TiffDpi(const std::string& path) {
  // These handlers are global to libtiff, so its messages stay off for the rest of the process as
  // well.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return 0;
  float x = 0;
  uint16_t unit = RESUNIT_INCH;
  double dpi = 0;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 1 && x > 0) {
    // A file without the unit tag gets the TIFF default, inches.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_INCH) dpi = x;
    if (unit == RESUNIT_CENTIMETER) dpi = x * kCmPerInch;
  }
  TIFFClose(tiff);
  return dpi;
}

}  // namespace

double FileDpi(const std::string& path) {
  unsigned char magic[4] = {};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    if (in.gcount() < 4) return 0;
  }
  // The two byte orders of a TIFF header. One of the four bytes is a zero, hence memcmp with a
  // length and not a string comparison.
  if (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0)
    return TiffDpi(path);
  // Owned here, outside the functions that longjmp, so the file is closed whichever way they come
  // back.
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) return 0;
  if (magic[0] == 0x89 && std::memcmp(magic + 1, "PNG", 3) == 0) return PngDpi(file.get());
  if (magic[0] == 0xff && magic[1] == 0xd8) return JpegDpi(file.get());
  return 0;
}

}  // namespace vtablet
