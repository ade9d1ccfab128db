// Blocks and tone recordings for the smoothing tests.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "faire/faire.h"
#include "shared/shared_block.h"

namespace ds::faire_test {

struct Entry {
  Single x = 0, y = 0;
};
inline constexpr Entry kPlainBreak{kBrk, kBrk};
inline Entry PenBreak(int pen, int line_type) {
  return {kBrk + static_cast<Single>(pen), kBrk + static_cast<Single>(line_type)};
}

// A block holding the list at 1..M, room for `room` more points behind it, and a
// recognisable filler everywhere else so that a stray write shows.
inline SharedBlock MakeBlock(const std::vector<Entry>& list, int istart, int iend, int kpts,
                             int room = 0, Single sndlen = 1) {
  SharedBlock b;
  b.BRK = kBrk;
  b.SNDLEN = sndlen;
  b.KPTS = static_cast<Single>(kpts);
  b.ISTART = static_cast<Single>(istart);
  b.IEND = static_cast<Single>(iend);
  b.M = static_cast<Single>(list.size());
  b.MAXPTS = static_cast<Single>(list.size() + static_cast<std::size_t>(room));
  b.LOOPI = -7;
  b.RESUMESEL = 3;
  b.X.assign(static_cast<std::size_t>(b.MAXPTS) + 8, -123.25f);
  b.Y.assign(b.X.size(), 456.5f);
  b.X[0] = b.Y[0] = kBrk;
  for (std::size_t i = 0; i < list.size(); ++i) {
    b.X[i + 1] = list[i].x;
    b.Y[i + 1] = list[i].y;
  }
  return b;
}

struct Tone {
  double freq_hz = 0;
  double len_ticks = 0;
  bool operator==(const Tone&) const = default;
};

struct ToneLog {
  std::vector<Tone> tones;
  ToneFn fn() {
    return [this](double f, double len) { tones.push_back({f, len}); };
  }
};

inline std::uint32_t Bits(Single v) { return std::bit_cast<std::uint32_t>(v); }

inline Entry At(const SharedBlock& b, int i) {
  return {b.X[static_cast<std::size_t>(i)], b.Y[static_cast<std::size_t>(i)]};
}

}  // namespace ds::faire_test
