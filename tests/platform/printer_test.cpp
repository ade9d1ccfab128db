/*
 * Checks the two kinds of target OpenPrinter takes, a file path or a command after a bar, by
 * writing through the printer and reading back what arrived. Failures are compared as error
 * numbers.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_error.h"
#include "support/temp_folder.h"

namespace ds::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each CR LF as written.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Printer, AFileCollectsEveryOpenAndLinesWrapAt255Columns) {
  test::TempFolder folder("ds-printer");
  const fs::path file = folder.path() / "lpt1.prn";
  {
    auto p = OpenPrinter(file.string());
    p->Write("IN;\r\n");
    p->Close();
  }
  auto p = OpenPrinter(file.string());
  // The 254 letters and the b fill column 255, so c moves to a new line. The 255 d fit exactly and
  // get no extra break.
  p->Write(std::string(254, 'a'));
  p->Write("bc");  // the column count runs on between writes
  p->Write("\r\n" + std::string(255, 'd') + "\r\n");
  p->Close();
  EXPECT_EQ(Read(file),
            "IN;\r\n" + std::string(254, 'a') + "b\r\nc\r\n" + std::string(255, 'd') + "\r\n");
  EXPECT_EQ(test::ErrorOf([&] { p->Get(); }), 54);
  EXPECT_EQ(p->Waiting(), 0);
}

TEST(Printer, ACommandIsFedAndItsFailureIsDeviceFault) {
  test::TempFolder folder("ds-printer");
  const fs::path sink = folder.path() / "piped.txt";
  auto p = OpenPrinter("|cat > '" + sink.string() + "'");
  p->Write("PU0,0;");
  p->Close();
  EXPECT_EQ(Read(sink), "PU0,0;");
  auto failing = OpenPrinter("|cat > /dev/null; exit 4");
  failing->Write("PU;");
  // The command's exit status 4 surfaces at Close.
  EXPECT_EQ(test::ErrorOf([&] { failing->Close(); }), 25);
}

TEST(Printer, AMissingPortIsDeviceUnavailable) {
  test::TempFolder folder("ds-printer");
  // The folder none was never created.
  EXPECT_EQ(test::ErrorOf([&] { OpenPrinter((folder.path() / "none" / "lpt").string()); }), 68);
}

}  // namespace
}  // namespace ds::platform
