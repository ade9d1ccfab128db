// The character generator's glyphs for code page 437: one byte a row, high bit leftmost.
// Generated at build time from the system's console fonts.
#pragma once

#include <array>
#include <cstdint>

namespace ds::platform {

extern const std::array<std::uint8_t, 256 * 8> kFont8x8;
extern const std::array<std::uint8_t, 256 * 14> kFont8x14;

}  // namespace ds::platform
