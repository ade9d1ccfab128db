// The undo history's difference store: patches between two states of an array, the steps
// made from changes of the block, undo and redo back to the very bytes, the memory a long
// history of a 32,000-point drawing takes, and the file form.
#include "shared/drawing_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ds {
namespace {

// ---- Patches ----

struct PatchCase {
  const char* name;
  std::vector<Single> from;
  int from_m;
  std::vector<Single> to;
  int to_m;
  std::size_t mid;  // entries the patch stores between its ends
};

// Arrays of 12: entry 0 the sentinel, the live list 1..M, the working room behind.
const PatchCase kPatches[] = {
    {"nothing",
     {9, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0},
     4,
     {9, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0},
     4,
     0},
    {"append", {9, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 3, {9, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0}, 4, 1},
    {"insert at the front",
     {9, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0},
     5,
     {9, 7, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0},
     6,
     1},
    {"delete in the middle",
     {9, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0},
     5,
     {9, 1, 2, 4, 5, 5, 0, 0, 0, 0, 0, 0},
     4,
     0},
    {"move one",
     {9, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0},
     5,
     {9, 1, 2, 8, 4, 5, 0, 0, 0, 0, 0, 0},
     5,
     1},
    {"all changed",
     {9, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0},
     3,
     {9, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},
     3,
     3},
    {"cleared",
     {9, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0},
     3,
     {9, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0},
     0,
     0},
    {"working room written",
     {9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     2,
     {9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 5, 6},
     2,
     0},
    {"the sentinel",
     {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     2,
     {9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     2,
     1},
    {"the whole array",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     11,
     {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
     11,
     12},
};

TEST(ArrayPatch, TurnsOneStateIntoTheOtherStoringOnlyWhatChanged) {
  for (const PatchCase& c : kPatches) {
    SCOPED_TRACE(c.name);
    const ArrayPatch<Single> p = MakePatch<Single>(c.from, c.from_m, c.to, c.to_m);
    EXPECT_EQ(p.mid.size(), c.mid);
    std::vector<Single> a = c.from;
    ApplyPatch(p, a);
    EXPECT_EQ(a, c.to);
    // And back.
    const ArrayPatch<Single> back = MakePatch<Single>(c.to, c.to_m, c.from, c.from_m);
    ApplyPatch(back, a);
    EXPECT_EQ(a, c.from);
  }
}

TEST(ArrayPatch, ComparesBitsSoNanAndMinusZeroAreNoChangeOfThemselves) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const std::vector<Single> a{9, nan, -0.0f, 3};
  EXPECT_TRUE(MakePatch<Single>(a, 3, a, 3).mid.empty());
  const std::vector<Single> b{9, nan, 0.0f, 3};
  const ArrayPatch<Single> p = MakePatch<Single>(a, 3, b, 3);
  ASSERT_EQ(p.mid.size(), 1u);
  EXPECT_FALSE(std::signbit(p.mid[0]));
}

// ---- Steps on the block ----

SharedBlock Drawing(int maxpts, int m) {
  SharedBlock b;
  b.MAXPTS = static_cast<Single>(maxpts);
  const auto n = static_cast<std::size_t>(maxpts) + 8;
  b.X.assign(n, 0);
  b.Y.assign(n, 0);
  b.SX.assign(n, 0);
  b.SY.assign(n, 0);
  b.X[0] = b.Y[0] = kBrk;
  for (int i = 1; i <= m; ++i) {
    const auto k = static_cast<std::size_t>(i);
    b.X[k] = static_cast<Single>(i % 1000) * 0.01f;
    b.Y[k] = static_cast<Single>(i / 1000) * 0.1f;
    b.SX[k] = static_cast<Integer>(i % 500);
    b.SY[k] = static_cast<Integer>(i % 300);
  }
  b.M = static_cast<Single>(m);
  b.XMAX = 10;
  b.YMAX = 7.5f;
  return b;
}

// The changes the commands make, each as the list operations leave the arrays.
void InsertAt(SharedBlock& b, int k, Single x, Single y) {
  const auto at = static_cast<std::ptrdiff_t>(k);
  const auto end = static_cast<std::ptrdiff_t>(b.M) + 1;
  for (auto* a : {&b.X, &b.Y})
    std::copy_backward(a->begin() + at, a->begin() + end, a->begin() + end + 1);
  for (auto* a : {&b.SX, &b.SY})
    std::copy_backward(a->begin() + at, a->begin() + end, a->begin() + end + 1);
  b.X[static_cast<std::size_t>(k)] = x;
  b.Y[static_cast<std::size_t>(k)] = y;
  b.M += 1;
}
void DeleteAt(SharedBlock& b, int k) {
  const auto at = static_cast<std::ptrdiff_t>(k);
  const auto end = static_cast<std::ptrdiff_t>(b.M) + 1;
  for (auto* a : {&b.X, &b.Y}) std::copy(a->begin() + at + 1, a->begin() + end, a->begin() + at);
  for (auto* a : {&b.SX, &b.SY}) std::copy(a->begin() + at + 1, a->begin() + end, a->begin() + at);
  b.M -= 1;
}

bool SameDrawing(const SharedBlock& a, const SharedBlock& b) {
  return EncodeDrawingFields(a) == EncodeDrawingFields(b) && a.X == b.X && a.Y == b.Y &&
         a.SX == b.SX && a.SY == b.SY;
}

using Change = std::function<void(SharedBlock&, int)>;

const Change kChanges[] = {
    [](SharedBlock& b, int k) { InsertAt(b, 1 + k % 7, 1.5f, 2.5f); },                 // EDIT I
    [](SharedBlock& b, int k) { DeleteAt(b, 1 + (k * 37) % static_cast<int>(b.M)); },  // EDIT D
    [](SharedBlock& b, int k) {                                                        // EDIT M
      b.X[static_cast<std::size_t>(1 + (k * 101) % static_cast<int>(b.M))] += 0.25f;
    },
    [](SharedBlock& b, int k) {  // EDIT T of a range of at most 200
      const int first = 1 + (k * 13) % (static_cast<int>(b.M) / 2);
      const int last = first + std::min(200, static_cast<int>(b.M) / 3) - 1;
      for (int i = first; i <= last; ++i) b.Y[static_cast<std::size_t>(i)] += 1;
      b.LASTSTART = static_cast<Single>(first);
      b.LASTEND = static_cast<Single>(last);
    },
    [](SharedBlock& b, int) {  // DRAW L: one vertex on the end
      const auto m = static_cast<std::size_t>(b.M) + 1;
      b.X[m] = 4;
      b.Y[m] = 5;
      b.M += 1;
    },
};

TEST(DrawingHistory, UndoesAndRedoesEveryStepToTheSameBytes) {
  SharedBlock b = Drawing(2000, 1500);
  DrawingHistory h;
  h.Reset(b);
  std::vector<SharedBlock> states{b};
  for (int k = 0; k < 40; ++k) {
    kChanges[static_cast<std::size_t>(k) % std::size(kChanges)](b, k);
    ASSERT_TRUE(h.Note(b, "STEP" + std::to_string(k)));
    states.push_back(b);
  }
  EXPECT_FALSE(h.Note(b, "NONE"));  // nothing changed since
  for (int k = 39; k >= 0; --k) {
    const auto what = h.Undo(b);
    ASSERT_TRUE(what.has_value());
    EXPECT_EQ(*what, "STEP" + std::to_string(k));
    EXPECT_TRUE(SameDrawing(b, states[static_cast<std::size_t>(k)])) << k;
  }
  EXPECT_FALSE(h.Undo(b).has_value());
  for (int k = 1; k <= 40; ++k) {
    ASSERT_TRUE(h.Redo(b).has_value());
    EXPECT_TRUE(SameDrawing(b, states[static_cast<std::size_t>(k)])) << k;
  }
  EXPECT_FALSE(h.Redo(b).has_value());
}

TEST(DrawingHistory, ScreenPositionsAloneAreNoStepAndANewChangeDropsTheRedoSteps) {
  SharedBlock b = Drawing(100, 10);
  DrawingHistory h;
  h.Reset(b);
  b.SX[3] = 77;  // a redraw: the screen positions only
  b.X[50] = 3;   // the working room behind the list
  EXPECT_FALSE(h.Note(b, "REDRAW"));
  b.X[4] = 1;
  ASSERT_TRUE(h.Note(b, "MOVE"));
  ASSERT_TRUE(h.Undo(b).has_value());
  EXPECT_EQ(h.redo_steps(), 1u);
  b.XMIN = -1;  // limits are part of the drawing
  ASSERT_TRUE(h.Note(b, "LIMITS"));
  EXPECT_EQ(h.redo_steps(), 0u);
  EXPECT_FALSE(h.Redo(b).has_value());
}

TEST(DrawingHistory, CutScreenArraysStayOutAndANewSizeStartsOver) {
  SharedBlock b = Drawing(100, 10);
  DrawingHistory h;
  h.Reset(b);
  b.SX.resize(2);  // the hand-over to HELP cuts them
  b.SY.resize(2);
  b.X[2] = 5;
  ASSERT_TRUE(h.Note(b, "CUT"));
  b.SX.resize(108, 0);
  b.SY.resize(108, 0);
  ASSERT_TRUE(h.Undo(b).has_value());
  EXPECT_EQ(b.X[2], Drawing(100, 10).X[2]);
  // A new MAXPTS: the steps made for the old arrays cannot apply any more.
  SharedBlock bigger = Drawing(200, 10);
  EXPECT_FALSE(h.Note(bigger, "BENDER"));
  EXPECT_EQ(h.undo_steps(), 0u);
  EXPECT_EQ(h.redo_steps(), 0u);
}

// The memory bound: 100 steps of every kind on 32,000 points cost what they changed.
TEST(DrawingHistory, AHundredStepsOnThirtyTwoThousandPointsStayWithinTheBound) {
  SharedBlock b = Drawing(32000, 31800);
  DrawingHistory h;
  h.Reset(b);
  const SharedBlock start = b;
  for (int k = 0; k < 100; ++k) {
    kChanges[static_cast<std::size_t>(k) % std::size(kChanges)](b, k);
    ASSERT_TRUE(h.Note(b, "STEP"));
  }
  // Per step: the fields (about 100 bytes) and the patches' ends, plus 12 bytes an entry
  // changed; the translation of 200 entries is the largest here (20 of them).
  const std::size_t bound = 100 * 1024 + 20 * 200 * 4 * 2;
  EXPECT_LT(h.StepBytes(), bound) << h.StepBytes();
  EXPECT_EQ(h.undo_steps(), 100u);
  // The state noted is one copy of the arrays: 12 bytes an entry.
  EXPECT_LT(h.BaselineBytes(), 32008u * 12 + 1024);
  for (int k = 0; k < 100; ++k) ASSERT_TRUE(h.Undo(b).has_value());
  EXPECT_TRUE(SameDrawing(b, start));
}

TEST(DrawingHistory, KeepsAtLeastAHundredStepsAndDropsTheOldestPastTheBudget) {
  // Every step changes all 32,000 points: 256 KB of X and Y each, over the byte budget
  // long before the step limit.
  SharedBlock b = Drawing(32000, 32000);
  DrawingHistory h;
  h.Reset(b);
  for (int k = 0; k < 130; ++k) {
    for (int i = 1; i <= 32000; ++i) {
      b.X[static_cast<std::size_t>(i)] += 1;
      b.Y[static_cast<std::size_t>(i)] += 1;
    }
    ASSERT_TRUE(h.Note(b, "ROTATE"));
  }
  EXPECT_EQ(h.undo_steps(), DrawingHistory::kMinSteps);
  // Cheap steps go on to the step limit.
  for (int k = 0; k < 1200; ++k) {
    b.X[5] += 1;
    ASSERT_TRUE(h.Note(b, "MOVE"));
  }
  EXPECT_EQ(h.undo_steps(), DrawingHistory::kMaxSteps);
  EXPECT_LE(h.StepBytes(), DrawingHistory::kByteBudget);
}

TEST(DrawingHistory, TheFileFormKeepsEveryStepAndRefusesForeignBytes) {
  SharedBlock b = Drawing(500, 300);
  DrawingHistory h;
  h.Reset(b);
  const SharedBlock start = b;
  for (int k = 0; k < 10; ++k) {
    kChanges[static_cast<std::size_t>(k) % std::size(kChanges)](b, k);
    ASSERT_TRUE(h.Note(b, "S" + std::to_string(k)));
  }
  ASSERT_TRUE(h.Undo(b).has_value());
  const std::vector<std::uint8_t> bytes = h.Serialize("FAIRE");
  std::string program;
  DrawingHistory back = DrawingHistory::Deserialize(bytes, program);
  EXPECT_EQ(program, "FAIRE");
  EXPECT_EQ(back.undo_steps(), 9u);
  EXPECT_EQ(back.redo_steps(), 1u);
  EXPECT_EQ(back.StepBytes(), h.StepBytes());
  EXPECT_FALSE(back.Note(b, "NONE"));
  ASSERT_TRUE(back.Redo(b).has_value());
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(back.Undo(b).has_value());
  EXPECT_TRUE(SameDrawing(b, start));

  std::vector<std::uint8_t> bad = bytes;
  bad[0] = 'X';
  EXPECT_THROW(DrawingHistory::Deserialize(bad, program), std::runtime_error);
  for (std::size_t cut : {std::size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_THROW(DrawingHistory::Deserialize(std::span(bytes).first(cut), program),
                 std::runtime_error)
        << cut;
  }
}

}  // namespace
}  // namespace ds
