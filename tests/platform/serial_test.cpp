#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/errors.h"
#include "platform/serial_termios.h"

namespace ds::platform {
namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

TEST(ParseSerialText, DefaultsAreTheRuntimes) {
  Settings settings;
  settings.com[2] = "/dev/ttyUSB3";
  const SerialOptions o = ParseSerialText("COM1:", settings);
  EXPECT_EQ(o.device, "/dev/ttyS0");
  EXPECT_EQ(o.baud, 300);
  EXPECT_EQ(o.parity, 'E');
  EXPECT_EQ(o.data_bits, 7);
  EXPECT_EQ(o.stop_bits, 1);
  EXPECT_EQ(o.cts_ms, 1000);
  EXPECT_EQ(o.dsr_ms, 1000);
  EXPECT_EQ(o.cd_ms, 0);
  EXPECT_EQ(o.rb_size, 512);
  EXPECT_TRUE(o.rts);
  EXPECT_FALSE(o.rtscts || o.xonxoff || o.lf_after_cr || o.parity_check);
  EXPECT_EQ(ParseSerialText("com2:9600,N,8,1", settings).device, "/dev/ttyUSB3");
  EXPECT_EQ(ParseSerialText("COM1:110", settings).stop_bits, 2);
  EXPECT_EQ(ParseSerialText("COM1:110,N,8,1", settings).stop_bits, 1);
  for (int baud : {57600, 115200})
    EXPECT_EQ(ParseSerialText("COM1:" + std::to_string(baud), settings).baud, baud);
  const SerialOptions usb = ParseSerialText("/dev/serial/by-id/usb-x-port0:9600,N,8,1", settings);
  EXPECT_EQ(usb.device, "/dev/serial/by-id/usb-x-port0");
  EXPECT_EQ(usb.baud, 9600);
  EXPECT_EQ(usb.parity, 'N');
  EXPECT_EQ(usb.data_bits, 8);
}

TEST(ParseSerialText, OptionsAndOurAdditions) {
  const Settings settings;
  const SerialOptions o = ParseSerialText(
      "COM3:1200,O,7,2,CS,DS0,CD500,OP200,RB64,TB1024,LF,PE,RTSCTS,XON,TO250,ASC", settings);
  EXPECT_EQ(o.device, "/dev/ttyS2");
  EXPECT_EQ(o.baud, 1200);
  EXPECT_EQ(o.parity, 'O');
  EXPECT_EQ(o.stop_bits, 2);
  EXPECT_EQ(o.cts_ms, 1000);
  EXPECT_EQ(o.dsr_ms, 0);
  EXPECT_EQ(o.cd_ms, 500);
  EXPECT_EQ(o.open_ms, 200);
  EXPECT_EQ(o.rb_size, 64);
  EXPECT_EQ(o.tb_size, 1024);
  EXPECT_EQ(o.read_ms, 250);
  EXPECT_TRUE(o.lf_after_cr && o.parity_check && o.rtscts && o.xonxoff && o.ascii);
  // RS drops RTS and with it the CTS check, unless CS is given as well.
  const SerialOptions rs = ParseSerialText("COM1:300,,,,RS", settings);
  EXPECT_FALSE(rs.rts);
  EXPECT_EQ(rs.cts_ms, 0);
  EXPECT_EQ(ParseSerialText("COM1:300,,,,RS,CS500", settings).cts_ms, 500);
}

TEST(ParseSerialText, BadOptionsAre52AndUnknownPorts68) {
  const Settings settings;
  for (const char* text :
       {"COM1:9601", "COM1:9600,X", "COM1:9600,N,9", "COM1:9600,N,8,3", "COM1:9600,N,8,1,FOO",
        "COM1:9600,N,8,1,CS,CS", "COM1:,,,,CSX", "COM1:,,,,RB0", "COM1:,,,,CS99999", "COM1",
        "COM1:,,,,ASC,BIN", "COM1:,,,,RS5", "COM1:230400", "COM1:99999999"}) {
    EXPECT_EQ(ErrorOf([&] { ParseSerialText(text, settings); }), 52) << text;
  }
  for (const char* text : {"COM5:9600", "COM0:", "AUX:9600", "TTY1:"}) {
    EXPECT_EQ(ErrorOf([&] { ParseSerialText(text, settings); }), 68) << text;
  }
}

TEST(BuildTermios, LineSettingsAndRawMode) {
  struct {
    const char* text;
    tcflag_t size;
    tcflag_t parity;
    bool two_stop;
  } cases[] = {{"COM1:", CS7, PARENB, false},
               {"COM1:9600,N,8,1", CS8, 0, false},
               {"COM1:9600,O,7,2", CS7, PARENB | PARODD, true},
               {"COM1:9600,S,6", CS6, PARENB | CMSPAR, false},
               {"COM1:9600,M,5", CS5, PARENB | CMSPAR | PARODD, false}};
  for (const auto& c : cases) {
    termios t{};
    t.c_lflag = ICANON | ECHO;
    t.c_iflag = IXON | ICRNL;
    t.c_oflag = OPOST;
    BuildTermios(ParseSerialText(c.text, Settings{}), t);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.text;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.text;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << c.text;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.text;
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u) << c.text;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.text;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.text;
  }
  termios t{};
  BuildTermios(ParseSerialText("COM1:2400,E,7,1,PE,RTSCTS", Settings{}), t);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), INPCK | PARMRK);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
}

// A pseudo-terminal stands in for the port: the test holds the master side.
class SerialPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    channel_.reset();
    ::close(master_);
  }

  Channel& Open(const std::string& options) {
    channel_ = OpenSerial(ParseSerialText(slave_ + ":" + options, Settings{}));
    return *channel_;
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the channel wrote, waiting up to wait_ms for the first byte (the default is
  // generous: on a loaded machine the pty may take its time).
  std::string Received(int wait_ms = 10000) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return out;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Waits until the channel sees n bytes: the pty hands them over at once, nearly, but a
  // loaded machine may hold them back, so the bound is generous.
  void AwaitWaiting(Channel& c, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.Waiting() < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  int master_ = -1;
  std::string slave_;
  std::unique_ptr<Channel> channel_;
};

TEST_F(SerialPty, OpenAppliesTheSettingsToTheDevice) {
  Open("9600,N,8,2,CS0,DS0,RTSCTS");
  const int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::close(fd);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  // With XON the line discipline stops the output at XOFF (DC3) and resumes at XON (DC1).
  channel_.reset();
  Open("9600,N,8,1,CS0,DS0,XON");
  const int fd2 = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd2, 0);
  ASSERT_EQ(::tcgetattr(fd2, &t), 0);
  ::close(fd2);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXON));
  EXPECT_EQ(t.c_cc[VSTOP], '\x13');
  EXPECT_EQ(t.c_cc[VSTART], '\x11');
}

TEST_F(SerialPty, FilesWritesLinesAndReadsFieldsThroughTheDevice) {
  Settings settings;
  settings.drives['C'] = "/tmp";
  settings.com[1] = slave_;
  Files files(settings);
  files.Open(1, "COM1:9600,N,8,1,CS0,DS0,TO2000", OpenMode::kInput);
  files.Print(1, "IN;SP1;");
  EXPECT_EQ(Received(), "IN;SP1;\r\n");
  Send("123,456,1\r\n +7 -8\r\nhello, world\r\n");
  EXPECT_EQ(files.InputNumber(1), 123.0f);
  EXPECT_EQ(files.InputNumber(1), 456.0f);
  EXPECT_EQ(files.InputText(1), "1");
  EXPECT_EQ(files.InputNumber(1), 7.0f);
  EXPECT_EQ(files.InputNumber(1), -8.0f);
  EXPECT_EQ(files.LineInput(1), "hello, world");
  EXPECT_TRUE(files.Eof(1));
  EXPECT_EQ(files.Loc(1), 0);
  files.Close(1);
}

TEST_F(SerialPty, LineEndsDoNotWaitForALateLineFeed) {
  Channel& c = Open("9600,N,8,1,CS0,DS0,TO2000");
  Settings settings;
  Send("01234,05678,1\r");
  AwaitWaiting(c, 14);
  // Read the line by hand as LINE INPUT does: the CR ends it, the LF is not there yet.
  std::string line;
  for (int b = c.Get(); b != '\r'; b = c.Get()) line.push_back(static_cast<char>(b));
  EXPECT_EQ(line, "01234,05678,1");
  EXPECT_EQ(c.PeekNow(), -1);
  Send("\n0");
  AwaitWaiting(c, 2);
  EXPECT_EQ(c.Waiting(), 2);
  EXPECT_EQ(c.Get(), '\n');
  EXPECT_EQ(c.Waiting(), 1);
  EXPECT_FALSE(c.AtEnd());
  EXPECT_EQ(c.Get(), '0');
  EXPECT_TRUE(c.AtEnd());
}

TEST_F(SerialPty, ALateReplyIsError24) {
  Channel& c = Open("9600,N,8,1,CS0,DS0,TO50");
  EXPECT_EQ(ErrorOf([&] { c.Get(); }), 24);
  EXPECT_EQ(ErrorOf([&] { c.PeekByte(); }), 24);
}

TEST_F(SerialPty, ReceiveOverflowIs69) {
  Channel& c = Open("9600,N,8,1,CS0,DS0,RB8,TO500");
  Send("0123456789ABCDEF");
  AwaitWaiting(c, 16);
  EXPECT_EQ(ErrorOf([&] { c.Get(); }), 69);
  EXPECT_EQ(c.Get(), '0');
}

TEST_F(SerialPty, LfOptionAddsLineFeedsOnlyAfterLoneCarriageReturns) {
  Channel& c = Open("9600,N,8,1,CS0,DS0,LF");
  c.Write("A\rB\r\n");
  EXPECT_EQ(Received(), "A\r\nB\r\n");
}

// Who stops the output at XOFF: the line discipline (IXON, as the port is opened), or
// this program alone, as on a device that passes XOFF on to its reader.
enum class XoffBy { kLineDiscipline, kProgram };

class SerialXoff : public SerialPty, public ::testing::WithParamInterface<XoffBy> {
 protected:
  Channel& OpenXon(const std::string& options) {
    Channel& c = Open(options);
    if (GetParam() == XoffBy::kProgram) {
      // The termios belong to the tty, so clearing IXON through our own descriptor
      // clears it for the channel's.
      const int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY);
      termios t{};
      EXPECT_EQ(::tcgetattr(fd, &t), 0);
      t.c_iflag &= ~static_cast<tcflag_t>(IXON);
      EXPECT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
      ::close(fd);
    }
    return c;
  }
  // Bytes waiting for the channel once `data` of them have come with `flow` flow-control
  // characters: the line discipline takes those out, the program only as it reads.
  int Raw(int data, int flow) const { return data + (GetParam() == XoffBy::kProgram ? flow : 0); }
  // Sends XOFF and waits until the port has taken it: the byte sent after it is there
  // (the line discipline keeps the order), so the test knows the XOFF took hold.
  void SendXoff(Channel& c) {
    Send("\x13#");
    AwaitWaiting(c, Raw(1, 1));
    ASSERT_EQ(c.Waiting(), Raw(1, 1));
  }
};

TEST_P(SerialXoff, XoffPausesTheWriterUntilXon) {
  Channel& c = OpenXon("9600,N,8,1,CS5000,DS0,XON,TO2000");
  SendXoff(c);
  std::thread writer([&] { c.Write("PD100,100;\r\n"); });
  // Nothing may leave while the plotter holds XOFF.
  EXPECT_EQ(Received(150), "");
  Send("\x11");
  writer.join();
  EXPECT_EQ(Received(), "PD100,100;\r\n");
  // The flow-control characters never reach the reader.
  Send("1\x13\x11,2\r");
  AwaitWaiting(c, Raw(5, 2));
  std::string got;
  while (!c.AtEnd()) got.push_back(static_cast<char>(c.Get()));
  EXPECT_EQ(got, "#1,2\r");
}

TEST_P(SerialXoff, XoffHeldPastTheCsTimeoutIs24) {
  Channel& c = OpenXon("9600,N,8,1,CS100,DS0,XON");
  SendXoff(c);
  EXPECT_EQ(ErrorOf([&] { c.Write("PU;\r\n"); }), 24);
  EXPECT_EQ(Received(50), "");
}

// A plotter on an ideal wire: it sees every byte the moment the writer hands it over,
// so what it counts after its XOFF is exactly the writer's lead. Its pen empties the
// buffer at half the line rate, so the writer is held back many times.
TEST_P(SerialXoff, XonWriterStaysWithinTheBoundOfASlowReader) {
  struct Case {
    const char* options;
    int buffer, xoff_free, xon_held;
  } cases[] = {{"38400,N,8,1,CS5000,DS0,XON", 64, kXonInFlightBytes, 8},
               {"57600,E,7,1,CS5000,DS0,XON", 48, kXonInFlightBytes, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options);
    Channel& c = OpenXon(k.options);
    const double line_per_s = LineBytesPerSecond(ParseSerialText(slave_ + ":" + k.options, {}));
    std::string plot;
    while (plot.size() < 1200) plot += "PD" + std::to_string(plot.size() * 7) + ",1234;\r\n";
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] { c.Write(plot); });
    std::string got;
    int held = 0, after_xoff = 0, most_after_xoff = 0, xoffs = 0;
    int written_before_xoff = 0;
    double most_lead = 0, pen = 0;
    bool paused = false;
    auto last = start;
    while (got.size() < plot.size()) {
      pollfd p{master_, POLLIN, 0};
      (void)::poll(&p, 1, 1);
      const auto now = std::chrono::steady_clock::now();
      pen += std::chrono::duration<double>(now - last).count() * line_per_s / 2;
      last = now;
      const int taken = std::min(held, static_cast<int>(pen));
      held -= taken;
      pen = held > 0 ? pen - taken : 0;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0 && std::chrono::duration<double>(now - start).count() > 20) break;
      for (ssize_t i = 0; i < n; ++i) {
        got.push_back(buf[i]);
        ++held;
        if (paused && --written_before_xoff < 0) ++after_xoff;
        if (!paused && k.buffer - held <= k.xoff_free) {
          Send("\x13");
          paused = true;
          after_xoff = 0;
          ++xoffs;
          // Bytes already waiting were written before the XOFF, however late we read.
          int queued = 0;
          ::ioctl(master_, FIONREAD, &queued);
          written_before_xoff = static_cast<int>(n - 1 - i) + queued;
        }
      }
      most_after_xoff = std::max(most_after_xoff, after_xoff);
      // Never further ahead of the line than the bound, whatever the reader does.
      const double line = std::chrono::duration<double>(now - start).count() * line_per_s;
      most_lead = std::max(most_lead, static_cast<double>(got.size()) - line);
      if (paused && held <= k.xon_held) {
        Send("\x11");
        paused = false;
      }
    }
    writer.join();
    if (paused) Send("\x11");  // the tty keeps an XOFF for the next case's open
    EXPECT_EQ(got, plot);
    EXPECT_GT(xoffs, 3);
    EXPECT_LE(most_after_xoff, kXonInFlightBytes);
    EXPECT_LE(most_lead, kXonInFlightBytes + 1);
    channel_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Serial, SerialXoff,
                         ::testing::Values(XoffBy::kLineDiscipline, XoffBy::kProgram),
                         [](const auto& p) {
                           return p.param == XoffBy::kProgram ? "ByProgram" : "ByLineDiscipline";
                         });

TEST(OpenSerial, PortsThatAreNotThereAre68) {
  for (const char* text : {"/dev/no-such-tty:9600", "/dev/null:9600"}) {
    EXPECT_EQ(ErrorOf([&] { OpenSerial(ParseSerialText(text, Settings{})); }), 68) << text;
  }
}

}  // namespace
}  // namespace ds::platform
