// The same checks against the headless and the windowed machine (SDL's dummy drivers), so
// the two cannot drift apart in what the programs see.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// How a person's action reaches each machine; the program side is the same Idle().
class Driver {
 public:
  virtual ~Driver() = default;
  virtual Settings::Backend kind() const = 0;
  // A key press of the named key (a script key name) with the given SDL key code.
  virtual void Key(Machine& m, const char* name, SDL_Keycode sym) = 0;
  // Takes x and y in pixels of the 640 x 350 screen; bit 0 of buttons is the left button.
  virtual void Pointer(Machine& m, int x, int y, int buttons) = 0;
  // Idle() leaves with a PowerOff exception here, so a caller has to be ready to catch it.
  virtual void SwitchOff(Machine& m) = 0;
};

class HeadlessDriver : public Driver {
 public:
  Settings::Backend kind() const override { return Settings::Backend::kHeadless; }
  void Key(Machine& m, const char* name, SDL_Keycode) override {
    Run(m, std::string("key ") + name + "\n");
  }
  void Pointer(Machine& m, int x, int y, int buttons) override {
    Run(m, "mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons) +
               "\n");
  }
  // An empty script has nothing left to play, and the headless machine then ends the run.
  void SwitchOff(Machine& m) override { Run(m, ""); }

 private:
  // Each action gets a new backend with a script of its own, and one Idle() plays it. Nothing of
  // an earlier script can be left over.
  static void Run(Machine& m, const std::string& script) {
    m.SetBackend(std::make_unique<HeadlessBackend>(ParseKeyScript(script)));
    m.Idle();
  }
};

// Puts real SDL events into SDL's queue and lets Idle() fetch them, so the translation from SDL to
// PC input is tested too.
class WindowDriver : public Driver {
 public:
  Settings::Backend kind() const override { return Settings::Backend::kWindow; }
  void Key(Machine& m, const char*, SDL_Keycode sym) override {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = KMOD_NONE;
    SDL_PushEvent(&e);
    m.Idle();
  }
  void Pointer(Machine& m, int x, int y, int buttons) override {
    // The window is 640 x 480 (scale 1) and the 350 lines fill its 4:3 area.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    // Screen row 175 becomes (175 * 480 + 240) / 350 = 240, the middle of the window, and the
    // machine has to turn that back into 175.
    e.motion.y = (y * 480 + 240) / 350;
    SDL_PushEvent(&e);
    if (buttons & 1) {
      SDL_Event b{};
      b.type = SDL_MOUSEBUTTONDOWN;
      b.button.button = SDL_BUTTON_LEFT;
      SDL_PushEvent(&b);
    }
    m.Idle();
  }
  void SwitchOff(Machine& m) override {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    m.Idle();
  }
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Conformance : public ::testing::TestWithParam<const char*> {
 protected:
  // The dummy drivers are chosen before Machine::Create, since SDL reads these variables when it
  // starts its video and audio.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (std::string(GetParam()) == "headless") {
      driver_ = std::make_unique<HeadlessDriver>();
    } else {
      driver_ = std::make_unique<WindowDriver>();
    }
    dir_ = fs::path(::testing::TempDir()) /
           ("ds_conf_" + std::string(GetParam()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A parameterised test name contains a slash, as in DumpShowsTheTextScreen/0, which would make
    // a nested folder. The full path is therefore cut to its last part, cleaned and joined to the
    // parent again; filename() alone would give just "0" if the slash had split it.
    std::string name = dir_.filename().string();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = dir_.parent_path() / name;
    fs::remove_all(dir_);
    Settings s;
    s.backend = driver_->kind();
    s.out = dir_;
    s.drives['C'] = dir_ / "c";
    s.window_scale = 1;
    m_ = Machine::Create(s);
    m_->screen().SetMode(9);
  }
  void TearDown() override {
    // The machine goes before its folders are removed, so it no longer uses them.
    m_.reset();
    fs::remove_all(dir_);
  }
  std::unique_ptr<Driver> driver_;
  std::unique_ptr<Machine> m_;
  fs::path dir_;
};

TEST_P(Conformance, HostKeysArriveAsPcCodes) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    std::string text;
  };
  // Keys without a character arrive as a NUL followed by the scan code. The brace form builds both
  // characters; a plain literal would end at the NUL.
  const Case cases[] = {{"Up", SDLK_UP, std::string{'\0', 72}},
                        {"F10", SDLK_F10, std::string{'\0', 68}},
                        {"Enter", SDLK_RETURN, "\r"},
                        {"Esc", SDLK_ESCAPE, "\x1b"},
                        {"e", SDLK_e, "e"}};
  for (const Case& c : cases) {
    driver_->Key(*m_, c.name, c.sym);
    EXPECT_EQ(m_->keyboard().Inkey(), c.text) << c.name;
    // The second call must come back empty: one press is delivered once.
    EXPECT_EQ(m_->keyboard().Inkey(), "") << c.name;
  }
  // Caps Lock is the state of the emulated keyboard, so the same "e" from the host now reads as
  // "E".
  m_->keyboard().SetCapsLock(true);
  driver_->Key(*m_, "e", SDLK_e);
  EXPECT_EQ(m_->keyboard().Inkey(), "E");
}

TEST_P(Conformance, FunctionKeyTrapRunsInsideInkey) {
  int runs = 0;
  m_->keyboard().BindEventKey(2, [&] { ++runs; });
  m_->keyboard().SetEventKey(2, EventState::kOn);
  driver_->Key(*m_, "F2", SDLK_F2);
  // Idle() only queues the key. The handler runs when the program next asks for input, and the key
  // itself is swallowed.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(m_->keyboard().Inkey(), "");
  EXPECT_EQ(runs, 1);
}

TEST_P(Conformance, PointerInScreenPixels) {
  MouseRegs r{0};
  // Function 0 resets the mouse and must come before the movement, because a reset also moves the
  // pointer. Function 3 then reads the buttons into bx and the position into cx and dx.
  m_->mouse().Int33(r);
  driver_->Pointer(*m_, 100, 175, 1);
  r = MouseRegs{3};
  m_->mouse().Int33(r);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 175);
}

TEST_P(Conformance, PollDoesNotWaitOrTakeInput) {
  for (int i = 0; i < 50; ++i) m_->Poll();
  EXPECT_FALSE(m_->keyboard().HasKey());
}

TEST_P(Conformance, PausesAndTonesLetTimePass) {
  std::uint64_t t0 = m_->Ticks();
  m_->Pause(120);  // 120 ms: two ticks and a bit
  EXPECT_GE(m_->Ticks() - t0, 2u);
  t0 = m_->Ticks();
  m_->Sound(440, 2.1);
  EXPECT_GE(m_->Ticks() - t0, 2u);
  ASSERT_EQ(m_->speaker().log().size(), 1u);
  // The log keeps the time at which the tone began, not when it ended.
  EXPECT_EQ(m_->speaker().log()[0].at_ticks, t0);
  EXPECT_EQ(m_->speaker().log()[0].what, "440");
  EXPECT_THROW(m_->Sound(20, 1), RunError);
}

TEST_P(Conformance, DumpShowsTheTextScreen) {
  m_->screen().Locate(12, 30);
  m_->screen().Print("A L L   D O N E");
  m_->Dump("done");
  const std::string txt = ReadAll(dir_ / "done.txt");
  std::istringstream lines(txt);
  std::string row;
  for (int i = 0; i < 12; ++i) std::getline(lines, row);
  // Locate counts from 1, so column 30 leaves 29 blanks. With 15 characters of text and 36 blanks
  // the row has its full 80 columns.
  EXPECT_EQ(row, std::string(29, ' ') + "A L L   D O N E" + std::string(36, ' '));
  EXPECT_TRUE(fs::exists(dir_ / "done.png"));
  EXPECT_TRUE(fs::exists(dir_ / "done.tones"));
}

TEST_P(Conformance, SwitchingOffEndsWithExitCode0) {
  try {
    driver_->SwitchOff(*m_);
    ADD_FAILURE() << "still running";
  } catch (const PowerOff& p) {
    EXPECT_EQ(p.exit_code, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Conformance, ::testing::Values("headless", "window"));

// SDL refuses a driver name it does not know, and Create must pass that on as an exception whose
// text starts with "no display: ". The dummy driver is set again at the end for tests that follow
// in the same process.
TEST(WindowBackend, NoDisplayIsAClearError) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  Settings s;
  s.backend = Settings::Backend::kWindow;
  s.drives['C'] = fs::path(::testing::TempDir()) / "ds_nodisplay";
  try {
    Machine::Create(s);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("no display: ", 0), 0u) << e.what();
  }
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace ds::platform
