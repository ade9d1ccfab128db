// Picture files: their sizes and headers, the round trip of the screen in every mode, the
// working copy, the buffer swap of PICOPT = 1 and the frame-border question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "commands/io_menu.h"
#include "picture_fixture.h"

namespace ds::test {
namespace {

// One run of the RoundTrip tests: both numbers go straight into Init, and together they name the
// run, so a pair may be listed only once.
struct ModeCase {
  int mode;
  int picopt;
};

std::string ModeName(const ::testing::TestParamInfo<ModeCase>& p) {
  return "Mode" + std::to_string(p.param.mode) + "PicOpt" + std::to_string(p.param.picopt);
}

// Base of the suites below. A test calls Init before any helper here, because DrawPattern takes
// the rectangle from b.SCRW and b.SCRH and the colours from the mode that is set.
class Pictures : public PictureFixture {
 protected:
  // Lines in every colour the mode has, across the whole picture rectangle, including the
  // rows where mode 9's two halves meet and the last row and column the picture keeps.
  void DrawPattern() {
    platform::Screen& s = machine->screen();
    const int colours = s.attributes();
    const int bottom = b.SCRH + 1;
    const int right = b.SCRW + 1;
    for (int k = 0; k < 24; ++k) {
      // Attribute 0 is skipped because it would not show on a cleared screen. With 4 colours the
      // lines run 1, 2, 3, 1 and so on; with 2 colours they are all 1.
      const int attr = 1 + k % (colours - 1);
      s.Line(3 + 21 * k, 1, right - 19 * k, bottom, attr);
    }
    // A short diagonal from (270, 170) to (282, 182) crosses rows 175 and 176, so a row lost or
    // doubled at the joint of the two halves moves a pixel.
    for (int y = 170; y <= 182; ++y) s.PSet(100 + y, y, 1 + y % (colours - 1));
    // The far corners of the rectangle: an image one row or one column short loses at least one of
    // these two pixels.
    s.PSet(right, bottom, colours - 1);
    s.PSet(right, 0, 1);
    s.FillBox(200, 40, 260, 60, colours - 1);
  }
  // Names the first pixel that differs rather than dumping both screens.
  void ExpectSamePixels(const std::vector<std::uint8_t>& want) {
    const std::vector<std::uint8_t> got = Pixels();
    // The sizes must agree first, since std::mismatch walks the second range for the length of the
    // first.
    ASSERT_EQ(got.size(), want.size());
    const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin());
    if (g == got.end()) return;
    const auto at = static_cast<int>(g - got.begin());
    // Rows are 640 pixels wide, so index 1290 is reported as (10, 2). The braces turn the bytes
    // into int, which prints them as numbers and not as characters. The inner product adds 1 for
    // each differing pair.
    ADD_FAILURE() << "pixel (" << at % 640 << ", " << at / 640 << ") is " << int{*g} << ", was "
                  << int{*w} << "; "
                  << std::inner_product(got.begin(), got.end(), want.begin(), 0, std::plus<>(),
                                        std::not_equal_to<>())
                  << " pixels differ";
  }
  static int Lit(const std::vector<std::uint8_t>& px) {
    return static_cast<int>(std::count_if(px.begin(), px.end(), [](auto p) { return p != 0; }));
  }
  // Fills the lists from index 1; M counts the break record too and becomes 5. The break carries
  // different offsets in X and Y, so a swap of the lists or a break rewritten as plain kBrk is
  // noticed.
  void SetDrawing() {
    b.XMIN = -2.5f, b.XMAX = 12.5f, b.YMIN = -1, b.YMAX = 8.5f;
    const std::vector<std::pair<Single, Single>> pts{
        {1, 1}, {2.5f, 3.25f}, {kBrk + 2, kBrk + 3}, {4, -0.5f}, {9.75f, 6}};
    for (std::size_t i = 0; i < pts.size(); ++i) {
      b.X[i + 1] = pts[i].first;
      b.Y[i + 1] = pts[i].second;
    }
    b.M = static_cast<Single>(pts.size());
    b.CMD = "W";
  }
  // Spot checks against the literals of SetDrawing, so the two change together. It also holds the
  // state outside a swap: lists at full length, NEXTMENU back at 0 and both picture buffers down
  // to 3 elements.
  void ExpectDrawingKept() {
    EXPECT_EQ(b.M, 5);
    // Stops here if the lists are still cut short, before the lines below index into them.
    ASSERT_EQ(b.X.size(), static_cast<std::size_t>(b.MAXPTS) + 8);
    EXPECT_EQ(b.SX.size(), b.X.size());
    EXPECT_EQ(b.X[2], 2.5f);
    EXPECT_EQ(b.Y[2], 3.25f);
    EXPECT_EQ(b.X[3], kBrk + 2);
    EXPECT_EQ(b.Y[3], kBrk + 3);
    EXPECT_EQ(b.Y[4], -0.5f);
    EXPECT_EQ(b.X[5], 9.75f);
    EXPECT_EQ(b.XMIN, -2.5f);
    EXPECT_EQ(b.XMAX, 12.5f);
    EXPECT_EQ(b.YMIN, -1);
    EXPECT_EQ(b.YMAX, 8.5f);
    EXPECT_EQ(b.CMD, "W");
    EXPECT_EQ(b.NEXTMENU, 0);
    EXPECT_EQ(b.PICBUF1.size(), 3u);
    EXPECT_EQ(b.PICBUF2.size(), 3u);
  }
};

class RoundTrip : public Pictures, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(RoundTrip, LoadedPictureShowsTheSavedPixels) {
  Init(GetParam().mode, GetParam().picopt);
  DrawPattern();
  editor->store.SavePicture("ROUND.PIC");
  const std::vector<std::uint8_t> saved = Pixels();
  // Without this a blank screen saved and loaded as blank would pass.
  ASSERT_GT(Lit(saved), 2000);
  // The screen is emptied so that a load that draws nothing fails the comparison. The name is then
  // given without its extension, which the load has to add.
  machine->screen().Cls();
  ASSERT_EQ(Lit(Pixels()), 0);
  editor->store.LoadPicture("ROUND");
  ExpectSamePixels(saved);
}

TEST_P(RoundTrip, WorkingCopyComesBack) {
  Init(GetParam().mode, GetParam().picopt);
  DrawPattern();
  editor->store.SaveWorkingPicture();
  const std::vector<std::uint8_t> saved = Pixels();
  // With PICOPT = 1 the working copy lives in video page 1, never in a file.
  EXPECT_EQ(std::filesystem::exists(Host("SCRATCH.PIC")), GetParam().picopt != 1);
  // The working copy must not go through the drawing swap, which leaves this file behind.
  EXPECT_FALSE(std::filesystem::exists(Host("SCRATCH.DAT")));
  // Plotted after the snapshot, so whatever this changes has to be gone once the copy is back.
  machine->screen().PSet(300, 100, 2);
  editor->store.RestoreWorkingPicture();
  ExpectSamePixels(saved);
}

// SCRIBE and STIPPLE set their screen up on the working picture when the layers are
// shown, whether it lies in a file or in video page 1; otherwise on a cleared screen.
TEST_P(RoundTrip, TheWorkingPictureStandsBehindWhileLayersAreShown) {
  Init(GetParam().mode, GetParam().picopt);
  DrawPattern();
  editor->store.SaveWorkingPicture();
  const std::vector<std::uint8_t> saved = Pixels();
  b.LAYERSON = 1;
  machine->screen().PSet(300, 100, 2);
  editor->store.ScreenWithLayersBehind();
  ExpectSamePixels(saved);
  // The same call with the flag off must give an empty screen, although a working copy was saved
  // above.
  b.LAYERSON = 0;
  editor->store.ScreenWithLayersBehind();
  EXPECT_EQ(Lit(Pixels()), 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, RoundTrip,
                         ::testing::Values(ModeCase{2, 0}, ModeCase{8, 0}, ModeCase{9, 0},
                                           ModeCase{10, 0}, ModeCase{8, 1}, ModeCase{9, 1}),
                         ModeName);

// What a saved picture must look like in one mode. The heights are functions because SCRH is known
// only after Init has set the mode.
struct SizeCase {
  int mode;
  std::size_t bytes;  // data bytes after the header
  std::uint16_t segment;
  // Block image heights of the ".PIC" and ".PI2" from SCRH (0: none).
  int (*height)(int scrh);
  int (*lower_height)(int scrh);
};

class Sizes : public Pictures, public ::testing::WithParamInterface<SizeCase> {};

// Reads a little-endian word: bytes FA FF give 65530. The casts keep a byte of 80 hex or more from
// being sign-extended. The caller makes sure that at + 1 lies inside the string.
int Word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

TEST_P(Sizes, FilesHoldTheHeaderAndTheBytes) {
  const SizeCase& c = GetParam();
  Init(c.mode, 0);
  DrawPattern();
  editor->store.SavePicture("SIZE.PIC");
  const std::string pic = Slurp("SIZE.PIC");
  // The 7 header bytes are a marker byte and three words: segment, offset and length. The size is
  // asserted before the indexing below.
  ASSERT_EQ(pic.size(), 7 + c.bytes);
  EXPECT_EQ(static_cast<unsigned char>(pic[0]), 0xFD);
  EXPECT_EQ(Word(pic, 1), c.segment);
  EXPECT_EQ(Word(pic, 3), 0);
  EXPECT_EQ(static_cast<std::size_t>(Word(pic, 5)), c.bytes);
  const int height = c.height(b.SCRH);
  const int lower_height = c.lower_height(b.SCRH);
  // Block images begin with their own width and height words, right after the header. Mode 2 has
  // none, as its file is a plain copy of screen memory.
  if (height > 0) {
    EXPECT_EQ(Word(pic, 7), b.SCRW + 2);  // width of the rectangle 0 .. SCRW + 1
    EXPECT_EQ(Word(pic, 9), height);
  }
  EXPECT_EQ(std::filesystem::exists(Host("SIZE.PI2")), lower_height > 0);
  if (lower_height > 0) {
    const std::string lower = Slurp("SIZE.PI2");
    // The length is fixed and does not follow the image height; only the height word tells how
    // many rows count.
    ASSERT_EQ(lower.size(), 7u + 65530u);
    EXPECT_EQ(static_cast<unsigned char>(lower[0]), 0xFD);
    EXPECT_EQ(Word(lower, 5), 65530);
    EXPECT_EQ(Word(lower, 7), b.SCRW + 2);
    EXPECT_EQ(Word(lower, 9), lower_height);
  }
}

// A height of 0 skips the image header check for the ".PIC" and demands that no ".PI2" exists.
int None(int) { return 0; }
int Whole(int scrh) { return scrh + 2; }  // rows 0 .. SCRH + 1
// Mode 9: the upper half runs to row SCRH / 2 + 1 (rounded), the lower one from row 176.
int Upper(int scrh) { return static_cast<int>(std::nearbyint(scrh / 2.0 + 1)) + 1; }
// Counts rows 176 to SCRH + 1 inclusive. For an SCRH of 348 that is 174 rows, and Upper gives 176
// (rows 0 to 175), together the 350 of Whole.
int Lower(int scrh) { return scrh + 1 - 176 + 1; }

INSTANTIATE_TEST_SUITE_P(EdgeCases, Sizes,
                         ::testing::Values(SizeCase{2, 16384, 0xB800, None, None},
                                           SizeCase{8, 65530, 0, Whole, None},
                                           SizeCase{9, 65530, 0, Upper, Lower},
                                           SizeCase{10, 65530, 0, Whole, None}),
                         [](const auto& p) { return "Mode" + std::to_string(p.param.mode); });

// The parameter is true for a load and false for a save.
class BufferSwap : public Pictures, public ::testing::WithParamInterface<bool> {};

TEST_P(BufferSwap, DrawingAndLimitsStayAsTheyWere) {
  const bool load = GetParam();
  Init(9, 1);
  SetDrawing();
  DrawPattern();
  if (load) {
    // The file is made with PICOPT 0, so the load alone swaps.
    b.PICOPT = 0;
    // With PICOPT 0 no swap enlarges the buffers, so they are sized by hand for the save and put
    // back to 3 elements before the load.
    b.PICBUF1.assign(32766, 0);
    b.PICBUF2.assign(32766, 0);
    editor->store.SavePicture("KEEP.PIC");
    b.PICOPT = 1;
    b.PICBUF1.assign(3, 0);
    b.PICBUF2.assign(3, 0);
    machine->screen().Cls();
    editor->store.LoadPicture("KEEP");
  } else {
    editor->store.SavePicture("KEEP.PIC");
  }
  ExpectDrawingKept();
  EXPECT_TRUE(std::filesystem::exists(Host("SCRATCH.DAT")));
  // The swap has noted the point count, the 5 that SetDrawing put in M.
  EXPECT_EQ(b.FRZPTS, 5);
  EXPECT_GT(Lit(Pixels()), 2000);
}

TEST_P(BufferSwap, FailedPictureFileGivesTheDrawingBack) {
  Init(9, 1);
  SetDrawing();
  // The drawing is already cut out for the buffers when the picture file fails.
  try {
    if (GetParam()) {
      editor->store.LoadPicture("MISSING");
    } else {
      // The base name has nine characters, one more than a DOS file name allows.
      editor->store.SavePicture("NINECHARS.PIC");
    }
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), GetParam() ? ErrorCode::kFileNotFound : ErrorCode::kBadFileName);
  }
  // The error has already reached the caller here, so the drawing must have been put back while it
  // passed through.
  ExpectDrawingKept();
}

INSTANTIATE_TEST_SUITE_P(SaveAndLoad, BufferSwap, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Load" : "Save"; });

struct SwapCase {
  int mode;
  std::size_t picbuf2;  // elements of PICBUF2 while the buffers are large
};

class SwapState : public Pictures, public ::testing::WithParamInterface<SwapCase> {};

// The state is copied inside the callback and compared afterwards, since the swap is undone when
// WithPictureBuffers returns. The start values of -1 and the empty size list show up if the
// callback never runs.
TEST_P(SwapState, ListIsCutAndBuffersMadeLargeWhileThePictureRuns) {
  Init(GetParam().mode, 1);
  SetDrawing();
  b.NEXTMENU = 0;
  std::vector<std::size_t> sizes;
  Single m = -1, nextmenu = -1;
  editor->store.WithPictureBuffers([&] {
    sizes = {b.X.size(), b.Y.size(), b.SX.size(), b.SY.size(), b.PICBUF1.size(), b.PICBUF2.size()};
    m = b.M;
    nextmenu = b.NEXTMENU;
  });
  // The four point lists shrink to 3 elements to make room. PICBUF1 grows in each mode, PICBUF2
  // only in mode 9, the one that writes a second file.
  const std::vector<std::size_t> want = {3, 3, 3, 3, 32767, GetParam().picbuf2};
  EXPECT_EQ(sizes, want);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(nextmenu, 4);
  EXPECT_EQ(b.SAVEFILE, "SCRATCH.DAT");
  ExpectDrawingKept();
}

INSTANTIATE_TEST_SUITE_P(Modes, SwapState,
                         ::testing::Values(SwapCase{9, 32767}, SwapCase{8, 3}, SwapCase{10, 3}),
                         [](const auto& p) { return "Mode" + std::to_string(p.param.mode); });

struct BorderCase {
  const char* answer;
  bool frame_kept;
};

class FrameBorder : public Pictures, public ::testing::WithParamInterface<BorderCase> {};

// The answers feed the dialogue in order: picture name, then the border question. The result is
// judged from the file after a clear, not from the screen the dialogue leaves.
TEST_P(FrameBorder, OnlyYesKeepsTheFrame) {
  Init(9, 0);
  editor->DrawFrame();
  // Attribute 2 sets the drawing apart from the frame, which is drawn in 1, so the checks can tell
  // which of the two was removed.
  machine->screen().Line(50, 50, 400, 300, 2);
  // The frame must be there to begin with, or the cases that drop it would prove nothing.
  ASSERT_EQ(machine->screen().Point(0, 100), 1);
  editor->store.SaveWorkingPicture();
  Type({"FRAMED", GetParam().answer});
  editor->PictureDialogue();
  EXPECT_EQ(editor->io.PICSAVED, 1);
  EXPECT_EQ(b.BORDER, 0);
  machine->screen().Cls();
  editor->store.LoadPicture("FRAMED");
  platform::Screen& s = machine->screen();
  const int frame = GetParam().frame_kept ? 1 : 0;
  EXPECT_EQ(s.Point(0, 100), frame);
  EXPECT_EQ(s.Point(b.SCRW + 1, 100), frame);
  EXPECT_EQ(s.Point(300, 0), frame);
  EXPECT_EQ(s.Point(300, b.SCRH + 1), frame);
  EXPECT_EQ(s.Point(50, 50), 2);  // the drawing stays
  EXPECT_EQ(s.Point(400, 300), 2);
}

// Case matters: "y" and a bare Enter drop the frame just as "N" does.
INSTANTIATE_TEST_SUITE_P(Answers, FrameBorder,
                         ::testing::Values(BorderCase{"Y", true}, BorderCase{"YES", true},
                                           BorderCase{"N", false}, BorderCase{"", false},
                                           BorderCase{"y", false}),
                         [](const auto& p) { return "Case" + std::to_string(p.index); });

// Only the name is answered, with a bare Enter. The one picture on the drive is then the working
// copy, a file here because PICOPT is 0.
TEST_F(Pictures, EmptyPictureNameSavesNothing) {
  Init(8, 0);
  editor->store.SaveWorkingPicture();
  Type({""});
  editor->PictureDialogue();
  EXPECT_EQ(editor->io.PICSAVED, 0);
  EXPECT_EQ(machine->files().List("*.PIC"), std::vector<std::string>{"SCRATCH.PIC"});
}

TEST_F(Pictures, MissingPictureNamesItsFile) {
  Init(10, 0);
  b.DRIVE = "C:";
  EXPECT_THROW(editor->store.LoadPicture("NOPE"), RunError);
  // The name kept for the error message is the full one: drive, name and the added extension.
  EXPECT_EQ(editor->store.ERRFILE, "C:NOPE.PIC");
}

}  // namespace
}  // namespace ds::test
