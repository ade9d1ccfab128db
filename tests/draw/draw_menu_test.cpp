// RETRY and SELECT on an editor over a headless machine: what they leave in the list, the
// current point and the remembered range. Limits 0..10 x 0..10 on a 500 x 300 area.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "support/editor_fixture.h"

namespace ds {
namespace {

using DrawMenuTest = test::EditorFixture;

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
