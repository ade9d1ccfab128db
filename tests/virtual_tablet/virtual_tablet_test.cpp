// The virtual tablet: its window as the puck, with button events pushed into SDL (dummy
// video driver) while the tablet serves its pty and the records read back from the pty as
// TRACER would read them (every press, however short, reaches the line with its button);
// and the settings it prints for BENDER.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bender/bender.h"
#include "pty.h"
#include "tablet_device.h"

namespace {

using namespace std::chrono_literals;

struct Reading {
  long x = 0, y = 0;
  int button = 0;
};

// The tablet with its window, served on a thread of its own (the window's events are
// taken on the thread that made it), until the fixture ends.
class WindowTablet {
 public:
  WindowTablet() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    o_.window = true;
    fd_ = vline::OpenPty("", "virtual_tablet_test", slave_);
    server_ = std::thread([this] {
      vtablet::Tablet tablet(o_, {}, stop_);
      vtablet::TabletWindow window(o_);
      window_ok_ = window.ok();
      if (window_ok_)
        vtablet::Serve(
            o_, tablet, fd_, slave_, [&window](vtablet::Tablet& t) { return window.Pump(t); },
            stop_);
      served_ = true;
    });
  }
  ~WindowTablet() {
    stop_ = true;
    server_.join();
  }
  WindowTablet(const WindowTablet&) = delete;
  WindowTablet& operator=(const WindowTablet&) = delete;

  // The next record on the line, or false when none came by the deadline.
  bool Next(Reading& r, vtablet::Clock::time_point deadline) {
    while (vtablet::Clock::now() < deadline && !served_) {
      const auto cr = pending_.find("\r\n");
      if (cr != std::string::npos) {
        std::istringstream fields(pending_.substr(0, cr));
        pending_.erase(0, cr + 2);
        char comma = 0;
        fields >> r.x >> comma >> r.y >> comma >> r.button;
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - vtablet::Clock::now());
      pollfd p{slave_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max(left, 1ms).count())) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(slave_, buf, sizeof buf);
      if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
    }
    return false;
  }

  void Push(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x, e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void PushFocus() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_ENTER;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  bool window_ok() const { return window_ok_; }
  // Counts of a pixel position at the tablet's scale, y up from the window's foot.
  long CountsX(int px) const { return std::lround(px / double(o_.pixels_per_inch) / o_.scale); }
  long CountsY(int py) const {
    const int h = static_cast<int>(o_.height_in * o_.pixels_per_inch);
    return std::lround((h - py) / double(o_.pixels_per_inch) / o_.scale);
  }

 private:
  vtablet::Options o_;
  int fd_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false}, served_{false}, window_ok_{false};
  std::thread server_;
  std::string pending_;
};

struct PressCase {
  const char* name;
  Uint8 sdl_button;
  int button;  // the tablet's button number
  std::chrono::milliseconds held;
  int clicks;
  bool focus;  // the click gives the window the focus, with no motion before it
};

class WindowPresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(WindowPresses, EveryPressAndReleaseReachesTheLine) {
  const PressCase& k = GetParam();
  WindowTablet t;
  Reading r;
  // The first record says the window is up and its events are taken.
  ASSERT_TRUE(t.Next(r, vtablet::Clock::now() + 5s)) << "no record from the tablet";
  ASSERT_TRUE(t.window_ok());
  const int px = 137, py = 211;
  if (k.focus) t.PushFocus();
  for (int c = 0; c < k.clicks; ++c) {
    t.Push(SDL_MOUSEBUTTONDOWN, k.sdl_button, px, py);
    std::this_thread::sleep_for(k.held);
    t.Push(SDL_MOUSEBUTTONUP, k.sdl_button, px, py);
    std::this_thread::sleep_for(1ms);
  }
  // Each press is a run of records with its button at the click, each release a record
  // without a button after it.
  int presses = 0, releases = 0;
  bool down = false;
  const auto deadline = vtablet::Clock::now() + 5s;
  while (releases < k.clicks && t.Next(r, deadline)) {
    if (r.button == k.button) {
      EXPECT_EQ(r.x, t.CountsX(px));
      EXPECT_EQ(r.y, t.CountsY(py));
      if (!down) ++presses;
      down = true;
    } else if (down) {
      EXPECT_EQ(r.button, 0);
      ++releases;
      down = false;
    } else {
      EXPECT_EQ(r.button, 0);
    }
  }
  EXPECT_EQ(presses, k.clicks);
  EXPECT_EQ(releases, k.clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, WindowPresses,
    ::testing::Values(PressCase{"LeftOneMs", SDL_BUTTON_LEFT, 1, 1ms, 1, false},
                      PressCase{"RightTwentyMs", SDL_BUTTON_RIGHT, 2, 20ms, 1, false},
                      PressCase{"MiddleLong", SDL_BUTTON_MIDDLE, 4, 350ms, 1, false},
                      PressCase{"FocusClick", SDL_BUTTON_LEFT, 1, 1ms, 1, true},
                      PressCase{"FiveQuickClicks", SDL_BUTTON_LEFT, 1, 1ms, 5, false}),
    [](const ::testing::TestParamInfo<PressCase>& i) { return std::string(i.param.name); });

// The settings it prints, read by BENDER as its settings file, make a fresh block's tablet
// this one on COM1, whatever the format and request text.
TEST(PrintedSettings, MakeTheBlocksTabletThisOne) {
  struct Case {
    int format;
    double scale;
    std::string request;
  };
  for (const Case& k :
       {Case{1, 0.001, "?"}, Case{2, 0.001, "?"}, Case{4, 0.01, "a\"b\\c"}, Case{5, 0.0005, "P"}}) {
    SCOPED_TRACE("format " + std::to_string(k.format));
    vtablet::Options o;
    o.format = k.format, o.scale = k.scale, o.request = k.request;
    const ds::SharedBlock b =
        ds::bender::NewBlock(ds::bender::ParseConfig(vtablet::SettingsLines(o)));
    EXPECT_EQ(b.PlotText(33).substr(0, 5), "COM1:");
    EXPECT_EQ(b.PlotText(36), k.request);
    EXPECT_EQ(b.PlotText(46), std::to_string(k.format));
    EXPECT_EQ(b.PlotText(47), "");
    EXPECT_DOUBLE_EQ(std::stod(b.PlotText(48)), k.scale);
  }
}

}  // namespace
