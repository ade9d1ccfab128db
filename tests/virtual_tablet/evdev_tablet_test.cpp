// The USB tablet's reader fed recordings in evemu's format, read by libevemu as --replay
// reads them: the pen's frames become positions in inches from the lower-left corner and
// buttons, and out of proximity the pen counts for nothing. Devices that cannot serve are
// refused with the reason.
#include "evdev_tablet.h"

#include <evemu.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/evemu_recording.h"
#include "support/temp_folder.h"

namespace {

using ds::test::EvemuRecording;
using vtablet::PenChange;

// A 6 by 4 inch pen tablet at 100 counts a millimetre, 2540 counts an inch; its y runs down.
constexpr int kInch = 2540;
constexpr int kHeight = 4 * kInch;

EvemuRecording Pen() {
  return EvemuRecording(
      "Test Pen", {{ABS_X, 0, 6 * kInch, 100}, {ABS_Y, 0, kHeight, 100}},
      {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH, BTN_STYLUS, BTN_STYLUS2, BTN_0, BTN_1});
}

// The device's counts of a position in inches from the lower-left corner.
int X(double in) { return static_cast<int>(std::lround(in * kInch)); }
int Y(double in) { return kHeight - X(in); }

struct Seen {
  PenChange change;
  double x = 0, y = 0;  // inches; not compared when the pen went away
  int button = 0;
};

// Every change the recording makes, with the puck after it; empty with the reason in `why`
// when it cannot serve.
std::vector<Seen> Replay(const std::string& text, std::string& why, double counts_per_mm = 0) {
  const std::filesystem::path dir = ds::test::MakeTempFolder("ds_evdev");
  std::ofstream(dir / "pen.evemu") << text;
  vtablet::EvdevOptions ev;
  ev.replay = (dir / "pen.evemu").string();
  ev.counts_per_mm = counts_per_mm;
  std::vector<Seen> seen;
  if (const auto source = vtablet::OpenPenSource(ev, why)) {
    while (!source->ended()) {
      const PenChange c = source->NextChange();
      const vtablet::Step puck = source->reader().Puck();
      if (c != PenChange::kNone) seen.push_back({c, puck.x, puck.y, puck.button});
    }
  }
  ds::test::RemoveTempFolder(dir);
  return seen;
}

void ExpectSeen(const std::vector<Seen>& got, const std::vector<Seen>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i));
    EXPECT_EQ(got[i].change, want[i].change);
    if (want[i].change == PenChange::kAway) continue;
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
    EXPECT_EQ(got[i].button, want[i].button);
  }
}

constexpr PenChange kMoved = PenChange::kMoved, kButton = PenChange::kButton,
                    kAway = PenChange::kAway;

struct PenCase {
  const char* name;
  std::function<void(EvemuRecording&)> events;
  std::vector<Seen> want;
};

class PenRecordings : public ::testing::TestWithParam<PenCase> {};

TEST_P(PenRecordings, BecomePositionsAndButtons) {
  EvemuRecording r = Pen();
  GetParam().events(r);
  std::string why;
  const std::vector<Seen> got = Replay(r.text(), why);
  EXPECT_EQ(why, "");
  ExpectSeen(got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Pen, PenRecordings,
    ::testing::Values(
        PenCase{"Hovering",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(X(1), Y(1)).Sync();
                  r.At(X(2), Y(1)).Sync();
                  r.At(X(2), Y(1)).Sync();  // the same again: nothing new
                  r.At(X(2), Y(3.5)).Sync();
                },
                {{kMoved, 1, 1, 0}, {kMoved, 2, 1, 0}, {kMoved, 2, 3.5, 0}}},
        PenCase{"TipTouchesMovesAndLifts",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(X(1), Y(1)).Sync();
                  r.Key(BTN_TOUCH, true).Sync();
                  r.At(X(1.5), Y(1)).Sync();
                  r.Key(BTN_TOUCH, false).Sync();
                },
                {{kMoved, 1, 1, 0}, {kButton, 1, 1, 1}, {kMoved, 1.5, 1, 1}, {kButton, 1.5, 1, 0}}},
        PenCase{"StylusButtons",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(X(3), Y(2)).Sync();
                  r.Key(BTN_STYLUS, true).Sync();
                  r.Key(BTN_STYLUS, false).Key(BTN_STYLUS2, true).Sync();
                  r.Key(BTN_TOUCH, true).Sync();  // the second button says more than the tip
                  r.Key(BTN_STYLUS2, false).Sync();
                  r.Key(BTN_TOUCH, false).Sync();
                },
                {{kMoved, 3, 2, 0},
                 {kButton, 3, 2, 1},
                 {kButton, 3, 2, 2},
                 {kButton, 3, 2, 1},
                 {kButton, 3, 2, 0}}},
        PenCase{"EraserTip",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_RUBBER, true).At(X(2), Y(2)).Sync();
                  r.Key(BTN_TOUCH, true).Sync();
                  r.Key(BTN_TOUCH, false).Sync();
                  r.Key(BTN_TOOL_RUBBER, false).Sync();
                },
                {{kMoved, 2, 2, 0}, {kButton, 2, 2, 4}, {kButton, 2, 2, 0}, {kAway}}},
        PenCase{"PadButtons",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(X(1), Y(1)).Sync();
                  r.Key(BTN_0, true).Sync();
                  r.Key(BTN_1, true).Sync();
                  r.Key(BTN_0, false).Sync();  // still one held
                  r.Key(BTN_1, false).Sync();
                },
                {{kMoved, 1, 1, 0}, {kButton, 1, 1, 4}, {kButton, 1, 1, 0}}},
        PenCase{"ProximityOut",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(X(1), Y(1)).Sync();
                  r.Key(BTN_TOUCH, true).Sync();
                  r.Key(BTN_TOUCH, false).Key(BTN_TOOL_PEN, false).Sync();
                  r.At(X(4), Y(3)).Sync();  // out of proximity: nothing
                  r.Key(BTN_STYLUS, true).Sync();
                  r.Key(BTN_STYLUS, false).Sync();
                  r.Key(BTN_TOOL_PEN, true).Sync();
                },
                {{kMoved, 1, 1, 0}, {kButton, 1, 1, 1}, {kAway}, {kMoved, 4, 3, 0}}},
        PenCase{"PastTheEdgesHeldToTheArea",
                [](EvemuRecording& r) {
                  r.Key(BTN_TOOL_PEN, true).At(-40, kHeight + 30).Sync();
                  r.At(X(6) + 100, -5).Sync();
                },
                {{kMoved, 0, 0, 0}, {kMoved, 6, 4, 0}}}),
    [](const ::testing::TestParamInfo<PenCase>& i) { return std::string(i.param.name); });

TEST(PenDevices, ThoseThatCannotServeAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    double counts_per_mm;
    std::string reason;  // a part of it
  };
  const std::string no_y =
      EvemuRecording("Keys", {{ABS_X, 0, 1000, 10}}, {BTN_TOUCH}).Sync().text();
  const std::string no_resolution =
      EvemuRecording("Cheap", {{ABS_X, 0, 1000, 0}, {ABS_Y, 0, 1000, 0}}, {BTN_TOUCH})
          .Sync()
          .text();
  const std::string flat =
      EvemuRecording("Flat", {{ABS_X, 0, 1000, 10}, {ABS_Y, 5, 5, 10}}, {BTN_TOUCH}).text();
  for (const Case& k : {Case{"no y", no_y, 0, "(Keys) has no absolute X and Y"},
                        Case{"no resolution", no_resolution, 0, "--counts-per-mm"},
                        Case{"empty range", flat, 0, "(Flat) has an empty range"},
                        Case{"no recording", "hello\n", 0, "is not a recording in evemu's"}}) {
    SCOPED_TRACE(k.name);
    std::string why;
    EXPECT_TRUE(Replay(k.text, why, k.counts_per_mm).empty());
    EXPECT_NE(why.find(k.reason), std::string::npos) << why;
  }
}

// A device that gives no resolution takes the one named, fractions kept (1000 lines an
// inch); one without tool codes is near from its first frame.
TEST(PenDevices, NoResolutionAndNoToolCodes) {
  const std::string text =
      EvemuRecording("Cheap", {{ABS_X, 0, 8000, 0}, {ABS_Y, 0, 4000, 0}}, {BTN_TOUCH})
          .At(1000, 4000 - 2000)
          .Sync()
          .Key(BTN_TOUCH, true)
          .Sync()
          .text();
  std::string why;
  ExpectSeen(Replay(text, why, 1000 / 25.4), {{kMoved, 1, 2, 0}, {kButton, 1, 2, 1}});
  EXPECT_EQ(why, "");
}

// The tablet in a mode, writing on a pipe as on a serial device; Ask is a request when
// polled, a turn of the stream otherwise, and Line what it wrote.
class PipeTablet {
 public:
  explicit PipeTablet(const std::string& mode) {
    o_.mode = mode;
    ok_ = ::pipe(fds_) == 0 && ::fcntl(fds_[0], F_SETFL, O_NONBLOCK) == 0;
  }
  ~PipeTablet() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  PipeTablet(const PipeTablet&) = delete;
  PipeTablet& operator=(const PipeTablet&) = delete;

  bool ok() const { return ok_; }
  std::string Ask() {
    if (o_.mode == "polled")
      tablet.Received(o_.request, fds_[1], -1);
    else
      tablet.Tick(fds_[1], -1);
    char buf[256];
    const ssize_t n = ::read(fds_[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  vtablet::Options o_;
  int fds_[2] = {-1, -1};
  bool ok_ = false;
  const std::atomic<bool> stop_{false};

 public:
  vtablet::Tablet tablet{o_, {}, stop_};
};

// A pen out of proximity sends nothing, streamed or polled, but what was queued before it
// went (its lift).
TEST(PenAway, SendsNothingButWhatWasQueued) {
  for (const char* mode : {"stream", "polled"}) {
    SCOPED_TRACE(mode);
    PipeTablet t(mode);
    ASSERT_TRUE(t.ok());
    t.tablet.SetAway();
    EXPECT_EQ(t.Ask(), "");
    t.tablet.Queue(vtablet::Step{2, 3, 0});
    EXPECT_EQ(t.Ask(), "2000,3000,0\r\n");
    EXPECT_EQ(t.Ask(), "");
  }
}

// The device's way with the reader's changes, fed events as a device gives them (all that
// is waiting at each pump): every press and release queued, the position live, nothing
// while the pen is away, and the serving ended when the device goes.
class LiveEvents final : public vtablet::PenSource {
 public:
  explicit LiveEvents(const vtablet::PenDevice& d) : PenSource(d, false) {}
  // The recording's events are what the device has waiting next, read by libevemu.
  void Add(const EvemuRecording& r) {
    text_ = r.text();
    file_.reset(::fmemopen(text_.data(), text_.size(), "r"));
    const std::unique_ptr<evemu_device, void (*)(evemu_device*)> header(evemu_new(nullptr),
                                                                        evemu_delete);
    if (file_ == nullptr || evemu_read(header.get(), file_.get()) <= 0) file_.reset();
  }
  bool unplugged = false;

 private:
  Next NextEvent(unsigned& type, unsigned& code, int& value) override {
    input_event e{};
    if (file_ == nullptr || evemu_read_event(file_.get(), &e) <= 0)
      return unplugged ? Next::kEnd : Next::kNone;
    type = e.type, code = e.code, value = e.value;
    return Next::kEvent;
  }
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string text_;
  std::unique_ptr<std::FILE, Close> file_;
};

TEST(PenLive, PressesQueuedPositionLiveNothingAway) {
  vtablet::PenDevice d;
  d.x = {0, 6 * kInch, 0, 100};
  d.y = {0, kHeight, 0, 100};
  d.tells_proximity = true;
  LiveEvents pen(d);
  PipeTablet t("polled");
  ASSERT_TRUE(t.ok());
  pen.Prime(t.tablet);
  EXPECT_EQ(t.Ask(), "");  // nothing before the pen comes near
  EvemuRecording r = Pen();
  r.Key(BTN_TOOL_PEN, true).At(X(1), Y(1)).Sync();
  r.Key(BTN_TOUCH, true).Sync();
  r.Key(BTN_TOUCH, false).Sync();  // a tap between two pumps
  r.At(X(2), Y(1)).Sync();
  r.At(X(2.5), Y(1)).Sync();  // only the last position of a pump is sent
  pen.Add(r);
  EXPECT_TRUE(pen.Pump(t.tablet));
  for (const char* want :
       {"1000,1000,1\r\n", "1000,1000,0\r\n", "2500,1000,0\r\n", "2500,1000,0\r\n"})
    EXPECT_EQ(t.Ask(), want);
  EvemuRecording away = Pen();
  away.Key(BTN_TOOL_PEN, false).Sync();
  pen.Add(away);
  EXPECT_TRUE(pen.Pump(t.tablet));
  EXPECT_EQ(t.Ask(), "");
  pen.unplugged = true;
  EXPECT_FALSE(pen.Pump(t.tablet));
  EXPECT_TRUE(pen.ended());
}

}  // namespace
