// Smoothing a whole drawing of 8-entry polylines (7 points and a break): the program's
// pass grows linearly with the list, the step-by-step transcription with polylines x
// list length. The largest size is 16,000 entries of 2,000 polylines.
#include <benchmark/benchmark.h>

#include <vector>

#include "faire/faire.h"
#include "shared/shared_block.h"
#include "support/faire_reference.h"

namespace {

constexpr int kKpts = 3;  // 16,000 entries grow to 28,000: LOOPI still holds every index

ds::SharedBlock Drawing(int entries) {
  ds::SharedBlock b;
  b.BRK = ds::kBrk;
  b.SNDLEN = 1;
  b.KPTS = kKpts;
  b.M = static_cast<ds::Single>(entries);
  b.ISTART = 1;
  b.IEND = b.M;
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
  state.counters["tones"] = tones / static_cast<double>(state.iterations());
}

void BM_SmoothRange(benchmark::State& state) {
  Smooth(state, [](ds::SharedBlock& b, const ds::ToneFn& t) { ds::SmoothRange(b, t); });
}
void BM_StepByStep(benchmark::State& state) {
  Smooth(state,
         [](ds::SharedBlock& b, const ds::ToneFn& t) { ds::faire_reference::SmoothRange(b, t); });
}

BENCHMARK(BM_SmoothRange)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Complexity(benchmark::oN);
BENCHMARK(BM_StepByStep)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Complexity(benchmark::oNSquared);

}  // namespace
