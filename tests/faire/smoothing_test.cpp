// The smoothing pass on small lists: growth, the Hermite samples, what is left alone,
// the break records, the tones and the fields the pass leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "faire/faire.h"
#include "faire_test_support.h"
#include "platform/errors.h"

namespace ds::faire_test {
namespace {

// X rises by exactly 1 per point from x0, which lets the tests check that samples stay in order. Y
// is i * i mod 7 (0, 1, 4, 2, 2, 4, 1, 0 and so on) plus a quarter of x, so the line bends instead
// of running straight.
std::vector<Entry> Polyline(int n, Single x0 = 1) {
  std::vector<Entry> v;
  for (int i = 0; i < n; ++i) {
    const Single x = x0 + static_cast<Single>(i);
    v.push_back({x, static_cast<Single>(i * i % 7) + 0.25f * x});
  }
  return v;
}

// Joins the parts in the order given. A break has to be wrapped as a list of one entry to stand
// between polylines.
std::vector<Entry> Concat(std::initializer_list<std::vector<Entry>> parts) {
  std::vector<Entry> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// For entries that must be carried over, not recomputed: comparing bits allows no rounding at all
// and even tells 0 from -0. Values that come out of the curve are checked with a tolerance
// instead.
void ExpectSame(Entry a, Entry b) {
  EXPECT_EQ(Bits(a.x), Bits(b.x)) << a.x << " vs " << b.x;
  EXPECT_EQ(Bits(a.y), Bits(b.y)) << a.y << " vs " << b.y;
}

// What one smoothed polyline sounds like with SNDLEN = 1, the default of MakeBlock. The lengths
// scale with SNDLEN, so tests with another value spell out their own.
const std::vector<Tone> kOnePolylineTones = {{110, 2}, {90, 1}};

// The Hermite curve of one interval in double precision, in its textbook form.
double Hermite(double p0, double p1, double t0, double t1, double t) {
  // At t = 1 the tangent terms cancel and p0 + d = p1 remains. At t = 0.5 the sum is p0 + d / 2 +
  // (t0 - t1) / 8, the midpoint that KPTS = 3 inserts.
  const double d = p1 - p0;
  return p0 + t0 * t + (3 * d - 2 * t0 - t1) * t * t + (t0 + t1 - 2 * d) * t * t * t;
}

// Catmull-Rom tangents inside, parabolic ones at the ends.
std::vector<double> Tangents(const std::vector<double>& p) {
  // Needs at least three points, and the inner tangents must be filled first because each end is
  // derived from its neighbour. For 0, 1, 4, 9 the inner ones are 2 and 4, the ends 2 * 1 - 2 = 0
  // and 2 * 5 - 4 = 6: the slopes of x squared at 0 to 3.
  const std::size_t n = p.size();
  std::vector<double> t(n);
  for (std::size_t i = 1; i + 1 < n; ++i) t[i] = (p[i + 1] - p[i - 1]) * 0.5;
  t[0] = 2 * (p[1] - p[0]) - t[1];
  t[n - 1] = 2 * (p[n - 1] - p[n - 2]) - t[n - 2];
  return t;
}

struct GrowthCase {
  int n;
  // Samples per interval with both its ends counted, so each interval gains kpts - 2 points.
  int kpts;
};

class OnePolyline : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(OnePolyline, GrowsByIntervalsTimesKptsLessTwoAndKeepsTheGivenPoints) {
  const auto [n, kpts] = GetParam();
  const auto list = Polyline(n);
  // The room equals the growth, so the new M lands exactly on MAXPTS and the pass must still
  // accept it.
  SharedBlock b = MakeBlock(list, 1, n, kpts, (n - 1) * (kpts - 2));
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));

  // Neighbouring intervals share a point, which is why both formulas agree: for n = 4 and kpts =
  // 5, 4 + 3 * 3 = 13 and 3 * 4 + 1 = 13.
  const int grown = n + (n - 1) * (kpts - 2);
  EXPECT_EQ(b.M, static_cast<Single>(grown));
  EXPECT_EQ(grown, (n - 1) * (kpts - 1) + 1);
  EXPECT_EQ(log.tones, kOnePolylineTones);
  // t = 0 gives the interval's first point exactly; t = 1 the last one to rounding.
  for (int i = 0; i + 1 < n; ++i) ExpectSame(At(b, 1 + i * (kpts - 1)), list[i]);
  EXPECT_NEAR(At(b, grown).x, list.back().x, 1e-4);
  EXPECT_NEAR(At(b, grown).y, list.back().y, 1e-4);
  // The x values are equally spaced given points: the samples stay in order.
  for (int i = 2; i <= grown; ++i) EXPECT_LT(At(b, i - 1).x, At(b, i).x) << i;
  EXPECT_EQ(b.ISTART, 1);
  // The end stays in the old numbering although the polyline now reaches up to `grown`.
  EXPECT_EQ(b.IEND, static_cast<Single>(n));
  EXPECT_EQ(b.LOOPI, grown);  // the tail loop ran zero times from the new M
  EXPECT_EQ(b.RESUMESEL, 3);  // the hand-over sets it, not the pass
}

// Three points is the shortest polyline that gets smoothed, and KPTS = 3 adds a single sample per
// interval, so the first case is the smallest growth there is: 3 to 5 points.
INSTANTIATE_TEST_SUITE_P(Sizes, OnePolyline,
                         ::testing::Values(GrowthCase{3, 3}, GrowthCase{3, 12}, GrowthCase{4, 5},
                                           GrowthCase{10, 3}, GrowthCase{25, 7}));

TEST(Kpts3, InsertsTheHermiteMidpointBetweenNeighbours) {
  const std::vector<Entry> list = {{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 2.5f}};
  SharedBlock b = MakeBlock(list, 1, 5, 3, 4);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  ASSERT_EQ(b.M, 9);
  std::vector<double> px, py;
  for (auto e : list) {
    px.push_back(e.x);
    py.push_back(e.y);
  }
  const auto tx = Tangents(px);
  const auto ty = Tangents(py);
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    // With one sample per interval the given points sit at the odd entries and the midpoints at 2,
    // 4, 6 and 8.
    const int k = 2 + 2 * static_cast<int>(i);
    EXPECT_NEAR(At(b, k).x, Hermite(px[i], px[i + 1], tx[i], tx[i + 1], 0.5), 1e-5) << k;
    EXPECT_NEAR(At(b, k).y, Hermite(py[i], py[i + 1], ty[i], ty[i + 1], 0.5), 1e-5) << k;
    ExpectSame(At(b, k - 1), list[i]);
  }
}

TEST(Kpts3, ReproducesAParabolaThroughEquallySpacedPoints) {
  // Central and parabolic tangents are exact for a quadratic, so is the curve.
  const std::vector<Entry> list = {{0, 0}, {1, 1}, {2, 4}, {3, 9}};
  SharedBlock b = MakeBlock(list, 1, 4, 3, 3);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  // The squares of x = (k - 1) / 2, for example 1.5 * 1.5 = 2.25 at k = 4.
  const double want[] = {0, 0.25, 1, 2.25, 4, 6.25, 9};
  for (int k = 1; k <= 7; ++k) {
    EXPECT_FLOAT_EQ(At(b, k).x, static_cast<float>(k - 1) * 0.5f);
    EXPECT_NEAR(At(b, k).y, want[k - 1], 1e-5) << k;
  }
}

struct UntouchedCase {
  const char* name;
  std::vector<Entry> list;
};

class ShortPolylines : public ::testing::TestWithParam<UntouchedCase> {};

// Polylines of one or two points do not grow, whatever breaks surround them.
TEST_P(ShortPolylines, AreLeftAsTheyAreWithoutTones) {
  const auto& list = GetParam().list;
  const int m = static_cast<int>(list.size());
  // Ample room, so an unchanged list cannot come from a lack of space.
  SharedBlock b = MakeBlock(list, 1, m, 5, 3 * m);
  const auto x0 = b.X;
  const auto y0 = b.Y;
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  // Compares the whole arrays, including the filler behind M, so a write past the list fails too.
  EXPECT_EQ(b.X, x0);
  EXPECT_EQ(b.Y, y0);
  EXPECT_EQ(b.M, static_cast<Single>(m));
  EXPECT_TRUE(log.tones.empty());
  // Still the value MakeBlock put there: with nothing grown, the pass leaves the loop counter
  // alone.
  EXPECT_EQ(b.LOOPI, -7);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ShortPolylines,
    ::testing::Values(
        UntouchedCase{"LoneAndPairs", {{1, 1}, kPlainBreak, {2, 2}, {3, 3}, kPlainBreak, {4, 4}}},
        UntouchedCase{"PairsAndBreakRuns",
                      {kPlainBreak, {1, 1}, {2, 2}, kPlainBreak, PenBreak(2, 3), {5, 5}, {6, 6}}},
        UntouchedCase{"BreaksOnly", {kPlainBreak, PenBreak(1, 1), kPlainBreak}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Breaks, ARangeBeginningWithABreakAndHoldingTwoInARow) {
  const auto a = Polyline(3, 10);
  const auto c = Polyline(4, 20);
  const Entry pen = PenBreak(2, 5);
  const auto list = Concat({{kPlainBreak}, a, {pen, kPlainBreak}, c});
  const int kpts = 4;
  SharedBlock b = MakeBlock(list, 1, static_cast<int>(list.size()), kpts, 40);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));

  // a grows from 3 to 7 points and c from 4 to 10, so M = 1 + 7 + 2 + 10 = 20. That puts a at
  // 2..8, the two breaks at 9 and 10, and c at 11..20.
  const int a_len = 2 * (kpts - 1) + 1;
  const int c_len = 3 * (kpts - 1) + 1;
  ASSERT_EQ(b.M, static_cast<Single>(1 + a_len + 2 + c_len));
  ExpectSame(At(b, 1), kPlainBreak);
  ExpectSame(At(b, 2), a.front());
  ExpectSame(At(b, 2 + a_len), pen);
  ExpectSame(At(b, 3 + a_len), kPlainBreak);
  ExpectSame(At(b, 4 + a_len), c.front());
  for (int i = 2; i < 2 + a_len; ++i) EXPECT_LT(At(b, i).x, kBrk);
  for (int i = 4 + a_len; i <= static_cast<int>(b.M); ++i) EXPECT_LT(At(b, i).x, kBrk);
  // Two tones for each smoothed polyline; the breaks add none.
  EXPECT_EQ(log.tones.size(), 4u);
  // The last polyline examined: where it now starts, and its old end.
  EXPECT_EQ(b.ISTART, static_cast<Single>(4 + a_len));
  // c starts at 11 after a has grown, and its four points reached to 14 before c itself grew.
  EXPECT_EQ(b.IEND, static_cast<Single>(3 + a_len + 4));
}

TEST(Breaks, ARangeEndingOnABreakStopsAfterThePolylineInFront) {
  const auto a = Polyline(4, 1);
  const auto behind = Polyline(3, 50);
  const auto list = Concat({a, {kPlainBreak}, behind});
  // Entry 5 is the break itself. The three points behind it would be long enough to smooth, so
  // their unchanged values show that the pass stopped there.
  SharedBlock b = MakeBlock(list, 1, 5, 3, 4);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  EXPECT_EQ(b.M, static_cast<Single>(list.size() + 3));
  EXPECT_EQ(log.tones, kOnePolylineTones);
  ExpectSame(At(b, 8), kPlainBreak);
  for (int i = 0; i < 3; ++i) ExpectSame(At(b, 9 + i), behind[static_cast<std::size_t>(i)]);
  EXPECT_EQ(b.ISTART, 1);
  EXPECT_EQ(b.IEND, 4);
}

TEST(Tail, PointsBehindAndBeforeTheRangeKeepTheirValues) {
  const auto before = Polyline(4, -30);
  const auto inside = Polyline(5, 0);
  const auto behind = Concat({{PenBreak(3, 1)}, Polyline(6, 70), {kPlainBreak}, Polyline(2, 90)});
  const auto list = Concat({before, {kPlainBreak}, inside, behind});
  const int kpts = 6;
  // Skips the four points and the break behind them: the range is 6..14, and its last three
  // entries are the first three points of the six at 12..17.
  const int first = static_cast<int>(before.size()) + 2;
  // The range stops inside the polyline behind the break: only `inside` is in it whole,
  // and the three points of the next polyline that fall inside grow too.
  const int last = first + 5 + 3;
  SharedBlock b = MakeBlock(list, first, last, kpts, 100);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  for (std::size_t i = 0; i < before.size(); ++i)
    ExpectSame(At(b, static_cast<int>(i) + 1), before[i]);
  // Four intervals of `inside` and two between the three points cut off by the range end: 16 + 8 =
  // 24, so old entry 15 must turn up at 39.
  const int grown = 4 * (kpts - 2) + 2 * (kpts - 2);
  EXPECT_EQ(b.M, static_cast<Single>(list.size()) + static_cast<Single>(grown));
  // Everything behind the range's last point moved up by the growth, bit for bit.
  for (int i = last + 1; i <= static_cast<int>(list.size()); ++i)
    ExpectSame(At(b, i + grown), list[static_cast<std::size_t>(i - 1)]);
  EXPECT_EQ(log.tones.size(), 4u);
}

TEST(Tones, SndlenZeroSmoothsSilently) {
  const auto list = Concat({Polyline(4), {kPlainBreak}, Polyline(5, 10)});
  SharedBlock b = MakeBlock(list, 1, 10, 3, 9, 0);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  // 10 entries plus 3 and 4 intervals with one sample each: the growth is the same as with sound.
  EXPECT_EQ(b.M, 17);
  EXPECT_TRUE(log.tones.empty());
}

TEST(Tones, LengthsFollowSndlen) {
  SharedBlock b = MakeBlock(Polyline(3), 1, 3, 3, 2, 3);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  // The first tone lasts twice SNDLEN and the second once: 2 * 3 and 1 * 3.
  EXPECT_EQ(log.tones, (std::vector<Tone>{{110, 6}, {90, 3}}));
}

TEST(BreakTest, OnlyXIsComparedWithBrk) {
  // Y at and above 999990 with X below: an ordinary point of the polyline.
  const std::vector<Entry> list = {{1, 1}, {2, 999990}, {3, 999999}, {kBrk - 1, 2}};
  SharedBlock b = MakeBlock(list, 1, 4, 3, 3);
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  // Three intervals gain one point each. Had the large Y values counted as breaks, no run of three
  // points would be left and M would stay 4.
  EXPECT_EQ(b.M, 7);
  ExpectSame(At(b, 3), list[1]);
  ExpectSame(At(b, 5), list[2]);
  // X exactly 999990 is a break: the polylines on each side have two points, untouched.
  const std::vector<Entry> split = {{1, 1}, {2, 2}, {kBrk, 5}, {3, 3}, {4, 4}};
  SharedBlock c = MakeBlock(split, 1, 5, 3, 4);
  ASSERT_TRUE(SmoothRange(c, log.fn()));
  EXPECT_EQ(c.M, 5);
  ExpectSame(At(c, 3), split[2]);
}

TEST(LongPolyline, MoreThanAThousandPointsIsSmoothedWhole) {
  const int n = 1500;
  const int kpts = 4;
  SharedBlock b = MakeBlock(Concat({Polyline(n), {kPlainBreak}, Polyline(2, 5000)}), 1, n, kpts,
                            (n - 1) * (kpts - 2));
  ToneLog log;
  ASSERT_TRUE(SmoothRange(b, log.fn()));
  const int grown = (n - 1) * (kpts - 1) + 1;
  // 1499 intervals turn 1500 points into 4498; the break and the pair behind the range bring M to
  // 4501.
  EXPECT_EQ(b.M, static_cast<Single>(grown + 3));
  for (int i = 2; i <= grown; ++i) ASSERT_LT(At(b, i - 1).x, At(b, i).x) << i;
  // Wider than the 1e-4 used for short lists, because neighbouring floats near 1500 already lie
  // about 1.2e-4 apart.
  EXPECT_NEAR(At(b, grown).x, static_cast<float>(n), 1e-3);
  ExpectSame(At(b, grown + 1), kPlainBreak);
  ExpectSame(At(b, grown + 2), {5000, 0 + 0.25f * 5000});
}

struct RefusedCase {
  const char* name;
  // Kept as Single, as in the block, so that a case can hold a fraction.
  Single istart, iend, kpts;
  int room;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, RequestsTheEditorCannotMakeChangeNothing) {
  const auto& c = GetParam();
  // MakeBlock takes whole numbers only, so a valid block is built first and the case's values are
  // written over it.
  SharedBlock b = MakeBlock(Polyline(6), 1, 6, 3, c.room);
  b.ISTART = c.istart;
  b.IEND = c.iend;
  b.KPTS = c.kpts;
  // Copied after the case's values are in, so the checks below expect the bad request itself to
  // stay as it was.
  const SharedBlock before = b;
  ToneLog log;
  EXPECT_FALSE(SmoothRange(b, log.fn()));
  EXPECT_EQ(b.X, before.X);
  EXPECT_EQ(b.Y, before.Y);
  EXPECT_EQ(b.M, before.M);
  EXPECT_EQ(b.ISTART, before.ISTART);
  EXPECT_EQ(b.IEND, before.IEND);
  EXPECT_TRUE(log.tones.empty());
}

// The last case misses by one: six points with KPTS = 4 need 6 + 5 * 2 = 16 entries, and MAXPTS is
// 6 + 9 = 15.
INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values(RefusedCase{"FractionalKpts", 1, 6, 3.5f, 20},
                                           RefusedCase{"KptsOne", 1, 6, 1, 20},
                                           RefusedCase{"StartOnSentinel", 0, 6, 3, 20},
                                           RefusedCase{"EndBehindM", 1, 7, 3, 20},
                                           RefusedCase{"FractionalStart", 1.5f, 6, 3, 20},
                                           RefusedCase{"NoRoomToGrow", 1, 6, 4, 9}),
                         [](const auto& p) { return std::string(p.param.name); });

// The range 4..3 is empty, which counts as success: the pass returns true, unlike for the refused
// requests.
TEST(Refused, ARangeEndingBeforeItBeginsIsAcceptedAndDoesNothing) {
  SharedBlock b = MakeBlock(Polyline(6), 4, 3, 3, 10);
  const auto x0 = b.X;
  ToneLog log;
  EXPECT_TRUE(SmoothRange(b, log.fn()));
  EXPECT_EQ(b.X, x0);
  EXPECT_EQ(b.M, 6);
  EXPECT_TRUE(log.tones.empty());
}

}  // namespace
}  // namespace ds::faire_test
