/*
 * Checks how a configuration text becomes a filled SharedBlock. ParseConfig turns the text into a
 * Config or throws a ConfigError naming the key, NewBlock builds a block from that Config, and
 * FillConfiguration applies a Config to a block that already holds a drawing. The tests read the
 * block's fields back, and ImagePixel decodes the packed cursor and cross-hair images so that
 * single pixels can be checked. Each test builds its own block, so their order does not matter.
 */
#include "bender/bender.h"

#include <gtest/gtest.h>

#include "shared/block_file.h"

namespace ds::bender {
namespace {

// The pixel (x, y) of plane p of a GET image with the given plane count.
bool ImagePixel(const std::vector<Integer>& img, int planes, int p, int x, int y) {
  // Words 0 and 1 hold width and height; pixel data starts at word 2. A row is stored plane after
  // plane, each padded to whole bytes, with the low byte of a word first and the leftmost pixel in
  // the top bit. Pixel (5, 3) of plane 1 in the 11-wide cursor with 4 planes: 2 bytes a row, byte
  // (3 * 4 + 1) * 2 = 26, word 15, low half, mask 0x04.
  const int w = img[0], row_bytes = (w + 7) / 8;
  const std::size_t byte = static_cast<std::size_t>((y * planes + p) * row_bytes + x / 8);
  const auto word = static_cast<std::uint16_t>(img.at(2 + byte / 2));
  const int value = byte % 2 ? word >> 8 : word & 0xFF;
  return value & (0x80 >> (x % 8));
}

TEST(Bender, DefaultsMakeAWorkingMode9Block) {
  const SharedBlock b = NewBlock(Config{});
  EXPECT_NO_THROW(CheckBlock(b));
  EXPECT_EQ(b.RESUMESEL, 9);
  EXPECT_EQ(b.SCRMODE, 9);
  EXPECT_EQ(b.DISPSET, (std::vector<Single>{0, 1, 1, 0}));
  EXPECT_EQ(b.MAXPTS, 16000);
  // Point lists have 8 elements more than MAXPTS, and the plot buffer has 2 more than PLOTBUFMAX.
  EXPECT_EQ(b.X.size(), 16008u);
  EXPECT_EQ(b.SCRW, 526);
  EXPECT_EQ(b.SCRH, 348);
  EXPECT_EQ(b.PLOTBUFMAX, 200);
  EXPECT_EQ(b.PLOTBUF.size(), 202u);
  EXPECT_EQ(b.SNDLEN, 1);
  EXPECT_EQ(b.PICOPT, 0);
  EXPECT_EQ(b.DRIVE, "");
  EXPECT_EQ(b.DRV.size(), 11u);
  EXPECT_EQ(b.FRAMEW, 10.0f);
  EXPECT_EQ(b.FRAMEH, 7.5f);
}

// Pairs each text position with its expected value. In the prefix check after the loop, rfind with
// start 0 can match only at the very beginning, so any result but 0 means that PA does not start
// with PD.
TEST(Bender, HpglProfileFillsEveryRole) {
  const SharedBlock b = NewBlock(Config{});
  const std::vector<std::pair<int, std::string>> want = {{5, "HPGL"},
                                                         {6, "1016"},
                                                         {7, "PU"},
                                                         {8, "PD"},
                                                         {9, "SP"},
                                                         {10, "LT"},
                                                         {12, "PU"},
                                                         {13, "PA"},
                                                         {14, ";"},
                                                         {15, "PU"},
                                                         {16, "IN;IP"},
                                                         {17, "SP0"},
                                                         {18, "10.5"},
                                                         {19, "7.5"},
                                                         {22, "1"},
                                                         {23, "P"},
                                                         {24, ","},
                                                         {44, ""},
                                                         {33, "COM2:9600,N,8,1"},
                                                         {36, "P"},
                                                         {46, "1"},
                                                         {47, ""},
                                                         {48, "0.001"}};
  for (const auto& [pos, text] : want) EXPECT_EQ(b.PlotText(pos), text) << "position " << pos;
  // STARTDRAW and PARTEND are buffered as commands of their own: a leading PENDOWN would be
  // joined into the pen-down run.
  EXPECT_NE(b.PlotText(13).rfind(b.PlotText(8), 0), 0u);
  EXPECT_NE(b.PlotText(21), "75");
}

TEST(Bender, DmplProfileIsChosenByTheConfiguration) {
  const SharedBlock b = NewBlock(ParseConfig("plotter = \"dmpl\""));
  EXPECT_EQ(b.PlotText(5), "DMPL");
  EXPECT_EQ(b.PlotText(7), "U");
  EXPECT_EQ(b.PlotText(8), "D");
  EXPECT_EQ(b.PlotText(9), "P");
  EXPECT_EQ(b.PlotText(10), "L");
  EXPECT_EQ(b.PlotText(14), " ");
  // Compares the first two characters alone, which leaves the rest of position 16 free to change.
  EXPECT_EQ(b.PlotText(16).substr(0, 2), ";:");
  EXPECT_EQ(b.PlotText(48), "0.001");  // the tablet settings stay
}

// A screen mode and what it must produce: scrh for SCRH, picbuf2 for the element count of PICBUF2,
// display for DISPSET[0], and planes for the layout of its cursor images.
struct ModeCase {
  int mode;
  Integer scrh;
  std::size_t picbuf2;
  Single display;
  int planes;
};

class BenderModes : public testing::TestWithParam<ModeCase> {};

TEST_P(BenderModes, GeometryAndImagesFitTheMode) {
  const ModeCase c = GetParam();
  const SharedBlock b = NewBlock(ParseConfig("screen_mode = " + std::to_string(c.mode)));
  EXPECT_EQ(b.SCRH, c.scrh);
  EXPECT_EQ(b.PICBUF2.size(), c.picbuf2);
  EXPECT_EQ(b.DISPSET[0], c.display);
  // The cursor window keeps the 11 x 7 cursor mark on the drawing area.
  EXPECT_GE(b.CLIPL + 1 - 5, 0);
  // The window edges are excluded, so the rightmost cursor centre is CLIPR - 1. The mark reaches 5
  // pixels to each side, which allows CLIPR up to 523: 522 + 5 = 527.
  EXPECT_LE(b.CLIPR - 1 + 5, 527);
  EXPECT_GE(b.CLIPT + 1 - 3, 0);
  // The mark reaches 3 rows below its centre, so with SCRH 348 CLIPB may be at most 346: 345 + 3 =
  // 348.
  EXPECT_LE(b.CLIPB - 1 + 3, b.SCRH);
  // The frame, one pixel outside the scaled area, stays on the drawing area and the screen.
  EXPECT_LE(b.SCRW + 1, 527);
  EXPECT_LE(b.SCRH + 1, (c.mode == 9 || c.mode == 10) ? 349 : 199);
  EXPECT_TRUE(b.CLIPL < b.SCRCX && b.SCRCX < b.CLIPR && b.CLIPT < b.SCRCY && b.SCRCY < b.CLIPB);
  // Break positions outside the window, and beyond every on-screen x of the area.
  EXPECT_GT(b.SXBRK, 527);
  EXPECT_GT(b.SYBRK, b.CLIPB);
  // The cursor: a cross with an open centre at (5, 3), in every plane.
  const std::vector<Integer> cur(b.CURIMG.begin(), b.CURIMG.end());
  EXPECT_EQ(cur[0], 11);
  EXPECT_EQ(cur[1], 7);
  // Plane count enters the row offset in ImagePixel, so an image packed for another mode would put
  // these probes on the wrong bytes.
  for (int p = 0; p < c.planes; ++p) {
    EXPECT_TRUE(ImagePixel(cur, c.planes, p, 0, 3));
    EXPECT_TRUE(ImagePixel(cur, c.planes, p, 5, 0));
    EXPECT_FALSE(ImagePixel(cur, c.planes, p, 5, 3));
    EXPECT_FALSE(ImagePixel(cur, c.planes, p, 0, 0));
  }
  const std::vector<Integer> mark(b.MARKIMG.begin(), b.MARKIMG.end());
  EXPECT_EQ(mark[0], 5);
  EXPECT_TRUE(ImagePixel(mark, c.planes, 0, 2, 1));
  EXPECT_FALSE(ImagePixel(mark, c.planes, 0, 0, 0));
}

// Mode 9 alone gets a large second picture buffer; the other three keep 2 elements. The lambda
// builds names such as Mode9, as GoogleTest accepts no spaces or punctuation there.
INSTANTIATE_TEST_SUITE_P(Modes, BenderModes,
                         testing::Values(ModeCase{9, 348, 32766, 0, 4}, ModeCase{8, 198, 2, 0, 4},
                                         ModeCase{2, 198, 2, 0, 1}, ModeCase{10, 348, 2, 1, 2}),
                         [](const auto& param_info) {
                           return "Mode" + std::to_string(param_info.param.mode);
                         });

// The default block is for mode 9, yet both images are read with 2 planes. Row 348 of plane 1 in
// the 1-pixel-wide line is byte 348 * 2 + 1 = 697, the high half of word 350.
TEST(Bender, CrossHairImagesAreDottedLinesOfMode10) {
  const SharedBlock b = NewBlock(Config{});
  ASSERT_EQ(b.XHAIRV[0], 1);
  ASSERT_EQ(b.XHAIRV[1], 350);
  EXPECT_TRUE(ImagePixel(b.XHAIRV, 2, 0, 0, 0));
  EXPECT_FALSE(ImagePixel(b.XHAIRV, 2, 1, 0, 1));
  EXPECT_TRUE(ImagePixel(b.XHAIRV, 2, 1, 0, 348));
  ASSERT_EQ(b.XHAIRH[0], 528);
  EXPECT_TRUE(ImagePixel(b.XHAIRH, 2, 0, 520, 0));
  EXPECT_FALSE(ImagePixel(b.XHAIRH, 2, 0, 521, 0));
}

TEST(Bender, ConfigurationKeysReachTheirFields) {
  const SharedBlock b = NewBlock(ParseConfig(R"(
max_points = 500
plot_buffer_lines = 20
audio = false
pointing_mode = 2
data_drive = "B:"
drive_table = ["A:", "", "D:"]
display = "fixed"
picture_option = 1
symbol_rotation = 45
[tablet]
device = "COM1:1200,E,7,1"
format = "4"
[plot_texts]
25 = "A"
5 = "HPGL"
)"));
  EXPECT_EQ(b.MAXPTS, 500);
  EXPECT_EQ(b.Y.size(), 508u);
  EXPECT_EQ(b.PLOTBUF.size(), 22u);
  EXPECT_EQ(b.SNDLEN, 0);
  EXPECT_EQ(b.PTRMODE, 2);
  EXPECT_EQ(b.DRIVE, "B:");
  EXPECT_EQ(b.DRV[2], "D:");
  // Entries past the end of the configured drive table stay empty, up to the last index.
  EXPECT_EQ(b.DRV[10], "");
  EXPECT_EQ(b.DISPSET[0], 2);
  EXPECT_EQ(b.DISPSET[3], 45);
  EXPECT_EQ(b.PICBUF1.size(), 3u);
  EXPECT_EQ(b.PlotText(33), "COM1:1200,E,7,1");
  EXPECT_EQ(b.PlotText(46), "4");
  EXPECT_EQ(b.PlotText(25), "A");
  EXPECT_NO_THROW(CheckBlock(b));
}

struct BadConfig {
  const char* name;
  const char* toml;
  const char* message;
};

class BenderBadConfig : public testing::TestWithParam<BadConfig> {};

// Parsing alone must refuse the text, before a block is built. ADD_FAILURE records its failure
// without throwing ConfigError, and an exception of an unrelated type is not caught here, so it
// fails the test as well.
TEST_P(BenderBadConfig, IsRefusedNamingTheKey) {
  try {
    ParseConfig(GetParam().toml);
    ADD_FAILURE() << "accepted";
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Messages are matched as substrings. A key inside a table is named with its table, as in
// tablet.baud, and text that cannot be parsed is reported by line. The limit of 32759 points gives
// lists of 32759 + 8 = 32767 elements, the largest signed 16-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenderBadConfig,
    testing::Values(
        BadConfig{"TooManyPoints", "max_points = 32760", "max_points: 32760 is outside 1..32759"},
        BadConfig{"UnknownKey", "screenmode = 9", "screenmode: unknown key"},
        BadConfig{"UnknownTabletKey", "[tablet]\nbaud = 9600", "tablet.baud: unknown key"},
        BadConfig{"ModeNotOffered", "screen_mode = 7", "screen_mode: 7 is none of"},
        BadConfig{"WrongType", "audio = 1", "audio: wants true or false"},
        BadConfig{"UnknownPlotter", "plotter = \"gpgl\"", "plotter: wants"},
        BadConfig{"PositionOutOfRange", "[plot_texts]\n49 = \"x\"", "plot_texts.49"},
        BadConfig{"Malformed", "max_points = ", "line 1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Bender, ARestartKeepsTheDrawing) {
  SharedBlock b = NewBlock(Config{});
  b.M = 3;
  b.X[3] = 7.5f;
  b.FRAMEW = 15;  // chosen in the frame dialogue
  // The lists shrink from 16008 to 108 elements, yet point 3 and M survive, and FRAMEW stays 15
  // although the new configuration says 8.
  FillConfiguration(b, ParseConfig("max_points = 100\nframe_width = 8"));
  EXPECT_EQ(b.X.size(), 108u);
  EXPECT_EQ(b.X[3], 7.5f);
  EXPECT_EQ(b.M, 3);
  EXPECT_EQ(b.FRAMEW, 15);
  b.M = 50;
  // Fifty points do not fit a limit of 10, so the call must throw, and it must do so without
  // having shortened X.
  EXPECT_THROW(FillConfiguration(b, ParseConfig("max_points = 10")), ConfigError);
  EXPECT_EQ(b.X.size(), 108u);
}

}  // namespace
}  // namespace ds::bender
