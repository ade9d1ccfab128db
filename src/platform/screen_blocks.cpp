// GET/PUT block images: word 0 the width in bits of one plane row, word 1 the height, then
// for every row each plane's bytes (attribute bit 0 first), leftmost pixel in the high bit.
// Bytes pair into words low byte first, as they lie in the runtime's integer array.
#include <algorithm>

#include "platform/errors.h"
#include "platform/screen.h"

namespace ds::platform {

namespace {

// Packs a rectangle of the active page into an integer array and unpacks it again. ImageWords
// fixes the array's size: Get allocates by it and Put refuses a shorter array. Both walk one
// running byte index through rows, then planes, then bytes, so a change of order in one must be
// made in the other.
[[noreturn]] void Illegal(const char* what) {
  throw RunError(ErrorCode::kIllegalFunctionCall, what);
}

std::size_t RowBytes(int w) { return (static_cast<std::size_t>(w) + 7) / 8; }

std::uint8_t ByteAt(std::span<const std::int16_t> words, std::size_t i) {
  // The index skips the two header words; byte 3 is the high half of words[3].
  const auto w = static_cast<std::uint16_t>(words[2 + i / 2]);
  return static_cast<std::uint8_t>(i % 2 ? w >> 8 : w & 0xFF);
}

}  // namespace

std::size_t Screen::ImageWords(int w, int h) const {
  if (w <= 0 || h <= 0) return 2;
  const std::size_t bytes = RowBytes(w) * plane_count() * static_cast<std::size_t>(h);
  // An odd byte count takes a whole last word: 8 x 3 pixels in mode 2 are 3 bytes, so 2 + 2 words.
  return 2 + (bytes + 1) / 2;
}

std::vector<std::int16_t> Screen::Get(int x1, int y1, int x2, int y2) const {
  RequireGraphics();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= width() || y2 >= height()) Illegal("get outside the screen");
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  const int planes = plane_count();
  std::vector<std::int16_t> image(ImageWords(w, h), 0);
  image[0] = static_cast<std::int16_t>(w);
  image[1] = static_cast<std::int16_t>(h);
  std::size_t at = 0;
  const Page& page = active();
  for (int y = y1; y <= y2; ++y) {
    const std::uint8_t* row = &page.pixels[static_cast<std::size_t>(y) * 640];
    for (int p = 0; p < planes; ++p) {
      for (std::size_t b = 0; b < RowBytes(w); ++b, ++at) {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = x1 + static_cast<int>(b) * 8 + bit;
          // The test on x comes first, so padding bits stay 0 and no pixel right of the rectangle
          // is read.
          if (x <= x2 && ((row[x] >> p) & 1)) byte |= 0x80u >> bit;
        }
        auto& word = reinterpret_cast<std::uint16_t&>(image[2 + at / 2]);
        word = static_cast<std::uint16_t>(word | (at % 2 ? byte << 8 : byte));
      }
    }
  }
  return image;
}

void Screen::Put(int x, int y, std::span<const std::int16_t> image, PutAction action) {
  RequireGraphics();
  if (image.size() < 2) Illegal("put: no image");
  const int w = image[0];
  const int h = image[1];
  if (w <= 0 || h <= 0 || image.size() < ImageWords(w, h)) Illegal("put: bad image");
  // Put does not clip: an image partly outside the view is an error. Since the view lies on the
  // screen, this also limits w to the 640 entries of src.
  if (x < view_x1_ || y < view_y1_ || x + w - 1 > view_x2_ || y + h - 1 > view_y2_) {
    Illegal("put outside the view");
  }
  const int planes = plane_count();
  const std::uint8_t all = static_cast<std::uint8_t>(attributes() - 1);
  Page& page = active();
  std::size_t at = 0;
  for (int row = 0; row < h; ++row) {
    std::uint8_t* out = &page.pixels[static_cast<std::size_t>(y + row) * 640 + x];
    // Fresh for each row, because the planes below only set bits in it.
    std::array<std::uint8_t, 640> src{};
    for (int p = 0; p < planes; ++p) {
      for (std::size_t b = 0; b < RowBytes(w); ++b, ++at) {
        const std::uint8_t byte = ByteAt(image, at);
        for (int bit = 0; bit < 8; ++bit) {
          const std::size_t i = b * 8 + bit;
          if (i < static_cast<std::size_t>(w) && (byte & (0x80 >> bit))) src[i] |= 1 << p;
        }
      }
    }
    for (int i = 0; i < w; ++i) {
      switch (action) {
        case PutAction::kXor: out[i] ^= src[i]; break;
        case PutAction::kPset: out[i] = src[i]; break;
        // The mask drops the inverted bits beyond the mode: 5 becomes 10 with 16 attributes, and 1
        // becomes 0 with two.
        case PutAction::kPreset: out[i] = static_cast<std::uint8_t>(~src[i] & all); break;
        case PutAction::kAnd: out[i] &= src[i]; break;
        case PutAction::kOr: out[i] |= src[i]; break;
      }
    }
  }
  RestoreAdapter();
  Changed();
}

}  // namespace ds::platform
