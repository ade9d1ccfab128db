#include "shared/block_json.h"

#include <gtest/gtest.h>

#include "block_fixture.h"

namespace ds {
namespace {

using json = nlohmann::ordered_json;
using test::BlankLike;
using test::DistinctiveBlock;

TEST(BlockJson, DumpThenMergeIntoABlankBlockGivesEveryField) {
  const SharedBlock b = DistinctiveBlock(20);  // M = MAXPTS: the whole point list is shown
  SharedBlock copy = BlankLike(b);
  ASSERT_NE(copy, b);
  // Through text, as blocktool passes it.
  MergeBlockJson(copy, json::parse(DumpBlockJson(b).dump()));
  EXPECT_EQ(copy, b);
}

TEST(BlockJson, DumpNamesEveryFieldInDeclaredOrder) {
  const json j = DumpBlockJson(DistinctiveBlock());
  ASSERT_EQ(j.size(), 105u);
  EXPECT_EQ(j.begin().key(), "XMIN");
  EXPECT_EQ(std::prev(j.end()).key(), "XHAIRH");
  EXPECT_EQ(j["BLANKLINE"], "F27\u00B0");  // byte B0h as the code point B0h
  EXPECT_EQ(j["RESERVED"].size(), 3u);
  EXPECT_EQ(j["PLOTTXT"].size(), 48u);
}

TEST(BlockJson, PointListIsShownUpToMPlusSeven) {
  for (int m : {0, 3, 13, 20}) {
    const SharedBlock b = DistinctiveBlock(m);
    const json j = DumpBlockJson(b);
    for (const char* name : {"X", "Y", "SX", "SY"})
      EXPECT_EQ(j[name].size(), static_cast<std::size_t>(std::min(m + 8, 28)))
          << name << " M=" << m;
    EXPECT_EQ(static_cast<float>(j["X"][0].get<double>()), b.X[0]);
    EXPECT_EQ(j["PICBUF1"].size(), 3u);
  }
}

TEST(BlockJson, SinglesShowTheirShortestDecimal) {
  SharedBlock b = DistinctiveBlock();
  b.STEP = 0.1f;
  b.XMAX = 999990.0f;
  EXPECT_EQ(DumpBlockJson(b)["STEP"].dump(), "0.1");
  EXPECT_EQ(DumpBlockJson(b)["XMAX"].dump(), "999990.0");
}

TEST(BlockJson, ArraysChangeFromIndexZeroAndKeepTheirBounds) {
  SharedBlock b = DistinctiveBlock();
  const SharedBlock before = b;
  MergeBlockJson(b, json{{"X", {5.5, 6.5}}, {"PANEL", {"A"}}, {"M", 2}, {"CMD", "HELP"}});
  EXPECT_EQ(b.X.size(), before.X.size());
  EXPECT_EQ(b.X[0], 5.5f);
  EXPECT_EQ(b.X[1], 6.5f);
  EXPECT_EQ(b.X[2], before.X[2]);
  EXPECT_EQ(b.PANEL[0], "A");
  EXPECT_EQ(b.PANEL[1], before.PANEL[1]);
  EXPECT_EQ(b.M, 2.0f);
  EXPECT_EQ(b.CMD, "HELP");
  EXPECT_EQ(b.Y, before.Y);
}

struct BadMerge {
  const char* name;
  json changes;
  const char* message;
};

class BlockJsonBadMerge : public testing::TestWithParam<BadMerge> {};

TEST_P(BlockJsonBadMerge, IsRefusedAndChangesNothing) {
  SharedBlock b = DistinctiveBlock();
  const SharedBlock before = b;
  try {
    MergeBlockJson(b, GetParam().changes);
    ADD_FAILURE() << "accepted";
  } catch (const BlockJsonError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(b, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockJsonBadMerge,
    testing::Values(
        BadMerge{"UnknownField", {{"XMIN", 1}, {"XMIM", 2}}, "XMIM: no such field"},
        BadMerge{"TextForNumber", {{"XMIN", 1}, {"STEP", "0.5"}}, "STEP: wants a number"},
        BadMerge{"NumberForText", {{"CMD", 5}}, "CMD: wants a text"},
        BadMerge{"FractionForInteger", {{"IX", 1.5}}, "IX: wants a whole number"},
        BadMerge{"IntegerTooLarge", {{"SCRW", 40000}}, "SCRW: value 40000 does not fit 16 bits"},
        BadMerge{"ScalarForArray", {{"X", 1}}, "X: wants an array"},
        BadMerge{"TooManyElements",
                 {{"CPT", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}},
                 "CPT: 12 elements given, the array has indices 0..10"},
        BadMerge{"BadElement", {{"DRV", {"A:", 3}}}, "DRV(1): wants a text"},
        BadMerge{"CharacterAbove255", {{"CMD", "\u20AC"}}, "CMD: text holds a character above"},
        BadMerge{"NotAnObject", json::array({1}), "wants an object"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ds
