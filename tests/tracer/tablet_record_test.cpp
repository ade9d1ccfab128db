// The five record formats as tables of good and bad records, and the device number reader.
#include "tracer/tablet_record.h"

#include <gtest/gtest.h>

#include <string>

namespace ds::tracer {
namespace {

// When taken is false the test stops before reading x, y and button, so those rows just carry
// zeros. The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
struct RecordCase {
  const char* name;
  TabletFormat format;
  std::string record;
  Single tabscale;
  bool taken;
  Single x, y, button;
};

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, TakeApartAsTheFormatSays) {
  const RecordCase& k = GetParam();
  const auto r = ParseTabletRecord(k.format, k.record, k.tabscale);
  // The two answers must agree before r is dereferenced: a good record that was refused ends the
  // test here, and a rightly refused one leaves on the next line.
  ASSERT_EQ(r.has_value(), k.taken) << '"' << k.record << '"';
  if (!r) return;
  // Both parsers must give the same fields for a record that is taken. Refused rows are not
  // compared, because a record on an axis still has fields.
  EXPECT_EQ(ParseRecordFields(k.format, k.record, k.tabscale), r);
  EXPECT_FLOAT_EQ(r->TABX, k.x);
  EXPECT_FLOAT_EQ(r->TABY, k.y);
  EXPECT_EQ(r->BUTTON, k.button);
}

using F = TabletFormat;
// Made of digits only, so that no stray character gives a reason to refuse it. With the D in
// front, the record is two characters over kRecordMax.
const std::string kLong(kRecordMax + 1, '1');

// Positions are the digits times tabscale: 001234 at 0.001 gives 1.234, and -123 at 0.01 gives
// -1.23. In format 1 the button characters D, 4, d and blank stand for 2, 1, 4 and 0. An empty
// button field counts as 0 in format 2 but makes a format 4 record too short. F3BlankSecondShort
// has 12 characters and is still refused, since a blank after the button calls for a thirteenth.
INSTANTIATE_TEST_SUITE_P(
    Tablet, Records,
    ::testing::Values(
        // Format 1: the first character is the button, then six and six digits.
        RecordCase{"F1ButtonD", F::k1, "D001234005678", 0.001f, true, 1.234f, 5.678f, 2},
        RecordCase{"F1Button4", F::k1, "4001234005678", 0.001f, true, 1.234f, 5.678f, 1},
        RecordCase{"F1SmallD", F::k1, "d001234005678", 0.001f, true, 1.234f, 5.678f, 4},
        RecordCase{"F1NoButton", F::k1, " 001234005678", 0.001f, true, 1.234f, 5.678f, 0},
        RecordCase{"F1Blanks", F::k1, "D  1234  5678", 0.001f, true, 1.234f, 5.678f, 2},
        RecordCase{"F1Short", F::k1, "D00123400567", 0.001f, false, 0, 0, 0},
        RecordCase{"F1ZeroX", F::k1, "D000000005678", 0.001f, false, 0, 0, 0},
        RecordCase{"F1Letters", F::k1, "D0012X4005678", 0.001f, false, 0, 0, 0},
        RecordCase{"F1Overlong", F::k1, "D" + kLong, 0.001f, false, 0, 0, 0},
        // Format 2: three fields.
        RecordCase{"F2", F::k2, "123,456,1", 0.001f, true, 0.123f, 0.456f, 1},
        RecordCase{"F2Blanks", F::k2, " 123, 456, 2", 0.001f, true, 0.123f, 0.456f, 2},
        RecordCase{"F2Signed", F::k2, "-123,+456,0", 0.01f, true, -1.23f, 4.56f, 0},
        RecordCase{"F2NoButton", F::k2, "123,456,", 0.001f, true, 0.123f, 0.456f, 0},
        RecordCase{"F2TwoFields", F::k2, "123,456", 0.001f, false, 0, 0, 0},
        RecordCase{"F2FourFields", F::k2, "123,456,1,7", 0.001f, false, 0, 0, 0},
        RecordCase{"F2ZeroY", F::k2, "123,0,1", 0.001f, false, 0, 0, 0},
        RecordCase{"F2Exponent", F::k2, "1E3,456,1", 0.001f, false, 0, 0, 0},
        RecordCase{"F2Empty", F::k2, "", 0.001f, false, 0, 0, 0},
        RecordCase{"F2Huge", F::k2, std::string(60, '9') + ",1,1", 0.001f, false, 0, 0, 0},
        // Format 3: 11 characters without a button, 12 with it in front.
        RecordCase{"F3Eleven", F::k3, "12345 06789", 0.001f, true, 12.345f, 6.789f, 0},
        RecordCase{"F3Twelve", F::k3, "212345 06789", 0.001f, true, 12.345f, 6.789f, 2},
        RecordCase{"F3BlankSecond", F::k3, "1 12345 06789", 0.001f, true, 12.345f, 6.789f, 1},
        RecordCase{"F3BlankSecondShort", F::k3, "1 12345 0678", 0.001f, false, 0, 0, 0},
        RecordCase{"F3Ten", F::k3, "12345 0678", 0.001f, false, 0, 0, 0},
        RecordCase{"F3One", F::k3, "1", 0.001f, false, 0, 0, 0},
        // Format 4: five digits a count at 0.001 inch, four beyond; a leading LF is dropped.
        RecordCase{"F4Five", F::k4, "01234,05678,2", 0.001f, true, 1.234f, 5.678f, 2},
        RecordCase{"F4Four", F::k4, "1234,5678,1", 0.01f, true, 12.34f, 56.78f, 1},
        RecordCase{"F4LeadingLf", F::k4, "\n01234,05678,4", 0.001f, true, 1.234f, 5.678f, 4},
        RecordCase{"F4LeadingLfFour", F::k4, "\n1234,5678,1", 0.01f, true, 12.34f, 56.78f, 1},
        RecordCase{"F4Short", F::k4, "01234,05678,", 0.001f, false, 0, 0, 0},
        RecordCase{"F4ShortFour", F::k4, "1234,5678,", 0.01f, false, 0, 0, 0},
        RecordCase{"F4Answer", F::k4, "OK", 0.001f, false, 0, 0, 0},
        // Format 5: four fields, the last one ignored.
        RecordCase{"F5", F::k5, "100,200,3,77", 0.01f, true, 1, 2, 3},
        RecordCase{"F5AnyLast", F::k5, "100,200,1,xyz", 0.01f, true, 1, 2, 1},
        RecordCase{"F5ThreeFields", F::k5, "100,200,3", 0.01f, false, 0, 0, 0},
        RecordCase{"F5Garbage", F::k5, "\x01\x7f,\xff,3,4", 0.01f, false, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Whether a record fits its format at all: one on an axis does, though it is not taken;
// a record of another format does not.
TEST(RecordFields, ARecordOnAnAxisFitsButOneOfAnotherFormatDoesNot) {
  struct Fit {
    TabletFormat format;
    const char* record;
    bool fits;
  };
  // The first three have a zero x or y in an otherwise good record. The last three have the wrong
  // shape: 1000,1000,0 is 11 characters long, as a format 3 record without a button is, so length
  // alone must not let it through.
  for (const Fit& c : {Fit{F::k1, "D000000005678", true}, Fit{F::k2, "123,0,1", true},
                       Fit{F::k4, "00000,05678,2", true}, Fit{F::k1, "1000", false},
                       Fit{F::k2, "D001234005678", false}, Fit{F::k3, "1000,1000,0", false}}) {
    const auto r = ParseRecordFields(c.format, c.record, 0.001f);
    ASSERT_EQ(r.has_value(), c.fits) << c.record;
    if (r) {
      EXPECT_TRUE(OnAxis(*r)) << c.record;
    }
    // Refused for both kinds: the first three for the zero coordinate, the others because they
    // have no fields at all.
    EXPECT_FALSE(ParseTabletRecord(c.format, c.record, 0.001f).has_value()) << c.record;
  }
}

TEST(DeviceNumber, SignDigitsAndOnePointAndNoExponent) {
  // Blanks are skipped inside the number as well as before it, so 12 and 34 join up.
  EXPECT_EQ(DeviceNumber("  12 34"), 1234);
  EXPECT_EQ(DeviceNumber("-56"), -56);
  EXPECT_EQ(DeviceNumber("+7"), 7);
  EXPECT_DOUBLE_EQ(DeviceNumber("1.25.5"), 1.25);
  // Reading stops at the first character that cannot go on the number, here the E, and keeps what
  // came before. A whole record is judged more strictly: F2Exponent is refused.
  EXPECT_EQ(DeviceNumber("3E2"), 3);
  // Zero is also the answer when no number could be read, so a caller cannot tell it from a real
  // 0.
  EXPECT_EQ(DeviceNumber("x12"), 0);
  EXPECT_EQ(DeviceNumber(""), 0);
}

TEST(TabletFormats, OnlyOneToFiveAreFormats) {
  EXPECT_EQ(FormatFromNumber(4), TabletFormat::k4);
  // The number arrives as a single and need not be whole; 2.4 still selects format 2.
  EXPECT_EQ(FormatFromNumber(2.4f), TabletFormat::k2);
  EXPECT_FALSE(FormatFromNumber(0).has_value());
  EXPECT_FALSE(FormatFromNumber(6).has_value());
  EXPECT_TRUE(ReadsOneField(TabletFormat::k3));
  EXPECT_FALSE(ReadsOneField(TabletFormat::k4));
}

}  // namespace
}  // namespace ds::tracer
