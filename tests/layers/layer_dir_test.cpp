// The layer directory's text form and the list LAYER edits.
#include "output/layer_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/layer.h"

namespace ds {
namespace {

using Records = std::vector<LayerRecord>;

struct DirCase {
  // GoogleTest appends this to the test's name, so it must be unique in the list and hold no
  // blanks or punctuation.
  const char* name;
  std::string text;
  Records want;
};

class LayerDirectory : public ::testing::TestWithParam<DirCase> {};

TEST_P(LayerDirectory, ReadsTheRecordsInFileOrder) {
  EXPECT_EQ(ParseLayerDirectory(GetParam().text), GetParam().want);
}

// Fields, not lines, make up a record: in BlanksAndLineEnds the second record is spread over four
// lines. An empty field between two commas still counts, while blank lines add none. A bad number
// ends the reading, so the good record after it is lost too; 1e39 is bad because a single stops
// near 3.4e38. The literal is split after \x1A because the hex escape would otherwise take in the
// digit 1 that follows.
INSTANTIATE_TEST_SUITE_P(
    Texts, LayerDirectory,
    ::testing::Values(DirCase{"Commas",
                              "1,0,C:,WALLS\r\n0,1,,FURN\r\n",
                              {{1, 0, "C:", "WALLS"}, {0, 1, "", "FURN"}}},
                      DirCase{"BlanksAndLineEnds",
                              "1 0 C: WALLS\r\n1\r\n1\r\nA:\r\nDIMS\r\n",
                              {{1, 0, "C:", "WALLS"}, {1, 1, "A:", "DIMS"}}},
                      DirCase{"QuotedTextsKeepCommasAndBlanks",
                              "1,1,\"C:\\PLANS\\\",\"MY,PLAN\"\r\n",
                              {{1, 1, "C:\\PLANS\\", "MY,PLAN"}}},
                      DirCase{"AnEmptyLineOnlySeparates",
                              "1,0,C:,A\r\n\r\n\r\n1,1,C:,B\r\n",
                              {{1, 0, "C:", "A"}, {1, 1, "C:", "B"}}},
                      DirCase{"ACutRecordIsDropped", "1,0,C:,A\r\n1,1,C:\r\n", {{1, 0, "C:", "A"}}},
                      DirCase{"ABadRecordEndsTheDirectory",
                              "1,0,C:,A\r\nX,1,C:,B\r\n1,1,C:,C\r\n",
                              {{1, 0, "C:", "A"}}},
                      DirCase{"ANumberBeyondTheSingleRangeEndsTheDirectory",
                              "1,0,C:,A\r\n1,1e39,\"\",\"CUR\"\r\n1,1,C:,B\r\n"
                              "-1e39,1,C:,C\r\n",
                              {{1, 0, "C:", "A"}}},
                      DirCase{"InfinityAndNanAreNoNumbers",
                              "1,0,C:,A\r\ninf,1,C:,B\r\n1,nan,C:,C\r\n",
                              {{1, 0, "C:", "A"}}},
                      DirCase{"TheEndMarkEndsIt",
                              "1,1,2,A\r\n\x1A"
                              "1,0,C:,B\r\n",
                              {{1, 1, "2", "A"}}},
                      DirCase{"Nothing", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Blanks part unquoted fields, so MY PLAN comes back whole only if the writer protects it; the
// empty drive must likewise keep its place.
TEST(LayerDirectoryText, WhatIsWrittenReadsBack) {
  const Records records = {{1, 0, "", "WALLS"}, {0, 1, "2", "MY PLAN"}, {1, 0, "A:\\X\\", "D"}};
  EXPECT_EQ(ParseLayerDirectory(FormatLayerDirectory(records)), records);
}

TEST(LayerFileName, AddsTheExtensionOnlyWhenMissing) {
  EXPECT_EQ(LayerFileName("WALLS"), "WALLS.DAT");
  EXPECT_EQ(LayerFileName("CUR.DAT"), "CUR.DAT");
  EXPECT_EQ(LayerFileName("cur.dat"), "cur.dat");
  // The dot is part of the ending looked for, so a bare DAT still gets one.
  EXPECT_EQ(LayerFileName("DAT"), "DAT.DAT");
}

// Only the first character picks the entry, hence 2X gives the same as 2, and the entry comes back
// with its own backslash.
TEST(ResolveDrive, ADigitTakesTheDriveTable) {
  std::vector<std::string> drv(11, "");
  drv[2] = "B:\\LAYERS\\";
  EXPECT_EQ(ResolveDrive("2", drv), "B:\\LAYERS\\");
  EXPECT_EQ(ResolveDrive("2X", drv), "B:\\LAYERS\\");
  EXPECT_EQ(ResolveDrive("A:", drv), "A:");
  EXPECT_EQ(ResolveDrive("", drv), "");
}

TEST(LayerList, KeepsExactlyOneCurrentLayer) {
  // Both records claim to be current; the first keeps the mark and the second loses it.
  LayerList list({{1, 1, "", "A"}, {1, 1, "", "B"}});
  ASSERT_NE(list.current(), nullptr);
  EXPECT_EQ(list.current()->name, "A");
  EXPECT_EQ(list.records()[1].current, 0);
  EXPECT_TRUE(list.Add("", "C"));
  // Layer numbers count from 1, while records() is indexed from 0.
  EXPECT_TRUE(list.MakeCurrent(3));
  EXPECT_EQ(list.current()->name, "C");
  // Removing the current layer hands the mark to the first one left.
  EXPECT_TRUE(list.Remove(3));
  ASSERT_NE(list.current(), nullptr);
  EXPECT_EQ(list.current()->name, "A");
  EXPECT_TRUE(list.Remove(1));
  // B has moved up to number 1, so this empties the list.
  EXPECT_TRUE(list.Remove(1));
  EXPECT_EQ(list.current(), nullptr);
}

TEST(LayerList, RefusesTakenNamesEmptyNamesAndBadNumbers) {
  LayerList list({{1, 1, "", "WALLS"}});
  // Names are compared without regard to case or extension, but only within one drive: the same
  // name on A: is accepted below.
  EXPECT_FALSE(list.Add("", "walls.dat"));
  EXPECT_FALSE(list.Add("", ""));
  EXPECT_TRUE(list.Add("A:", "WALLS"));
  EXPECT_FALSE(list.Remove(0));
  EXPECT_FALSE(list.ToggleShown(3));
  EXPECT_TRUE(list.ToggleShown(2));
  EXPECT_EQ(list.records()[1].show, 0);
  // Two layers exist already, so this fills the list exactly, and the next name, though new, is
  // refused for lack of room.
  for (int k = 3; k <= static_cast<int>(kMaxLayers); ++k)
    EXPECT_TRUE(list.Add("", "L" + std::to_string(k)));
  EXPECT_FALSE(list.Add("", "ONEMORE"));
}

}  // namespace
}  // namespace ds
