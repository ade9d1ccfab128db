/*
 * Checks the path of a key press through Keyboard: Push puts it in, and Inkey takes it out as
 * text, empty when nothing waits. Function keys may instead be trapped, in which case a bound
 * handler runs from Inkey or CheckEvents and the press never reaches the reader. What happens to a
 * press depends on the state given to SetEventKey, so the trap tests set that state before they
 * push. The first tests cover the text form of keys and the keypad directions, the last ones the
 * lock keys.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace ds::platform {
namespace {

TEST(KeyText, OrdinaryAndExtendedKeys) {
  struct Case {
    Key key;
    std::string text;
  };
  // The braces matter: they build two characters, a NUL and the scan code. With parentheses the
  // same values would mean zero copies of a character, an empty string.
  const Case cases[] = {
      {Key::Char('A'), "A"},
      {Key::Char('\r'), "\r"},
      {Key::Extended(Scan::kUp), std::string{'\0', 72}},
      {Key::Extended(Scan::kF1), std::string{'\0', 59}},
      {Key::Extended(Scan::kDel), std::string{'\0', 83}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.Text(), c.text);
}

TEST(KeypadDirection, EightArrowsStepAndOtherKeysStandStill) {
  struct Case {
    Scan scan;
    KeypadStep step;
  };
  // Y grows upwards, so Up is +1 and Down is -1.
  const Case cases[] = {
      {Scan::kHome, {-1, 1}}, {Scan::kUp, {0, 1}},    {Scan::kPgUp, {1, 1}},
      {Scan::kLeft, {-1, 0}}, {Scan::kRight, {1, 0}}, {Scan::kEnd, {-1, -1}},
      {Scan::kDown, {0, -1}}, {Scan::kPgDn, {1, -1}}, {Scan::kIns, {0, 0}},
      {Scan::kDel, {0, 0}},   {Scan::kF1, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeypadDirection(c.scan), c.step) << static_cast<int>(c.scan);
    EXPECT_EQ(KeypadDirection(Key::Extended(c.scan).Text()), c.step) << static_cast<int>(c.scan);
  }
  // The character whose code is a scan code's is not that key.
  EXPECT_EQ(KeypadDirection(std::string(1, static_cast<char>(Scan::kHome))), KeypadStep{});
  // H is character 72, the scan code of Up, but without a leading NUL the text is no extended key.
  EXPECT_EQ(KeypadDirection("GH"), KeypadStep{});
  EXPECT_EQ(KeypadDirection(""), KeypadStep{});
}

TEST(Inkey, EmptyBufferGivesEmptyTextAndKeysComeInOrder) {
  Keyboard kb;
  EXPECT_EQ(kb.Inkey(), "");
  kb.Push(Key::Char('x'));
  kb.Push(Key::Extended(Scan::kLeft));
  EXPECT_EQ(kb.waiting(), 2u);
  EXPECT_EQ(kb.Inkey(), "x");
  EXPECT_EQ(kb.Inkey(), std::string({'\0', 75}));
  EXPECT_EQ(kb.Inkey(), "");
  EXPECT_FALSE(kb.HasKey());
}

TEST(Inkey, FullBufferDropsFurtherKeys) {
  Keyboard kb;
  // Twenty letters, a to t, are pushed. The buffer keeps the first fifteen, a to o, so the newest
  // presses are lost and not the oldest.
  for (int i = 0; i < 20; ++i) kb.Push(Key::Char(static_cast<char>('a' + i)));
  EXPECT_EQ(kb.waiting(), Keyboard::kBufferKeys);
  std::string got;
  for (std::string k = kb.Inkey(); !k.empty(); k = kb.Inkey()) got += k;
  EXPECT_EQ(got, "abcdefghijklmno");
}

// Binds a handler to each of the keys 1 to 10 that records its number in calls, so a test can read
// which traps ran and in what order.
class EventKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 10; ++n) kb.BindEventKey(n, [this, n] { calls.push_back(n); });
  }
  // Gives the key for F1 to F10, whose scan codes run from 59 to 68: F(2) is 58 + 2 = 60.
  static Key F(int n) { return Key::Extended(static_cast<Scan>(58 + n)); }
  Keyboard kb;
  std::vector<int> calls;
};

TEST_F(EventKeys, OnTrapsThePressInsideInkeyAndRemovesTheKey) {
  kb.SetEventKey(2, EventState::kOn);
  kb.Push(F(2));
  // A press waiting for its trap does not count as a readable key.
  EXPECT_FALSE(kb.HasKey());
  EXPECT_TRUE(calls.empty());  // only between two steps of the caller
  EXPECT_EQ(kb.Inkey(), "");
  EXPECT_EQ(calls, std::vector<int>{2});
  EXPECT_EQ(kb.Inkey(), "");
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventKeys, TrapRunsBeforeTheKeysBehindIt) {
  kb.SetEventKey(3, EventState::kOn);
  kb.Push(F(3));
  kb.Push(Key::Char('q'));
  // One call does both: it runs the handler for F3, then returns the key behind it.
  EXPECT_EQ(kb.Inkey(), "q");
  EXPECT_EQ(calls, std::vector<int>{3});
}

TEST_F(EventKeys, OffLetsTheKeyThroughAsAnExtendedKey) {
  kb.SetEventKey(1, EventState::kOff);
  kb.Push(F(1));
  EXPECT_EQ(kb.Inkey(), std::string({'\0', 59}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventKeys, StopHoldsOnePressUntilOn) {
  kb.SetEventKey(4, EventState::kStopped);
  kb.Push(F(4));
  // The second press merges with the one already held, so the handler runs once after kOn, not
  // twice.
  kb.Push(F(4));
  kb.CheckEvents();
  EXPECT_EQ(kb.Inkey(), "");
  EXPECT_TRUE(calls.empty());
  kb.SetEventKey(4, EventState::kOn);
  kb.CheckEvents();
  EXPECT_EQ(calls, std::vector<int>{4});
}

TEST_F(EventKeys, OffDropsAHeldPress) {
  kb.SetEventKey(5, EventState::kStopped);
  kb.Push(F(5));
  // Passing through kOff is what discards the held press; going straight to kOn would run the
  // handler.
  kb.SetEventKey(5, EventState::kOff);
  kb.SetEventKey(5, EventState::kOn);
  kb.CheckEvents();
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventKeys, NoNestedTrapsAndPressesDuringAHandlerRunAfterIt) {
  Keyboard nested;
  std::vector<std::string> log;
  nested.BindEventKey(1, [&] {
    log.push_back("F1 in");
    // F6 is pressed while the F1 handler runs. Its trap must wait until that handler returns, yet
    // it still runs within the same CheckEvents call.
    nested.Push(F(6));
    nested.Inkey();  // a handler reading keys does not start another handler
    log.push_back("F1 out");
  });
  nested.BindEventKey(6, [&] { log.push_back("F6"); });
  nested.SetEventKey(1, EventState::kOn);
  nested.SetEventKey(6, EventState::kOn);
  nested.Push(F(1));
  nested.CheckEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"F1 in", "F1 out", "F6"}));
}

TEST_F(EventKeys, ErrorInAHandlerDoesNotLeaveTrapsBlocked) {
  Keyboard k;
  int runs = 0;
  k.BindEventKey(1, [&] {
    ++runs;
    throw RunError(ErrorCode::kFileNotFound);
  });
  k.SetEventKey(1, EventState::kOn);
  k.Push(F(1));
  EXPECT_THROW(k.CheckEvents(), RunError);
  // The second press shows that the exception released the block on traps; otherwise nothing would
  // be thrown and runs would stay at 1.
  k.Push(F(1));
  EXPECT_THROW(k.CheckEvents(), RunError);
  EXPECT_EQ(runs, 2);
}

TEST_F(EventKeys, ShiftedFunctionKeysAreNeverTrapped) {
  kb.SetEventKey(1, EventState::kOn);
  kb.Push(Key{0, 84});  // Shift+F1
  EXPECT_EQ(kb.Inkey(), std::string({'\0', 84}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventKeys, KeyNumbersOutsideOneToTenAreError5) {
  for (int n : {0, 11, -1}) {
    try {
      kb.SetEventKey(n, EventState::kOn);
      ADD_FAILURE() << n;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
}

TEST(CapsLock, TransformsLettersOnly) {
  struct Case {
    bool caps;
    char in;
    bool shifted;
    char out;
  };
  // The character comes in with Shift already applied. With Caps Lock on, the shifted flag decides
  // the case of a letter: A with Shift gives a, and z with Shift stays z instead of being flipped.
  const Case cases[] = {
      {false, 'a', false, 'a'}, {false, 'A', true, 'A'}, {true, 'a', false, 'A'},
      {true, 'A', true, 'a'},   {true, 'e', false, 'E'}, {true, '1', false, '1'},
      {true, '[', false, '['},  {true, 'z', true, 'z'},
  };
  for (const Case& c : cases) {
    Keyboard kb;
    kb.SetCapsLock(c.caps);
    kb.Push(Key::Char(c.in), c.shifted);
    EXPECT_EQ(kb.Inkey(), std::string(1, c.out)) << c.in << " caps " << c.caps;
  }
}

TEST(NumLock, IsKeptForTheBackends) {
  Keyboard kb;
  EXPECT_FALSE(kb.num_lock());
  kb.SetNumLock(true);
  EXPECT_TRUE(kb.num_lock());
}

}  // namespace
}  // namespace ds::platform
