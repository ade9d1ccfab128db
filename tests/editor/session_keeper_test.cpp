// The keeping of the session record on the machine's clock: a change is written at once
// when the last write is a second old, otherwise at the first wait after that second, so
// a burst of changes costs at most one write a second and nothing is older than a second.
#include "editor/session_keeper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bender/bender.h"
#include "shared/block_file.h"
#include "support/scripted_backend.h"
#include "support/temp_folder.h"

namespace ds {
namespace {

class SessionKeeperTest : public ::testing::Test {
 protected:
  SessionKeeperTest() : machine_(Settings()), block_(bender::NewBlock(bender::Config{})) {
    auto backend = std::make_unique<test::ScriptedBackend>();
    backend->keys_from_poll = 0;  // a wait with nothing typed only passes
    clock_ = backend.get();
    machine_.SetBackend(std::move(backend));
  }
  platform::Settings Settings() {
    platform::Settings s;
    s.drives['C'] = folder_.path();
    return s;
  }
  // The M of the record, or -1 without one.
  int RecordM() {
    if (!machine_.session().HasRecord()) return -1;
    return static_cast<int>(DeserializeBlock(machine_.session().ReadRecord()).M);
  }
  void At(std::uint64_t tick) { clock_->ticks = tick; }

  test::TempFolder folder_;
  platform::Machine machine_;
  test::ScriptedBackend* clock_ = nullptr;
  SharedBlock block_;
};

TEST_F(SessionKeeperTest, ABurstIsWrittenOnceASecondAndNothingIsLeftOlderThanASecond) {
  SessionKeeper keeper(machine_, block_);
  std::vector<std::uint64_t> writes;           // ticks at which the record changed
  std::vector<std::uint64_t> changed(400, 0);  // tick of the change that set M = index
  int seen = -1;
  for (std::uint64_t t = 0; t < 300; ++t) {
    At(t);
    if (t % 3 == 0 && t < 240) {  // a change every third tick, then quiet
      block_.M = static_cast<Single>(t / 3 + 1);
      changed[t / 3 + 1] = t;
      keeper.AfterChange();
    }
    machine_.Idle();  // the wait for the user after each tick's work
    const int m = RecordM();
    if (m != seen) {
      writes.push_back(t);
      seen = m;
    }
    ASSERT_GE(m, 1) << "the first change is written at once";
    // The newest change a second old or more is in the record.
    for (int k = static_cast<int>(block_.M); k >= 1; --k) {
      if (SessionKeeper::SecondPassed(changed[static_cast<std::size_t>(k)], t)) {
        ASSERT_GE(m, k) << "at tick " << t;
        break;
      }
    }
  }
  EXPECT_EQ(seen, 80) << "the last change is written once the burst is over";
  for (std::size_t i = 1; i < writes.size(); ++i)
    EXPECT_TRUE(SessionKeeper::SecondPassed(writes[i - 1], writes[i]))
        << "writes at ticks " << writes[i - 1] << " and " << writes[i];
  EXPECT_LE(writes.size(), 240 * 10 / 182 + 2);
}

TEST_F(SessionKeeperTest, FlushEndAndLeavingTheEditor) {
  struct Case {
    const char* name;
    void (*step)(SessionKeeper&);
    int record_m;  // after the step: the record's M, -1 none
  };
  const Case cases[] = {
      {"a hand-over writes the pending state at once", [](SessionKeeper& k) { k.Flush(); }, 2},
      {"MISC E removes the record", [](SessionKeeper& k) { k.End(); }, -1},
      {"left without a flush (a closed window)", [](SessionKeeper&) {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.session().RemoveRecord();
    machine_.session().written = false;
    machine_.session().last_write.reset();
    {
      SessionKeeper keeper(machine_, block_);
      At(100);
      block_.M = 1;
      keeper.AfterChange();
      ASSERT_EQ(RecordM(), 1);
      At(105);
      block_.M = 2;
      keeper.AfterChange();
      ASSERT_EQ(RecordM(), 1) << "within the second: not yet";
      c.step(keeper);
      if (c.record_m != 2) {
        EXPECT_EQ(RecordM(), c.record_m);
      }
    }
    EXPECT_EQ(RecordM(), c.record_m);
  }
}

TEST_F(SessionKeeperTest, AnEmptyDrawingIsNotRecordedUntilSomethingWasKept) {
  SessionKeeper keeper(machine_, block_);
  block_.M = 0;
  keeper.AfterChange();
  EXPECT_EQ(RecordM(), -1);
  block_.M = 3;
  keeper.AfterChange();
  EXPECT_EQ(RecordM(), 3);
  At(40);
  block_.M = 0;  // CLEAR: the empty drawing is now the state to bring back
  keeper.AfterChange();
  EXPECT_EQ(RecordM(), 0);
}

TEST_F(SessionKeeperTest, ALoopOnTheStateAlreadyKeptWritesNothing) {
  SessionKeeper keeper(machine_, block_);
  block_.M = 3;
  keeper.AfterChange();
  ASSERT_EQ(machine_.session().last_write, 0u);
  At(40);
  keeper.AfterChange();  // a command that changed nothing
  machine_.Idle();
  EXPECT_FALSE(keeper.pending());
  EXPECT_EQ(machine_.session().last_write, 0u) << "the same bytes are not written again";
  block_.M = 4;
  keeper.AfterChange();
  EXPECT_EQ(machine_.session().last_write, 40u);
  EXPECT_EQ(RecordM(), 4);
}

}  // namespace
}  // namespace ds
