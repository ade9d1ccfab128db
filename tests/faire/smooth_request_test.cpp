// OPER "S" on a headless machine: the typed range and factor either start FAIRE with
// KPTS set, or are refused with the error tune and nothing started.
#include "commands/smooth_request.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/programs.h"

namespace ds {
namespace {

class SmoothRequestTest : public ::testing::Test {
 protected:
  SmoothRequestTest() : m(platform::Settings{}), e(m, b) {
    b.SCRMODE = 9;
    b.FGCOL = 15;
    b.DISPSET = {0};
    b.BLANK = std::string(11, ' ');
    b.SNDLEN = 1;
    b.M = 20;
    b.MAXPTS = 60;
    b.MENU = 3;
    m.screen().SetMode(9);
    m.programs().RegisterBuiltIn("FAIRE");
  }
  void Type(const std::string& keys) {
    for (char c : keys) m.keyboard().Push(platform::Key::Char(c));
  }
  // The program started, or "" when none was.
  std::string Run() {
    try {
      SmoothRequest(e);
    } catch (const platform::HandOver& h) {
      return h.name;
    }
    return "";
  }
  bool AlertTunePlayed() {
    for (const auto& t : m.speaker().log())
      if (t.what == "L6MSO0A+P10L2C+") return true;
    return false;
  }

  platform::Machine m;
  SharedBlock b;
  Editor e;
};

TEST_F(SmoothRequestTest, AValidRequestStartsFaireWithKpts) {
  Type("3\r10\r2.7\r");
  EXPECT_EQ(Run(), "FAIRE");
  EXPECT_EQ(b.ISTART, 3);
  EXPECT_EQ(b.IEND, 10);
  EXPECT_EQ(b.KPTS, 4);
  EXPECT_EQ(b.RESUMESEL, 1);
  EXPECT_FALSE(AlertTunePlayed());
}

TEST_F(SmoothRequestTest, AFractionalRangeIsHandedOverAsItsNearestEntries) {
  Type("2.6\r9.4\r1\r");
  EXPECT_EQ(Run(), "FAIRE");
  EXPECT_EQ(b.ISTART, 3);
  EXPECT_EQ(b.IEND, 9);
}

struct RefusedCase {
  const char* name;
  const char* keys;
};

class SmoothRefused : public SmoothRequestTest,
                      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SmoothRefused, ShowsTheErrorTuneAndStartsNothing) {
  Type(GetParam().keys);
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(AlertTunePlayed());
}

// 20 points, room for 60: 1..20 with factor 3 would need 20 + 19 x 3 = 77.
INSTANTIATE_TEST_SUITE_P(Cases, SmoothRefused,
                         ::testing::Values(RefusedCase{"FactorBelowOne", "1\r20\r0.5\r"},
                                           RefusedCase{"RangeOfTwo", "4\r5\r2\r"},
                                           RefusedCase{"WouldPassMaxpts", "1\r20\r3\r"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SmoothRequestTest, TheLargestFittingRequestIsAccepted) {
  Type("1\r20\r2.9\r");  // 20 + 19 x 2 = 58: exactly MAXPTS
  b.MAXPTS = 58;
  EXPECT_EQ(Run(), "FAIRE");
  EXPECT_EQ(b.KPTS, 4);
}

}  // namespace
}  // namespace ds
