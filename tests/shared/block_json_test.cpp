/*
 * Checks the JSON form of a shared block in both directions: DumpBlockJson lists the fields of a
 * block in order, and MergeBlockJson writes the fields named in a JSON object over a block that
 * already exists. The tests start from DistinctiveBlock, and where a merge changes only part of it
 * they compare with a copy taken beforehand, so that a field touched by mistake shows as well as
 * one that was missed. The parameterised part at the end feeds changes that must throw
 * BlockJsonError and leave the block equal to that copy.
 */
#include "shared/block_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "block_fixture.h"
#include "shared/block_file.h"

namespace ds {
namespace {

using json = nlohmann::ordered_json;
using test::BlankLike;
using test::DistinctiveBlock;

TEST(BlockJson, DumpThenMergeIntoABlankBlockGivesEveryField) {
  const SharedBlock b = DistinctiveBlock(20);  // M = MAXPTS: the whole point list is shown
  SharedBlock copy = BlankLike(b);
  // Guards the test itself: if the blank block already equalled b, the comparison after the merge
  // would prove nothing.
  ASSERT_NE(copy, b);
  // Through text, as blocktool passes it.
  MergeBlockJson(copy, json::parse(DumpBlockJson(b).dump()));
  EXPECT_EQ(copy, b);
}

TEST(BlockJson, DumpNamesEveryFieldInDeclaredOrder) {
  const json j = DumpBlockJson(DistinctiveBlock());
  // An ordered_json keeps its keys as they were inserted, where plain json sorts them, so the
  // first and last key can stand for the declared order.
  ASSERT_EQ(j.size(), 105u);
  EXPECT_EQ(j.begin().key(), "XMIN");
  EXPECT_EQ(std::prev(j.end()).key(), "XHAIRH");
  EXPECT_EQ(j["BLANKLINE"], "F27\u00B0");  // byte B0h as the code point B0h
  EXPECT_EQ(j["RESERVED"].size(), 3u);
  EXPECT_EQ(j["PLOTTXT"].size(), 48u);
}

TEST(BlockJson, PointListIsShownUpToMPlusSeven) {
  // The arrays hold 20 + 8 = 28 entries, so these values of M show 8, 11, 21 and 28 of them; at 20
  // both limits meet.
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

// A single widened straight to double would print 0.1f as 0.10000000149011612, so the dump has to
// pick the shortest decimal that still names the same single.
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

TEST(BlockJson, MaxptsDimensionsThePointListKeepingTheDrawing) {
  struct Case {
    int maxpts;
    int m;  // M after the change
  };
  // 13 is exactly the number of points held, and 32759 gives arrays of 32767 entries, the largest
  // signed 16-bit number. A capacity of 0 is accepted only because M drops to 0 in the same merge.
  // In the last case 33 elements of X exceed the old 28 entries but fit the new 38, so the arrays
  // must be resized before the elements are stored.
  const Case cases[] = {{13, 13}, {14, 13}, {32759, 13}, {0, 0}, {30, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxpts);
    SharedBlock b = DistinctiveBlock();  // MAXPTS 20, M 13
    const SharedBlock before = b;
    json changes{{"MAXPTS", c.maxpts}};
    if (c.m != 13) changes["M"] = c.m;
    if (c.m == 25) changes["X"] = std::vector<float>(33, 1.5f);  // fills the new room at once
    MergeBlockJson(b, changes);
    const std::size_t n = static_cast<std::size_t>(c.maxpts) + 8;
    EXPECT_EQ(b.MAXPTS, static_cast<float>(c.maxpts));
    EXPECT_EQ(b.X.size(), n);
    EXPECT_EQ(b.Y.size(), n);
    EXPECT_EQ(b.SX.size(), n);
    EXPECT_EQ(b.SY.size(), n);
    // With MAXPTS 0 only 8 entries remain, so min(8, 14) limits the comparison to those. X is left
    // out when M is 25, because that merge overwrites it.
    const std::size_t kept = std::min<std::size_t>(n, 14);  // entries 0 to M = 13
    for (std::size_t i = 0; i < kept; ++i) {
      if (c.m != 25) {
        EXPECT_EQ(b.X[i], before.X[i]) << i;
      }
      EXPECT_EQ(b.Y[i], before.Y[i]) << i;
      EXPECT_EQ(b.SX[i], before.SX[i]) << i;
    }
    if (c.m == 25) {
      EXPECT_EQ(b.X[32], 1.5f);
    }
    EXPECT_NO_THROW(CheckBlock(b));
  }
}

// Screen arrays of one entry are a form of their own that a new capacity must not stretch: X goes
// to 100 + 8 entries while SX and SY keep their length and value.
TEST(BlockJson, MaxptsKeepsScreenArraysCutToOneEntry) {
  SharedBlock b = DistinctiveBlock(5);
  b.SX.assign(1, 7);
  b.SY.assign(1, 8);
  MergeBlockJson(b, json{{"MAXPTS", 100}});
  EXPECT_EQ(b.X.size(), 108u);
  EXPECT_EQ(b.SX, std::vector<Integer>{7});
  EXPECT_EQ(b.SY, std::vector<Integer>{8});
}

// The name becomes part of the test name, so it must be unique and alphanumeric; message need only
// occur somewhere in the exception text.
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

// UnknownField and TextForNumber put a valid XMIN beside the bad field, so a merge that stored
// fields as it went would fail the final comparison. DRV(1) counts from 0 and means the second
// element. With MAXPTS 30 and M 31 the limit is held against the new M, not the 13 in the block.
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
        BadMerge{"NotAnObject", json::array({1}), "wants an object"},
        // DistinctiveBlock holds M = 13 points.
        BadMerge{"CapacityBelowThePoints", {{"MAXPTS", 12}}, "MAXPTS: 12 is below the 13 points"},
        BadMerge{"PointsAboveTheNewCapacity", {{"MAXPTS", 30}, {"M", 31}}, "below the 31 points"},
        BadMerge{"CapacityPastTheIndexRange", {{"MAXPTS", 32760}}, "from 0 to 32759"},
        BadMerge{"NegativeCapacity", {{"MAXPTS", -1}}, "from 0 to 32759"},
        BadMerge{"FractionalCapacity", {{"MAXPTS", 20.5}}, "from 0 to 32759"},
        BadMerge{"NaNCapacity", {{"MAXPTS", "NaN"}}, "from 0 to 32759"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ds
