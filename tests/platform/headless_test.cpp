/*
 * Runs a Machine on the headless backend, where a key script replaces the user and a virtual clock
 * replaces time. Idle takes script items and advances the clock, Inkey reads what was typed, and
 * an Idle on a used-up script throws PowerOff. Pauses and tones move the same clock, and dumps
 * write the screen and the tone log into the output folder. Because nothing depends on real time,
 * exact tick counts and file contents can be compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/png.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, so tests that compare two files also have to check that
// they are not empty.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Headless : public ::testing::Test {
 protected:
  // The folder carries the test's name, so tests do not share output, and leftovers of an earlier
  // run are removed before the start.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("ds_headless_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The script is parsed here, before the first Idle, and the backend is handed to the machine,
  // which owns it from then on.
  std::unique_ptr<Machine> Make(const std::string& script, const fs::path& out) {
    Settings s;
    s.backend = Settings::Backend::kHeadless;
    s.out = out;
    s.drives['C'] = out / "c";
    auto m = std::make_unique<Machine>(s);
    m->SetBackend(std::make_unique<HeadlessBackend>(ParseKeyScript(script)));
    return m;
  }

  fs::path dir_;
};

TEST_F(Headless, EachIdleTakesOneItemAndOneTick) {
  auto m = Make("type ab\nkey Up x2\n", dir_);
  std::vector<std::string> got;
  // The script makes four items: a, b and Up twice. Up arrives as two characters, NUL and 72.
  // Reading the key in each round is necessary, because Idle adds none while one is waiting.
  for (int i = 0; i < 4; ++i) {
    m->Idle();
    EXPECT_EQ(m->Ticks(), static_cast<std::uint64_t>(i + 1));
    EXPECT_EQ(m->keyboard().waiting(), 1u);
    got.push_back(m->keyboard().Inkey());
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"a", "b", std::string{'\0', 72}, std::string{'\0', 72}}));
  EXPECT_THROW(m->Idle(), PowerOff);
}

TEST_F(Headless, PollNeverTakesAnItem) {
  auto m = Make("key A\n", dir_);
  for (int i = 0; i < 100; ++i) m->Poll();
  EXPECT_FALSE(m->keyboard().HasKey());
  EXPECT_EQ(m->Ticks(), 0u);
  m->Idle();
  EXPECT_EQ(m->keyboard().Inkey(), "A");
}

TEST_F(Headless, NoItemWhileTypedKeysWait) {
  auto m = Make("key A\nkey B\n", dir_);
  m->Idle();
  m->Idle();  // A not read yet: B waits
  EXPECT_EQ(m->keyboard().waiting(), 1u);
  EXPECT_EQ(m->keyboard().Inkey(), "A");
  m->Idle();
  EXPECT_EQ(m->keyboard().Inkey(), "B");
}

TEST_F(Headless, BurstIsTypedAheadAndReachesAnEscapeCheck) {
  auto m = Make("burst x Esc\n", dir_);
  // There is no second Idle in this test, so Esc has to arrive without one; as a separate key item
  // it would stay in the script.
  m->Idle();
  EXPECT_EQ(m->keyboard().Inkey(), "x");
  // Long work: it polls and looks for Escape.
  m->Poll();
  EXPECT_EQ(m->keyboard().Inkey(), "\x1b");
}

TEST_F(Headless, EventKeyFromTheScriptRunsItsHandlerInsideInkey) {
  auto m = Make("key F3\n", dir_);
  int menu = 0;
  m->keyboard().BindEventKey(3, [&] { menu = 3; });
  m->keyboard().SetEventKey(3, EventState::kOn);
  m->Idle();
  // Idle merely queues the key. The handler runs when Inkey meets it, and Inkey then returns an
  // empty string since the key is used up.
  EXPECT_EQ(menu, 0);
  EXPECT_EQ(m->keyboard().Inkey(), "");
  EXPECT_EQ(menu, 3);
}

TEST_F(Headless, MouseMotionAndWaitItems) {
  auto m = Make("mouse 100 50 1\nmotion 4 -2\nwait 18\n", dir_);
  m->Idle();
  // Function 3 of the mouse interrupt returns the buttons in bx and the position in cx and dx;
  // function 11, used below, returns the movement since it was last asked.
  MouseRegs r{3};
  m->mouse().Int33(r);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
  m->Idle();
  r = MouseRegs{11};
  m->mouse().Int33(r);
  EXPECT_EQ(r.cx, 4);
  EXPECT_EQ(r.dx, -2);
  m->Idle();
  // The mouse and motion items cost one tick each. The wait adds its 18 ticks to the one tick of
  // its own Idle, giving 19.
  EXPECT_EQ(m->Ticks(), 2u + 19u);
}

TEST_F(Headless, PausesAndTonesMoveTheVirtualClock) {
  auto m = Make("", dir_);
  m->Pause(1000);  // one second at 1 ms a unit
  EXPECT_EQ(m->Ticks(), 18u);
  m->Sound(440, 9);
  EXPECT_EQ(m->Ticks(), 27u);
  m->Play("L6MSO0A+P10L2C+");  // 1.533 s
  // The clock keeps fractions: 18.2 for the pause, 9 for the tone and 27.9 for the music add up to
  // 55.1. Cutting each step to whole ticks would give 54.
  EXPECT_EQ(m->Ticks(), 55u);
  m->Play("MBL1C");  // background music: PLAY returns at once
  EXPECT_EQ(m->Ticks(), 55u);
  m->Sound(100, 0);
  EXPECT_EQ(m->Ticks(), 55u);
  // The two Sound and two Play calls are logged, silent or in the background or not; the pause is
  // no entry.
  ASSERT_EQ(m->speaker().log().size(), 4u);
  EXPECT_EQ(m->speaker().log()[1].at_ticks, 27u);
}

TEST_F(Headless, SnapWritesPictureTextTonesAndCallsTheHook) {
  auto m = Make("snap one\n", dir_);
  std::vector<std::string> hooked;
  m->SetDumpHook([&](const fs::path& d, std::string_view name) {
    EXPECT_EQ(d, dir_);
    hooked.emplace_back(name);
  });
  m->screen().SetMode(9);
  m->screen().Locate(1, 1);
  m->screen().Print("HELLO");
  m->screen().Locate(3, 68);
  m->screen().Print(std::string("\x10") + "\xC4" + "\x01");
  m->Sound(680, 2);
  m->Play("L6MSO0A+P10L2C+");
  m->Idle();
  EXPECT_EQ(hooked, std::vector<std::string>{"one"});

  const std::string txt = ReadAll(dir_ / "one.txt");
  std::vector<std::string> rows;
  std::istringstream lines(txt);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "HELLO" + std::string(75, ' '));
  EXPECT_EQ(rows[1], std::string(80, ' '));
  // Column 68 leaves 67 blanks in front, and three glyphs and 10 blanks complete the 80. The
  // control codes 0x10 and 0x01 are drawn as signs here and do not act as controls.
  EXPECT_EQ(rows[2], std::string(67, ' ') + "►─☺" + std::string(10, ' '));

  // A line holds the starting tick, the tone and its length in ticks. The music starts at 2
  // because the tone before it lasted two ticks.
  EXPECT_EQ(ReadAll(dir_ / "one.tones"), "0 680 2\n2 L6MSO0A+P10L2C+ 27.917\n");
  const std::optional<Frame> png = ReadPng(dir_ / "one.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->height, 350);
}

// A long run's tones: the dump lists the latest kToneTail and counts the ones before.
TEST_F(Headless, ManyTonesKeepABoundedTailAndTheDumpCountsTheRest) {
  auto m = Make("", dir_);
  const std::size_t total = kToneTail + 2500;
  // Length 0 keeps the clock at 0, which is why the last dump line starts and ends with 0. The
  // changing pitch identifies the entry.
  for (std::size_t i = 0; i < total; ++i) m->Sound(static_cast<double>(100 + i % 900), 0);
  ASSERT_EQ(m->speaker().log().size(), kToneTail);
  EXPECT_EQ(m->speaker().dropped(), total - kToneTail);
  // With 2500 entries dropped, the oldest one kept has index 2500, so its pitch is 100 + 2500 %
  // 900 = 800.
  EXPECT_EQ(m->speaker().log().front().what, std::to_string(100 + (total - kToneTail) % 900));
  EXPECT_EQ(m->speaker().log().back().what, std::to_string(100 + (total - 1) % 900));
  m->Dump("long");
  std::istringstream lines(ReadAll(dir_ / "long.tones"));
  std::string first, last;
  std::size_t n = 0;
  // The first line goes to first and later ones overwrite last, so n ends as the header line plus
  // the kept tones.
  for (std::string line; std::getline(lines, line); ++n) (n == 0 ? first : last) = line;
  EXPECT_EQ(first, "# 2500 earlier tones not kept");
  EXPECT_EQ(n, kToneTail + 1);
  EXPECT_EQ(last, "0 " + std::to_string(100 + (total - 1) % 900) + " 0");
}

TEST_F(Headless, UsedUpScriptWritesTheFinalDumpOnceAndSwitchesOff) {
  auto m = Make("key A\n", dir_);
  m->Idle();
  // The key must be read, or the next Idle would hold back and not find the script used up.
  m->keyboard().Inkey();
  try {
    m->Idle();
    ADD_FAILURE() << "no power-off";
  } catch (const PowerOff& p) {
    EXPECT_EQ(p.exit_code, 0);
  }
  EXPECT_TRUE(fs::exists(dir_ / "final.txt"));
  fs::remove(dir_ / "final.txt");
  // With the file removed, a second final dump would create it again; its absence shows that the
  // dump happens once.
  m->FinalDump(0);
  EXPECT_FALSE(fs::exists(dir_ / "final.txt"));
}

TEST_F(Headless, TheSameScriptGivesTheSameBytes) {
  const std::string script = "type 12\nsnap a\nwait 3\nkey Esc\nsnap b\n";
  auto run = [&](const fs::path& out) {
    auto m = Make(script, out);
    m->screen().SetMode(10);
    try {
      for (;;) {
        m->Idle();
        const std::string k = m->keyboard().Inkey();
        m->screen().Print(k == "\x1b" ? "ESC" : k);
        // Radius and pitch depend on the tick count, so a clock that ran differently between the
        // runs would change the files.
        m->screen().Circle(100, 100, static_cast<int>(m->Ticks()) * 3 + 10);
        m->Sound(200 + 10 * static_cast<double>(m->Ticks()), 1);
      }
    } catch (const PowerOff&) {
    }
  };
  run(dir_ / "1");
  run(dir_ / "2");
  for (const char* f : {"a.png", "a.txt", "a.tones", "b.png", "b.txt", "b.tones", "final.png",
                        "final.txt", "final.tones"}) {
    const std::string one = ReadAll(dir_ / "1" / f);
    EXPECT_FALSE(one.empty()) << f;
    EXPECT_EQ(one, ReadAll(dir_ / "2" / f)) << f;
  }
  // Guards against an empty success: if drawing had no effect, both snapshots would be equal and
  // the comparison above would prove nothing.
  EXPECT_NE(ReadAll(dir_ / "1" / "a.png"), ReadAll(dir_ / "1" / "b.png"));
}

TEST_F(Headless, CreateReadsTheScriptBeforeTheProgramStarts) {
  // SetUp just removes the folder, so it has to be made before the script file can be written.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "bad.keys") << "key A\nwait soon\n";
  Settings s;
  s.backend = Settings::Backend::kHeadless;
  s.keys = dir_ / "bad.keys";
  s.out = dir_;
  try {
    Machine::Create(s);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    // The message must name the line of the bad item, here the second, as "soon" is no number.
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
}

TEST(Cp437, ControlAndHighCodes) {
  struct Case {
    int code;
    const char* utf8;
  };
  // Codes 1 to 31 have pictures of their own, while 0 is shown as a blank and 255 as a no-break
  // space.
  const Case cases[] = {{0, " "},   {1, "☺"},   {16, "►"},      {31, "▼"},  {32, " "},
                        {65, "A"},  {127, "⌂"}, {128, "Ç"},     {196, "─"}, {219, "█"},
                        {227, "π"}, {254, "■"}, {255, "\u00a0"}};
  for (const Case& c : cases)
    EXPECT_EQ(Cp437Utf8(static_cast<std::uint8_t>(c.code)), c.utf8) << c.code;
}

}  // namespace
}  // namespace ds::platform
