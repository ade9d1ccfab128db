#include "platform/headless/headless_backend.h"

#include <cmath>
#include <utility>

namespace ds::platform {

namespace {

// A program that waits for something other than the keyboard while keys are still
// typed ahead would otherwise never see the next item.
constexpr int kIdlesBeforeTakingAnyway = 64;

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> items) : items_(std::move(items)) {}

void HeadlessBackend::Elapse(double seconds) {
  if (!(seconds > 0)) return;
  clock_ += static_cast<std::uint64_t>(std::llround(seconds * kClockHz));
}

void HeadlessBackend::Idle(Machine& m) {
  clock_ += kClockPerTick;
  Keyboard& kb = m.keyboard();
  if ((kb.HasKey() || kb.EventPending()) && ++idles_with_keys_ < kIdlesBeforeTakingAnyway) {
    return;  // the program has not read what was typed yet
  }
  idles_with_keys_ = 0;
  if (next_ >= items_.size()) {
    m.FinalDump(0);
    throw PowerOff{0};
  }
  const ScriptItem& item = items_[next_++];
  switch (item.kind) {
    case ScriptItem::Kind::kKey:
    case ScriptItem::Kind::kBurst:
      for (const Key& k : item.keys) kb.Push(k);
      break;
    case ScriptItem::Kind::kMouse:
      m.mouse().MoveTo(item.x, item.y);
      m.mouse().SetButtons(item.buttons);
      break;
    case ScriptItem::Kind::kMotion: m.mouse().AddMotion(item.x, item.y); break;
    case ScriptItem::Kind::kWait:
      clock_ += static_cast<std::uint64_t>(item.ticks) * kClockPerTick;
      break;
    case ScriptItem::Kind::kSnap: m.Dump(item.name); break;
  }
}

std::unique_ptr<Backend> MakeHeadlessBackend(const Settings& settings) {
  std::vector<ScriptItem> items;
  if (!settings.keys.empty()) items = LoadKeyScript(settings.keys);
  return std::make_unique<HeadlessBackend>(std::move(items));
}

}  // namespace ds::platform
