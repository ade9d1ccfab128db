// A scan for the tests, written with libpng: 8-bit grey, `pixels` row by row from the top,
// its resolution in a pHYs chunk of `per_metre` in `unit` (no chunk when 0).
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace ds::test {

// False when the file cannot be made.
inline bool WriteGreyPng(const std::string& path, int w, int h, std::vector<png_byte>& pixels,
                         png_uint_32 per_metre, int unit = PNG_RESOLUTION_METER) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (per_metre > 0) png_set_pHYs(png, info, per_metre, per_metre, unit);
  std::vector<png_bytep> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = &pixels[static_cast<std::size_t>(y) * w];
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace ds::test
