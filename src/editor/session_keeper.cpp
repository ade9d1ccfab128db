#include "editor/session_keeper.h"

#include <exception>
#include <utility>
#include <vector>

#include "shared/block_file.h"

namespace ds {

SessionKeeper::SessionKeeper(platform::Machine& m, SharedBlock& b) : m_(m), b_(b) {
  m_.SetIdleHook([this] { OnIdle(); });
}

SessionKeeper::~SessionKeeper() {
  m_.SetIdleHook({});
  if (pending_) Write();
}

void SessionKeeper::AfterChange() {
  platform::Session& s = m_.session();
  if (!s.written && b_.M <= 0) return;
  std::vector<std::uint8_t> now;
  try {
    now = SerializeBlock(b_);
  } catch (const std::exception&) {
    return;  // a text too long for the block file: nothing the record could hold either
  }
  // Most loops start on the state already in the record: no second write and sync of it.
  if (s.written && !pending_ && now == state_) return;
  state_ = std::move(now);
  pending_ = true;
  if (!s.last_write || SecondPassed(*s.last_write, m_.Ticks())) Write();
}

void SessionKeeper::OnIdle() {
  const platform::Session& s = m_.session();
  if (pending_ && (!s.last_write || SecondPassed(*s.last_write, m_.Ticks()))) Write();
}

void SessionKeeper::Flush() {
  if (pending_) Write();
}

void SessionKeeper::End() {
  pending_ = false;
  m_.session().RemoveRecord();
  m_.session().written = false;
}

void SessionKeeper::Write() {
  platform::Session& s = m_.session();
  // A failed write (a full disk) is tried again a second later; the editor goes on.
  s.last_write = m_.Ticks();
  try {
    s.WriteRecord(state_);
  } catch (const std::exception&) {
    return;
  }
  s.written = true;
  pending_ = false;
}

}  // namespace ds
