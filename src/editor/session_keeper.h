// The drawing kept in the data folder while MAIN runs, so that a crash, a kill or a closed
// window loses at most a second of work (docs/recovery.md). The editor calls AfterChange at
// the one place every change ends: the start of the next cursor loop, after a command, a
// stored point or box, or a program's return. Writes are debounced on the machine's clock
// (at most one a second); a state not yet written goes out at the next wait for the user
// once the second is up, before a hand-over, and when the editor is left.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "shared/shared_block.h"

namespace ds {

class SessionKeeper {
 public:
  SessionKeeper(platform::Machine& m, SharedBlock& b);
  ~SessionKeeper();  // writes what is still pending
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // The block as it stands now is the state a recovery brings back. Before this session
  // has kept anything, an empty drawing is not worth a record.
  void AfterChange();
  // Writes a pending state now: a hand-over, after which another program owns the block
  // while the record still covers the session.
  void Flush();
  // The session ended in order (MISC E): the record goes.
  void End();
  bool pending() const { return pending_; }

  // One second of the clock: 18.2 ticks, compared in tenths so it stays exact.
  static bool SecondPassed(std::uint64_t from, std::uint64_t now) {
    return (now - from) * 10 >= 182;
  }

 private:
  void OnIdle();
  void Write();

  platform::Machine& m_;
  SharedBlock& b_;
  std::vector<std::uint8_t> state_;  // the block at the last change, as the record holds it
  bool pending_ = false;
};

}  // namespace ds
