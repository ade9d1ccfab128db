// RETRY and SELECT on an editor over a headless machine: what they leave in the list, the
// current point and the remembered range. Limits 0..10 x 0..10 on a 500 x 300 area.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "platform/machine.h"
#include "support/test_block.h"

namespace ds {
namespace {

class DrawMenuTest : public ::testing::Test {
 protected:
  DrawMenuTest() : m(platform::Settings{}), e(m, b) {
    m.screen().SetMode(9);
    b = test::BasicBlock({.xmax = 10, .ymax = 10, .scrw = 500, .scrh = 300, .maxpts = 100});
    b.SCRMODE = 9;
    b.SNDLEN = 1;
    b.BLANK = std::string(11, ' ');
    b.SCALEX = 50, b.SCALEY = 30;
    b.SCRCX = 250, b.SCRCY = 150;
    b.CLIPL = 1, b.CLIPR = 526, b.CLIPT = 1, b.CLIPB = 347;
    b.PEN = 1;
  }

  // The list becomes these entries (1..n), drawn, so that their screen entries are set.
  void SetList(const std::vector<std::pair<Single, Single>>& entries) {
    int k = 1;
    for (const auto& [x, y] : entries) {
      b.X[k] = x;
      b.Y[k] = y;
      ++k;
    }
    b.M = static_cast<Single>(entries.size());
    e.DrawDrawing();
  }

  SharedBlock b;
  platform::Machine m;
  Editor e;
};

const std::vector<std::pair<Single, Single>> kThreePoints = {{1, 1}, {2, 2}, {3, 3}};
const std::vector<std::pair<Single, Single>> kPointBreakPoint = {{1, 1}, {kBrk, kBrk}, {5, 5}};

TEST_F(DrawMenuTest, RetryLeavesNoCurrentPointAndMovesTheRangeWithTheDeletedEntry) {
  struct Case {
    const char* name;
    const std::vector<std::pair<Single, Single>>* list;
    Single start, end;  // the remembered range before
    Single m, want_start, want_end;
  };
  const Case cases[] = {
      {"range up to the last point", &kThreePoints, 1, 3, 2, 1, 2},
      {"range on the last point", &kThreePoints, 3, 3, 2, 2, 2},
      {"range before the last point", &kThreePoints, 1, 2, 2, 1, 2},
      {"point after a break", &kPointBreakPoint, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList(*c.list);
    b.IU = static_cast<Integer>(b.M);
    b.LASTSTART = c.start;
    b.LASTEND = c.end;
    e.DrawRetry();
    EXPECT_EQ(b.M, c.m);
    EXPECT_EQ(b.IU, 0);
    EXPECT_EQ(b.LASTSTART, c.want_start);
    EXPECT_EQ(b.LASTEND, c.want_end);
  }
}

TEST_F(DrawMenuTest, SelectInsideALineMovesTheRangeWithTheInsertedEntries) {
  struct Case {
    const char* name;
    Integer iu;
    Single start, end;
    Single m, want_start, want_end;
    Single record;  // the index of the pen record
  };
  const Case cases[] = {
      {"cut inside, range across the cut", 3, 2, 4, 6, 2, 6, 4},
      {"cut inside, range after the cut", 3, 3, 4, 6, 5, 6, 4},
      {"cut inside, range before the cut", 3, 1, 2, 6, 1, 2, 4},
      {"cut on the first point", 1, 1, 4, 5, 2, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetList({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    e.drawing.SELPEN = 1;
    e.drawing.SELTYPE = 1;
    b.IU = c.iu;
    b.LASTSTART = c.start;
    b.LASTEND = c.end;
    e.ApplySelection(2, 1, false);
    ASSERT_EQ(b.M, c.m);
    const int rec = static_cast<int>(c.record);
    EXPECT_EQ(b.X[rec], kBrk + 2);
    EXPECT_EQ(b.Y[rec], kBrk + 1);
    EXPECT_EQ(b.X[rec + 1], static_cast<Single>(c.iu));  // the cut point goes on after it
    EXPECT_EQ(b.LASTSTART, c.want_start);
    EXPECT_EQ(b.LASTEND, c.want_end);
  }
}

}  // namespace
}  // namespace ds
