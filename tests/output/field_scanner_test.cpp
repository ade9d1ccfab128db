// The field scanner of point data files and the layer directory, and the meaning of the
// fields of a point data file, byte for byte.
#include "output/field_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/point_reader.h"
#include "support/run_error.h"

namespace ds {
namespace {

using Fields = std::vector<std::string>;
using Mode = FieldScanner::Mode;

// One input with the fields it must give; what names the case in a failure message.
struct ScanCase {
  const char* what;
  std::string bytes;
  Mode mode;
  Fields fields;
};

void ExpectScans(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScanFields(c.bytes, c.mode), c.fields);
  }
}

// A run of blanks, or blanks around one comma, counts as a single separator: in "1 , 2 ,3" the
// blank closes "1" and the comma after it adds nothing. A last field without a line end still
// counts, while a line end after it makes no further field.
TEST(FieldScanner, SplitsAsTheFilesAreWritten) {
  const std::vector<ScanCase> cases{
      {"point line", " 2.5,-1\r\n", Mode::kNumbers, {"2.5", "-1"}},
      {"zone line", " 0             10           -2 \r\n", Mode::kNumbers, {"0", "10", "-2"}},
      {"end line", "END,END\r\n", Mode::kNumbers, {"END", "END"}},
      {"no last line end", "1,2", Mode::kNumbers, {"1", "2"}},
      {"blank and comma are one separator", "1 , 2 ,3", Mode::kNumbers, {"1", "2", "3"}},
      {"bare LF", "1\n2\n", Mode::kNumbers, {"1", "2"}},
      {"nothing", "", Mode::kNumbers, {}},
      {"only blanks and line ends", "  \r\n\r\n \n", Mode::kNumbers, {}},
  };
  ExpectScans(cases);
}

// A line end closes a field only if there is something to close, whereas a comma closes even an
// empty one. So "1,,2" has an empty field in the middle, but in "1,\r\n2" the comma has already
// closed "1" and the line end adds nothing. A line holding just a NUL counts as empty.
TEST(FieldScanner, EmptyLinesSeparateOtherEmptyFieldsStay) {
  const std::vector<ScanCase> cases{
      {"empty line", "1\r\n\r\n2", Mode::kNumbers, {"1", "2"}},
      {"blank line", "1\r\n   \r\n2", Mode::kNumbers, {"1", "2"}},
      {"doubled CR", "1\r\r\n2", Mode::kNumbers, {"1", "2"}},
      {"NUL line", std::string("1\r\n\0\r\n2", 7), Mode::kNumbers, {"1", "2"}},
      {"empty first line", "\r\n1", Mode::kNumbers, {"1"}},
      {"blank after the last field", "1 \r\n\r\n", Mode::kNumbers, {"1"}},
      {"empty line in a text file", "A\r\n\r\nB", Mode::kTexts, {"A", "B"}},
      // A comma always closes a field, an empty one too.
      {"two commas", "1,,2", Mode::kNumbers, {"1", "", "2"}},
      {"comma at the line end", "1,\r\n2", Mode::kNumbers, {"1", "2"}},
      {"comma first", ",1", Mode::kNumbers, {"", "1"}},
  };
  ExpectScans(cases);
}

// kTexts trims the outer blanks and keeps inner ones, kWords splits at blanks unless they are
// quoted, and kNumbers treats a quote as an ordinary character. An explicit "" is a real empty
// field in kWords. A line end closes an open quote, so a missing quote cannot swallow the next
// line.
TEST(FieldScanner, TextFieldsKeepBlanksAndQuotes) {
  const std::vector<ScanCase> cases{
      {"blanks inside", " C: LAYER ONE ,2\r\n", Mode::kTexts, {"C: LAYER ONE", "2"}},
      {"words: blanks separate", " 1 0 C: WALLS\r\n", Mode::kWords, {"1", "0", "C:", "WALLS"}},
      {"words: a quote keeps blanks", "\"MY PLAN\" \"\",X", Mode::kWords, {"MY PLAN", "", "X"}},
      {"quoted comma", "\"A,B\",C", Mode::kTexts, {"A,B", "C"}},
      {"after the quote up to the comma is dropped", "\"A\"xyz,B", Mode::kTexts, {"A", "B"}},
      {"quote open at the line end", "\"AB\r\nC", Mode::kTexts, {"AB", "C"}},
      {"quote open at the end", "\"AB", Mode::kTexts, {"AB"}},
      {"quotes are characters in numbers", "\"5\"", Mode::kNumbers, {"\"5\""}},
      {"blank ends a number field", "1 2", Mode::kNumbers, {"1", "2"}},
  };
  ExpectScans(cases);
}

TEST(FieldScanner, EndMarkAndLongFields) {
  // Nothing after the end mark is read. A field open at the mark is still given, as with "12", but
  // a mark on its own yields no field.
  EXPECT_EQ(ScanFields("1,2\x1A"
                       "3,4"),
            (Fields{"1", "2"}));
  EXPECT_EQ(ScanFields("12\x1A"), (Fields{"12"}));
  EXPECT_EQ(ScanFields("\x1A"), Fields{});
  // At most 255 characters; the rest begins the next field.
  const std::string long_field(300, '7');
  EXPECT_EQ(ScanFields(long_field + ",1"),
            (Fields{std::string(255, '7'), std::string(45, '7'), "1"}));
  // A quoted field stops at 255 and drops the rest up to its separator.
  EXPECT_EQ(ScanFields("\"" + long_field + "\",B", Mode::kTexts),
            (Fields{std::string(255, '7'), "B"}));
}

TEST(FieldScanner, BytesOneByOneGiveTheSameFieldsAsTheWholeFile) {
  const std::string text = "1 ,2\r\n\r\nEND,END\r\n 0  9 \r\n";
  FieldScanner scan;
  Fields fields;
  for (char c : text)
    if (scan.Push(c)) fields.push_back(scan.field());
  // The last line end has already closed the "9", so nothing is left for Finish(); a true here
  // would mean an extra field.
  EXPECT_FALSE(scan.Finish());
  EXPECT_EQ(fields, ScanFields(text));
}

// ---- The meaning of the fields ----

struct Read {
  // Index of the last point stored, or start - 1 when none was: start 6 without fields gives 5.
  int last;
  bool ended;
  std::vector<Single> after;
  std::vector<Single> x;
};

Read ReadFields(const Fields& fields, int start, int capacity, bool after_end) {
  // Every entry starts as -1, a value no case stores in x, so the caller can tell which entries
  // were left alone. The eight extra entries leave room above the capacity.
  std::vector<Single> x(static_cast<std::size_t>(capacity) + 8, -1);
  std::vector<Single> y = x;
  PointReader r(x, y, start, capacity, after_end);
  for (const std::string& f : fields)
    if (!r.Take(f)) break;
  return {r.last(), r.ended(), r.after_end(), x};
}

TEST(PointReader, PairsTheEndLineAndWhatFollows) {
  struct Case {
    const char* what;
    Fields fields;
    int start, capacity;
    bool after_end;
    int last;
    bool ended;
    std::vector<Single> after;
  };
  // A second END directly after the first belongs to the end line, so one word or two give the
  // same result. A point counts only when both numbers are there: "1", "2", "3" leaves last at 1.
  // With capacity 2, two points stop the reading before END is seen and ended stays false, while
  // one point leaves room to meet it. Without an end line, 0,0 is an ordinary point.
  const std::vector<Case> cases{
      {"points, end, limits, frame",
       {"1", "2", "END", "END", "0", "9", "0", "8", "4", "3", "99"},
       1,
       10,
       true,
       1,
       true,
       {0, 9, 0, 8, 4, 3}},
      {"end alone on its line",
       {"1", "2", "END", "0", "9", "0", "8"},
       1,
       10,
       true,
       1,
       true,
       {0, 9, 0, 8}},
      {"end in small letters", {"end", "end", "1", "2"}, 1, 10, true, 0, true, {1, 2}},
      {"end without what follows", {"1", "2", "END", "END", "0", "9"}, 1, 10, false, 1, true, {}},
      {"no end line", {"1", "2", "0", "0"}, 1, 10, true, 2, false, {}},
      {"a word as a number", {"abc", "2"}, 1, 10, true, 1, false, {}},
      {"half a pair", {"1", "2", "3"}, 1, 10, true, 1, false, {}},
      {"from an appended start", {"1", "2"}, 6, 10, true, 6, false, {}},
      {"nothing appended", {}, 6, 10, true, 5, false, {}},
      {"entry 0 is never written", {"1", "2"}, 0, 10, true, 1, false, {}},
      {"cut at the capacity",
       {"1", "1", "2", "2", "3", "3", "END", "END"},
       1,
       2,
       true,
       2,
       false,
       {}},
      {"one below the capacity meets the end",
       {"1", "1", "END", "END", "5"},
       1,
       2,
       true,
       1,
       true,
       {5}},
      {"no room after an append", {"1", "1"}, 4, 2, true, 3, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadFields(c.fields, c.start, c.capacity, c.after_end);
    EXPECT_EQ(r.last, c.last);
    EXPECT_EQ(r.ended, c.ended);
    EXPECT_EQ(r.after, c.after);
    EXPECT_EQ(r.x[0], -1) << "entry 0";
    const std::size_t first = static_cast<std::size_t>(std::max(c.start, 1));
    // An append must leave the earlier points alone: with start 6, entries 1 to 5 still hold -1.
    // The size test keeps the loop inside the array if start lies beyond it.
    for (std::size_t k = 1; k < first && k < r.x.size(); ++k) EXPECT_EQ(r.x[k], -1) << k;
  }
}

TEST(PointReader, ANumberBeyondASingleIsOverflow) {
  // The largest single is about 3.4E38, so 1E39 does not fit. The error leaves through Take and
  // ReadFields, and no partial result comes back.
  EXPECT_EQ(test::ErrorOf([] { ReadFields({"1E39", "1"}, 1, 10, true); }), 6);
}

}  // namespace
}  // namespace ds
