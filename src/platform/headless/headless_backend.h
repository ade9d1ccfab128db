// The machine without a window: a virtual clock, input from the key script, no sound.
// The same script gives the same run, byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/machine.h"

namespace ds::platform {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(std::vector<ScriptItem> items = {});

  // One script item per call, and one clock tick; with the script used up, the final dump
  // and PowerOff{0}.
  void Idle(Machine& m) override;
  // Nothing: a person does not act on a screen they have not seen yet.
  void Poll(Machine&) override {}
  std::uint64_t Ticks() override { return clock_ / kClockPerTick; }
  void Elapse(double seconds) override;
  bool headless() const override { return true; }

  std::size_t items_left() const { return items_.size() - next_; }

  // The timer's input clock: a tick is 65536 of its periods, so time stays exact.
  static constexpr std::uint64_t kClockPerTick = 65536;
  static constexpr double kClockHz = 1193182.0;

 private:
  std::vector<ScriptItem> items_;
  std::size_t next_ = 0;
  std::uint64_t clock_ = 0;
  int idles_with_keys_ = 0;
};

// The backend Settings::keys describes (an empty path: no items at all).
std::unique_ptr<Backend> MakeHeadlessBackend(const Settings& settings);

}  // namespace ds::platform
