/*
 * Checks the binary file form of a SharedBlock in both directions. SerializeBlock encodes a block
 * from DistinctiveBlock, some tests damage the block before encoding or the bytes after it, and
 * DeserializeBlock must return an equal block or throw BlockFileError. FieldOffset computes
 * separately where a field starts, which lets PutU32 overwrite one chosen array bound. The last
 * test takes the same path through WriteBlockFile and ReadBlockFile on disk.
 */
#include "shared/block_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "block_fixture.h"
#include "shared/block_fields.h"
#include "shared/block_json.h"

namespace ds {
namespace {

using test::DistinctiveBlock;

// Where a field starts in the file, from the documented sizes: single 4, integer 2,
// 32-bit 4, text 2 + length, dynamic array 8 bytes of bounds + its elements.
std::size_t FieldOffset(const SharedBlock& b, std::string_view wanted) {
  // The first field follows 4 bytes of magic and 2 of version.
  std::size_t at = 6;
  bool found = false;
  auto size = [](const auto& v) -> std::size_t {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) return 2 + v.size();
    return sizeof(T);
  };
  VisitFields(b, [&](std::string_view name, const auto& field) {
    // The visit runs on to the last field, so this flag keeps later fields from adding to the
    // offset.
    if (found) return;
    if (name == wanted) {
      found = true;
      // Leaves before the field's own size is added. For a dynamic array the result is therefore
      // the position of its lower bound; the upper bound is 4 bytes further on.
      return;
    }
    using T = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
      at += size(field);
    } else {
      // Having capacity() tells a dynamic array from a fixed one, which is stored without bounds.
      // Strings have it too, but the branch above has already taken them.
      if constexpr (requires { field.capacity(); }) at += 8;
      for (const auto& e : field) at += size(e);
    }
  });
  EXPECT_TRUE(found) << wanted;
  return at;
}

// Writes v with its lowest byte first: 40000 is 0x9C40 and becomes 40 9C 00 00. The at() call
// throws if the four bytes run past the end, so callers must leave room.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(BlockFile, EveryFieldSurvivesTheRoundTrip) {
  const SharedBlock b = DistinctiveBlock();
  const SharedBlock back = DeserializeBlock(SerializeBlock(b));
  EXPECT_EQ(back, b);
  // Field by field, so a failure names the field .
  EXPECT_EQ(DumpBlockJson(back), DumpBlockJson(b));
}

TEST(BlockFile, LayoutStartsWithMagicVersionAndLittleEndianFields) {
  SharedBlock b = DistinctiveBlock();
  b.XMIN = 1.0f;  // 0x3F800000
  b.IX = 0x1234;
  b.BLANKLINE = "AB";
  const auto bytes = SerializeBlock(b);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DSBK");
  EXPECT_EQ(bytes[4] | bytes[5] << 8, kBlockVersion);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 6, bytes.begin() + 10),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
  const std::size_t ix = FieldOffset(b, "IX");
  // Eighteen 4-byte values come before IX, which puts it at byte 78.
  EXPECT_EQ(ix, 6u + 18 * 4);
  EXPECT_EQ(bytes[ix], 0x34);
  EXPECT_EQ(bytes[ix + 1], 0x12);
  const std::size_t text = FieldOffset(b, "BLANKLINE");
  EXPECT_EQ(std::string(bytes.begin() + text, bytes.begin() + text + 4),
            (std::string{'\x02', '\0', 'A', 'B'}));
  // The eight bytes are the bounds 0 and 27: with MAXPTS 20 the list has 28 elements.
  const std::size_t x = FieldOffset(b, "X");
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + x, bytes.begin() + x + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 27, 0, 0, 0}));
  // XHAIRH is the last field: 8 bytes of bounds and four 2-byte elements must end exactly at the
  // end of the file, with no trailer after them.
  EXPECT_EQ(FieldOffset(b, "XHAIRH") + 8 + 4 * 2, bytes.size());
}

TEST(BlockFile, TruncationAtEveryLengthIsReported) {
  const auto bytes = SerializeBlock(DistinctiveBlock());
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    try {
      DeserializeBlock(std::span(bytes.data(), len));
      ADD_FAILURE() << "accepted a file cut to " << len << " bytes";
    } catch (const BlockFileError& e) {
      const std::string what = e.what();
      // Below 6 bytes the magic or version is itself cut, so only the exception type is checked.
      // From there on a cut either breaks a value or leaves array bounds that promise more than
      // remains.
      if (len >= 6) {
        EXPECT_TRUE(what.find("truncated") != std::string::npos ||
                    what.find("do not fit the rest of the file") != std::string::npos)
            << len << ": " << what;
      }
    }
  }
}

// One way to spoil a valid file. Either change may be null, which leaves an empty std::function
// that the test skips.
struct BadCase {
  const char* name;
  std::function<void(SharedBlock&)> change_block;  // before encoding
  std::function<void(const SharedBlock&, std::vector<std::uint8_t>&)> change_bytes;
  const char* message;  // part of the error text
};

class BadBlockFile : public testing::TestWithParam<BadCase> {};

TEST_P(BadBlockFile, IsRefusedWithItsMessage) {
  const BadCase& c = GetParam();
  SharedBlock b = DistinctiveBlock();
  if (c.change_block) c.change_block(b);
  // Stands outside the try, so encoding an inconsistent block has to succeed; the refusal must
  // come from DeserializeBlock.
  auto bytes = SerializeBlock(b);
  if (c.change_bytes) c.change_bytes(b, bytes);
  try {
    DeserializeBlock(bytes);
    ADD_FAILURE() << "accepted";
  } catch (const BlockFileError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// The byte edits add 4 to a field's offset to reach its upper bound, where 0xFFFFFFF0 is read as
// signed -16. The block edits start from MAXPTS 20 and PICOPT 1, so M = 21 is one too many, and
// setting PICOPT to 0 is enough to make the 3-element PICBUF1 wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBlockFile,
    testing::Values(
        BadCase{"Empty", nullptr, [](auto&, auto& v) { v.clear(); }, "no DSBK magic"},
        BadCase{"WrongMagic", nullptr, [](auto&, auto& v) { v[0] = 'X'; }, "no DSBK magic"},
        BadCase{"WrongVersion", nullptr, [](auto&, auto& v) { v[4] = 2; }, "layout version 2"},
        BadCase{"StrayBytes", nullptr, [](auto&, auto& v) { v.push_back(0); }, "stray bytes"},
        BadCase{"LowerBoundNotZero", nullptr,
                [](const auto& b, auto& v) { PutU32(v, FieldOffset(b, "PLOTBUF"), 1); },
                "PLOTBUF: lower bound 1"},
        BadCase{"UpperBoundAbsurd", nullptr,
                [](const auto& b, auto& v) { PutU32(v, FieldOffset(b, "X") + 4, 40000); },
                "X: upper bound 40000"},
        BadCase{"UpperBoundNegative", nullptr,
                [](const auto& b, auto& v) { PutU32(v, FieldOffset(b, "DRV") + 4, 0xFFFFFFF0u); },
                "DRV: upper bound -16"},
        BadCase{"BoundsBeyondTheFile", nullptr,
                [](const auto& b, auto& v) { PutU32(v, FieldOffset(b, "PICBUF2") + 4, 30000); },
                "PICBUF2: bounds 0..30000 do not fit"},
        BadCase{"MNegative", [](SharedBlock& b) { b.M = -1; }, nullptr, "M: -1"},
        BadCase{"MAboveMaxpts", [](SharedBlock& b) { b.M = 21; }, nullptr, "M: 21"},
        BadCase{"MFraction", [](SharedBlock& b) { b.M = 2.5f; }, nullptr, "M: 2.5"},
        BadCase{"MaxptsTooLarge",
                [](SharedBlock& b) {
                  b.MAXPTS = 32760;
                  // The point lists do not match this MAXPTS either, but the error has to name
                  // MAXPTS.
                  b.X.resize(32767);
                },
                nullptr, "MAXPTS: 32760"},
        BadCase{"PointListTooShort", [](SharedBlock& b) { b.Y.resize(27); }, nullptr,
                "Y: has indices 0..26, needs 0..27"},
        BadCase{"ScreenArraysDiffer", [](SharedBlock& b) { b.SY.resize(2); }, nullptr,
                "SY: has indices 0..1"},
        BadCase{"PictureBufferWrong", [](SharedBlock& b) { b.PICBUF1.resize(100); }, nullptr,
                "PICBUF1: has indices 0..99"},
        BadCase{"PictureBufferSmallWithoutOption", [](SharedBlock& b) { b.PICOPT = 0; }, nullptr,
                "PICBUF1: has indices 0..2"},
        BadCase{"DisplaySettingsShort", [](SharedBlock& b) { b.DISPSET.resize(1); }, nullptr,
                "DISPSET: has 1 elements"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BlockFile, AcceptsTheSizesTheProgramsUse) {
  struct Case {
    int mode;
    float picopt;
    std::size_t buf1, buf2, sx;
  };
  // With picopt 0, mode 9 uses two large picture buffers and mode 8 only the first. With picopt 1
  // both 3 and 32767 elements are accepted. SX and SY hold 28 elements like the point lists, or 2
  // in the mode 10 case.
  for (const Case c : {Case{9, 0, 32766, 32766, 28}, Case{8, 0, 32766, 2, 28}, Case{10, 1, 3, 3, 2},
                       Case{9, 1, 32767, 32767, 28}}) {
    SharedBlock b = DistinctiveBlock();
    b.SCRMODE = static_cast<Integer>(c.mode);
    b.PICOPT = c.picopt;
    b.PICBUF1.resize(c.buf1);
    b.PICBUF2.resize(c.buf2);
    b.SX.resize(c.sx);
    b.SY.resize(c.sx);
    EXPECT_EQ(DeserializeBlock(SerializeBlock(b)), b) << "mode " << c.mode;
  }
}

// Random damage to a valid file: the loader either refuses it with BlockFileError or
// accepts a block that encodes back to exactly the damaged bytes. Anything else (another
// exception, a crash under the sanitizers) fails.
TEST(BlockFile, SurvivesSeededRandomMutations) {
  const auto good = SerializeBlock(DistinctiveBlock());
  // A fixed seed makes each run apply the same edits, so a reported round can be repeated.
  std::mt19937 rng(20240611);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    auto bytes = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % bytes.size();
      switch (rng() % 5) {
        case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = static_cast<std::uint8_t>(rng()); break;
        case 2: bytes.resize(at); break;
        case 3:
          bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng()));
          break;
        default:
          // Skipped when fewer than 4 bytes remain, as PutU32 would throw. The values aim at array
          // bounds: 0xFFFFFFFF reads as -1, and the others reach 69999, past the 16-bit range.
          if (at + 4 <= bytes.size()) PutU32(bytes, at, rng() % 2 ? 0xFFFFFFFFu : rng() % 70000);
      }
      // A cut at position 0 empties the file, and the next edit would then take a remainder by
      // zero.
      if (bytes.empty()) break;
    }
    try {
      const SharedBlock b = DeserializeBlock(bytes);
      // Compares bytes and not blocks, because damage can turn a float into a NaN, which is
      // unequal even to itself.
      EXPECT_EQ(SerializeBlock(b), bytes) << "round " << round;
      ++accepted;
    } catch (const BlockFileError&) {
      ++refused;
    }
  }
  EXPECT_EQ(accepted + refused, 3000);
  // Guards the test itself: if most damage were accepted, the edits would hardly be reaching the
  // loader's checks.
  EXPECT_GT(refused, 1000);
}

TEST(BlockFile, FileWriteIsCheckedAndAtomic) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "block_file_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "block.bin";
  const SharedBlock b = DistinctiveBlock();
  WriteBlockFile(file, b);
  EXPECT_EQ(ReadBlockFile(file), b);
  SharedBlock bad = b;
  // M = 99 exceeds MAXPTS 20, so the write must be refused and leave the earlier file readable.
  bad.M = 99;
  EXPECT_THROW(WriteBlockFile(file, bad), BlockFileError);
  EXPECT_EQ(ReadBlockFile(file), b);  // the old file stays whole
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);  // no temporary left behind
  // A file that does not exist is reported with the same exception type as a damaged one, so
  // callers need a single catch.
  EXPECT_THROW(ReadBlockFile(dir / "missing.bin"), BlockFileError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ds
