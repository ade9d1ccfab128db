#include "editor/session_keeper.h"

#include <exception>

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
  try {
    state_ = SerializeBlock(b_);
  } catch (const std::exception&) {
    return;  // a text too long for the block file: nothing the record could hold either
  }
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
