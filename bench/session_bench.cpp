// The session record of a 32,000-point drawing: the change noted (the block encoded) and
// the record replaced atomically and durably in the data folder. Both happen between two
// waits for the user, so each must stay inside one display frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/session_keeper.h"
#include "platform/machine.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"

namespace {

constexpr int kPoints = 32000;

struct Session {
  ds::test::TempFolder folder{"ds-session-bench"};
  ds::platform::Machine machine{Settings()};
  ds::SharedBlock b;
  ds::test::ScriptedBackend* clock = nullptr;

  ds::platform::Settings Settings() {
    ds::platform::Settings s;
    s.drives['C'] = folder.path();
    return s;
  }
  Session() {
    auto backend = std::make_unique<ds::test::ScriptedBackend>();
    clock = backend.get();
    machine.SetBackend(std::move(backend));
    b.MAXPTS = kPoints + 8;
    b.DimensionPointList();
    for (int i = 1; i <= kPoints; ++i) {
      b.X[i] = static_cast<float>((i * 37) % 1000) / 100.0f;
      b.Y[i] = static_cast<float>((i * 53) % 750) / 100.0f;
    }
    b.M = kPoints;
  }
};

// A change a second after the last write: encoded and written at once.
void BM_SessionRecordWrite(benchmark::State& state) {
  Session s;
  ds::SessionKeeper keeper(s.machine, s.b);
  for (auto _ : state) {
    s.clock->ticks += 19;
    keeper.AfterChange();
    if (keeper.pending()) state.SkipWithError("the record was not written");
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SessionRecordWrite)->Unit(benchmark::kMillisecond);

// A change within the second: only encoded, the write waits (a burst of cursor work).
void BM_SessionRecordPending(benchmark::State& state) {
  Session s;
  ds::SessionKeeper keeper(s.machine, s.b);
  keeper.AfterChange();
  for (auto _ : state) {
    keeper.AfterChange();
    if (!keeper.pending()) state.SkipWithError("a change within the second was written");
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SessionRecordPending)->Unit(benchmark::kMillisecond);

}  // namespace
