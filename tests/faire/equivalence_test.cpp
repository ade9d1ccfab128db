// The program's linear pass against the step-by-step transcription: the same X and Y
// bit for bit over the whole arrays, the same M, ISTART, IEND and LOOPI, the same tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "faire/faire.h"
#include "faire_test_support.h"
#include "platform/errors.h"
#include "support/edge_floats.h"
#include "support/faire_reference.h"

namespace ds::faire_test {
namespace {

struct Outcome {
  bool raised = false;
  int error = 0;
};

template <typename F>
Outcome Capture(F&& f) {
  try {
    f();
  } catch (const RunError& e) {
    return {true, e.number()};
  }
  return {};
}

void ExpectIdentical(const SharedBlock& got, const SharedBlock& want) {
  ASSERT_EQ(got.X.size(), want.X.size());
  EXPECT_EQ(std::memcmp(got.X.data(), want.X.data(), got.X.size() * sizeof(Single)), 0);
  EXPECT_EQ(std::memcmp(got.Y.data(), want.Y.data(), got.Y.size() * sizeof(Single)), 0);
  for (std::size_t i = 0; i < got.X.size(); ++i) {
    if (Bits(got.X[i]) != Bits(want.X[i]) || Bits(got.Y[i]) != Bits(want.Y[i])) {
      ADD_FAILURE() << "first difference at " << i << ": " << got.X[i] << "," << got.Y[i] << " vs "
                    << want.X[i] << "," << want.Y[i];
      break;
    }
  }
  EXPECT_EQ(Bits(got.M), Bits(want.M));
  EXPECT_EQ(Bits(got.ISTART), Bits(want.ISTART));
  EXPECT_EQ(Bits(got.IEND), Bits(want.IEND));
  EXPECT_EQ(got.LOOPI, want.LOOPI);
}

void CompareOn(const SharedBlock& start) {
  SharedBlock fast = start;
  SharedBlock slow = start;
  ToneLog fast_tones, slow_tones;
  const Outcome f = Capture([&] { ASSERT_TRUE(SmoothRange(fast, fast_tones.fn())); });
  const Outcome s = Capture([&] { faire_reference::SmoothRange(slow, slow_tones.fn()); });
  EXPECT_EQ(f.raised, s.raised);
  EXPECT_EQ(f.error, s.error);
  ExpectIdentical(fast, slow);
  EXPECT_EQ(fast_tones.tones, slow_tones.tones);
}

// Random drawings: polylines of every length, lone points, runs of breaks with pens and
// line types, Y values above the break base, coordinates of all sizes.
class Drawings {
 public:
  explicit Drawings(unsigned seed) : rng_(seed) {}

  Single Coordinate() {
    switch (Pick(0, 5)) {
      case 0: return static_cast<Single>(Pick(-50, 50));
      case 1: return std::uniform_real_distribution<Single>(-1e5f, 1e5f)(rng_);
      case 2: return std::uniform_real_distribution<Single>(-1, 1)(rng_);
      case 3: return kBrk + static_cast<Single>(Pick(0, 20));  // a Y at the break base
      default: return std::uniform_real_distribution<Single>(0, 1000)(rng_);
    }
  }

  std::vector<Entry> List() {
    std::vector<Entry> v;
    const int pieces = Pick(1, 14);
    for (int p = 0; p < pieces; ++p) {
      if (Pick(0, 2) == 0) {
        for (int k = Pick(1, 3); k > 0; --k)
          v.push_back(Pick(0, 1) ? kPlainBreak : PenBreak(Pick(0, 8), Pick(0, 6)));
      }
      const int n = Pick(0, 6) == 0 ? Pick(15, 45) : Pick(1, 9);
      for (int k = 0; k < n; ++k) {
        Single x = Coordinate();
        if (x >= kBrk) x = kBrk - 0.5f;
        v.push_back({x, Coordinate()});
      }
    }
    return v;
  }

  SharedBlock Block() {
    const auto list = List();
    const int m = static_cast<int>(list.size());
    int istart = Pick(1, m);
    int iend = Pick(istart, m);
    if (Pick(0, 4) == 0) {
      istart = 1;
      iend = m;
    }
    const int kpts = Pick(3, 12);
    const int room = (iend - istart) * (kpts - 2) + Pick(0, 3);
    SharedBlock b = MakeBlock(list, istart, iend, kpts, room, static_cast<Single>(Pick(0, 2)));
    // Whatever lies behind M must stay as it was.
    for (std::size_t i = list.size() + 1; i < b.X.size(); ++i) {
      b.X[i] = Coordinate();
      b.Y[i] = Coordinate();
    }
    b.LOOPI = static_cast<Integer>(Pick(-100, 100));
    return b;
  }

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::mt19937 rng_;
};

TEST(Equivalence, RandomDrawingsGiveTheSameListBitForBit) {
  Drawings gen(20240611);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    CompareOn(gen.Block());
    if (HasFailure()) break;
  }
}

TEST(Equivalence, EdgeValuesAsCoordinatesGiveTheSameListBitForBit) {
  // Every exponent, subnormals, both zeros, NaN and infinity, the largest singles: the
  // tangents and samples overflow, underflow and cancel, and every result must agree.
  const std::vector<float> edges = test::EdgeFloats();
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
  std::uniform_int_distribution<int> length(3, 9), kpts_of(3, 6);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<Entry> list;
    for (int p = 0; p < 4; ++p) {
      for (int k = length(rng); k > 0; --k) {
        Single x = edges[pick(rng)];
        if (!(x < kBrk)) x = -x;  // a point, not a break record (NaN stays NaN)
        list.push_back({x, edges[pick(rng)]});
      }
      list.push_back(kPlainBreak);
    }
    const int m = static_cast<int>(list.size());
    const int kpts = kpts_of(rng);
    CompareOn(MakeBlock(list, 1, m, kpts, (m - 1) * (kpts - 2), 1));
    if (HasFailure()) break;
  }
}

TEST(Equivalence, RangesStartingAndEndingOnBreaks) {
  Drawings gen(77);
  int tried = 0;
  for (int round = 0; round < 3000 && tried < 200; ++round) {
    SharedBlock b = gen.Block();
    const int m = static_cast<int>(b.M);
    std::vector<int> breaks;
    for (int i = 1; i <= m; ++i)
      if (b.X[static_cast<std::size_t>(i)] >= kBrk) breaks.push_back(i);
    if (breaks.size() < 2) continue;
    b.ISTART = static_cast<Single>(breaks.front());
    b.IEND = static_cast<Single>(breaks.back());
    b.MAXPTS = b.M + (b.IEND - b.ISTART) * (b.KPTS - 2);
    b.X.resize(static_cast<std::size_t>(b.MAXPTS) + 8, 1.5f);
    b.Y.resize(b.X.size(), 2.5f);
    SCOPED_TRACE(round);
    CompareOn(b);
    ++tried;
    if (HasFailure()) break;
  }
  EXPECT_EQ(tried, 200);
}

TEST(Equivalence, APolylineOfMoreThanAThousandPointsInALongerList) {
  Drawings gen(5);
  std::vector<Entry> list = gen.List();
  list.push_back(kPlainBreak);
  const int first = static_cast<int>(list.size()) + 1;
  for (int k = 0; k < 2300; ++k) list.push_back({static_cast<Single>(k) * 0.75f, gen.Coordinate()});
  list.push_back(PenBreak(1, 2));
  const auto tail = gen.List();
  list.insert(list.end(), tail.begin(), tail.end());
  const int m = static_cast<int>(list.size());
  const int kpts = 5;
  // From the break in front of the long polyline into the drawing behind it.
  const int iend = std::min(m, first + 2310);
  SharedBlock b = MakeBlock(list, first - 1, iend, kpts, (iend - first + 1) * (kpts - 2));
  CompareOn(b);
  SharedBlock fast = b;
  ToneLog log;
  ASSERT_TRUE(SmoothRange(fast, log.fn()));
  EXPECT_GE(fast.M, b.M + 2299 * (kpts - 2));
}

// A list long enough that LOOPI, a 16-bit integer, overflows: error 6 at the same step,
// with the list in the same state.
TEST(Equivalence, LoopiOverflowStopsAtTheSameStepWithTheSameList) {
  struct Case {
    const char* name;
    int lead;       // points before the polyline that overflows
    int last_poly;  // its length
    int from_end;   // the range starts this far before the last point; 0: at 1
  };
  // TailLoopStart: the grown M no longer fits LOOPI. CopyLoopEnd: the polyline ends at
  // index 32767, so the copy loop's last step overflows.
  for (const Case c : {Case{"TailLoopStart", 32740, 20, 0}, Case{"CopyLoopEnd", 32764, 3, 4}}) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> list;
    for (int k = 0; k < 5; ++k)
      list.push_back({static_cast<Single>(k), static_cast<Single>(k * k)});
    list.push_back(kPlainBreak);
    while (static_cast<int>(list.size()) < c.lead - 1) list.push_back({7, 7});
    list.push_back(PenBreak(2, 2));
    for (int k = 0; k < c.last_poly; ++k)
      list.push_back({static_cast<Single>(k) * 0.5f, static_cast<Single>(k % 3)});
    const int m = static_cast<int>(list.size());
    // Lone points between breaks in the middle.
    for (std::size_t i = 7; i + 1 < static_cast<std::size_t>(c.lead) - 1; i += 2)
      list[i] = kPlainBreak;
    SharedBlock b = MakeBlock(list, c.from_end ? m - c.from_end : 1, m, 3, m);
    SharedBlock probe = b;
    ToneLog log;
    const Outcome s = Capture([&] { faire_reference::SmoothRange(probe, log.fn()); });
    ASSERT_TRUE(s.raised);
    EXPECT_EQ(s.error, 6);
    CompareOn(b);
  }
}

}  // namespace
}  // namespace ds::faire_test
