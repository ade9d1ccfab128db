/*
 * Fixes the runtime's number rules by tables of inputs and expected results: number to text,
 * picture formatting, text to number, rounding and range limits. Most inputs are singles, so a
 * literal is already rounded to single precision before the function sees it, and some expected
 * texts depend on that. Values out of range show up as a RunError with number 6, which the
 * overflow tests catch and compare.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "platform/errors.h"

namespace ds::rt {
namespace {

struct TextCase {
  Single value;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase; otherwise the parameter is shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class NumberTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTest, MatchesTheRuntime) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().text);
}

// At most seven significant digits are shown, with a leading blank or minus and no zero before the
// point. Small values stay in plain form while seven decimals are enough: 1e-7 gives .0000001, but
// 0.00012345 would need eight and becomes 1.2345E-04. Singles near 9999999.5 are 1 apart, so that
// literal is already 10000000 and prints as 1E+07.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberTextTest,
    ::testing::Values(TextCase{0.1f, " .1"}, TextCase{1e7f, " 1E+07"},
                      TextCase{3.14159f, " 3.14159"}, TextCase{12345678.0f, " 1.234568E+07"},
                      TextCase{6.28318f, " 6.28318"}, TextCase{1234567.8f, " 1234568"},
                      TextCase{999990.0f, " 999990"}, TextCase{0.0001f, " .0001"},
                      TextCase{1000000.0f, " 1000000"}, TextCase{1e-7f, " .0000001"},
                      TextCase{9999999.0f, " 9999999"}, TextCase{1e-8f, " 1E-08"},
                      TextCase{1.0f / 3.0f, " .3333333"}, TextCase{0.00012345f, " 1.2345E-04"},
                      TextCase{2.0f / 3.0f, " .6666667"}, TextCase{-0.5f, "-.5"},
                      TextCase{0.0f, " 0"}, TextCase{-0.0f, " 0"}, TextCase{2.5f, " 2.5"},
                      TextCase{-1.0f, "-1"}, TextCase{1000.0f, " 1000"}, TextCase{1e38f, " 1E+38"},
                      TextCase{-1.5e-20f, "-1.5E-20"}, TextCase{123.456f, " 123.456"},
                      TextCase{0.001f, " .001"}, TextCase{9999999.5f, " 1E+07"},
                      TextCase{1000999.0f, " 1000999"}));

TEST(NumberText, PrintAddsOneBlankAndDigitsDropsTheSignColumn) {
  EXPECT_EQ(PrintNumber(2.5f), " 2.5 ");
  EXPECT_EQ(PrintNumber(-2.5f), "-2.5 ");
  EXPECT_EQ(Digits(1016.0f), "1016");
  EXPECT_EQ(Digits(0.0f), "0");
  // A negative value keeps its minus sign rather than turning positive.
  EXPECT_EQ(Digits(-3.0f), "-3");
}

struct UsingCase {
  const char* picture;
  Single value;
  const char* text;
};

void PrintTo(const UsingCase& c, std::ostream* os) { *os << c.picture << " " << c.text; }

class FormatUsingTest : public ::testing::TestWithParam<UsingCase> {};

TEST_P(FormatUsingTest, MatchesTheRuntime) {
  EXPECT_EQ(FormatUsing(GetParam().picture, GetParam().value), GetParam().text);
}

// The text is padded on the left to the picture's width, and a leading % marks a number that
// doesn't fit. Rounding comes first: 99.995f is stored slightly above 99.995, becomes 100.00 and
// overflows "##.##". With a single place before the point, -0.5 drops its zero to make room for
// the sign, while -1.5 has no digit to drop and gets the %.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatUsingTest,
    ::testing::Values(UsingCase{"####.###", 3.14159f, "   3.142"},
                      UsingCase{"####.###", -3.14159f, "  -3.142"},
                      UsingCase{"###.###", 1000.0f, "%1000.000"},
                      UsingCase{"###.###", -12.3456f, "-12.346"}, UsingCase{"##.##", 0.5f, " 0.50"},
                      UsingCase{"##.##", -0.5f, "-0.50"}, UsingCase{"##.##", 0.0f, " 0.00"},
                      UsingCase{"##.##", 99.995f, "%100.00"}, UsingCase{"##.##", -12.5f, "%-12.50"},
                      UsingCase{"##.###", 1.2345f, " 1.235"},
                      UsingCase{"######.####", 6.28318f, "     6.2832"},
                      // The exact single 1234.56774902... rounded at four decimals.
                      UsingCase{"#######.####", 1234.5678f, "   1234.5677"},
                      UsingCase{"#######.####", -0.25f, "     -0.2500"},
                      // Halves of exact binary values round up, not to even.
                      UsingCase{"#.##", 0.125f, "0.13"}, UsingCase{"##.#", 0.25f, " 0.3"},
                      UsingCase{"###", 2.5f, "  3"}, UsingCase{"###", 1234.0f, "%1234"},
                      UsingCase{".##", 0.5f, ".50"}, UsingCase{"##.##", 9.999f, "10.00"},
                      UsingCase{"#.#", -0.5f, "-.5"}, UsingCase{"#.#", -1.5f, "%-1.5"}));

TEST(Val, ReadsNumbersAsTheRuntimeDoes) {
  // Blanks are skipped even between digits, so "1 2.5" is 12.5, and reading stops at the first
  // character that can't continue the number. Hexadecimal values are 16-bit signed, which makes
  // &HFFFF -1; a bare & means octal, so &17 is 1 * 8 + 7 = 15.
  struct {
    const char* text;
    Single value;
  } cases[] = {{"1 2.5", 12.5f},  {"  -3", -3.0f}, {"+4", 4.0f},     {"1.5E2", 150.0f},
               {"1.5d-1", 0.15f}, {"2e", 2.0f},    {"2e-", 2.0f},    {".5", 0.5f},
               {"-.5", -0.5f},    {"abc", 0.0f},   {"", 0.0f},       {"12abc", 12.0f},
               {"1.2.3", 1.2f},   {"3-4", 3.0f},   {"&HFF", 255.0f}, {"&HFFFF", -1.0f},
               {"&O17", 15.0f},   {"&17", 15.0f},  {"END", 0.0f},    {"  999990", 999990.0f},
               {"1e-50", 0.0f},   {"0.1", 0.1f},   {"- 5", -5.0f}};
  for (const auto& c : cases) EXPECT_EQ(Val(c.text), c.value) << '"' << c.text << '"';
}

TEST(Val, OverflowIsError6) {
  // &H10000 is 65536, one more than 16 bits can hold.
  for (const char* text :
       {"1E39", "-1E40", "&H10000", "99999999999999999999999999999999999999999"}) {
    try {
      Val(text);
      ADD_FAILURE() << text << " gave no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), 6) << text;
    }
  }
}

TEST(Rounding, CIntRoundsHalvesToEven) {
  // The limits apply after rounding, so 32767.4 is still accepted as 32767; 32766.5 goes to the
  // even 32766.
  struct {
    double in;
    Integer out;
  } cases[] = {{2.5, 2},           {3.5, 4},         {-2.5, -2}, {-3.5, -4},
               {0.49, 0},          {1.51, 2},        {-0.5, 0},  {32767.4, 32767},
               {-32768.4, -32768}, {32766.5, 32766}, {-0.51, -1}};
  for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.out) << c.in;
}

TEST(Rounding, IntGoesDownFixTowardZero) {
  // Int and Fix differ only for negative values with a fraction: Int(-2.2) is -3, whereas
  // Fix(-2.7) is -2.
  EXPECT_EQ(Int(2.7f), 2.0f);
  EXPECT_EQ(Int(-2.2f), -3.0f);
  EXPECT_EQ(Int(-2.0f), -2.0f);
  EXPECT_EQ(Fix(2.7f), 2.0f);
  EXPECT_EQ(Fix(-2.7f), -2.0f);
  // True is -1, which has all bits set as an integer, so bitwise operators also work as logical
  // ones.
  EXPECT_EQ(Truth(true), -1.0f);
  EXPECT_EQ(Truth(false), 0.0f);
}

TEST(Overflow, IntegerAndSingleRangesRaiseError6) {
  // Returns the error number, or 0 if f raised nothing; other exception types pass through.
  auto number_of = [](auto&& f) {
    try {
      f();
    } catch (const RunError& e) {
      return e.number();
    }
    return 0;
  };
  // Halves go to even, so 32767.5 would become 32768, just past the range.
  EXPECT_EQ(number_of([] { CInt(32767.5); }), 6);
  EXPECT_EQ(number_of([] { CInt(-32768.6); }), 6);
  // Comparisons with NaN are false, so a range check has to be written so that NaN fails it.
  EXPECT_EQ(number_of([] { CInt(std::numeric_limits<double>::quiet_NaN()); }), 6);
  EXPECT_EQ(number_of([] { AddInt(32767, 1); }), 6);
  EXPECT_EQ(number_of([] { SubInt(-32768, 1); }), 6);
  EXPECT_EQ(number_of([] { ToSingle(1e39); }), 6);
  EXPECT_EQ(number_of([] { ToSingle(-1e39); }), 6);
  EXPECT_EQ(AddInt(32766, 1), 32767);
  EXPECT_EQ(SubInt(-32767, 1), -32768);
  // The largest single is itself still in range.
  EXPECT_EQ(ToSingle(static_cast<double>(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(ToSingle(0.1), 0.1f);
}

TEST(Spaces, CountsBlanks) {
  // A count of zero or less gives an empty text, not an error.
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-2), "");
}

}  // namespace
}  // namespace ds::rt
