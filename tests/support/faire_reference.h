// FAIRE's smoothing pass written out step by step as the program's design gives it, the
// tail of the list moved behind every polyline. Slow on purpose: the tests and the
// benchmark compare the program's linear pass against it.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "faire/faire.h"
#include "platform/runtime.h"
#include "shared/shared_block.h"

namespace ds::faire_reference {

// Rounds to the nearest whole subscript, halves going to the even one in the default rounding
// mode: 2.5 gives 2, 3.5 gives 4. The lists count from 1, so element 0 stays unused.
inline std::size_t Ix(Single v) { return static_cast<std::size_t>(std::lrint(v)); }
inline std::size_t Ix(long v) { return static_cast<std::size_t>(v); }

// Holds subscripts 1..1000 at first. PX has to stay the first member, as the other three are
// initialised as copies of it.
struct Work {
  std::vector<Single> PX = std::vector<Single>(1001), PY = PX, TX = PX, TY = PX;
};

// Reads the n points from the copies in PX and PY and writes the curve over b.X and b.Y from
// ISTART on. It needs at least 3 points: with 2 the loop below sets no slope, and the end formulas
// would use a stale one.
inline void Resample(SharedBlock& b, Work& w) {
  auto& PX = w.PX;
  auto& PY = w.PY;
  auto& TX = w.TX;
  auto& TY = w.TY;
  const Single n = b.IEND - b.ISTART + 1;
  for (long i = 2; i <= std::lrint(n - 1); ++i) {
    TX[Ix(i)] = (PX[Ix(i + 1)] - PX[Ix(i - 1)]) * 0.5f;
    TY[Ix(i)] = (PY[Ix(i + 1)] - PY[Ix(i - 1)]) * 0.5f;
  }
  // The end slopes build on their inner neighbours, so the loop above must run first. PX = 0, 1, 4
  // gives TX[2] = 2, then TX[1] = 2 * 1 - 2 = 0 and TX[3] = 2 * 3 - 2 = 4.
  TX[1] = 2 * (PX[2] - PX[1]) - TX[2];
  TX[Ix(n)] = 2 * (PX[Ix(n)] - PX[Ix(n - 1)]) - TX[Ix(n - 1)];
  TY[1] = 2 * (PY[2] - PY[1]) - TY[2];
  TY[Ix(n)] = 2 * (PY[Ix(n)] - PY[Ix(n - 1)]) - TY[Ix(n - 1)];
  int out = 1;
  for (long i = 1; i <= std::lrint(n - 1); ++i) {
    // Keep the brackets as they are: in floating point another grouping can change the last bits
    // of the result.
    const Single bY = (TY[Ix(i)] - PY[Ix(i + 1)]) + PY[Ix(i)];
    const Single aY = ((2 * (PY[Ix(i + 1)] - PY[Ix(i)])) - TY[Ix(i)]) - TY[Ix(i + 1)];
    const Single bX = (TX[Ix(i)] - PX[Ix(i + 1)]) + PX[Ix(i)];
    const Single aX = ((2 * (PX[Ix(i + 1)] - PX[Ix(i)])) - TX[Ix(i)]) - TX[Ix(i + 1)];
    const Single bound = b.KPTS;
    for (Single j = 1; j <= bound; j += 1) {
      // Runs from 0 to 1 over the segment: KPTS = 5 gives 0, .25, .5, .75, 1. KPTS must be above 1
      // for the division.
      const Single t = (j - 1) / (b.KPTS - 1);
      const Single x =
          (PX[Ix(i)] + (PX[Ix(i + 1)] - PX[Ix(i)]) * t) + ((1 - t) * (aX * t + bX)) * t;
      const Single y =
          (PY[Ix(i)] + (PY[Ix(i + 1)] - PY[Ix(i)]) * t) + ((1 - t) * (aY * t + bY)) * t;
      // A segment's last sample is the next one's first, so only the final segment keeps it. 3
      // points with KPTS = 5 give 4 + 5 = 9 entries.
      if (j != b.KPTS || static_cast<Single>(i) == n - 1) {
        const std::size_t k = Ix(static_cast<Single>(out - 1) + b.ISTART);
        b.X.at(k) = x;
        b.Y.at(k) = y;
        out = out + 1;
      }
    }
  }
}

// Returns newSep.
inline Single SmoothPolyline(SharedBlock& b, const ToneFn& tone, Work& w) {
  if (2 * b.SNDLEN != 0) tone(110, static_cast<double>(2 * b.SNDLEN));
  if (b.SNDLEN != 0) tone(90, b.SNDLEN);
  // for LOOPI = ISTART to IEND
  long j = 0;
  // The points are copied out first because Resample writes over the same slots. The loop counts
  // in the shared LOOPI, so its value is changed for other users of the block.
  b.LOOPI = rt::CInt(b.ISTART);
  const Integer copy_bound = rt::CInt(b.IEND);
  while (b.LOOPI <= copy_bound) {
    j = j + 1;
    if (Ix(j) >= w.PX.size()) {
      for (auto* a : {&w.PX, &w.PY, &w.TX, &w.TY}) a->resize(Ix(j) + 1);
    }
    w.PX[Ix(j)] = b.X.at(Ix(static_cast<long>(b.LOOPI)));
    w.PY[Ix(j)] = b.Y.at(Ix(static_cast<long>(b.LOOPI)));
    b.LOOPI = rt::AddInt(b.LOOPI, 1);
  }
  // The slot just behind the smoothed polyline, where its break entry goes. ISTART = 1, IEND = 3,
  // KPTS = 5 gives 2 * 4 + 1 + 1 = 10, after the 9 new entries.
  const Single newSep = (b.IEND - b.ISTART) * (b.KPTS - 1) + b.ISTART + 1;
  long src = std::lrint(b.M);
  // With M = 6 in that example M becomes 12, and the old entries 4..6 move to 10..12. For a
  // polyline that ends the list M is newSep - 1 and the loop moves nothing.
  b.M = b.M + (newSep - b.IEND) - 1;
  // for LOOPI = M to newSep step -1
  b.LOOPI = rt::CInt(b.M);
  const Integer move_bound = rt::CInt(newSep);
  // Goes from the top down, since the tail moves to higher slots and an upward copy would
  // overwrite entries not yet read.
  while (b.LOOPI >= move_bound) {
    b.X.at(Ix(static_cast<long>(b.LOOPI))) = b.X.at(Ix(src));
    b.Y.at(Ix(static_cast<long>(b.LOOPI))) = b.Y.at(Ix(src));
    src = src - 1;
    b.LOOPI = rt::SubInt(b.LOOPI, 1);
  }
  Resample(b, w);
  return newSep;
}

// Walks the polylines of ISTART..IEND, which are parted by entries with X >= BRK, and smooths
// those of 3 points or more. ISTART and IEND are rewritten on the way, so the caller's range is
// lost; done counts the original entries passed, against total.
inline void SmoothRange(SharedBlock& b, const ToneFn& tone) {
  Work w;
  const Single total = b.IEND - b.ISTART + 1;
  Single done = 0;
  Single segStart = 0;
  Single rangeEnd = 0;
  bool from_step2 = true;
  for (;;) {
    if (from_step2) {
      segStart = b.ISTART;
      rangeEnd = b.IEND;
    }
    const Single scan_bound = rangeEnd;
    for (Single i = segStart; i <= scan_bound; i += 1) {
      done = done + 1;
      if (b.X.at(Ix(i)) >= b.BRK) {
        b.IEND = i - 1;
        // The break is not counted yet; it is counted when the scan has skipped it.
        done = done - 1;
        break;
      }
    }
    if (b.IEND - 1 > b.ISTART) {
      const Single newSep = SmoothPolyline(b, tone, w);
      if (!(total - 1 > done)) break;
      b.ISTART = newSep;
      // Spans the total - done entries left, at their new place. With total = 7, done = 3 and
      // newSep = 10 the range is 10..13, starting on the break.
      b.IEND = b.ISTART - done + total - 1;
      from_step2 = true;
      continue;
    }
    if (!(total - 1 > done)) break;
    // Too short to smooth, or empty because the range began on a break: the points stay, and the
    // scan goes on behind the break at IEND + 1.
    segStart = b.IEND + 2;
    done = done + 1;
    b.ISTART = segStart;
    b.IEND = rangeEnd;
    from_step2 = false;
  }
  // Step 6, RESUMESEL = 1 and the hand-over, belongs to the program, not to the pass.
}

}  // namespace ds::faire_reference
