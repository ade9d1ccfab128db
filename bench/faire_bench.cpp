// Smoothing a whole drawing of 8-entry polylines (7 points and a break): the program's
// pass grows linearly with the list, the step-by-step transcription with polylines x
// list length. The largest size is 16,000 entries of 2,000 polylines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "faire/faire.h"
#include "paired.h"
#include "shared/shared_block.h"
#include "support/faire_reference.h"

namespace {

// Times SmoothRange against two other ways to the same curve: the step-by-step transcription, for
// how the time grows with the list, and FloorSmooth, for the cost above a bare loop. Drawing makes
// the input, with lists that count from 1 and room for the added points. The pass works in place
// and lengthens the list, so each run must start from a fresh copy of that input, restored outside
// the timing.
constexpr int kKpts = 3;  // 16,000 entries grow to 28,000: LOOPI still holds every index

ds::SharedBlock Drawing(int entries) {
  ds::SharedBlock b;
  b.BRK = ds::kBrk;
  b.SNDLEN = 1;
  b.KPTS = kKpts;
  b.M = static_cast<ds::Single>(entries);
  b.ISTART = 1;
  b.IEND = b.M;
  // Room for the longest result: each step between neighbouring entries can add kKpts - 2 points.
  // For 16,000 entries that is 16,000 + 15,999 = 31,999, more than the 28,000 used, as steps to
  // and from a break add none.
  b.MAXPTS = b.M + (b.IEND - b.ISTART) * (kKpts - 2);
  b.X.assign(static_cast<std::size_t>(b.MAXPTS) + 8, 0);
  b.Y = b.X;
  for (int i = 1; i <= entries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (i % 8 == 0) {
      b.X[k] = b.Y[k] = ds::kBrk;
    } else {
      b.X[k] = static_cast<ds::Single>(i) * 0.5f;
      b.Y[k] = static_cast<ds::Single>((i * 37) % 101) * 0.25f;
    }
  }
  return b;
}

template <typename Pass>
void Smooth(benchmark::State& state, Pass pass) {
  const ds::SharedBlock start = Drawing(static_cast<int>(state.range(0)));
  ds::SharedBlock b = start;
  int tones = 0;
  const ds::ToneFn tone = [&tones](double, double) { ++tones; };
  for (auto _ : state) {
    state.PauseTiming();
    // M and IEND are put back with the lists, or the next pass would smooth an already smoothed
    // drawing.
    b.X = start.X;
    b.Y = start.Y;
    b.M = start.M;
    b.ISTART = start.ISTART;
    b.IEND = start.IEND;
    state.ResumeTiming();
    pass(b, tone);
    benchmark::DoNotOptimize(b.X.data());
  }
  state.SetComplexityN(state.range(0));
  // The count runs on over all iterations, so it is divided to give the tones of one pass.
  state.counters["tones"] = tones / static_cast<double>(state.iterations());
}

void BM_SmoothRange(benchmark::State& state) {
  Smooth(state, [](ds::SharedBlock& b, const ds::ToneFn& t) { ds::SmoothRange(b, t); });
}
void BM_StepByStep(benchmark::State& state) {
  Smooth(state,
         [](ds::SharedBlock& b, const ds::ToneFn& t) { ds::faire_reference::SmoothRange(b, t); });
}

// The floor: the same tangents and Hermite samples for every polyline of the drawing as
// a plain single loop, written straight into the output list. The tangents roll along
// the polyline, so nothing is allocated or cleared.
void FloorSmooth(const ds::SharedBlock& start, std::vector<float>& ox, std::vector<float>& oy) {
  const auto entries = static_cast<std::size_t>(start.M);
  const int kpts = static_cast<int>(start.KPTS);
  std::array<float, 64> ts{};
  // At least 2 samples are needed, as the parameter step divides by kpts - 1, and index kpts must
  // lie inside ts. For 3 samples the parameters are 0, 0.5 and 1.
  if (kpts < 2 || kpts >= static_cast<int>(ts.size())) return;
  for (int j = 1; j <= kpts; ++j)
    ts[static_cast<std::size_t>(j)] = static_cast<float>(j - 1) / static_cast<float>(kpts - 1);
  std::size_t out = 1;
  for (std::size_t first = 1; first <= entries;) {
    std::size_t last = first;
    while (last <= entries && start.X[last] < ds::kBrk) ++last;
    const std::size_t n = last - first;            // points of this polyline
    const float* px = start.X.data() + first - 1;  // px[1..n]
    const float* py = start.Y.data() + first - 1;
    // The tangent at point 2 is half the distance from point 1 to point 3, so three points are the
    // least that can be smoothed.
    if (n >= 3) {
      // t[i] for this segment's start, rolled to t[i + 1] for its end.
      float tx2 = (px[3] - px[1]) * 0.5f, ty2 = (py[3] - py[1]) * 0.5f;
      // The end tangents follow from their neighbour. In the first polyline y runs 9.25, 18.5,
      // 2.5, so t[2] is -3.375 and t[1] is 2 * 9.25 + 3.375 = 21.875.
      float txi = 2 * (px[2] - px[1]) - tx2, tyi = 2 * (py[2] - py[1]) - ty2;
      float txn = tx2, tyn = ty2;  // t[2]
      for (std::size_t i = 1; i < n; ++i) {
        if (i > 1) {
          txn = i + 1 < n ? (px[i + 2] - px[i]) * 0.5f : 2 * (px[n] - px[n - 1]) - txi;
          tyn = i + 1 < n ? (py[i + 2] - py[i]) * 0.5f : 2 * (py[n] - py[n - 1]) - tyi;
        }
        // With a and b the curve leaves point i along t[i] and reaches point i + 1 along t[i + 1].
        // The brackets fix the order of the float operations; another order may round differently
        // and fail the bit check in BM_SmoothVsFloor.
        const float by = (tyi - py[i + 1]) + py[i];
        const float ay = ((2 * (py[i + 1] - py[i])) - tyi) - tyn;
        const float bx = (txi - px[i + 1]) + px[i];
        const float ax = ((2 * (px[i + 1] - px[i])) - txi) - txn;
        // A segment's sample at t = 1 is the next one's at t = 0, so only the last segment writes
        // it. Seven points give 5 * 2 + 3 = 13.
        const int samples = i == n - 1 ? kpts : kpts - 1;
        for (int j = 1; j <= samples; ++j) {
          const float t = ts[static_cast<std::size_t>(j)];
          ox[out] = (px[i] + (px[i + 1] - px[i]) * t) + ((1 - t) * (ax * t + bx)) * t;
          oy[out] = (py[i] + (py[i + 1] - py[i]) * t) + ((1 - t) * (ay * t + by)) * t;
          ++out;
        }
        txi = txn, tyi = tyn;
      }
    } else {
      // One or two points are copied unchanged, and two breaks in a row (n = 0) copy nothing.
      for (std::size_t i = 1; i <= n; ++i, ++out) ox[out] = px[i], oy[out] = py[i];
    }
    // A list that ends without a break leaves last at entries + 1, where there is no entry to
    // copy.
    if (last <= entries) {
      ox[out] = start.X[last];
      oy[out] = start.Y[last];
      ++out;
    }
    first = last + 1;
  }
}

void BM_SmoothVsFloor(benchmark::State& state) {
  const ds::SharedBlock start = Drawing(16000);
  ds::SharedBlock b = start;
  std::vector<float> ox(b.X.size()), oy(b.Y.size());
  const ds::ToneFn tone = [](double, double) {};
  auto setup = [&] {
    std::copy(start.X.begin(), start.X.end(), b.X.begin());
    std::copy(start.Y.begin(), start.Y.end(), b.Y.begin());
    b.M = start.M;
    b.ISTART = start.ISTART;
    b.IEND = start.IEND;
  };
  auto program = [&] {
    ds::SmoothRange(b, tone);
    benchmark::DoNotOptimize(b.X.data());
  };
  auto floor = [&] {
    FloorSmooth(start, ox, oy);
    benchmark::DoNotOptimize(ox.data());
  };
  setup();
  program();
  floor();
  // M is now the smoothed length, so the added points are compared too.
  const auto m = static_cast<std::size_t>(b.M);
  for (std::size_t k = 1; k <= m; ++k) {
    if (std::bit_cast<std::uint32_t>(b.X[k]) != std::bit_cast<std::uint32_t>(ox[k]) ||
        std::bit_cast<std::uint32_t>(b.Y[k]) != std::bit_cast<std::uint32_t>(oy[k])) {
      state.SkipWithError("the floor does not give the program's list");
      return;
    }
  }
  ds::bench::Paired(state, setup, program, floor);
  ds::bench::Above(state, "the old list kept aside and two tones a polyline");
  state.counters["points_out"] = static_cast<double>(m);
}
BENCHMARK(BM_SmoothVsFloor)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK(BM_SmoothRange)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity(benchmark::oN);
// With N / 8 polylines, polylines times list length is N * N / 8, hence the fit to N squared.
BENCHMARK(BM_StepByStep)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Complexity(benchmark::oNSquared);

}  // namespace
