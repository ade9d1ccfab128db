// Palette PNG files through libpng. libpng reports errors by longjmp, so the functions that
// set the jump point hold nothing that needs destroying.
#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace ds::platform {

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose. The
// result of fclose is dropped here, which is why WritePng flushes by hand before the file goes.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Failures come back as return values, so libpng's messages on stderr are not wanted.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped and libpng carries on, since this returns where Fail jumps.
void Ignore(png_structp, png_const_charp) {}

// Returns false when libpng gave up.
bool WriteRows(std::FILE* file, const Frame& frame, png_byte* const* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the first pass; a later libpng error jumps back here with 1 and shares the
  // cleanup of a failed allocation. Neither png nor info changes after this point, so both still
  // hold their values after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
               static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i] = png_color{frame.colours[i].r, frame.colours[i].g, frame.colours[i].b};
  }
  png_set_PLTE(png, info, palette, 16);
  // libpng keeps only the pointer, so the rows must stay alive until png_write_png has run. It
  // reads through them without changing them, which makes the cast sound.
  png_set_rows(png, info, const_cast<png_bytepp>(rows));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct Header {
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0;
  png_color palette[256] = {};
  int entries = 0;
};

// Reads the header and palette, then the rows into pixels (one byte a pixel) once sized.
bool ReadFile(std::FILE* file, Header& header, std::vector<std::uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &header.width, &header.height, &header.depth, &header.colour_type,
               nullptr, nullptr, nullptr);
  png_colorp plte = nullptr;
  // The size is bounded before the buffer is allocated, so a header can ask for at most 4096 x
  // 4096 bytes, 16 MiB.
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE || header.width == 0 || header.width > 4096 ||
      header.height == 0 || header.height > 4096 ||
      png_get_PLTE(png, info, &plte, &header.entries) == 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // plte points into memory owned by info, so the colours are copied out before the structs are
  // destroyed.
  for (int i = 0; i < header.entries && i < 256; ++i) header.palette[i] = plte[i];
  // Packed pixels of 1, 2 or 4 bits are spread to one byte each, so a row fills exactly width
  // bytes. This must be set before png_read_update_info.
  if (header.depth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  pixels.resize(static_cast<std::size_t>(header.width) * header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) {
    png_read_row(png, &pixels[static_cast<std::size_t>(y) * header.width], nullptr);
  }
  // Reads on to the end of the file, so one cut off after its last row still counts as a failure.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

void WritePng(const std::filesystem::path& path, const Frame& frame) {
  // The row pointers below rely on this match. The width is widened before multiplying, so the
  // product is not formed in int.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(frame.width) * frame.height) {
    throw std::runtime_error("WritePng: frame size does not match its pixels");
  }
  File file(std::fopen(path.string().c_str(), "wb"));
  if (!file) throw std::runtime_error("WritePng: cannot create " + path.string());
  std::vector<png_byte*> rows(static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[y] = const_cast<png_byte*>(&frame.pixels[static_cast<std::size_t>(y) * frame.width]);
  }
  if (!WriteRows(file.get(), frame, rows.data())) {
    throw std::runtime_error("WritePng: cannot write " + path.string());
  }
  // Data may still sit in the stdio buffer; the flush brings out a late error such as a full disk
  // while it can still be thrown.
  if (std::fflush(file.get()) != 0)
    throw std::runtime_error("WritePng: cannot write " + path.string());
}

std::optional<Frame> ReadPng(const std::filesystem::path& path) {
  File file(std::fopen(path.string().c_str(), "rb"));
  if (!file) return std::nullopt;
  auto header = std::make_unique<Header>();
  std::vector<std::uint8_t> pixels;
  if (!ReadFile(file.get(), *header, pixels)) return std::nullopt;
  Frame frame;
  frame.width = static_cast<int>(header->width);
  frame.height = static_cast<int>(header->height);
  frame.pixels = std::move(pixels);
  // A palette of fewer than 16 entries leaves the remaining colours as Frame sets them; entries
  // past 16 are not taken over.
  for (int i = 0; i < 16 && i < header->entries; ++i) {
    frame.colours[i] =
        Rgb{header->palette[i].red, header->palette[i].green, header->palette[i].blue};
  }
  return frame;
}

}  // namespace ds::platform
