// The tablet link on a pseudo-terminal the test holds itself: a late reply never stands in
// for the one asked for, a missing reply counts only on a time-out, an endless line is
// consumed and dropped, the error check leaves other keys alone, a silent tablet ends in
// the error panel, and the plotter path sets its scale first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "support/raw_pty.h"
#include "support/scripted_backend.h"
#include "tracer/tracer.h"

namespace ds::tracer {
namespace {

class Pty : public ds::test::RawPty {
 public:
  void Write(const std::string& s) const {
    ASSERT_EQ(::write(master(), s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // What the program sent so far.
  std::string Read() const {
    std::string out;
    char buf[256];
    pollfd p{master(), POLLIN, 0};
    while (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(master(), buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

// len characters of the text overlay from (row, col).
std::string TextAt(const platform::Screen& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len; ++c) out += static_cast<char>(s.CharAt(row, c));
  return out;
}

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    platform::Settings s;
    s.com[1] = pty.slave;
    machine = std::make_unique<platform::Machine>(s);
    backend = test::Install<test::ScriptedBackend>(*machine);
    b.SCRMODE = 9;
    machine->screen().SetMode(9);
    b.PlotText(33) = "COM1:9600,N,8,1,CS0,DS0,TO150";
    b.PlotText(36) = "?";
    b.PlotText(48) = "0.001";
    tracer = std::make_unique<Tracer>(*machine, b);
  }
  void Format(int f, const std::string& init = "") {
    b.PlotText(46) = std::to_string(f);
    b.PlotText(47) = init;
    tracer->TabletSettings();
  }

  Pty pty;
  std::unique_ptr<platform::Machine> machine;
  test::ScriptedBackend* backend = nullptr;
  SharedBlock b;
  std::unique_ptr<Tracer> tracer;
};

TEST_F(Link, PolledReplyIsTheOneAskedFor) {
  Format(4);
  tracer->OpenTablet();
  // A reply that came late to an earlier request waits on the line.
  pty.Write("01111,01111,0\r\n");
  std::atomic<bool> stop{false};
  std::thread tablet([&] {
    std::string heard;
    while (!stop) {
      char c = 0;
      pollfd p{pty.master(), POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0 || ::read(pty.master(), &c, 1) != 1) continue;
      heard += c;
      if (heard.ends_with("?\r\n")) {
        heard.clear();
        const std::string reply = "02222,03333,2\r\n";
        (void)!::write(pty.master(), reply.data(), reply.size());
      }
    }
  });
  const bool got = tracer->ReadTabletRecord();
  stop = true;
  tablet.join();
  ASSERT_TRUE(got);
  EXPECT_FLOAT_EQ(tracer->tab.TABX, 2.222f);
  EXPECT_FLOAT_EQ(tracer->tab.TABY, 3.333f);
  EXPECT_EQ(tracer->tab.BUTTON, 2);
  EXPECT_EQ(tracer->tab.NODATA, 0);
}

TEST_F(Link, PolledTabletIsWokenByACodeZeroLineBeforeItsInitialisation) {
  Format(4, "IN");
  EXPECT_THROW(tracer->OpenTablet(), RunError);  // no answer comes
  EXPECT_EQ(pty.Read(), std::string("\0\r\nIN\r\n", 7));
  Format(4, " IN");  // an initialisation that begins with a blank goes alone
  EXPECT_THROW(tracer->OpenTablet(), RunError);
  EXPECT_EQ(pty.Read(), " IN\r\n");
}

TEST_F(Link, PolledRequestIsRepeatedOnceThenTheLinkFails) {
  Format(4);
  tracer->OpenTablet();
  try {
    tracer->ReadTabletRecord();
    FAIL() << "a tablet that never answers gave a record";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDeviceIo);
  }
  EXPECT_EQ(pty.Read(), "?\r\n?\r\n");
  EXPECT_EQ(tracer->tab.NODATA, 2);
}

TEST_F(Link, AnEndlessLineIsDroppedAPieceAPassAndTheNextRecordComes) {
  b.PlotText(33) += ",RB4096";  // the whole line fits the receive buffer
  Format(2);
  tracer->OpenTablet();
  pty.Write(std::string(3 * 512, '7'));
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(tracer->ReadTabletRecord()) << pass;
  pty.Write("\r\n123,456,1\r\n");
  ASSERT_TRUE(tracer->ReadTabletRecord());
  EXPECT_FLOAT_EQ(tracer->tab.TABX, 0.123f);
  EXPECT_EQ(tracer->tab.BUTTON, 1);
}

TEST_F(Link, AKeyTypedWithADroppedRecordStillCounts) {
  Format(2);
  tracer->OpenTablet();
  pty.Write("0,456,1\r\n");  // x = 0: nothing
  machine->keyboard().Push(platform::Key::Char('Q'));
  ASSERT_TRUE(tracer->ReadTabletRecord());
  EXPECT_EQ(tracer->tab.TKEY, "Q");
  EXPECT_EQ(tracer->tab.BUTTON, 0);
}

TEST_F(Link, TheErrorCheckTakesEscapeAndLeavesOtherKeys) {
  Format(2);
  const RunError timeout(ErrorCode::kDeviceTimeout);
  machine->keyboard().Push(platform::Key::Char('Q'));
  backend->Type(" ");  // the recovery's wait for the user
  EXPECT_NO_THROW(tracer->RecoverTablet(timeout));
  EXPECT_EQ(tracer->tab.held_key, "Q");
  tracer->OpenTablet();
  pty.Write("123,456,0\r\n");
  ASSERT_TRUE(tracer->ReadTabletRecord());
  EXPECT_EQ(tracer->tab.TKEY, "Q");  // the loop gets the key the check looked at
  machine->keyboard().Clear();
  machine->keyboard().Push(platform::Key::Char('\x1b'));
  EXPECT_THROW(tracer->RecoverTablet(timeout), Restart);
}

TEST_F(Link, ASilentTabletEndsInTheErrorPanelAfterAFewTries) {
  Format(2);
  const RunError timeout(ErrorCode::kDeviceTimeout);
  backend->Type("  \r");  // two waits for the tablet, then RETURN on the panel
  for (int k = 1; k < kTabletFailuresShown; ++k) EXPECT_NO_THROW(tracer->RecoverTablet(timeout));
  EXPECT_THROW(tracer->RecoverTablet(timeout), Restart);
  EXPECT_EQ(TextAt(machine->screen(), 10, 27, 25), "ERROR =  24 IN LINE  100 ");
  EXPECT_EQ(TextAt(machine->screen(), 11, 27, 29), "THE DIGITIZER DOES NOT ANSWER");
}

TEST_F(Link, ThePlotterPathSetsItsScaleBeforeThePlotterIsOpened) {
  b.PlotText(plottxt::kPlotRes) = "1016";
  b.FRAMEW = b.PLOTW = 10, b.FRAMEH = b.PLOTH = 8;
  b.XMIN = 0, b.XMAX = 100, b.YMIN = 0, b.YMAX = 80;
  // The plotter stands on the same line here.
  b.PLOTDEV = "COM1:9600,N,8,1,CS0,DS0";
  b.PlotText(plottxt::kPlotLang) = "HPGL", b.PlotText(plottxt::kPenUp) = "PU",
  b.PlotText(plottxt::kPlotInit) = "IN;IP";
  backend->Type("N\r\r");
  tracer->USETABLET = 0;
  tracer->NewDataQuestion();
  EXPECT_EQ(b.PLOTUPI, 1016);
  EXPECT_FLOAT_EQ(b.PUNITX, 101.6f);
  EXPECT_EQ(TextAt(machine->screen(), 10, 24, 31), "TURN PLOTTER ON, PRESS `RETURN'");
  // Opened after the key, with the scaling points of the paper.
  EXPECT_EQ(pty.Read(), "IN;IP0,0,10160,8128PU0,0;\r\n");
}

}  // namespace
}  // namespace ds::tracer
