// The point data reader's fast paths against the byte-by-byte scanner and VAL they stand
// in for: the same fields, split anywhere, and the same bits (or the same error).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "output/data_format.h"
#include "output/field_scanner.h"
#include "output/point_reader.h"
#include "platform/runtime.h"
#include "support/edge_floats.h"
#include "support/run_error.h"

namespace ds {
namespace {

using Fields = std::vector<std::string>;
using Mode = FieldScanner::Mode;

// The oracle: every byte pushed on its own.
Fields Pushed(const std::string& bytes, Mode mode) {
  // One scanner lives through the whole text, so a field begun by one byte is carried to the next.
  // Finish hands over a last field that no separator closed, such as the 3 of "1 ,2 ,3".
  FieldScanner scan(mode);
  Fields fields;
  for (char c : bytes) {
    // The field is taken before ended() is asked, so a byte that both completes a field and ends
    // the input still yields that field.
    if (scan.Push(c)) fields.push_back(scan.field());
    if (scan.ended()) break;
  }
  if (scan.Finish()) fields.push_back(scan.field());
  return fields;
}

// Scan over the bytes in pieces ending at the given cuts.
Fields Scanned(const std::string& bytes, Mode mode, const std::vector<std::size_t>& cuts) {
  // The cuts are offsets from the start of the bytes. They must not descend, and the last must be
  // bytes.size(), or the tail would go unscanned and the comparison with Pushed would fail for no
  // fault of the scanner.
  FieldScanner scan(mode);
  Fields fields;
  auto take = [&](std::string_view f) {
    // Copies the characters into a string of its own, so the list does not depend on how long the
    // view handed to the callback stays valid.
    fields.emplace_back(f);
    return true;
  };
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (scan.ended()) break;
    const char* const p = bytes.data() + from;
    const char* const stop = scan.Scan(p, bytes.data() + cut, take);
    // This callback never refuses a field, so the only reason left for stopping short of the cut
    // is that the input has ended.
    EXPECT_TRUE(stop == bytes.data() + cut || scan.ended());
    from = cut;
  }
  if (scan.Finish()) fields.push_back(scan.field());
  return fields;
}

// The bits FieldValue gives a field, or the error number it raises (then 0 bits).
using Value = std::pair<std::uint32_t, int>;
// The bits are assigned only after FieldValue has returned, so an error leaves them at 0.
// Comparing bits rather than floats tells -0 from 0 and lets a NaN equal itself.
Value ValueOf(std::string_view field) {
  std::uint32_t bits = 0;
  const int error = test::ErrorOf([&] { bits = std::bit_cast<std::uint32_t>(FieldValue(field)); });
  return {bits, error};
}

std::vector<Value> ValuesOf(const Fields& fields) {
  std::vector<Value> values;
  for (const std::string& f : fields) values.push_back(ValueOf(f));
  return values;
}

// ScanValues over the bytes in pieces: numbers handed as values, the rest read by FieldValue.
std::vector<Value> Valued(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  // Takes no mode, as its results are only ever compared with fields pushed in kNumbers mode.
  FieldScanner scan;
  std::vector<Value> values;
  auto take = [&](std::string_view f) {
    values.push_back(ValueOf(f));
    return true;
  };
  auto take_value = [&](float v) {
    // A number handed over directly is noted with error 0. Should FieldValue raise an error for
    // the same field, the pairs differ and the comparison fails, so the fast path cannot hide an
    // error.
    values.emplace_back(std::bit_cast<std::uint32_t>(v), 0);
    return true;
  };
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (scan.ended()) break;
    const char* const stop =
        scan.ScanValues(bytes.data() + from, bytes.data() + cut, take, take_value);
    EXPECT_TRUE(stop == bytes.data() + cut || scan.ended());
    from = cut;
  }
  if (scan.Finish()) values.push_back(ValueOf(scan.field()));
  return values;
}

// Cuts run from 0 to the size inclusive, so an empty first piece and an empty last piece are both
// tried: the 7 bytes of "1 ,2 ,3" give 8 cuts. The function must stay void for ASSERT_EQ, which
// leaves only this function at the first bad cut; the caller goes on with its next text.
void ExpectSameAnyCut(const std::string& bytes, Mode mode) {
  if (mode == Mode::kNumbers) {
    const std::vector<Value> want = ValuesOf(Pushed(bytes, mode));
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
      ASSERT_EQ(Valued(bytes, {cut, bytes.size()}), want) << "values, cut at " << cut;
  }
  const Fields want = Pushed(bytes, mode);
  EXPECT_EQ(Scanned(bytes, mode, {bytes.size()}), want);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
    ASSERT_EQ(Scanned(bytes, mode, {cut, bytes.size()}), want) << "cut at " << cut;
  // Cuts 1, 2, 3 and so on make every piece one byte long, so all state has to survive between
  // calls. For empty bytes the list stays empty and only Finish runs.
  std::vector<std::size_t> ones;
  for (std::size_t k = 1; k <= bytes.size(); ++k) ones.push_back(k);
  EXPECT_EQ(Scanned(bytes, mode, ones), want) << "byte by byte";
}

const std::vector<std::string>& Tricky() {
  // The text with NUL bytes needs its explicit length, as a plain literal would stop at the first
  // NUL; its 9 counts the literal's own closing NUL. The literals after \x1A are split because a
  // hex escape would otherwise swallow the digits 34 or 5. The runs of 255, 256 and 300 sevens lie
  // on both sides of the longest field.
  static const std::vector<std::string> cases{
      " 2.5,-1\r\n 3,4\r\n",
      " 0             10           -2 \r\n",
      "END,END\r\n 0  9 \r\n 1 2\r\n",
      "1 ,2 ,3",
      "1 \r\n,2",
      "1\n,2",
      "1,,2,\r\n,",
      "1e5,1E-3,-.5,5.,+7",
      "1e39,-1e39 3.4028236e38\r\n1e-50,-,-.,.e1,-inf 5",
      "&H1F,&O17,1D3,1d-2",
      "1\t2,3",
      std::string("1\0,2\0\r\n\0", 9),
      "12\x1A"
      "34",
      "1 \x1A"
      "5",
      "1,\x1A",
      "\"5\",\"A,B\"xy,C \r\n",
      "  \"AB\r\nC",
      "abc,1.5x,-inf,nan,1e,1e-",
      std::string(255, '7') + ",1",
      std::string(256, '7') + ",1",
      std::string(300, '7') + " 2",
      "\"" + std::string(300, '7') + "\",B",
      "1.5",
      "1 ",
      "",
  };
  return cases;
}

TEST(FieldScannerScan, TrickyBytesGiveTheOraclesFieldsCutAnywhere) {
  for (Mode mode : {Mode::kNumbers, Mode::kTexts}) {
    for (const std::string& bytes : Tricky()) {
      SCOPED_TRACE(bytes);
      ExpectSameAnyCut(bytes, mode);
    }
  }
}

// Bytes mostly of numbers and separators, with the rarer bytes now and then.
std::string RandomBytes(std::mt19937& gen) {
  static const std::string common = "0123456789.-+eE ,\r\n";
  // The length keeps the leading NUL. Without it the string would be empty and the modulo by
  // rare.size() below would divide by zero. The 14 takes in the literal's closing NUL too, so NUL
  // stands in the list twice.
  static const std::string rare = std::string("\0\x1A\t\"&HODdNxyz", 14);
  std::string s;
  const auto size = std::uniform_int_distribution<int>(0, 120)(gen);
  std::uniform_int_distribution<int> pick(0, 99);
  for (int i = 0; i < size; ++i) {
    // Of the 100 values, 0 appends a run of 250 to 259 threes, 1 to 5 pick a rare byte and the
    // other 94 a common one. A run counts as one step, so the text can grow well past 120 bytes.
    const int r = pick(gen);
    if (r == 0) {
      s.append(static_cast<std::size_t>(250 + pick(gen) % 10), '3');  // about the longest field
    } else if (r < 6) {
      s += rare[static_cast<std::size_t>(pick(gen)) % rare.size()];
    } else {
      s += common[static_cast<std::size_t>(pick(gen)) % common.size()];
    }
  }
  return s;
}

TEST(FieldScannerScan, SeededRandomBytesGiveTheOraclesFields) {
  std::mt19937 gen(20261220);
  for (int n = 0; n < 3000; ++n) {
    const std::string bytes = RandomBytes(gen);
    for (Mode mode : {Mode::kNumbers, Mode::kTexts}) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = 0; at < bytes.size();) {
        // Each piece is 1 to 40 bytes long and the last is clipped to the end: with 50 bytes,
        // steps of 30 and 40 give the cuts 30 and 50. The last cut is thus the size, as Scanned
        // and Valued need.
        at = std::min(bytes.size(), at + 1 + gen() % 40);
        cuts.push_back(at);
      }
      // Empty bytes skip the loop above; the single cut 0 still makes the scanner run once over an
      // empty range.
      if (cuts.empty()) cuts.push_back(0);
      ASSERT_EQ(Scanned(bytes, mode, cuts), Pushed(bytes, mode)) << n << ": " << bytes;
      if (mode == Mode::kNumbers) {
        ASSERT_EQ(Valued(bytes, cuts), ValuesOf(Pushed(bytes, mode))) << n << ": " << bytes;
      }
    }
  }
}

TEST(FieldScannerScan, StopsRightAfterARefusedFieldAndGoesOnFromThere) {
  const std::string bytes = " 1.5,-2\r\n3 ,4\r\nEND,END\r\n&H10 7\r\n";
  const Fields want = Pushed(bytes, Mode::kNumbers);
  // Each round refuses a different field, from the first to the last, and resumes with the same
  // scanner at the pointer Scan returned. A wrong pointer would lose or repeat bytes and show up
  // in the final list.
  for (std::size_t refuse = 1; refuse <= want.size(); ++refuse) {
    SCOPED_TRACE(refuse);
    FieldScanner scan;
    Fields got;
    std::size_t left = refuse;
    auto take = [&](std::string_view f) {
      got.emplace_back(f);
      return --left > 0;
    };
    const char* const end = bytes.data() + bytes.size();
    const char* p = scan.Scan(bytes.data(), end, take);
    EXPECT_EQ(got.size(), refuse);
    // At least one field has already been taken, so fewer than want.size() are due and the
    // countdown does not reach zero again: the second scan is not refused.
    left = want.size();
    scan.Scan(p, end, take);
    if (scan.Finish()) got.push_back(scan.field());
    EXPECT_EQ(got, want);
  }
}

// ---- Values ----

// The bits VAL gives, or the error number it raises (then 0 bits).
std::pair<std::uint32_t, int> Outcome(Single (*val)(std::string_view), const std::string& text) {
  // Both readers go through this one function, so a difference can only come from the reader
  // itself.
  std::uint32_t bits = 0;
  const int error = test::ErrorOf([&] { bits = std::bit_cast<std::uint32_t>(val(text)); });
  return {bits, error};
}

void ExpectSameValue(const std::string& text) {
  EXPECT_EQ(Outcome(FieldValue, text), Outcome(rt::Val, text)) << '"' << text << '"';
}

TEST(FieldValue, EdgeSinglesInEveryNotationReadAsVal) {
  for (float f : test::EdgeFloats()) {
    // Infinities and NaNs would be written as words, not numbers; words of that kind are tried
    // among the odd texts below.
    if (!std::isfinite(f)) continue;
    char buf[64];
    for (auto format : {std::chars_format::general, std::chars_format::scientific}) {
      const auto r = std::to_chars(buf, buf + sizeof buf, f, format);
      const std::string text(buf, r.ptr);
      ExpectSameValue(text);
      // For a negative f this makes a text with two signs, such as "+-1.5". It need not be a
      // number, but both readers must treat it alike.
      ExpectSameValue("+" + text);
      std::string upper = text;
      for (char& c : upper) c = c == 'e' ? 'E' : c;
      ExpectSameValue(upper);
      std::string d = text;
      for (char& c : d) c = c == 'e' ? 'D' : c;
      ExpectSameValue(d);
    }
    // Nine digits: the texts between singles, which must round as VAL rounds them.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f),
                                 std::chars_format::scientific, 9);
    // Precision 9 writes nine digits after the point. The single nearest 0.1 becomes
    // 1.000000015e-01, which is not its exact value, so the reader has to round back.
    ExpectSameValue(std::string(buf, r.ptr));
    if (std::fabs(f) < 1e6f && std::fabs(f) > 1e-3f) {
      const auto fixed = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
      std::string text(buf, fixed.ptr);
      ExpectSameValue(text);
      if (text.starts_with("0.")) ExpectSameValue(text.substr(1));  // ".37"
      // Dropping the zero behind the sign turns "-0.37" into "-.37".
      if (text.starts_with("-0.")) ExpectSameValue("-" + text.substr(2));
    }
  }
}

// Besides malformed signs, points and exponents, the list probes rounding: 16777217 lies halfway
// between two singles, 3.4028235e38 rounds to the largest single while 3.4028236e38 lies beyond
// it, and 1e-45 and 1e-46 lie on either side of half the smallest subnormal. No result is written
// down here; whatever VAL gives is what counts.
TEST(FieldValue, OddTextsReadAsVal) {
  for (const std::string text : {"",
                                 "-",
                                 "+",
                                 ".",
                                 "-.",
                                 "+.",
                                 "inf",
                                 "-inf",
                                 "nan",
                                 "INF",
                                 "infinity",
                                 "1e",
                                 "1e-",
                                 "1e+",
                                 "1E",
                                 ".e5",
                                 "-e5",
                                 "e5",
                                 "1.5.3",
                                 "1e5e5",
                                 "--1",
                                 "+-1",
                                 "-+1",
                                 "1-",
                                 "1\t2",
                                 "\t1",
                                 "&H10",
                                 "&HFFFF",
                                 "&O17",
                                 "0x10",
                                 "1d3",
                                 "1e39",
                                 "-1e39",
                                 "3.5e38",
                                 "3.4028235e38",
                                 "3.4028236e38",
                                 "1e-38",
                                 "1e-45",
                                 "1e-46",
                                 "1e-50",
                                 "-1e-50",
                                 "1e-400",
                                 "1e400",
                                 "000000000000000000000000000001",
                                 "0.000000000000000000000000000000000000000000001",
                                 "16777217",
                                 "999990",
                                 "-0",
                                 "-0.0",
                                 "0e0",
                                 "5.",
                                 "-5.",
                                 "1_0",
                                 "1,5"})
    ExpectSameValue(text);
  ExpectSameValue(std::string(255, '9'));
  // The point and 253 zeros after the 1 make 255 characters again, this time with a value well
  // within range.
  ExpectSameValue("1." + std::string(253, '0'));
}

TEST(FieldValue, SeededRandomNumberTextsReadAsVal) {
  std::mt19937 gen(7031);
  static const std::string alphabet = "0123456789.-+eE";
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const auto size = 1 + gen() % 14;
    for (std::size_t i = 0; i < size; ++i) {
      // Digits most of the time, so that many texts are numbers.
      const auto r = gen() % 30;
      // Of the 30 values, 0 to 14 give a digit and 15 to 29 pick each of the 15 characters once,
      // ten of them digits. So 25 in 30 are digits and each other sign comes up once in 30.
      text += r < 15 ? alphabet[r % 10] : alphabet[r % alphabet.size()];
    }
    ExpectSameValue(text);
  }
  for (float f : test::RandomFloats(20000, 77)) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    ExpectSameValue(std::string(buf, r.ptr));
  }
}

// ---- Whole files through the disk buffer ----

using test::DataFilesTest;
using test::WriteHost;

// Where the disk input's buffer ends, fields of every kind are cut in two.
TEST_F(DataFilesTest, FieldsAcrossTheDiskBufferReadAsTheOracle) {
  constexpr std::size_t kBuffer = 65536;
  const std::string body =
      " 12.5,-3.25\r\n&H10,1d2\r\n 7 , 8\r\n\r\n-.5,5.\r\n 9,10\r\nEND,END\r\n 0 90 -5 50\r\n 3 "
      "4\r\n";
  // The body starts at 65516 + shift, so it moves from 20 bytes before the buffer's end to 19
  // bytes after it. With shift 0 the field 1d2 is cut into "1d" and "2"; with shift 12 the cut
  // falls between "-3" and ".25".
  for (std::size_t shift = 0; shift < 40; ++shift) {
    SCOPED_TRACE(shift);
    std::string text;
    for (int i = 1; i <= 20; ++i) text += DataPointLine(static_cast<float>(i) / 3, -i) + "\r\n";
    // Blank lines separate, so they move the rest to the buffer's end.
    while (text.size() + 2 <= kBuffer - 20 + shift) text += "\r\n";
    // The blank lines come in steps of two bytes, so at most one space is missing here. It makes
    // the body start at exactly the wanted offset for odd and even shifts alike.
    text.append(kBuffer - 20 + shift - text.size(), ' ');
    text += body;
    WriteHost(root / "c" / "CUT.DAT", text);
    editor->store.ReadDataFile("C:CUT.DAT", {});

    // Points count from 1, and 70 cells leave room beyond the limit of MAXPTS, 60 here.
    std::vector<Single> x(70, -1), y(70, -1);
    PointReader oracle(x, y, 1, static_cast<int>(b.MAXPTS), true);
    for (const std::string& f : Pushed(text, Mode::kNumbers))
      if (!oracle.Take(f)) break;
    ASSERT_EQ(b.M, oracle.last());
    for (int i = 1; i <= oracle.last(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(b.X[k]), std::bit_cast<std::uint32_t>(x[k])) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(b.Y[k]), std::bit_cast<std::uint32_t>(y[k])) << i;
    }
    // The body has six numbers after END,END: 0 90 -5 50 3 4. The count is asserted before
    // indexing; the second, 90, must arrive in XMAX and the sixth, 4, in FRAMEH.
    ASSERT_EQ(oracle.after_end().size(), 6u);
    EXPECT_EQ(b.XMAX, oracle.after_end()[1]);
    EXPECT_EQ(b.FRAMEH, oracle.after_end()[5]);
  }
}

}  // namespace
}  // namespace ds
