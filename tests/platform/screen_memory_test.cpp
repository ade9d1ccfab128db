// Block images, display memory, the EGA's write path, memory images and PNG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/errors.h"
#include "platform/png.h"
#include "platform/screen.h"
#include "support/golden.h"
#include "support/run_error.h"

namespace ds::platform {
namespace {

// Segments of the display memory: text mode and mode 2 are reached at B800h, the EGA graphics
// modes at A000h.
constexpr std::uint16_t kCga = 0xB800;
constexpr std::uint16_t kEga = 0xA000;

using test::ErrorOf;

class BlockTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { s.SetMode(GetParam()); }
  // A pattern that uses every attribute of the mode.
  void Pattern(int x0, int y0, int w, int h) {
    // 7 has no factor in common with 2, 4 or 16, so each row steps through the mode's attributes
    // before repeating.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) s.PSet(x0 + x, y0 + y, (x * 7 + y * 3 + 1) % s.attributes());
    }
  }
  // Reads pixel by pixel with Point, so the check on Put doesn't depend on Get.
  std::vector<int> Pixels(int x0, int y0, int w, int h) const {
    std::vector<int> out;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) out.push_back(s.Point(x0 + x, y0 + y));
    }
    return out;
  }
  Screen s;
};

TEST_P(BlockTest, GetPutRoundTripAndHeader) {
  // Bit planes in a block image: one in mode 2, two in mode 10, four in modes 8 and 9.
  const int planes = GetParam() == 2 ? 1 : GetParam() == 10 ? 2 : 4;
  Pattern(3, 4, 13, 5);
  const auto image = s.Get(3, 4, 15, 8);
  EXPECT_EQ(image[0], 13);
  EXPECT_EQ(image[1], 5);
  // Two header words, then 2 bytes for 13 pixels in each plane row, rounded up to whole words.
  // With four planes that is 2 + (2 * 4 * 5 + 1) / 2 = 22.
  EXPECT_EQ(s.ImageWords(13, 5), 2u + (2u * planes * 5 + 1) / 2);
  EXPECT_EQ(image.size(), s.ImageWords(13, 5));
  s.Put(100, 50, image, PutAction::kPset);
  EXPECT_EQ(Pixels(100, 50, 13, 5), Pixels(3, 4, 13, 5));
  EXPECT_EQ(s.Point(113, 50), 0);  // padding bits are not drawn
}

TEST_P(BlockTest, XorTwiceRestores) {
  Pattern(0, 0, 40, 20);
  const auto image = s.Get(5, 5, 25, 12);
  const auto before = Pixels(10, 0, 30, 20);
  // No action is given here, so this relies on exclusive-or being the default; the explicit kXor
  // below then undoes it.
  s.Put(12, 3, image);
  EXPECT_NE(Pixels(10, 0, 30, 20), before);
  s.Put(12, 3, image, PutAction::kXor);
  EXPECT_EQ(Pixels(10, 0, 30, 20), before);
}

TEST_P(BlockTest, ActionsCombineWithTheScreen) {
  const int all = s.attributes() - 1;
  s.FillBox(0, 0, 7, 0, 1);
  s.PSet(1, 0, all);
  const auto image = s.Get(0, 0, 7, 0);  // 1, all, 1, 1 ...
  struct Case {
    PutAction action;
    int under;
    int expect0, expect1;
  };
  // The image starts with 1 and then the highest attribute. With 16 attributes, kPreset inverts
  // these to 14 and 0, and kXor over 15 gives the same pair.
  for (const Case& c : {Case{PutAction::kPset, all, 1, all},
                        Case{PutAction::kPreset, 0, all - 1, 0}, Case{PutAction::kAnd, all, 1, all},
                        Case{PutAction::kOr, 0, 1, all}, Case{PutAction::kXor, all, all ^ 1, 0}}) {
    s.FillBox(0, 10, 7, 10, c.under);
    s.Put(0, 10, image, c.action);
    EXPECT_EQ(s.Point(0, 10), c.expect0) << static_cast<int>(c.action);
    EXPECT_EQ(s.Point(1, 10), c.expect1) << static_cast<int>(c.action);
  }
}

TEST_P(BlockTest, PutMustFitTheViewAndTheImage) {
  const auto image = s.Get(0, 0, 12, 2);
  // The image is 13 pixels wide: starting at 628 it would end at 640, one past the edge, while 627
  // ends exactly at 639.
  EXPECT_EQ(ErrorOf([&] { s.Put(640 - 12, 0, image); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Put(640 - 13, 0, image); }), 0);
  EXPECT_EQ(ErrorOf([&] { s.Put(-1, 0, image); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Put(0, s.height() - 2, image); }), 5);
  // One word less than the header's size calls for must be refused, as must the zero width below.
  const std::vector<std::int16_t> shortened(image.begin(), image.end() - 1);
  EXPECT_EQ(ErrorOf([&] { s.Put(0, 0, shortened); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Put(0, 0, std::vector<std::int16_t>{0, 3}); }), 5);
  // Positions stay absolute under this view: 100, 100 is its top left corner, and one pixel
  // further left is outside.
  s.View(100, 100, 150, 150);
  EXPECT_EQ(ErrorOf([&] { s.Put(99, 100, image); }), 5);
  EXPECT_EQ(ErrorOf([&] { s.Put(100, 100, image); }), 0);
  EXPECT_EQ(ErrorOf([&] { (void)s.Get(0, 0, 640, 1); }), 5);
  EXPECT_EQ(ErrorOf([&] { (void)s.Get(0, 0, 1, s.height()); }), 5);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlockTest, ::testing::Values(2, 8, 9, 10));

TEST(BlockLayout, PlanesRowByRowHighBitLeftmost) {
  Screen s;
  s.SetMode(9);
  // Attribute 5 is 0101 in binary and sets planes 0 and 2; attribute 8 sets only plane 3. Pixel 8
  // opens the second byte of a plane row, which is the high byte of its word, hence 8000h.
  s.PSet(0, 0, 5);
  s.PSet(8, 1, 8);
  const auto image = s.Get(0, 0, 8, 1);  // 9 pixels: two bytes a plane row
  const std::vector<std::int16_t> expected = {9, 2,
                                              // row 0: planes 0..3, bytes low first in a word
                                              0x0080, 0x0000, 0x0080, 0x0000,
                                              // row 1: only plane 3 has pixel 8
                                              0x0000, 0x0000, 0x0000,
                                              static_cast<std::int16_t>(0x8000)};
  EXPECT_EQ(image, expected);
  s.SetMode(2);
  s.PSet(1, 0);
  s.PSet(7, 1);
  // Row 0 gives the byte 40h and row 1 gives 01h; with the low byte first they share the word
  // 0140h.
  EXPECT_EQ(s.Get(0, 0, 7, 1), (std::vector<std::int16_t>{8, 2, 0x0140}));
  s.SetMode(10);
  s.PSet(0, 0, 2);
  EXPECT_EQ(s.Get(0, 0, 7, 0),
            (std::vector<std::int16_t>{8, 1, static_cast<std::int16_t>(0x8000)}));
}

TEST(DisplayMemory, TwoColourModeInterleavesRows) {
  Screen s;
  s.SetMode(2);
  // Even rows start at 0 and odd rows at 2000h, 80 bytes for each row within its half. Pixel (9,
  // 1) is thus byte 2000h + 1, bit 80h >> 1 = 40h.
  s.PSet(0, 0);
  s.PSet(9, 1);
  s.PSet(0, 2);
  s.PSet(639, 199);
  EXPECT_EQ(s.Peek(kCga, 0), 0x80);
  EXPECT_EQ(s.Peek(kCga, 0x2000 + 1), 0x40);
  EXPECT_EQ(s.Peek(kCga, 80), 0x80);
  EXPECT_EQ(s.Peek(kCga, 0x2000 + 99 * 80 + 79), 0x01);
  s.Poke(kCga, 0x2000 + 3 * 80 + 2, 0xA5);  // row 7, pixels 16..23
  for (int x = 16; x < 24; ++x) EXPECT_EQ(s.Point(x, 7), (0xA5 >> (23 - x)) & 1) << x;
  const auto image = s.MemoryImage();
  ASSERT_EQ(image.size(), 16384u);
  EXPECT_EQ(image[0], 0x80);
  EXPECT_EQ(image[0x2000 + 3 * 80 + 2], 0xA5);
  // Loading the bytes into a second screen must give the same picture, which ties MemoryImage and
  // LoadMemoryImage to one layout.
  Screen t;
  t.SetMode(2);
  t.LoadMemoryImage(image);
  EXPECT_EQ(t.Render().pixels, s.Render().pixels);
}

TEST(DisplayMemory, EgaPlanesAndPages) {
  Screen s;
  s.SetMode(9);
  s.PSet(8, 2, 5);
  for (int plane = 0; plane < 4; ++plane) {
    // Register 4 of the graphics controller selects the plane that Peek reads. MemoryImage takes
    // the plane as an argument instead.
    s.Out(0x3CE, 4);
    s.Out(0x3CF, static_cast<std::uint8_t>(plane));
    EXPECT_EQ(s.Peek(kEga, 2 * 80 + 1), (5 >> plane) & 1 ? 0x80 : 0) << plane;
    EXPECT_EQ(s.MemoryImage(plane)[2 * 80 + 1], (5 >> plane) & 1 ? 0x80 : 0) << plane;
  }
  // One plane holds 640 * 350 / 8 = 28000 bytes.
  EXPECT_EQ(s.MemoryImage(0).size(), 28000u);
  // Register 2 of the sequencer is the map mask. 0Ah opens planes 1 and 3 only, so writing FFh
  // turns eight pixels into attribute 10.
  s.Out(0x3C4, 2);
  s.Out(0x3C5, 0x0A);
  s.Poke(kEga, 0, 0xFF);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Point(x, 0), 0x0A);
  s.Poke(kEga, 0x8000, 0xFF);  // the second page lies 32 KB on
  s.SetPages(1, 1);
  EXPECT_EQ(s.Point(0, 0), 0x0A);

  s.SetMode(8);
  EXPECT_EQ(s.MemoryImage(3).size(), 16000u);
  // Pages in mode 8 lie 16 KB apart, so this lands in row 1 of page 1 and page 0 stays blank. The
  // result 15 also shows that SetMode opened all planes again after the 0Ah above.
  s.Poke(kEga, 0x4000 + 80, 0x80);
  EXPECT_EQ(s.Point(0, 1), 0);
  s.SetPages(1, 1);
  EXPECT_EQ(s.Point(0, 1), 15);

  s.SetMode(10);  // two bits, kept in planes 0 and 2
  s.PSet(0, 0, 2);
  EXPECT_EQ(s.MemoryImage(2)[0], 0x80);
  EXPECT_EQ(s.MemoryImage(1)[0], 0x00);
  EXPECT_EQ(ErrorOf([&] { (void)s.MemoryImage(4); }), 5);
}

TEST(DisplayMemory, MemoryImageRoundTripsEveryPlane) {
  Screen s;
  s.SetMode(9);
  for (int i = 0; i < 200; ++i) s.Line(i, 0, 639 - i, 349, i % 16);
  Screen t;
  t.SetMode(9);
  // A load fills one plane only, so the picture is complete after the fourth.
  for (int p = 0; p < 4; ++p) t.LoadMemoryImage(s.MemoryImage(p), p);
  EXPECT_EQ(t.Render().pixels, s.Render().pixels);
}

TEST(DisplayMemory, TextModeCharactersAndAttributes) {
  Screen s;
  // A fresh Screen is in text mode, with two bytes to a cell: character, then attribute. Offset 2
  // * (80 + 2) is row 2, column 3, since CharAt counts from 1.
  s.Poke(kCga, 2 * (80 + 2), 'Q');
  s.Poke(kCga, 2 * (80 + 2) + 1, 0x1E);
  EXPECT_EQ(s.CharAt(2, 3), 'Q');
  EXPECT_EQ(s.AttrAt(2, 3), 0x1E);
  s.Locate(1, 1);
  s.Print("Z");
  EXPECT_EQ(s.Peek(kCga, 0), 'Z');
}

// The write path of the EGA: the latches from a read, function select, bit mask, map mask.
class EgaWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.SetMode(9);
    for (int x = 0; x < 4; ++x) s.PSet(x, 0, 1);  // plane 0 byte 0 = F0h
  }
  // The first port takes the register number and the second its value, so the order of the two
  // writes matters.
  void Gc(int index, int value) {
    s.Out(0x3CE, static_cast<std::uint8_t>(index));
    s.Out(0x3CF, static_cast<std::uint8_t>(value));
  }
  void MapMask(int value) {
    s.Out(0x3C4, 2);
    s.Out(0x3C5, static_cast<std::uint8_t>(value));
  }
  // Looks at a plane through MemoryImage, so the expected bytes don't depend on which plane is
  // selected for reading.
  std::uint8_t Plane(int plane, std::uint16_t offset = 0) { return s.MemoryImage(plane)[offset]; }
  Screen s;
};

TEST_F(EgaWriteTest, FunctionsCombineDataWithTheLatches) {
  struct Case {
    int function, bit_mask;
    std::uint8_t value, plane0;
  };
  // The latch holds F0h. With 3Ch, AND gives 30h, OR FCh and XOR CCh. Bits outside the mask come
  // from the latch: mask 0Fh with data 33h gives F3h, and XOR with FFh under mask 80h clears only
  // the top bit, leaving 70h.
  for (const Case& c :
       {Case{0, 0xFF, 0x3C, 0x3C}, Case{1, 0xFF, 0x3C, 0x30}, Case{2, 0xFF, 0x3C, 0xFC},
        Case{3, 0xFF, 0x3C, 0xCC}, Case{0, 0x0F, 0x33, 0xF3}, Case{3, 0x80, 0xFF, 0x70}}) {
    // Called again because each case writes byte 0 and changes the registers; the next one needs
    // F0h and the mode's defaults back.
    SetUp();
    MapMask(1);
    // The function sits above the three bits of the rotate count in register 3, hence the shift.
    Gc(3, c.function << 3);
    Gc(8, c.bit_mask);
    (void)s.Peek(kEga, 0);
    // The Peek just before fills the latches that this write combines with; its value isn't
    // needed.
    s.Poke(kEga, 0, c.value);
    EXPECT_EQ(Plane(0), c.plane0) << c.function << " " << c.bit_mask;
    EXPECT_EQ(Plane(1), 0);
  }
}

TEST_F(EgaWriteTest, RotateAndSetResetAndWriteModes) {
  MapMask(0x0F);
  Gc(3, 2);  // rotate right by two
  // 10000001 rotated right by two is 01100000, or 60h.
  s.Poke(kEga, 1, 0x81);
  EXPECT_EQ(Plane(0, 1), 0x60);
  Gc(3, 0);
  Gc(1, 0x0F);  // set/reset on every plane: colour 6 whatever the data
  Gc(0, 6);
  s.Poke(kEga, 2, 0x00);
  EXPECT_EQ(s.Point(16, 0), 6);
  EXPECT_EQ(s.Point(23, 0), 6);
  Gc(1, 0);
  Gc(5, 2);  // write mode 2: the data is a colour
  // Mask 01h lets through only the last pixel of the byte, so pixel 31 takes colour 9 and pixel 30
  // keeps 0.
  Gc(8, 0x01);
  (void)s.Peek(kEga, 3);
  s.Poke(kEga, 3, 9);
  EXPECT_EQ(s.Point(31, 0), 9);
  EXPECT_EQ(s.Point(30, 0), 0);
  Gc(5, 1);  // write mode 1: copies the latches
  (void)s.Peek(kEga, 2);
  // The data byte is ignored and the latched colour 6 goes to byte 4. Pixel 32 changes although
  // the bit mask is still 01h, because write mode 1 doesn't use the mask.
  s.Poke(kEga, 4, 0);
  EXPECT_EQ(s.Point(32, 0), 6);
  Gc(5, 8);  // read mode 1: colour compare against 6
  Gc(2, 6);
  // A set bit marks a pixel of the compared colour: byte 2 is colour 6 throughout, while byte 0
  // holds only colours 1 and 0.
  EXPECT_EQ(s.Peek(kEga, 2), 0xFF);
  EXPECT_EQ(s.Peek(kEga, 0), 0x00);
}

// The dotted cross-hair by exclusive-or, written both ways programs do it.
TEST_F(EgaWriteTest, CrossHairXorRestoresWithEitherRoutine) {
  // Gives the cross-hair a background of mixed attributes, so that restoring it means more than
  // clearing to 0.
  for (int i = 0; i < 640; ++i) s.PSet(i, 20 + i % 5, i % 16);
  const Frame before = s.Render();
  auto plane_loop = [&] {  // read plane p, write plane p: byte ^ 80h
    s.Out(0x3C4, 2);
    s.Out(0x3CE, 4);
    for (int p = 3; p >= 0; --p) {
      // Both selections must name the same plane; otherwise a byte read from one plane would be
      // written into another.
      s.Out(0x3CF, static_cast<std::uint8_t>(p));
      s.Out(0x3C5, static_cast<std::uint8_t>(1 << p));
      for (int b = 0; b < 66; ++b) {
        const std::uint16_t off = static_cast<std::uint16_t>(22 * 80 + b);
        s.Poke(kEga, off, s.Peek(kEga, off) ^ 0x80);
      }
      // Steps of 320 bytes are four rows, and bit 04h of byte 5 is x = 5 * 8 + 5 = 45, so this is
      // a vertical line with a dot in every fourth row.
      for (std::uint16_t off = 5; off < 27920; off += 320)
        s.Poke(kEga, off, s.Peek(kEga, off) ^ 0x04);
    }
  };
  auto function_xor = [&] {  // latches from a read, XOR function, one bit
    MapMask(0x0F);
    Gc(3, 0x18);
    Gc(8, 0x80);
    for (int b = 0; b < 66; ++b) {
      (void)s.Peek(kEga, static_cast<std::uint16_t>(22 * 80 + b));
      // With the XOR function and a one-bit mask, FFh flips that pixel in the four planes at once,
      // and the other seven bits come back from the latches.
      s.Poke(kEga, static_cast<std::uint16_t>(22 * 80 + b), 0xFF);
    }
    Gc(8, 0x04);
    for (std::uint16_t off = 5; off < 27920; off += 320) {
      (void)s.Peek(kEga, off);
      s.Poke(kEga, off, 0xFF);
    }
  };
  for (const auto& draw :
       {std::function<void()>(plane_loop), std::function<void()>(function_xor)}) {
    draw();
    for (int b = 0; b < 66; ++b) {
      const int x = b * 8;
      // Exclusive-or in four planes turns an attribute into its complement, and the neighbouring
      // pixel must keep its own.
      EXPECT_EQ(s.Point(x, 22), before.pixels[22 * 640 + x] ^ 15) << x;
      EXPECT_EQ(s.Point(x + 1, 22), before.pixels[22 * 640 + x + 1]) << x;
    }
    EXPECT_EQ(s.Point(45, 4), before.pixels[4 * 640 + 45] ^ 15);
    EXPECT_EQ(s.Point(45, 5), before.pixels[5 * 640 + 45]);
    EXPECT_EQ(s.Point(45, 0), 15);
    // The second drawing must undo the first exactly; the next routine also starts from this
    // restored picture.
    draw();
    EXPECT_EQ(s.Render().pixels, before.pixels);
    s.PSet(0, 0, before.pixels[0]);  // the ordinary service leaves the adapter as it expects it
    s.Out(0x3C4, 2);
    // Back to the defaults after the PSet: four planes open, a full bit mask and no rotation or
    // logical function.
    EXPECT_EQ(s.In(0x3C5), 0x0F);
    s.Out(0x3CE, 8);
    EXPECT_EQ(s.In(0x3CF), 0xFF);
    s.Out(0x3CE, 3);
    EXPECT_EQ(s.In(0x3CF), 0x00);
  }
}

TEST(PngFiles, WriteThenReadGivesTheSameFrame) {
  Screen s;
  s.SetMode(9);
  // Changes a palette entry so that the comparison of the colours covers more than the default
  // ones.
  s.Palette(3, 36);
  s.Circle(100, 100, 50, 3);
  s.Locate(2, 2);
  s.Print("png");
  const Frame frame = s.Render();
  const auto dir = std::filesystem::path(::testing::TempDir()) / "ds_png_test";
  std::filesystem::create_directories(dir);
  WritePng(dir / "a.png", frame);
  const auto back = ReadPng(dir / "a.png");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 640);
  EXPECT_EQ(back->height, 350);
  EXPECT_EQ(back->pixels, frame.pixels);
  EXPECT_EQ(back->colours, frame.colours);
  // A missing or unreadable picture is reported as an empty result, whereas a failed write throws.
  EXPECT_FALSE(ReadPng(dir / "missing.png").has_value());
  std::ofstream(dir / "junk.png") << "not a picture";
  EXPECT_FALSE(ReadPng(dir / "junk.png").has_value());
  EXPECT_THROW(WritePng(dir / "no" / "such" / "dir.png", frame), std::runtime_error);
}

TEST(GoldenHelper, WritesMissingReferencesAndActualPicturesOnMismatch) {
  Screen s;
  s.SetMode(8);
  s.Line(0, 0, 100, 100, 4);
  const auto dir = std::filesystem::path(::testing::TempDir()) / "ds_golden_test";
  // A reference left by an earlier run would make the first comparison below succeed and the test
  // fail.
  std::filesystem::remove_all(dir);
  const auto ref = dir / "pic.png";
  // The first comparison writes the reference but still returns false, so a new picture can't pass
  // unnoticed.
  EXPECT_FALSE(test::MatchesGolden(s.Render(), ref));
  EXPECT_TRUE(std::filesystem::exists(ref));
  EXPECT_TRUE(test::MatchesGolden(s.Render(), ref));
  s.PSet(5, 90, 2);
  EXPECT_FALSE(test::MatchesGolden(s.Render(), ref));
  EXPECT_TRUE(std::filesystem::exists(dir / "pic-ACTUAL.png"));
  // Puts the changed pixel back to 0, so that the palette is the only difference left for the last
  // check.
  s.PSet(5, 90, 0);
  s.Palette(4, 1);
  EXPECT_FALSE(test::MatchesGolden(s.Render(), ref));  // same attributes, other colour
}

}  // namespace
}  // namespace ds::platform
