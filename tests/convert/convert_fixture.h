// A temporary folder per test, small DXF texts built from group pairs, and file helpers for
// the converter's tests.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace ds::test {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void Put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// DXF text from (group code, value) pairs.
inline std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs) {
  std::string s;
  for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// Entities section of a LINE on layer WALLS, a TEXT and a CIRCLE on DOORS.
inline std::string LineTextCircle() {
  return Dxf({{0, "SECTION"}, {2, "ENTITIES"},                                   //
              {0, "LINE"},    {8, "Walls"},    {10, "0"}, {20, "0"}, {30, "0"},  //
              {11, "10"},     {21, "5"},       {31, "0"},                        //
              {0, "TEXT"},    {8, "Walls"},    {10, "1"}, {20, "1"}, {40, "1"},  //
              {1, "HI"},                                                         //
              {0, "CIRCLE"},  {8, "Doors"},    {10, "5"}, {20, "2"}, {30, "0"},  //
              {40, "1"},      {0, "ENDSEC"},   {0, "EOF"}});
}

// An RGB picture decoded by cairo's own PNG reader, independent of how it was drawn.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  bool Lit(int x, int y) const {
    return (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] &
            0xFFFFFF) != 0;
  }
};

// A lit pixel at (x, y) or next to it.
inline bool LitNear(const RgbPicture& p, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && p.Lit(nx, ny)) return true;
    }
  return false;
}

// Pixels lit in one picture with no lit pixel within one pixel in the other (same sizes).
inline int PixelsApart(const RgbPicture& a, const RgbPicture& b) {
  int apart = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (a.Lit(x, y) && !LitNear(b, x, y)) ++apart;
      if (b.Lit(x, y) && !LitNear(a, x, y)) ++apart;
    }
  return apart;
}

inline int LitPixels(const RgbPicture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += p.Lit(x, y) ? 1 : 0;
  return n;
}

inline RgbPicture DecodeRgbPng(const std::vector<std::uint8_t>& png) {
  struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } src{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* in = static_cast<Source*>(closure);
        if (in->at + length > in->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, in->bytes->data() + in->at, length);
        in->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &src);
  RgbPicture p;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
        p.pixels.push_back(v);
      }
  }
  cairo_surface_destroy(s);
  return p;
}

inline RgbPicture DecodeRgbPng(const fs::path& file) {
  const std::string bytes = Slurp(file);
  return DecodeRgbPng(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

class ConvertDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempFolder(std::string("ds-convert-") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    if (!HasFailure()) RemoveTempFolder(dir);
  }
  fs::path dir;
};

}  // namespace ds::test
